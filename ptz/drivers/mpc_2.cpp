// MPC-2 receiver driver.
#include "drivers/mpc_2.h"

namespace {
constexpr unsigned char kStx = 0x02;
constexpr unsigned char kEtx = 0x03;
// Stop: a movement-form frame of its own letter at speed 0, so that it
// stops whatever moved and a receiver that does not know it ignores it
// rather than moving.
constexpr char kStopLetter = 'i';
}  // namespace

DrPTZ_MPC_2::DrPTZ_MPC_2() : m_frame{} { m_nSpeed = 8; }

DrPTZ_MPC_2::~DrPTZ_MPC_2() = default;

int DrPTZ_MPC_2::SpeedCode() {
  const int s = Speed();
  if (s < 1 || s > 15) return 0;
  return (s + 2) / 3;
}

void DrPTZ_MPC_2::SetMoveCommand(char command) {
  m_frame[1] = '2';
  m_frame[2] = static_cast<unsigned char>(command);
  m_frame[3] = static_cast<unsigned char>('0' + SpeedCode());
}

void DrPTZ_MPC_2::SetCommand(char command) {
  m_frame[1] = '1';
  m_frame[2] = static_cast<unsigned char>(command);
}

void DrPTZ_MPC_2::BeginFrame() {
  Begin();
  m_frame[0] = kStx;
}

void DrPTZ_MPC_2::SendFrame(int n) {
  m_frame[n] = kEtx;
  Send(reinterpret_cast<char*>(m_frame), n + 1);
  End();
}

void DrPTZ_MPC_2::MoveFrame(char command) {
  BeginFrame();
  SetMoveCommand(command);
  SendFrame(4);
}

void DrPTZ_MPC_2::ShortFrame(char command) {
  BeginFrame();
  SetCommand(command);
  SendFrame(3);
}

#define MPC_MOVE(name, letter)                 \
  void DrPTZ_MPC_2::name(bool pulse) {         \
    MoveFrame(letter);                         \
    DrPTZ::name(pulse);                        \
  }
MPC_MOVE(MoveToN, 'a')
MPC_MOVE(MoveToS, 'b')
MPC_MOVE(MoveToW, 'c')
MPC_MOVE(MoveToE, 'd')
MPC_MOVE(ZoomOut, 'e')
MPC_MOVE(ZoomIn, 'f')
#undef MPC_MOVE

void DrPTZ_MPC_2::IrisOpen(bool pulse) {
  ShortFrame('g');
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_MPC_2::IrisClose(bool pulse) {
  ShortFrame('h');
  DrPTZ::IrisClose(pulse);
}

void DrPTZ_MPC_2::MoveToOrigin() { ShortFrame('k'); }
void DrPTZ_MPC_2::SetPreset(int) { ShortFrame('p'); }
void DrPTZ_MPC_2::GotoPreset(int) { ShortFrame('q'); }

// Its own bytes every time: never a repeat of the last move.
void DrPTZ_MPC_2::Stop() {
  BeginFrame();
  m_frame[1] = '2';
  m_frame[2] = kStopLetter;
  m_frame[3] = '0';
  SendFrame(4);
}
