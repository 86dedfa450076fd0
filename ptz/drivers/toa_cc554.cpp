// TOA / CBC dome driver.
#include "drivers/toa_cc554.h"

#include "drivers/frame_sum.h"

DrPTZ_TOA_C_CC554::DrPTZ_TOA_C_CC554() : m_frame{}, m_bMenu(false) {}

// The address as decimal digits: the units beside F in byte 0, the tens in
// byte 1 and, from 100 on, the hundreds in byte 1's high nibble.
void DrPTZ_TOA_C_CC554::MakeHeader() {
  const int address = ID() < 0 ? 0 : ID();
  m_frame[0] = static_cast<unsigned char>(0xF0 + address % 10);
  m_frame[1] = static_cast<unsigned char>(((address / 100) % 16) << 4 | (address / 10) % 10);
}

void DrPTZ_TOA_C_CC554::MakeCheck() {
  m_frame[6] = static_cast<unsigned char>(~ptz::ByteXor(m_frame, 6));
}

void DrPTZ_TOA_C_CC554::SendFrame(unsigned char c1, unsigned char c2, unsigned char d1, unsigned char d2) {
  MakeHeader();
  m_frame[2] = c1;
  m_frame[3] = c2;
  m_frame[4] = d1;
  m_frame[5] = d2;
  MakeCheck();
  Begin();
  Send(reinterpret_cast<char*>(m_frame), sizeof m_frame);
  End();
}

void DrPTZ_TOA_C_CC554::SetPreset(int n) { SendFrame(0x00, 0x01, static_cast<unsigned char>(n + 0x40), 0x00); }
void DrPTZ_TOA_C_CC554::GotoPreset(int n) { SendFrame(0x00, 0x01, static_cast<unsigned char>(n), 0x00); }

void DrPTZ_TOA_C_CC554::ZoomIn(bool pulse) {
  if (m_bMenu) return;
  SendFrame(0x00, 0x02, 0x10, static_cast<unsigned char>(SpeedStep() * 16));
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_TOA_C_CC554::ZoomOut(bool pulse) {
  if (m_bMenu) return;
  SendFrame(0x00, 0x02, 0x20, static_cast<unsigned char>(SpeedStep() * 16));
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_TOA_C_CC554::ZoomStop() {
  if (m_bMenu) return;
  SendFrame(0x00, 0x02, 0x00, 0x00);
}

void DrPTZ_TOA_C_CC554::FocusFar(bool pulse) {
  if (m_bMenu) return;
  SendFrame(0x00, 0x02, 0x40, static_cast<unsigned char>(SpeedStep() * 64));
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_TOA_C_CC554::FocusNear(bool pulse) {
  if (m_bMenu) return;
  SendFrame(0x00, 0x02, 0x80, static_cast<unsigned char>(SpeedStep() * 64));
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_TOA_C_CC554::FocusStop() { SendFrame(0x00, 0x02, 0x00, 0x00); }

void DrPTZ_TOA_C_CC554::Move(unsigned char bits, bool pan, bool tilt) {
  const int s = SpeedStep();
  SendFrame(0x00, 0x02, static_cast<unsigned char>(0xC0 | bits),
            static_cast<unsigned char>((tilt ? s : 0) + (pan ? s * 4 : 0)));
}

// In the menu the straight moves press a key (without the pulse) and the
// diagonals do nothing.
#define TOA_MOVE(dir, bits, pan, tilt, menuKey)     \
  void DrPTZ_TOA_C_CC554::MoveTo##dir(bool pulse) { \
    if (m_bMenu) {                                  \
      menuKey;                                      \
      return;                                       \
    }                                               \
    Move(bits, pan, tilt);                          \
    DrPTZ::MoveTo##dir(pulse);                      \
  }
TOA_MOVE(N, 0x01, false, true, MenuUp())
TOA_MOVE(NE, 0x05, true, true, (void)0)
TOA_MOVE(E, 0x04, true, false, MenuEnter())
TOA_MOVE(SE, 0x06, true, true, (void)0)
TOA_MOVE(S, 0x02, false, true, MenuDown())
TOA_MOVE(SW, 0x0A, true, true, (void)0)
TOA_MOVE(W, 0x08, true, false, MenuWestKey())
TOA_MOVE(NW, 0x09, true, true, (void)0)
#undef TOA_MOVE

// A stop in the menu sends the menu-on key again and keeps the menu open.
void DrPTZ_TOA_C_CC554::Stop() {
  if (m_bMenu) {
    MenuOn();
    return;
  }
  SendFrame(0x00, 0x02, 0x00, 0x00);
}

// Menu keys: bit 3 (08) marks the open menu; 40 up, 80 down, 10 enter,
// 20 west beside it.
void DrPTZ_TOA_C_CC554::MenuUp() { SendFrame(0x48, 0x00, 0x00, 0x00); }
void DrPTZ_TOA_C_CC554::MenuDown() { SendFrame(0x88, 0x00, 0x00, 0x00); }
void DrPTZ_TOA_C_CC554::MenuEnter() { SendFrame(0x18, 0x00, 0x00, 0x00); }
void DrPTZ_TOA_C_CC554::MenuWestKey() { SendFrame(0x28, 0x00, 0x00, 0x00); }

void DrPTZ_TOA_C_CC554::MenuOn() {
  m_bMenu = true;
  SendFrame(0x08, 0x00, 0x00, 0x00);
}

void DrPTZ_TOA_C_CC554::MenuOff() {
  m_bMenu = false;
  SendFrame(0x00, 0x00, 0x00, 0x00);
}
