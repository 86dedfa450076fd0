// Ernitec BDR5XX driver.
#include "drivers/ernitec_bdr5xx.h"

#include "drivers/frame_sum.h"
#include "drivers/heading_bits.h"

namespace {
// Motion bits of a control frame.
constexpr unsigned char kRight = 0x01, kLeft = 0x02, kUp = 0x04, kDown = 0x08;
constexpr unsigned char kZoomOut = 0x10, kZoomIn = 0x20, kFocusNear = 0x40, kFocusFar = 0x80;
// Lens bits.
constexpr unsigned char kIrisOpen = 0x01, kIrisClose = 0x02;
}  // namespace

DrPTZ_Ernitec::DrPTZ_Ernitec() : m_frame{} { SetSpeed(8); }

void DrPTZ_Ernitec::BeginFrame() {
  m_frame[0] = 0x02;
  m_frame[1] = static_cast<unsigned char>(ID() - 1);
}

void DrPTZ_Ernitec::SendFrame(unsigned char command, unsigned char data1, unsigned char data2) {
  Begin();
  BeginFrame();
  m_frame[2] = command;
  m_frame[3] = data1;
  m_frame[4] = data2;
  // Summed last, over the header as well: an up move for address 1 is 02 00 01 04 00 with sum 07.
  m_frame[5] = ptz::ByteSum(m_frame, 5);
  Send(reinterpret_cast<char*>(m_frame), 6);
  End();
}

void DrPTZ_Ernitec::SendPreset(unsigned char command, int n) {
  Begin();
  BeginFrame();
  m_frame[2] = command;
  // Preset 0 travels as 1, and 255 wraps to 0.
  m_frame[3] = static_cast<unsigned char>(n + 1);
  m_frame[4] = ptz::ByteSum(m_frame, 4);
  Send(reinterpret_cast<char*>(m_frame), 5);
  End();
}

void DrPTZ_Ernitec::SendSpeed() {
  // The speed fills the high four bits and the low four stay set: 8 gives 8F and 15 gives FF. From
  // 16 on the byte wraps.
  const unsigned char v = static_cast<unsigned char>(Speed() * 16 + 15);
  SendFrame(0x0E, v, v);
}

// A diagonal needs one control frame, with both bits set: north-east is 04 + 01 = 05.
void DrPTZ_Ernitec::StartMove(ptz::Heading h) {
  SendSpeed();
  SendControl(ptz::HeadingBits(h, {kUp, kDown, kRight, kLeft}), 0x00);
}

PTZ_HEADING_MOVES(DrPTZ_Ernitec, StartMove)

void DrPTZ_Ernitec::Stop() {
  // A zero mask clears motion and lens bits together, which is why the zoom, focus and iris stops
  // can share this method.
  for (int i = 0; i < 3; ++i) SendControl(0x00, 0x00);
}

void DrPTZ_Ernitec::ZoomIn(bool pulse) {
  // The mask is sent whole, so starting a zoom clears the bits of a running pan or tilt.
  SendControl(kZoomIn, 0x00);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_Ernitec::ZoomOut(bool pulse) {
  SendControl(kZoomOut, 0x00);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_Ernitec::FocusFar(bool pulse) {
  SendControl(kFocusFar, 0x00);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_Ernitec::FocusNear(bool pulse) {
  SendControl(kFocusNear, 0x00);
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_Ernitec::IrisOpen(bool pulse) {
  SendControl(0x00, kIrisOpen);
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_Ernitec::IrisClose(bool pulse) {
  SendControl(0x00, kIrisClose);
  DrPTZ::IrisClose(pulse);
}
