// DynaColor CDC2400 driver.
#include "drivers/dynacolor.h"

#include "drivers/frame_sum.h"

// Turns camera operations into frames through SendCommand, which fills in the address, adds the
// check and rests before it returns. The moves and lens starts send their command first and then
// hand the pulse flag to the base class. menuMode, set by MenuOn and cleared by MenuOff, changes
// only the four straight moves; Stop, zoom, focus and iris send the same frames in either state.
DrPTZ_DynaColor::DrPTZ_DynaColor() : menuMode(false) { SetSpeed(4); }

void DrPTZ_DynaColor::SendCommand(std::uint8_t command, std::uint8_t data1, std::uint8_t data2) {
  std::uint8_t frame[6] = {static_cast<std::uint8_t>(ID()), 0x00, command, data1, data2, 0x00};
  // The check covers the five bytes before it: address 1 with command 13 and zero data gives 01
  // xor 13 = 12.
  frame[5] = ptz::ByteXor(frame, 5);
  Begin();
  Send(reinterpret_cast<char*>(frame), sizeof frame);
  End();
  // Comes after the bracket is closed, and keeps apart the two frames of a diagonal or of Stop.
  Pause(100);
}

// Pans at the speed, tilts one slower.
void DrPTZ_DynaColor::StartMove(ptz::Heading h) {
  const std::uint8_t pan = static_cast<std::uint8_t>(Speed());
  // Speed 4 tilts at 3. Without the test, speed 0 would wrap to FF in the byte.
  const std::uint8_t tilt = static_cast<std::uint8_t>(Speed() < 1 ? 0 : Speed() - 1);
  if (h.East()) SendCommand(0x18, 0x00, pan);
  if (h.West()) SendCommand(0x18, 0x01, pan);
  if (h.North()) SendCommand(0x18, 0x02, tilt);
  if (h.South()) SendCommand(0x18, 0x03, tilt);
}

#define DYNACOLOR_STRAIGHT(dir, heading, key)    \
  void DrPTZ_DynaColor::MoveTo##dir(bool pulse) { \
    if (menuMode) {                               \
      key();                                      \
      return;                                     \
    }                                             \
    StartMove(heading);                           \
    DrPTZ::MoveTo##dir(pulse);                    \
  }
DYNACOLOR_STRAIGHT(N, ptz::kNorth, MenuUp)
DYNACOLOR_STRAIGHT(S, ptz::kSouth, MenuDown)
DYNACOLOR_STRAIGHT(E, ptz::kEast, MenuRight)
DYNACOLOR_STRAIGHT(W, ptz::kWest, MenuLeft)
#undef DYNACOLOR_STRAIGHT

#define DYNACOLOR_DIAGONAL(dir, heading)          \
  void DrPTZ_DynaColor::MoveTo##dir(bool pulse) { \
    StartMove(heading);                           \
    DrPTZ::MoveTo##dir(pulse);                    \
  }
DYNACOLOR_DIAGONAL(NE, ptz::kNorthEast)
DYNACOLOR_DIAGONAL(SE, ptz::kSouthEast)
DYNACOLOR_DIAGONAL(SW, ptz::kSouthWest)
DYNACOLOR_DIAGONAL(NW, ptz::kNorthWest)
#undef DYNACOLOR_DIAGONAL

void DrPTZ_DynaColor::Stop() {
  SendCommand(0x13, 0x00, 0x00);
  SendCommand(0x14, 0x00, 0x00);
}

void DrPTZ_DynaColor::ZoomIn(bool pulse) {
  SendCommand(0x24, 0x01, 0x00);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_DynaColor::ZoomOut(bool pulse) {
  SendCommand(0x24, 0x00, 0x00);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_DynaColor::FocusFar(bool pulse) {
  SendCommand(0x25, 0x01, 0x00);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_DynaColor::FocusNear(bool pulse) {
  SendCommand(0x25, 0x00, 0x00);
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_DynaColor::IrisOpen(bool pulse) {
  SendCommand(0x23, 0x02, 0x00);
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_DynaColor::IrisClose(bool pulse) {
  SendCommand(0x23, 0x03, 0x00);
  DrPTZ::IrisClose(pulse);
}

void DrPTZ_DynaColor::MenuOn() {
  SendCommand(0x28, 0x04, 0x00);
  // Records what was sent, not what the camera shows, since no answer is read.
  menuMode = true;
}

void DrPTZ_DynaColor::MenuOff() {
  SendCommand(0x28, 0xFF, 0x00);
  menuMode = false;
}
