// SungJin receiver driver.
#include "drivers/sungjin.h"

#include "drivers/frame_sum.h"

// Turns operations into SungJin frames of 5 or 6 bytes. Each operation supplies a kind and a code
// to SendFrame, where PrepareHeader sets the leading bytes and m_nLength, and that length then
// places the data and checksum. Moves, zoom and focus are all control codes, so the single code 00
// ends them.
DrPTZ_SungJin::DrPTZ_SungJin() : m_nRepeatTime(500), m_frame{}, m_nLength(0) {
  m_nMovePulse = 100;
  m_nZoomPulse = 100;
  m_nFocusPulse = 10;
  m_nIrisPulse = 10;
}

// 40, kind (43 control, 4D preset, 50 switch), address.
void DrPTZ_SungJin::PrepareHeader(int kind) {
  m_frame[0] = 0x40;
  m_frame[2] = static_cast<unsigned char>(ID());
  switch (kind) {
    case kPreset:
      m_frame[1] = 0x4D;
      m_nLength = 6;
      break;
    case kSwitch:
      m_frame[1] = 0x50;
      m_nLength = 6;
      break;
    default:
      // A kind that is neither preset nor switch becomes a control frame, which has no data byte
      // and is therefore one shorter.
      m_frame[1] = 0x43;
      m_nLength = 5;
      break;
  }
}

// Covers everything before the last byte, so the other bytes and m_nLength must be set first.
// MoveToN at address 1 gives 40 + 43 + 01 + 01 = 85.
unsigned char DrPTZ_SungJin::Checksum() { return ptz::ByteSum(m_frame, m_nLength - 1); }

void DrPTZ_SungJin::SendFrame(int kind, int code, unsigned char data) {
  Begin();
  PrepareHeader(kind);
  m_frame[3] = static_cast<unsigned char>(code);
  // In a 5-byte frame index 4 belongs to the checksum, so data is dropped there.
  if (m_nLength == 6) m_frame[4] = data;
  m_frame[m_nLength - 1] = Checksum();
  Send(reinterpret_cast<char*>(m_frame), m_nLength);
  End();
}

void DrPTZ_SungJin::SendControl(int code) { SendFrame(kControl, code, 0x00); }
void DrPTZ_SungJin::SendPreset(int code) { SendFrame(kPreset, code, 0x00); }
void DrPTZ_SungJin::SendSwitch(int code) { SendFrame(kSwitch, code, 0x00); }

// Direction bits: 01 up, 02 down, 04 left, 08 right.
#define SUNGJIN_CONTROL(op, code)           \
  void DrPTZ_SungJin::op(bool pulse) {      \
    SendControl(code);                      \
    DrPTZ::op(pulse);                       \
  }
// Diagonals OR two direction bits, as 09 is up with right. The zoom and focus codes are plain
// values, not bits: 30 is focus far, not both zooms.
SUNGJIN_CONTROL(MoveToN, 0x01)
SUNGJIN_CONTROL(MoveToNE, 0x09)
SUNGJIN_CONTROL(MoveToE, 0x08)
SUNGJIN_CONTROL(MoveToSE, 0x0A)
SUNGJIN_CONTROL(MoveToS, 0x02)
SUNGJIN_CONTROL(MoveToSW, 0x06)
SUNGJIN_CONTROL(MoveToW, 0x04)
SUNGJIN_CONTROL(MoveToNW, 0x05)
SUNGJIN_CONTROL(ZoomIn, 0x20)
SUNGJIN_CONTROL(ZoomOut, 0x10)
SUNGJIN_CONTROL(FocusFar, 0x30)
SUNGJIN_CONTROL(FocusNear, 0x40)
#undef SUNGJIN_CONTROL

// Control 00 stops every motion and switches the wiper and pump off.
void DrPTZ_SungJin::Stop() { SendControl(0x00); }
void DrPTZ_SungJin::TurnOnWiper() { SendControl(0x50); }
void DrPTZ_SungJin::TurnOnPump() { SendControl(0x60); }
// The high nibble is 2 for on and 1 for off; the low one picks camera 1, light 2 or aux 3.
void DrPTZ_SungJin::TurnOnCamera() { SendSwitch(0x21); }
void DrPTZ_SungJin::TurnOffCamera() { SendSwitch(0x11); }
void DrPTZ_SungJin::TurnOnLight() { SendSwitch(0x22); }
void DrPTZ_SungJin::TurnOffLight() { SendSwitch(0x12); }
void DrPTZ_SungJin::TurnOnAux() { SendSwitch(0x23); }
void DrPTZ_SungJin::TurnOffAux() { SendSwitch(0x13); }

// Store 30 + n with data 03, recall 40 + n with data 00.
void DrPTZ_SungJin::SetPreset(int n) {
  // Nothing is sent above 7; preset 7 is stored with code 37 and recalled with 47.
  if (n > 7) return;
  SendFrame(kPreset, 0x30 + n, 0x03);
}

void DrPTZ_SungJin::GotoPreset(int n) {
  if (n > 7) return;
  SendFrame(kPreset, 0x40 + n, 0x00);
}
