// LPT-A100L receiver driver.
#include "drivers/lpt_a100l.h"

#include "drivers/frame_sum.h"

// Builds and sends the receiver's 6-byte command frames. A key method hands its command and data
// characters to Command, which puts them in bytes 2 and 3; SendFrame then writes the address, has
// MakeCheck sum the frame and sends it. Bytes 0 and 4 are set in this constructor and not
// rewritten below, so one m_frame serves every command.
DrPTZ_LPT_A100L::DrPTZ_LPT_A100L() : m_frame{0x02, 0x00, 0x00, 0x00, 0x03, 0x00} {}

DrPTZ_LPT_A100L::~DrPTZ_LPT_A100L() = default;

void DrPTZ_LPT_A100L::MakeCheck() { m_frame[5] = ptz::SevenBitSum(m_frame, 5); }

char DrPTZ_LPT_A100L::SpeedChar() {
  const int s = Speed();
  return (s >= 8 && s <= 15) ? '1' : '0';
}

void DrPTZ_LPT_A100L::SendFrame() {
  // The address goes in before MakeCheck because the sum covers it. MoveToN at address 1 and speed
  // 8 gives 02 01 36 31 03, whose sum is 6D.
  m_frame[1] = static_cast<unsigned char>(ID());
  MakeCheck();
  Begin();
  Send(reinterpret_cast<char*>(m_frame), sizeof m_frame);
  End();
}

void DrPTZ_LPT_A100L::Command(char command, char data) {
  m_frame[2] = static_cast<unsigned char>(command);
  m_frame[3] = static_cast<unsigned char>(data);
  SendFrame();
}

// Movement and lens commands run '6' to '?' and '@', 'A'; each carries the
// speed character.
#define LPT_KEY(name, command)                    \
  void DrPTZ_LPT_A100L::name(bool pulse) {        \
    Command(command, SpeedChar());                \
    DrPTZ::name(pulse);                           \
  }
LPT_KEY(MoveToN, '6')
LPT_KEY(MoveToS, '7')
LPT_KEY(MoveToW, '8')
LPT_KEY(MoveToE, '9')
LPT_KEY(MoveToNW, ':')
LPT_KEY(MoveToSW, ';')
LPT_KEY(MoveToSE, '<')
LPT_KEY(MoveToNE, '=')
LPT_KEY(ZoomIn, '>')
LPT_KEY(ZoomOut, '?')
LPT_KEY(FocusNear, '@')
LPT_KEY(FocusFar, 'A')
#undef LPT_KEY

// The menu key toggles the receiver's menu.
void DrPTZ_LPT_A100L::MenuOn() { Command('B', '0'); }
void DrPTZ_LPT_A100L::MenuOff() { Command('B', '0'); }
void DrPTZ_LPT_A100L::StartAutoPan() { Command('3', '0'); }
void DrPTZ_LPT_A100L::StopAutoPan() { Command('3', '1'); }
void DrPTZ_LPT_A100L::TurnOnCamera() { Command('0', '0'); }
void DrPTZ_LPT_A100L::TurnOffCamera() { Command('0', '1'); }
