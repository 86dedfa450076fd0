// LG A730HM driver.
#include "drivers/lg_a730hm.h"

#include "drivers/c5_frame.h"

// Turns lens, menu and camera commands into frames that FillC5Frame fills with the current
// address. Straight moves pass through Arrow, which checks m_bMenu, whereas lens keys go directly
// to Key. MenuOn and MenuOff set that flag from what was sent, not from any answer by the camera.
DrPTZ_LG_A730HM::DrPTZ_LG_A730HM() : m_frame{}, m_bMenu(false) {}

DrPTZ_LG_A730HM::~DrPTZ_LG_A730HM() = default;

void DrPTZ_LG_A730HM::Frame(unsigned char group, unsigned char command, unsigned char value) {
  ptz::FillC5Frame(m_frame, group, command, value, ID());
  Begin();
  Send(reinterpret_cast<char*>(m_frame), sizeof m_frame);
  End();
}

// The zoom keys share their codes with the up and down arrows, the focus
// keys with the left and right arrows.
void DrPTZ_LG_A730HM::MoveToN(bool pulse) {
  Arrow(0x01);
  // Runs even when Arrow sent nothing because the menu is closed.
  DrPTZ::MoveToN(pulse);
}

void DrPTZ_LG_A730HM::MoveToS(bool pulse) {
  Arrow(0x03);
  DrPTZ::MoveToS(pulse);
}

void DrPTZ_LG_A730HM::MoveToE(bool pulse) {
  Arrow(0x09);
  DrPTZ::MoveToE(pulse);
}

void DrPTZ_LG_A730HM::MoveToW(bool pulse) {
  Arrow(0x08);
  DrPTZ::MoveToW(pulse);
}

void DrPTZ_LG_A730HM::ZoomIn(bool pulse) {
  // Not gated by the menu flag: with the menu open this is the same frame as the up arrow.
  Key(0x01);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_LG_A730HM::ZoomOut(bool pulse) {
  Key(0x03);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_LG_A730HM::FocusFar(bool pulse) {
  Key(0x08);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_LG_A730HM::FocusNear(bool pulse) {
  Key(0x09);
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_LG_A730HM::IrisOpen(bool pulse) {
  // Both iris directions share command 0x60; the value selects open (0x00) or close (0x02).
  Frame(0xAA, 0x60, 0x00);
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_LG_A730HM::IrisClose(bool pulse) {
  Frame(0xAA, 0x60, 0x02);
  DrPTZ::IrisClose(pulse);
}

void DrPTZ_LG_A730HM::MenuOn() {
  Frame(0xAA, 0x63, 0x01);
  m_bMenu = true;
}

void DrPTZ_LG_A730HM::MenuOff() {
  Frame(0xAA, 0x63, 0x00);
  m_bMenu = false;
}
