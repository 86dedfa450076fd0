// Yujin EPT-6000S driver.
#include "drivers/yujin_ept_6000s.h"

#include <cstring>

#include "drivers/frame_sum.h"

// Maps each operation to two command bytes and two data bytes, which SendFrame turns into a
// complete checked frame and sends in a bracket of its own. The moves and the zoom and focus
// methods then call the base class, which for a pulse waits the time set here and calls the
// matching stop. The frame buffer is rebuilt for each send, so nothing carries over from one
// command to the next.
DrPTZ_Yujin_EPT_6000S::DrPTZ_Yujin_EPT_6000S() : m_frame{} {
  m_nMovePulse = 100;
  m_nZoomPulse = 100;
  m_nFocusPulse = 10;
  m_nIrisPulse = 10;
}

DrPTZ_Yujin_EPT_6000S::~DrPTZ_Yujin_EPT_6000S() = default;

// Speed 7 gives 31 (1F) and speed 63 gives 255; from 64 on the low byte wraps, so 64 goes out as
// 3.
int DrPTZ_Yujin_EPT_6000S::SpeedByte() { return Speed() * 4 + 3; }

int DrPTZ_Yujin_EPT_6000S::MakeCheck() { return ptz::ByteSum(m_frame, 12); }

void DrPTZ_Yujin_EPT_6000S::SendFrame(unsigned char command1, unsigned char command2, unsigned char data1,
                                      unsigned char data2) {
  // Clears bytes 6 to 11, which no later line sets and which the check includes.
  std::memset(m_frame, 0, sizeof m_frame);
  m_frame[0] = 0xFF;
  m_frame[1] = static_cast<unsigned char>(ID());
  m_frame[2] = command1;
  m_frame[3] = command2;
  m_frame[4] = data1;
  m_frame[5] = data2;
  // Computed last, once bytes 0 to 11 are final. Moving east at speed 7 with address 1 sums FF +
  // 01 + 02 + 1F = 121, so the check is 21.
  m_frame[12] = static_cast<unsigned char>(MakeCheck());
  Begin();
  Send(reinterpret_cast<char*>(m_frame), sizeof m_frame);
  End();
}

void DrPTZ_Yujin_EPT_6000S::Stop() { SendFrame(0x00, 0x00, 0x00, 0x00); }

// Pan speed in data 1, tilt speed in data 2, each only when that axis moves.
#define YUJIN_MOVE(dir, bits, pan, tilt)                                        \
  void DrPTZ_Yujin_EPT_6000S::MoveTo##dir(bool pulse) {                         \
    const auto s = static_cast<unsigned char>(SpeedByte());                     \
    SendFrame(0x00, bits, (pan) ? s : 0, (tilt) ? s : 0);                       \
    DrPTZ::MoveTo##dir(pulse);                                                  \
  }
// The direction bits are 02 right, 04 left, 08 up and 10 down; a diagonal joins two of them, so NE
// is 08 + 02 = 0A.
YUJIN_MOVE(N, 0x08, false, true)
YUJIN_MOVE(NE, 0x0A, true, true)
YUJIN_MOVE(E, 0x02, true, false)
YUJIN_MOVE(SE, 0x12, true, true)
YUJIN_MOVE(S, 0x10, false, true)
YUJIN_MOVE(SW, 0x14, true, true)
YUJIN_MOVE(W, 0x04, true, false)
YUJIN_MOVE(NW, 0x0C, true, true)
#undef YUJIN_MOVE

void DrPTZ_Yujin_EPT_6000S::ZoomIn(bool pulse) {
  SendFrame(0x00, 0x20, 0x00, 0x00);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_Yujin_EPT_6000S::ZoomOut(bool pulse) {
  SendFrame(0x00, 0x40, 0x00, 0x00);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_Yujin_EPT_6000S::FocusFar(bool pulse) {
  SendFrame(0x00, 0x80, 0x00, 0x00);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_Yujin_EPT_6000S::FocusNear(bool pulse) {
  // Focus near is the one operation here that uses command byte 1; focus far is the top bit of
  // command byte 2.
  SendFrame(0x01, 0x00, 0x00, 0x00);
  DrPTZ::FocusNear(pulse);
}

// The unit keeps presets 1 to 20; other numbers are ignored.
void DrPTZ_Yujin_EPT_6000S::SetPreset(int n) {
  // n counts from 0, so 0 to 19 pass and go out as 1 to 20.
  if (n < 0 || n >= kPresets) return;
  SendFrame(0x00, 0x03, 0x00, static_cast<unsigned char>(n + 1));
}

void DrPTZ_Yujin_EPT_6000S::GotoPreset(int n) {
  if (n < 0 || n >= kPresets) return;
  SendFrame(0x00, 0x07, 0x00, static_cast<unsigned char>(n + 1));
}

void DrPTZ_Yujin_EPT_6000S::MoveToOrigin() { SendFrame(0x00, 0x0F, 0x00, 0x00); }
// Wiper and aux share command 09 for on and 0B for off; data 2 picks the output, 1 for the wiper
// and 2 for aux.
void DrPTZ_Yujin_EPT_6000S::TurnOnWiper() { SendFrame(0x00, 0x09, 0x00, 0x01); }
void DrPTZ_Yujin_EPT_6000S::TurnOffWiper() { SendFrame(0x00, 0x0B, 0x00, 0x01); }
void DrPTZ_Yujin_EPT_6000S::TurnOnAux() { SendFrame(0x00, 0x09, 0x00, 0x02); }
void DrPTZ_Yujin_EPT_6000S::TurnOffAux() { SendFrame(0x00, 0x0B, 0x00, 0x02); }
