// LG speed dome driver.
#include "drivers/lg_speed_dome.h"

#include "drivers/frame_sum.h"

// Sends 8-byte frames in which the constructor sets the two fixed bytes and Frame rewrites the
// remaining six on each send. Moves, zoom and focus are bits in the second command byte, and a
// frame with both command bytes zero is the stop. The starting speed of 15 yields a speed byte of
// 8 * 15 + 7 = 127.
DrPTZ_LG_Speed_Dome::DrPTZ_LG_Speed_Dome() : m_frame{0xE5, 0x01} { m_nSpeed = 15; }

DrPTZ_LG_Speed_Dome::~DrPTZ_LG_Speed_Dome() = default;

void DrPTZ_LG_Speed_Dome::Frame(unsigned char command1, unsigned char command2, unsigned char data1,
                                unsigned char data2) {
  m_frame[2] = static_cast<unsigned char>(ID());
  m_frame[3] = command1;
  m_frame[4] = command2;
  m_frame[5] = data1;
  m_frame[6] = data2;
  // Computed last, since it covers the address and the four bytes just written.
  m_frame[7] = ptz::ByteSum(m_frame, 7);
  Begin();
  Send(reinterpret_cast<char*>(m_frame), sizeof m_frame);
  End();
}

// Direction bits: 20 up, 10 down, 40 right, 80 left; both speeds always.
void DrPTZ_LG_Speed_Dome::StartMove(ptz::Heading h) {
  unsigned char bits = 0;
  if (h.North()) bits |= 0x20;
  if (h.South()) bits |= 0x10;
  if (h.East()) bits |= 0x40;
  if (h.West()) bits |= 0x80;
  // Northeast at speed 15 sends bits 0x20 | 0x40 = 0x60 with 0x7F in both data bytes.
  Frame(0x00, bits, SpeedByte(), SpeedByte());
}

PTZ_HEADING_MOVES(DrPTZ_LG_Speed_Dome, StartMove)

void DrPTZ_LG_Speed_Dome::ZoomIn(bool pulse) {
  Frame(0x00, 0x08, 0x80, 0x80);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_LG_Speed_Dome::ZoomOut(bool pulse) {
  Frame(0x00, 0x04, 0x80, 0x80);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_LG_Speed_Dome::FocusFar(bool pulse) {
  Frame(0x00, 0x01, 0x00, 0x00);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_LG_Speed_Dome::FocusNear(bool pulse) {
  Frame(0x00, 0x02, 0x00, 0x00);
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_LG_Speed_Dome::IrisOpen(bool pulse) {
  // Iris bits sit in the first command byte, unlike zoom and focus.
  Frame(0x04, 0x00, 0x00, 0x00);
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_LG_Speed_Dome::IrisClose(bool pulse) {
  Frame(0x02, 0x00, 0x00, 0x00);
  DrPTZ::IrisClose(pulse);
}

// Numbers go out unchanged: store 0 to 127, recall 0 to 128, patterns 0 to 4.
void DrPTZ_LG_Speed_Dome::SetPreset(int n) {
  // Out-of-range numbers send nothing, so the cast to a byte cannot wrap.
  if (n >= 0 && n <= 127) Frame(0xA1, static_cast<unsigned char>(n), SpeedByte(), 0x80);
}

void DrPTZ_LG_Speed_Dome::GotoPreset(int n) {
  if (n >= 0 && n <= 128) Frame(0xA4, static_cast<unsigned char>(n), 0x00, 0x00);
}

void DrPTZ_LG_Speed_Dome::StartPattern(int n) {
  if (n >= 0 && n <= 4) Frame(0xBA, static_cast<unsigned char>(n), 0x00, 0x00);
}

void DrPTZ_LG_Speed_Dome::StopPattern(int n) {
  // The number is only range-checked, not sent: this is the same frame that ends a tour or
  // auto-pan.
  if (n >= 0 && n <= 4) Frame(0xAF, 0x00, 0x00, 0x00);
}
