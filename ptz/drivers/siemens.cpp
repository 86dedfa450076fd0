// Siemens CCDA and SCU drivers.
#include "drivers/siemens.h"

#include "drivers/sensormatic_codes.h"
#include "drivers/speed_bytes.h"
#include "drivers/frame_sum.h"

namespace {
using namespace ptz::sensormatic;
// CCDA: the preset command.
constexpr unsigned char kPreset = 0xC7;
// These go in the first data byte of the preset frame, and the preset number follows in the
// second.
constexpr unsigned char kStore = 0x01, kRecall = 0x02;
// CCDA: the reserved presets of the dome's special functions.
constexpr int kMenuOnPreset = 64, kMenuOffPreset = 65, kHomePreset = 66, kTourPreset = 68, kAutoPanOffPreset = 82,
              kAutoPanPreset = 85, kPattern1Preset = 86, kPatternOffPreset = 90;
// The reserved presets lie inside this range, so GotoPreset(64) sends the same frame as MenuOn.
constexpr int kLastPreset = 129;
}  // namespace

// ---- DrPTZ_Siemens_CCDA --------------------------------------------------------

DrPTZ_Siemens_CCDA::DrPTZ_Siemens_CCDA() : m_frame{} { SetSpeed(15); }

int DrPTZ_Siemens_CCDA::SpeedByte() { return ptz::SpeedTimes6Plus10(Speed()); }

// All four bytes are written first and the check last, because in a 3-byte frame the check takes
// the place of b2. With address 1, stop goes out as 01 93 6C. In a 5-byte frame the check lands in
// byte 4, after b3.
void DrPTZ_Siemens_CCDA::SendFrame(char b1, char b2, char b3, int n) {
  m_frame[0] = static_cast<unsigned char>(ID());
  m_frame[1] = static_cast<unsigned char>(b1);
  m_frame[2] = static_cast<unsigned char>(b2);
  m_frame[3] = static_cast<unsigned char>(b3);
  ptz::PutZeroSumCheck(m_frame, n - 1);
  Begin();
  Send(reinterpret_cast<char*>(m_frame), n);
  End();
}

// Each call is a complete frame in its own bracket, so the two halves of a diagonal are two
// separate holds of the port.
void DrPTZ_Siemens_CCDA::Move(unsigned char direction) {
  SendFrame(static_cast<char>(kMove), static_cast<char>(direction), static_cast<char>(SpeedByte()), 5);
}

// With address 1 and preset 64 the bytes are 01 C7 02 40. They add up to 10A hex, so the check is
// F6.
void DrPTZ_Siemens_CCDA::Recall(int preset) {
  SendFrame(static_cast<char>(kPreset), kRecall, static_cast<char>(preset), 5);
}

#define CCDA_MOVE(dir, code)                         \
  void DrPTZ_Siemens_CCDA::MoveTo##dir(bool pulse) { \
    Move(code);                                      \
    DrPTZ::MoveTo##dir(pulse);                       \
  }
CCDA_MOVE(N, kUp)
CCDA_MOVE(E, kRight)
CCDA_MOVE(S, kDown)
CCDA_MOVE(W, kLeft)
#undef CCDA_MOVE

// A diagonal is its pan frame, then its tilt frame.
#define CCDA_DIAGONAL(dir, pan, tilt)                \
  void DrPTZ_Siemens_CCDA::MoveTo##dir(bool pulse) { \
    Move(pan);                                       \
    Move(tilt);                                      \
    DrPTZ::MoveTo##dir(pulse);                       \
  }
CCDA_DIAGONAL(NE, kRight, kUp)
CCDA_DIAGONAL(SE, kRight, kDown)
CCDA_DIAGONAL(SW, kLeft, kDown)
CCDA_DIAGONAL(NW, kLeft, kUp)
#undef CCDA_DIAGONAL

void DrPTZ_Siemens_CCDA::Stop() { Command(kStop); }

void DrPTZ_Siemens_CCDA::ZoomIn(bool pulse) {
  Command(kZoomIn);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_Siemens_CCDA::ZoomOut(bool pulse) {
  Command(kZoomOut);
  DrPTZ::ZoomOut(pulse);
}

// Zoom has its own stop code here, while Stop sends kStop.
void DrPTZ_Siemens_CCDA::ZoomStop() { Command(0x8C); }

// MenuEsc calls this with pulse set, and MenuEnter does the same with FocusNear, so the focus
// frames also work the menu.
void DrPTZ_Siemens_CCDA::FocusFar(bool pulse) {
  Command(kFocusFar);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_Siemens_CCDA::FocusNear(bool pulse) {
  Command(kFocusNear);
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_Siemens_CCDA::FocusStop() { Command(kFocusStop); }

void DrPTZ_Siemens_CCDA::IrisOpen(bool pulse) {
  Command(kIrisOpen);
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_Siemens_CCDA::IrisClose(bool pulse) {
  Command(kIrisClose);
  DrPTZ::IrisClose(pulse);
}

void DrPTZ_Siemens_CCDA::IrisStop() { Command(kIrisStop); }

void DrPTZ_Siemens_CCDA::SetPreset(int n) {
  // Larger numbers are dropped before a frame is built.
  if (n > kLastPreset) return;
  SendFrame(static_cast<char>(kPreset), kStore, static_cast<char>(n), 5);
}

void DrPTZ_Siemens_CCDA::GotoPreset(int n) {
  if (n > kLastPreset) return;
  Recall(n);
}

void DrPTZ_Siemens_CCDA::StartAutoPan() { Recall(kAutoPanPreset); }
void DrPTZ_Siemens_CCDA::StopAutoPan() { Recall(kAutoPanOffPreset); }
// There is one reserved tour preset, so the tour number is ignored. StopTour sends the general
// stop frame rather than a recall.
void DrPTZ_Siemens_CCDA::StartTour(int) { Recall(kTourPreset); }

void DrPTZ_Siemens_CCDA::StartPattern(int n) {
  // The four patterns take presets 86 to 89. The upper limit matters because a fifth would give
  // 90, the preset that switches patterns off.
  if (n < 1 || n > 4) return;
  Recall(kPattern1Preset + n - 1);
}

void DrPTZ_Siemens_CCDA::StopPattern(int) { Recall(kPatternOffPreset); }
void DrPTZ_Siemens_CCDA::MenuOn() { Recall(kMenuOnPreset); }
void DrPTZ_Siemens_CCDA::MenuOff() { Recall(kMenuOffPreset); }
void DrPTZ_Siemens_CCDA::MoveToOrigin() { Recall(kHomePreset); }

// ---- DrPTZ_SiemensSCU ---------------------------------------------------------

DrPTZ_SiemensSCU::DrPTZ_SiemensSCU() : m_frame{} {}

// The address goes out with its bits inverted, so address 1 is sent as FE. These frames have no
// check byte, and the length is always 2.
void DrPTZ_SiemensSCU::Command(unsigned char command) {
  m_frame[0] = static_cast<unsigned char>(~ID());
  m_frame[1] = command;
  Begin();
  Send(reinterpret_cast<char*>(m_frame), 2);
  End();
}

// The number as two digits, units first: 60 + units, 50 + tens.
void DrPTZ_SiemensSCU::Preset(unsigned char command, int n) {
  // A negative number would give negative remainders below, and so bytes outside the two digit
  // ranges.
  if (n < 0) return;
  m_frame[0] = static_cast<unsigned char>(~ID());
  m_frame[1] = 0x0A;
  m_frame[2] = command;
  m_frame[3] = static_cast<unsigned char>(0x60 + n % 10);
  // Taking n % 100 first keeps the tens digit between 0 and 9. Preset 37 goes out as 67 53, and
  // 137 gives the same two bytes.
  m_frame[4] = static_cast<unsigned char>(0x50 + (n % 100) / 10);
  m_frame[5] = 0x00;
  Begin();
  Send(reinterpret_cast<char*>(m_frame), 6);
  End();
}

// Move commands: 10 plus the direction bits 01 right, 02 left, 04 down,
// 08 up.
#define SCU_MOVE(dir, command)                     \
  void DrPTZ_SiemensSCU::MoveTo##dir(bool pulse) { \
    Command(command);                              \
    DrPTZ::MoveTo##dir(pulse);                     \
  }
// Up and right combine as 10 + 08 + 01 = 19, so a diagonal is one frame. Stop is 10 with no
// direction bit set.
SCU_MOVE(N, 0x18)
SCU_MOVE(NE, 0x19)
SCU_MOVE(E, 0x11)
SCU_MOVE(SE, 0x15)
SCU_MOVE(S, 0x14)
SCU_MOVE(SW, 0x16)
SCU_MOVE(W, 0x12)
SCU_MOVE(NW, 0x1A)
#undef SCU_MOVE

void DrPTZ_SiemensSCU::Stop() { Command(0x10); }

void DrPTZ_SiemensSCU::ZoomIn(bool pulse) {
  Command(0x21);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_SiemensSCU::ZoomOut(bool pulse) {
  Command(0x23);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_SiemensSCU::FocusFar(bool pulse) {
  Command(0x2C);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_SiemensSCU::FocusNear(bool pulse) {
  Command(0x24);
  DrPTZ::FocusNear(pulse);
}

// Zoom, focus and iris share one stop code, so any of the three stops sends the same frame.
void DrPTZ_SiemensSCU::ZoomStop() { Command(0x20); }
void DrPTZ_SiemensSCU::FocusStop() { Command(0x20); }
void DrPTZ_SiemensSCU::IrisStop() { Command(0x20); }
void DrPTZ_SiemensSCU::TurnOnPump() { Command(0x32); }
// Pump and wiper share the off code 30, so switching either one off sends the same frame as
// switching off the other.
void DrPTZ_SiemensSCU::TurnOffPump() { Command(0x30); }
void DrPTZ_SiemensSCU::TurnOnWiper() { Command(0x38); }
void DrPTZ_SiemensSCU::TurnOffWiper() { Command(0x30); }
// The aux output has its own pair of codes, so its off frame differs from that of the pump and
// wiper.
void DrPTZ_SiemensSCU::TurnOnAux() { Command(0x48); }
void DrPTZ_SiemensSCU::TurnOffAux() { Command(0x40); }
// Store and recall differ only in the command byte, and the number is sent from 0 without a shift.
void DrPTZ_SiemensSCU::SetPreset(int n) { Preset(0x51, n); }
void DrPTZ_SiemensSCU::GotoPreset(int n) { Preset(0x52, n); }
