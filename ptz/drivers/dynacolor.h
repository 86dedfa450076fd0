// DynaColor CDC2400 cameras: 6-byte frames (address, 00, command, two data
// bytes, XOR check), each followed by a 100 ms rest. While the menu is
// open the four straight moves are its arrow keys. Nothing is read back.
#pragma once

#include <cstdint>

#include "drivers/heading.h"
#include "drptz.h"

class DrPTZ_DynaColor : public DrPTZ {
 public:
  DrPTZ_DynaColor();

  bool IsSpeedAdjustable() override { return true; }
  bool HasMenuOnOff() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}

  // The preset's low byte, any number.
  void SetPreset(int n) override { SendCommand(0x1D, 0x00, static_cast<std::uint8_t>(n)); }
  void GotoPreset(int n) override { SendCommand(0x11, 0x03, static_cast<std::uint8_t>(n)); }
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void ZoomStop() override { SendCommand(0x24, 0x04, 0x00); }
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void FocusStop() override { SendCommand(0x25, 0x04, 0x00); }
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void IrisStop() override { SendCommand(0x23, 0x05, 0x00); }
  // In the menu a straight move is its arrow key alone, without the pulse;
  // the diagonals always move.
  PTZ_DECLARE_HEADING_MOVES;
  void Stop() override;
  void MenuOn() override;
  void MenuOff() override;
  void MenuUp() override { SendCommand(0x28, 0x00, 0x00); }
  void MenuDown() override { SendCommand(0x28, 0x01, 0x00); }
  void MenuLeft() override { SendCommand(0x28, 0x02, 0x00); }
  void MenuRight() override { SendCommand(0x28, 0x03, 0x00); }
  // The same key as MenuOn, without opening the menu mode.
  void MenuEnter() override { SendCommand(0x28, 0x04, 0x00); }

 private:
  void SendCommand(std::uint8_t command, std::uint8_t data1, std::uint8_t data2);
  // One 18 command per axis, pan first.
  void StartMove(ptz::Heading h);

  bool menuMode;
};
