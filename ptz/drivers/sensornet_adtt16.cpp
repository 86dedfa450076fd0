// Sensornet ADTT16 driver.
#include "drivers/sensornet_adtt16.h"

#include "drivers/sensormatic_codes.h"
#include "drivers/speed_bytes.h"
#include "drivers/frame_sum.h"

namespace {
using namespace ptz::sensormatic;
// Drives one dome through an interface that remembers which camera was selected. Most commands go
// through Selected, which holds the port, sends the select frame and then one or two command
// frames built by Put. Stop carries the address itself and needs no select. All frames are built
// in one small member buffer and sent one at a time. Moves and lens keys call the base class with
// the pulse flag after the port is released.
constexpr unsigned char kSelect = 0xE9, kRecall = 0xA9, kPattern = 0xA3;
}  // namespace

DrPTZ_Sensornet_VM16_ADTT16::DrPTZ_Sensornet_VM16_ADTT16() : m_frame{} { SetSpeed(15); }

// The check is taken over two bytes and stored as the third. Selecting camera 1 gives 01 + E9 =
// EA, so the check is 16.
void DrPTZ_Sensornet_VM16_ADTT16::Put(unsigned char first, unsigned char command) {
  m_frame[0] = first;
  m_frame[1] = command;
  ptz::PutZeroSumCheck(m_frame, 2);
  Send(reinterpret_cast<char*>(m_frame), 3);
}

// It has a bracket of its own so that it also works when called alone. Being virtual, an override
// also changes what Selected and StopPattern send.
void DrPTZ_Sensornet_VM16_ADTT16::CameraSelect() {
  Begin();
  Put(static_cast<unsigned char>(ID()), kSelect);
  End();
}

// Begin and End nest: the select's own bracket stays inside this hold, so
// no other channel's frame comes between the select and the command.
void DrPTZ_Sensornet_VM16_ADTT16::Selected(unsigned char first, unsigned char command) {
  Begin();
  CameraSelect();
  Put(first, command);
  End();
}

void DrPTZ_Sensornet_VM16_ADTT16::Selected(unsigned char first1, unsigned char command1, unsigned char first2,
                                           unsigned char command2) {
  // One select serves both halves of a diagonal, so three frames go out under this hold.
  Begin();
  CameraSelect();
  Put(first1, command1);
  Put(first2, command2);
  End();
}

// The first byte of a move frame holds the speed, not the address, which is why the select must
// come first.
#define SENSORNET_MOVE(dir, code)                             \
  void DrPTZ_Sensornet_VM16_ADTT16::MoveTo##dir(bool pulse) { \
    Selected(ptz::SpeedPlusOneTimes4(Speed()), code);         \
    DrPTZ::MoveTo##dir(pulse);                                \
  }
SENSORNET_MOVE(N, kUp)
SENSORNET_MOVE(E, kRight)
SENSORNET_MOVE(S, kDown)
SENSORNET_MOVE(W, kLeft)
#undef SENSORNET_MOVE

// A diagonal is its tilt frame, then its pan frame.
#define SENSORNET_DIAGONAL(dir, tilt, pan)                    \
  void DrPTZ_Sensornet_VM16_ADTT16::MoveTo##dir(bool pulse) { \
    const unsigned char s = ptz::SpeedPlusOneTimes4(Speed()); \
    Selected(s, tilt, s, pan);                                \
    DrPTZ::MoveTo##dir(pulse);                                \
  }
SENSORNET_DIAGONAL(NE, kUp, kRight)
SENSORNET_DIAGONAL(SE, kDown, kRight)
SENSORNET_DIAGONAL(SW, kDown, kLeft)
SENSORNET_DIAGONAL(NW, kUp, kLeft)
#undef SENSORNET_DIAGONAL

void DrPTZ_Sensornet_VM16_ADTT16::Stop() {
  Begin();
  Put(static_cast<unsigned char>(ID()), kStop);
  End();
}

void DrPTZ_Sensornet_VM16_ADTT16::ZoomIn(bool pulse) {
  // Lens commands have no speed, so the first byte is 0 and the check depends on the command
  // alone: 8A gives 76.
  Selected(0x00, kZoomIn);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_Sensornet_VM16_ADTT16::ZoomOut(bool pulse) {
  Selected(0x00, kZoomOut);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_Sensornet_VM16_ADTT16::FocusFar(bool pulse) {
  Selected(0x00, kFocusFar);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_Sensornet_VM16_ADTT16::FocusNear(bool pulse) {
  Selected(0x00, kFocusNear);
  DrPTZ::FocusNear(pulse);
}

// Sent to the camera selected last, without a select of its own.
void DrPTZ_Sensornet_VM16_ADTT16::FocusStop() {
  Begin();
  Put(0x00, kFocusStop);
  End();
}

void DrPTZ_Sensornet_VM16_ADTT16::IrisOpen(bool pulse) {
  Selected(0x00, kIrisOpen);
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_Sensornet_VM16_ADTT16::IrisClose(bool pulse) {
  Selected(0x00, kIrisClose);
  DrPTZ::IrisClose(pulse);
}

void DrPTZ_Sensornet_VM16_ADTT16::IrisStop() { Selected(0x00, kIrisStop); }

void DrPTZ_Sensornet_VM16_ADTT16::GotoPreset(int n) {
  // The cast turns a negative number into a very large one, so this one test rejects both ends of
  // the range.
  if (static_cast<unsigned>(n) > 15u) return;
  // The interface counts from 1: presets 0 to 15 go out as 01 to 10 hex.
  Selected(static_cast<unsigned char>(n + 1), kRecall);
}

void DrPTZ_Sensornet_VM16_ADTT16::StartPattern(int n) {
  // Patterns are already counted from 1, so the number is sent without a shift.
  if (n < 1 || n > 3) return;
  Selected(static_cast<unsigned char>(n), kPattern);
}

// The number is not used: the general stop frame ends the pattern, whichever one was started.
void DrPTZ_Sensornet_VM16_ADTT16::StopPattern(int n) {
  Begin();
  CameraSelect();
  Stop();
  End();
}
