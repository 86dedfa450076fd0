// Vicon driver.
#include "drivers/vicon.h"

#include <algorithm>

DrPTZ_Vicon::DrPTZ_Vicon() : m_nRepeatTime(1), m_frame{} {}

void DrPTZ_Vicon::WriteHeader(bool group5) {
  const int address = ID();
  m_frame[0] = static_cast<unsigned char>(0x80 + (static_cast<signed char>(address) >> 4));
  m_frame[1] = static_cast<unsigned char>((address & 0x0F) + (group5 ? 0x50 : 0x10));
}

// The speed value has four steps, 3F, 7F, BF and FF; speeds above 3 run at
// the top step, so a higher speed is never slower.
void DrPTZ_Vicon::WriteSpeeds(bool pan, bool tilt) {
  const int step = std::clamp(Speed(), 0, 3);
  const unsigned s = static_cast<unsigned>(step * 64 + 63) & 0xFF;
  const auto high = static_cast<unsigned char>((s >> 5) & 7);
  const auto low = static_cast<unsigned char>((s & 0x1F) * 4);
  std::fill(m_frame + 6, m_frame + 10, 0);
  if (pan) {
    m_frame[6] = high;
    m_frame[7] = low;
  }
  if (tilt) {
    m_frame[8] = high;
    m_frame[9] = low;
  }
}

void DrPTZ_Vicon::SendKeys(bool group5, unsigned char panTilt, unsigned char lens) {
  Begin();
  WriteHeader(group5);
  m_frame[2] = panTilt;
  m_frame[3] = lens;
  m_frame[4] = 0x00;
  m_frame[5] = 0x00;
  Send(reinterpret_cast<char*>(m_frame), sizeof m_frame);
  End();
}

void DrPTZ_Vicon::Move(bool group5, unsigned char bits, bool pan, bool tilt) {
  WriteSpeeds(pan, tilt);
  SendKeys(group5, bits, 0x00);
}

// Pan/tilt keys: 10 up, 08 down, 20 right, 40 left. The straight moves are
// group 5 with the speed of their axis, the diagonals group 1 with both.
#define VICON_MOVE(dir, group5, bits, pan, tilt) \
  void DrPTZ_Vicon::MoveTo##dir(bool pulse) {    \
    Move(group5, bits, pan, tilt);               \
    DrPTZ::MoveTo##dir(pulse);                   \
  }
VICON_MOVE(N, true, 0x10, false, true)
VICON_MOVE(NE, false, 0x30, true, true)
VICON_MOVE(E, true, 0x20, true, false)
VICON_MOVE(SE, false, 0x28, true, true)
VICON_MOVE(S, true, 0x08, false, true)
VICON_MOVE(SW, false, 0x48, true, true)
VICON_MOVE(W, true, 0x40, true, false)
VICON_MOVE(NW, false, 0x50, true, true)
#undef VICON_MOVE

void DrPTZ_Vicon::Stop() {
  std::fill(m_frame + 6, m_frame + 10, 0);
  SendKeys(false, 0x00, 0x00);
}

// Lens keys: 20 zoom in, 40 zoom out, 08 focus far, 10 focus near, 04 iris
// open, 02 iris close.
void DrPTZ_Vicon::ZoomIn(bool pulse) {
  std::fill(m_frame + 6, m_frame + 10, 0);
  SendKeys(false, 0x00, 0x20);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_Vicon::ZoomOut(bool pulse) {
  std::fill(m_frame + 6, m_frame + 10, 0);
  SendKeys(false, 0x00, 0x40);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_Vicon::FocusFar(bool pulse) {
  SendKeys(false, 0x00, 0x08);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_Vicon::FocusNear(bool pulse) {
  SendKeys(false, 0x00, 0x10);
  DrPTZ::FocusNear(pulse);
}

// An iris key is released at once; with the pulse flag the release follows
// once more after the pulse.
void DrPTZ_Vicon::IrisOpen(bool pulse) {
  SendKeys(false, 0x00, 0x04);
  Stop();
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_Vicon::IrisClose(bool pulse) {
  SendKeys(false, 0x00, 0x02);
  Stop();
  DrPTZ::IrisClose(pulse);
}

void DrPTZ_Vicon::MenuOn() { SendKeys(false, 0x00, 0x04); }
void DrPTZ_Vicon::MenuOff() { SendKeys(false, 0x00, 0x02); }

// One auto-pan key toggles it: pressed and released.
void DrPTZ_Vicon::StartAutoPan() {
  SendKeys(false, 0x04, 0x00);
  Stop();
}

void DrPTZ_Vicon::StopAutoPan() {
  SendKeys(false, 0x04, 0x00);
  Stop();
}

void DrPTZ_Vicon::SetPreset(int n) {
  m_frame[6] = 0x11;
  m_frame[7] = static_cast<unsigned char>(n + 1);
  m_frame[8] = 0x00;
  m_frame[9] = 0x00;
  SendKeys(true, 0x00, 0x00);
  Stop();
}

void DrPTZ_Vicon::GotoPreset(int n) {
  m_frame[6] = 0x10;
  m_frame[7] = static_cast<unsigned char>(n + 1);
  m_frame[8] = 0x40;
  m_frame[9] = 0x40;
  SendKeys(true, 0x00, 0x00);
  Stop();
}
