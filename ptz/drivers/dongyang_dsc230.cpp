// Dongyang DRX-500 driver.
#include "drivers/dongyang_dsc230.h"

#include <cstring>

#include "drivers/frame_sum.h"

// Sends every command as one 11-byte frame, with auto pan as the only sequence of several. The
// public methods choose six data bytes and pass them to Frame, directly or through Move, and Frame
// runs StartFrame and FinishFrame around them. StartFrame calls Begin and FinishFrame calls End,
// so the two must be used as a pair. Lens and move methods finish with DrPTZ's own step for the
// pulse flag.
DrPTZ_DongyangDSC230::DrPTZ_DongyangDSC230() : m_frame{} { SetSpeed(8); }

void DrPTZ_DongyangDSC230::StartFrame() {
  Begin();
  // The buffer is reused, so data bytes a caller leaves unset would otherwise repeat the previous
  // command.
  std::memset(m_frame, 0, sizeof m_frame);
  m_frame[0] = 0x55;
  m_frame[1] = 0x00;
  m_frame[2] = static_cast<unsigned char>(ID());
}

void DrPTZ_DongyangDSC230::FinishFrame() {
  m_frame[9] = 0xAA;
  // Byte 9 must be set before this, as the sum includes it. A stop to address 1 sums to 55 + 01 +
  // AA = 100, low byte 0, so the check is 20.
  m_frame[10] = static_cast<unsigned char>(0x2020 - ptz::ByteSum(m_frame, 10));
  Send(reinterpret_cast<char*>(m_frame), sizeof m_frame);
  End();
}

void DrPTZ_DongyangDSC230::Frame(unsigned char d3, unsigned char d4, unsigned char d5, unsigned char d6,
                                 unsigned char d7, unsigned char d8) {
  StartFrame();
  m_frame[3] = d3;
  m_frame[4] = d4;
  m_frame[5] = d5;
  m_frame[6] = d6;
  m_frame[7] = d7;
  m_frame[8] = d8;
  FinishFrame();
}

// Speed 8 gives 32 - 127 = -95, sent as A1.
unsigned char DrPTZ_DongyangDSC230::MoveSpeedByte() { return static_cast<unsigned char>(4 * Speed() - 0x7F); }

void DrPTZ_DongyangDSC230::Move(unsigned char bits, bool pan, bool tilt, unsigned char speed) {
  // An axis that takes no part keeps speed byte 0.
  Frame(0x00, bits, pan ? speed : 0, tilt ? speed : 0, 0x00, 0x00);
}

void DrPTZ_DongyangDSC230::SetPreset(int n) {
  // The cast turns a negative number into a huge one, so a single comparison rejects both ends.
  if (static_cast<unsigned>(n) > 31u) return;
  // Preset 5 goes out as 85, and the highest, 31, as 9F.
  Frame(0x00, 0x03, 0x00, 0x00, static_cast<unsigned char>(0x80 + n), 0x00);
}

void DrPTZ_DongyangDSC230::GotoPreset(int n) {
  if (static_cast<unsigned>(n) > 31u) return;
  Frame(0x00, 0x07, 0x00, 0x00, static_cast<unsigned char>(0x80 + n), 0x00);
}

void DrPTZ_DongyangDSC230::ZoomIn(bool pulse) {
  // Integer division: speeds 8 and 9 both give 9.
  Frame(0x00, 0x20, 0x00, 0x00, static_cast<unsigned char>(Speed() / 2 + 5), 0x00);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_DongyangDSC230::ZoomOut(bool pulse) {
  Frame(0x00, 0x40, 0x00, 0x00, static_cast<unsigned char>(Speed() / 2 + 5), 0x00);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_DongyangDSC230::FocusFar(bool pulse) {
  // Focus carries the zoom step in the high half of the byte: speed 8 gives 9 x 16 = 90 hex. A
  // step above 15 would be cut off by the cast.
  Frame(0x01, 0x00, 0x00, 0x00, static_cast<unsigned char>((Speed() / 2 + 5) * 16), 0x00);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_DongyangDSC230::FocusNear(bool pulse) {
  Frame(0x02, 0x00, 0x00, 0x00, static_cast<unsigned char>((Speed() / 2 + 5) * 16), 0x00);
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_DongyangDSC230::IrisOpen(bool pulse) {
  // Open and close differ only in the last data byte, 82 against 83.
  Frame(0x00, 0x55, 0x00, 0x00, 0x81, 0x82);
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_DongyangDSC230::IrisClose(bool pulse) {
  Frame(0x00, 0x55, 0x00, 0x00, 0x81, 0x83);
  DrPTZ::IrisClose(pulse);
}

void DrPTZ_DongyangDSC230::Stop() { Frame(0x00, 0x00, 0x00, 0x00, 0x00, 0x00); }

#define DONGYANG_MOVE(dir, bits, pan, tilt)                \
  void DrPTZ_DongyangDSC230::MoveTo##dir(bool pulse) {     \
    Move(bits, pan, tilt, MoveSpeedByte());                \
    DrPTZ::MoveTo##dir(pulse);                             \
  }
// Diagonals combine the bits of their two axes: 08 up with 02 right is 0A.
DONGYANG_MOVE(N, 0x08, false, true)
DONGYANG_MOVE(NE, 0x0A, true, true)
DONGYANG_MOVE(E, 0x02, true, false)
DONGYANG_MOVE(SE, 0x12, true, true)
DONGYANG_MOVE(S, 0x10, false, true)
DONGYANG_MOVE(SW, 0x14, true, true)
DONGYANG_MOVE(W, 0x04, true, false)
DONGYANG_MOVE(NW, 0x0C, true, true)
#undef DONGYANG_MOVE

void DrPTZ_DongyangDSC230::MenuOn() { Frame(0x00, 0xB1, 0x00, 0x00, 0x00, 0x00); }

// Four frames in fixed order, with a pause after each of the first three. Only the third carries
// the speed, read at the moment it is built.
void DrPTZ_DongyangDSC230::StartAutoPan() {
  Frame(0x00, 0x19, 0x00, 0x80, 0x80, 0x81);
  Pause(100);
  Frame(0x00, 0x17, 0x00, 0x80, 0x83, 0x00);
  Pause(100);
  Frame(0x00, 0x15, 0x00, 0x80, MoveSpeedByte(), 0x00);
  Pause(100);
  Frame(0x00, 0x1B, 0x00, 0x80, 0x00, 0x00);
}

void DrPTZ_DongyangDSC230::StopAutoPan() { Frame(0x00, 0x1F, 0x00, 0x00, 0x00, 0x00); }

// Camera and light share command 4F; byte 6 tells them apart, 01 and 00 for the camera, 03 and 02
// for the light.
void DrPTZ_DongyangDSC230::TurnOnCamera() { Frame(0x00, 0x4F, 0x00, 0x01, 0x00, 0x00); }
void DrPTZ_DongyangDSC230::TurnOffCamera() { Frame(0x00, 0x4F, 0x00, 0x00, 0x00, 0x00); }
void DrPTZ_DongyangDSC230::TurnOnLight() { Frame(0x00, 0x4F, 0x00, 0x03, 0x00, 0x00); }
void DrPTZ_DongyangDSC230::TurnOffLight() { Frame(0x00, 0x4F, 0x00, 0x02, 0x00, 0x00); }
