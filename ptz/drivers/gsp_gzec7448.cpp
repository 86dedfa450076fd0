// GZEC-7448 camera driver.
#include "drivers/gsp_gzec7448.h"

#include "drivers/frame_sum.h"

// Sends lens keys and preset codes as eight-byte frames built in a buffer the object keeps. Key
// and the preset calls go through SendFrame, which fills the buffer and sends it between Begin and
// End. Operations with a pulse flag then pass it to the matching base call.
DrPTZ_GSP_GZEC7448N::DrPTZ_GSP_GZEC7448N() : m_frame{} {}

DrPTZ_GSP_GZEC7448N::~DrPTZ_GSP_GZEC7448N() = default;

int DrPTZ_GSP_GZEC7448N::FrameCheck() { return ptz::ByteSum(m_frame + 1, 5); }

void DrPTZ_GSP_GZEC7448N::FillFrame(unsigned char kind, unsigned char code, unsigned char data) {
  m_frame[0] = 0xA5;
  m_frame[1] = 0x03;
  m_frame[2] = static_cast<unsigned char>(ID());
  m_frame[3] = kind;
  m_frame[4] = code;
  m_frame[5] = data;
  m_frame[6] = 0x5A;
  // Bytes 1 to 5 must be in place before this call. The stop key 06 at address 1 sums 03 + 01 + 01
  // + 06 + 00 to 0B.
  m_frame[7] = static_cast<unsigned char>(FrameCheck());
}

void DrPTZ_GSP_GZEC7448N::SendFrame(unsigned char kind, unsigned char code) {
  Begin();
  FillFrame(kind, code, 0x00);
  Send(reinterpret_cast<char*>(m_frame), sizeof m_frame);
  End();
}

void DrPTZ_GSP_GZEC7448N::IrisOpen(bool pulse) {
  Key(0x01);
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_GSP_GZEC7448N::ZoomIn(bool pulse) {
  Key(0x03);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_GSP_GZEC7448N::ZoomOut(bool pulse) {
  Key(0x02);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_GSP_GZEC7448N::FocusFar(bool pulse) {
  Key(0x05);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_GSP_GZEC7448N::FocusNear(bool pulse) {
  Key(0x04);
  DrPTZ::FocusNear(pulse);
}

// The straight moves send the lens key beside them.
void DrPTZ_GSP_GZEC7448N::MoveToN(bool pulse) {
  // Same key as ZoomIn, but the base move operation follows, not the zoom one.
  Key(0x03);
  DrPTZ::MoveToN(pulse);
}

void DrPTZ_GSP_GZEC7448N::MoveToS(bool pulse) {
  Key(0x02);
  DrPTZ::MoveToS(pulse);
}

void DrPTZ_GSP_GZEC7448N::MoveToE(bool pulse) {
  Key(0x05);
  DrPTZ::MoveToE(pulse);
}

void DrPTZ_GSP_GZEC7448N::MoveToW(bool pulse) {
  Key(0x04);
  DrPTZ::MoveToW(pulse);
}

// Recall codes 01 to 06, store codes 0B to 10.
void DrPTZ_GSP_GZEC7448N::GotoPreset(int n) {
  // The range test keeps recalls apart from stores, which use the same frame kind: without it, n =
  // 10 would send code 0B and store preset 0.
  if (n >= 0 && n < kPresets) SendFrame(0x02, static_cast<unsigned char>(n + 1));
}

void DrPTZ_GSP_GZEC7448N::SetPreset(int n) {
  if (n >= 0 && n < kPresets) SendFrame(0x02, static_cast<unsigned char>(n + 11));
}
