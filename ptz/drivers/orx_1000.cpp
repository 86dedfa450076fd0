// ORX-1000 receiver driver.
#include "drivers/orx_1000.h"

#include "drivers/frame_sum.h"

namespace {
// Movement data: 40 plus 01 up, 02 down, 04 left, 08 right.
constexpr int kMove = 0x40, kUp = 0x01, kDown = 0x02, kLeft = 0x04, kRight = 0x08;
// The data byte of every other command.
constexpr int kKey = 0x40;
}  // namespace

DrPTZ_ORX_1000::DrPTZ_ORX_1000() : m_frame{} {}

DrPTZ_ORX_1000::~DrPTZ_ORX_1000() = default;

// Units before tens.
void DrPTZ_ORX_1000::SetAddress() {
  // Address 123 becomes 11 23 32: the high nibble tags the digit's place, the low nibble holds the
  // digit.
  const int a = ID();
  m_frame[0] = static_cast<unsigned char>(0x10 + a / 100);
  m_frame[1] = static_cast<unsigned char>(0x20 + a % 10);
  m_frame[2] = static_cast<unsigned char>(0x30 + (a / 10) % 10);
}

void DrPTZ_ORX_1000::MakeCheck() { m_frame[5] = ptz::ByteSum(m_frame, 5); }

void DrPTZ_ORX_1000::SendFrame() {
  // The address must be written before MakeCheck, which sums it together with the command and data
  // that Command left in bytes 3 and 4.
  SetAddress();
  MakeCheck();
  Begin();
  Send(reinterpret_cast<char*>(m_frame), sizeof m_frame);
  End();
}

// Zoom in at address 1 gives 10 21 30 A3 40. These add up to 144, so the check byte is 44.
void DrPTZ_ORX_1000::Command(int command, int data) {
  m_frame[3] = static_cast<unsigned char>(command);
  m_frame[4] = static_cast<unsigned char>(data);
  SendFrame();
}

#define ORX_KEY(name, command, data)           \
  void DrPTZ_ORX_1000::name(bool pulse) {      \
    Command(command, data);                    \
    DrPTZ::name(pulse);                        \
  }
ORX_KEY(ZoomIn, 0xA3, kKey)
ORX_KEY(ZoomOut, 0xA0, kKey)
ORX_KEY(FocusFar, 0xAF, kKey)
ORX_KEY(FocusNear, 0xAC, kKey)
#undef ORX_KEY

void DrPTZ_ORX_1000::StartMove(ptz::Heading heading) {
  // Diagonals set two direction bits: north-west is 40 + 01 + 04 = 45. Command 00 marks a move,
  // and the data byte alone carries the heading.
  Command(0x00, kMove | (heading.North() ? kUp : 0) | (heading.South() ? kDown : 0) | (heading.West() ? kLeft : 0) |
                    (heading.East() ? kRight : 0));
}

PTZ_HEADING_MOVES(DrPTZ_ORX_1000, StartMove)

void DrPTZ_ORX_1000::StartAutoPan() { Command(0x5F, kKey); }
// The receiver leaves auto pan on a plain move east.
void DrPTZ_ORX_1000::StopAutoPan() { Command(0x00, kMove | kRight); }
// For camera, light and auxiliary alike, the on command is the off command plus 3, as 63 is to 60.
void DrPTZ_ORX_1000::TurnOnCamera() { Command(0x63, kKey); }
void DrPTZ_ORX_1000::TurnOffCamera() { Command(0x60, kKey); }
void DrPTZ_ORX_1000::TurnOnLight() { Command(0x67, kKey); }
void DrPTZ_ORX_1000::TurnOffLight() { Command(0x64, kKey); }
void DrPTZ_ORX_1000::TurnOnAux() { Command(0x6B, kKey); }
void DrPTZ_ORX_1000::TurnOffAux() { Command(0x68, kKey); }
