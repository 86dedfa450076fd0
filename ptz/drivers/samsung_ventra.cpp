// Samsung speed dome driver.
#include "drivers/samsung_ventra.h"

#include "drivers/frame_sum.h"
#include "drivers/speed_bytes.h"

DrPTZ_SamsungVentra::DrPTZ_SamsungVentra() : m_nRepeatTime(0), m_nSavedSpeed(Speed()), m_frame{} {
  m_nMovePulse = 0;
  m_nZoomPulse = 0;
  m_nFocusPulse = 0;
  m_nIrisPulse = 0;
  SetSpeed(11);
}

void DrPTZ_SamsungVentra::MakeHeader() {
  m_frame[0] = 0xA0;
  m_frame[1] = static_cast<unsigned char>(ID());
  m_frame[2] = 0x00;
}

// FF minus the sum of bytes 1 to 8 (the FF of byte 8 included).
unsigned char DrPTZ_SamsungVentra::MakeCheck() {
  return static_cast<unsigned char>(0xFF - ptz::ByteSum(m_frame + 1, 8));
}

void DrPTZ_SamsungVentra::SendFrame() {
  m_frame[8] = 0xFF;
  m_frame[9] = 0xAF;
  m_frame[10] = MakeCheck();
  Begin();
  Send(reinterpret_cast<char*>(m_frame), sizeof m_frame);
  End();
}

void DrPTZ_SamsungVentra::Command(unsigned char c1, unsigned char c2, unsigned char d1, unsigned char d2,
                                  unsigned char d3) {
  MakeHeader();
  m_frame[3] = c1;
  m_frame[4] = c2;
  m_frame[5] = d1;
  m_frame[6] = d2;
  m_frame[7] = d3;
  SendFrame();
}

// Direction bits: 02 right, 04 left, 08 up, 10 down; the pan speed in data
// 1 and the tilt speed in data 2, each only when that axis moves.
void DrPTZ_SamsungVentra::Move(unsigned char bits, bool pan, bool tilt) {
  const unsigned char s = ptz::SpeedPlusOneTimes4(Speed());
  Command(0x00, bits, pan ? s : 0, tilt ? s : 0, 0x00);
}

#define VENTRA_MOVE(dir, bits, pan, tilt)             \
  void DrPTZ_SamsungVentra::MoveTo##dir(bool pulse) { \
    Move(bits, pan, tilt);                            \
    DrPTZ::MoveTo##dir(pulse);                        \
  }
VENTRA_MOVE(N, 0x08, false, true)
VENTRA_MOVE(NE, 0x0A, true, true)
VENTRA_MOVE(E, 0x02, true, false)
VENTRA_MOVE(SE, 0x12, true, true)
VENTRA_MOVE(S, 0x10, false, true)
VENTRA_MOVE(SW, 0x14, true, true)
VENTRA_MOVE(W, 0x04, true, false)
VENTRA_MOVE(NW, 0x0C, true, true)
#undef VENTRA_MOVE

// The dome takes a stop only when it comes twice, paced.
void DrPTZ_SamsungVentra::Stop() {
  Pause(90);
  Command(0x00, 0x00, 0x00, 0x00, 0x00);
  Pause(95);
  Command(0x00, 0x00, 0x00, 0x00, 0x00);
  Pause(95);
}

void DrPTZ_SamsungVentra::ZoomIn(bool pulse) {
  Command(0x00, 0x20, 0x00, 0x00, 0x05);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_SamsungVentra::ZoomOut(bool pulse) {
  Command(0x00, 0x40, 0x00, 0x00, 0x05);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_SamsungVentra::FocusFar(bool pulse) {
  Command(0x01, 0x00, 0x00, 0x00, 0x50);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_SamsungVentra::FocusNear(bool pulse) {
  Command(0x02, 0x00, 0x00, 0x00, 0x50);
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_SamsungVentra::IrisOpen(bool pulse) {
  Command(0x10, 0x00, 0x00, 0x00, 0x00);
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_SamsungVentra::IrisClose(bool pulse) {
  Command(0x08, 0x00, 0x00, 0x00, 0x00);
  DrPTZ::IrisClose(pulse);
}

void DrPTZ_SamsungVentra::SetPreset(int n) { Command(0x00, 0x03, static_cast<unsigned char>(n), 0xFF, 0xFF); }
void DrPTZ_SamsungVentra::GotoPreset(int n) { Command(0x00, 0x07, static_cast<unsigned char>(n), 0xFF, 0xFF); }

// The menu needs a pan/tilt speed of 4 or more to step; the speed before it
// comes back when the menu closes.
void DrPTZ_SamsungVentra::MenuOn() {
  m_nSavedSpeed = Speed();
  if (Speed() < 4) SetSpeed(5);
  Command(0x00, 0xB1, 0x00, 0xFF, 0xFF);
}

void DrPTZ_SamsungVentra::MenuOff() {
  SetSpeed(m_nSavedSpeed);
  Command(0x00, 0xB1, 0x01, 0xFF, 0xFF);
}
