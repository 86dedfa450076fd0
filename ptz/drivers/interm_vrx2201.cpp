// Inter-M VRX-2201 driver.
#include "drivers/interm_vrx2201.h"

// Drives pan, tilt, focus and zoom with one command whose four data bytes are speeds, one for each
// axis. A frame sets all four at once, so starting one movement puts kStill in the slots it does
// not use, and Stop fills all four with it. The speeds come from virtual methods, so a derived
// table changes moves and lens commands alike.
DrPTZ_InterM_VRX2201::DrPTZ_InterM_VRX2201() : m_frame{} {}

DrPTZ_InterM_VRX2201::~DrPTZ_InterM_VRX2201() = default;

int DrPTZ_InterM_VRX2201::ForwardSpeedByte() {
  // Speed 0 to 15; the receiver's steps come in pairs.
  static constexpr unsigned char kForward[16] = {0x8A, 0x8A, 0x8A, 0x99, 0x99, 0xAD, 0xAD, 0xC1,
                                                 0xC1, 0xD5, 0xD5, 0xE9, 0xE9, 0xFF, 0xFF, 0xFF};
  const int speed = Speed();
  // Speed 5 gives 0xAD; a speed outside the table gives 0x00 instead of an out-of-bounds read.
  return speed >= 0 && speed < 16 ? kForward[speed] : 0x00;
}

// Mirrors the forward byte around 0x80: 0xAD is 0x2D above it, and 256 - 173 = 83, or 0x53, is
// 0x2D below.
int DrPTZ_InterM_VRX2201::ReverseSpeedByte() { return (256 - ForwardSpeedByte()) & 0xFF; }

void DrPTZ_InterM_VRX2201::SetAddressByte() { m_frame[0] = static_cast<unsigned char>(ID()); }

void DrPTZ_InterM_VRX2201::SendFrame(unsigned char command, unsigned char d2, unsigned char d3, unsigned char d4,
                                     unsigned char d5) {
  // Read again for each frame, so a changed camera address needs no other call.
  SetAddressByte();
  m_frame[1] = command;
  m_frame[2] = d2;
  m_frame[3] = d3;
  m_frame[4] = d4;
  m_frame[5] = d5;
  Begin();
  Send(reinterpret_cast<char*>(m_frame), sizeof m_frame);
  End();
}

// Byte 2 the pan speed, byte 3 the tilt speed.
void DrPTZ_InterM_VRX2201::StartMove(ptz::Heading h) {
  const unsigned char pan = h.East() ? Forward() : h.West() ? Reverse() : kStill;
  const unsigned char tilt = h.North() ? Forward() : h.South() ? Reverse() : kStill;
  SendFrame(kMoveAndLens, pan, tilt, kStill, kStill);
}

PTZ_HEADING_MOVES(DrPTZ_InterM_VRX2201, StartMove)

// Byte 4 the focus speed, byte 5 the zoom speed.
void DrPTZ_InterM_VRX2201::ZoomIn(bool pulse) {
  SendFrame(kMoveAndLens, kStill, kStill, kStill, Forward());
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_InterM_VRX2201::ZoomOut(bool pulse) {
  SendFrame(kMoveAndLens, kStill, kStill, kStill, Reverse());
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_InterM_VRX2201::FocusFar(bool pulse) {
  SendFrame(kMoveAndLens, kStill, kStill, Forward(), kStill);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_InterM_VRX2201::FocusNear(bool pulse) {
  SendFrame(kMoveAndLens, kStill, kStill, Reverse(), kStill);
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_InterM_VRX2201::Stop() { SendFrame(kMoveAndLens, kStill, kStill, kStill, kStill); }
