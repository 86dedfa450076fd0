// ELMO PTC cameras (PTC-200C, PTC-250C, PTC-400C, PTC-1000): one command
// byte with two data bytes per frame. The PTC-200C codes the frame in
// 4-bit groups and ends it with a carriage return; the later models send
// plain bytes with an XOR check. While the on-screen menu is open the four
// straight moves are menu keys and most lens commands are held back.
// Every frame is followed by a 100 ms rest; nothing is read back.
#pragma once

#include <cstdint>

#include "drivers/heading.h"
#include "drptz.h"

class DrPTZ_ELMO_PTC200C : public DrPTZ {
 public:
  DrPTZ_ELMO_PTC200C();

  int NumPreset() override { return 6; }
  bool IsSpeedAdjustable() override { return true; }
  bool HasCameraOnOff() override { return true; }
  bool HasMenuOnOff() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}

  // Presets 0 to 6.
  void SetPreset(int n) override { StorePreset(n, 6); }
  void GotoPreset(int n) override;
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void ZoomStop() override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void FocusStop() override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void IrisStop() override;
  PTZ_DECLARE_HEADING_MOVES;
  void Stop() override;
  // Opening and closing send the same menu key.
  void MenuOn() override;
  void MenuOff() override;
  void MenuUp() override { SendCommand(0x28, 0x00, 0x00); }
  void MenuDown() override { SendCommand(0x28, 0x01, 0x00); }
  void MenuLeft() override { SendCommand(0x28, 0x02, 0x00); }
  void MenuRight() override { SendCommand(0x28, 0x03, 0x00); }
  void MenuEnter() override { SendCommand(0x28, 0xFF, 0x00); }
  void TurnOnCamera() override { SendCommand(0x82, 0x01, 0x00); }
  void TurnOffCamera() override { SendCommand(0x82, 0x00, 0x00); }

  // One command in a frame, inside one port bracket, then the rest.
  virtual void SendCommand(std::uint8_t command, std::uint8_t data1, std::uint8_t data2);

  // Back to automatic exposure and focus after a move, a zoom or a recall.
  void RestoreAuto();

 protected:
  // The pan/tilt data byte of the ordinary models: half the speed.
  void StartHalfSpeedMove(ptz::Heading h) { StartMove(h, static_cast<std::uint8_t>(Speed() / 2)); }
  // Outside the menu one 18 command per axis, pan first; in the menu a
  // straight move is its arrow key and a diagonal sends nothing.
  void StartMove(ptz::Heading h, std::uint8_t s);
  // Only outside the menu, and only for 0 to limit.
  void StorePreset(int n, int limit);
  bool RecallPreset(int n, int limit);
  // The later models confirm the menu key with the enter key.
  void ConfirmedMenuKey(bool open);
  // Zoom with its speed command first.
  void SpeedZoom(std::uint8_t direction);

  bool menuMode;
};

class DrPTZ_ELMO_PTC250C : public DrPTZ_ELMO_PTC200C {
 public:
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;

  void SendCommand(std::uint8_t command, std::uint8_t data1, std::uint8_t data2) override;

 protected:
  std::uint8_t m_frame[6] = {};
};

class DrPTZ_ELMO_PTC400C : public DrPTZ_ELMO_PTC250C {
 public:
  bool HasMoveToOrigin() override { return true; }

  // Presets 0 to 16.
  void SetPreset(int n) override { StorePreset(n, 16); }
  void GotoPreset(int n) override;
  void MoveToOrigin() override;
  void MenuOn() override { ConfirmedMenuKey(true); }
  void MenuOff() override { ConfirmedMenuKey(false); }
};

class DrPTZ_ELMO_PTC1000 : public DrPTZ_ELMO_PTC250C {
 public:
  bool HasAutoPan() override { return true; }
  bool HasMoveToOrigin() override { return true; }

  // Presets 0 to 255.
  void SetPreset(int n) override { StorePreset(n, 255); }
  void GotoPreset(int n) override;
  // The full speed as the pan/tilt data byte.
  PTZ_DECLARE_HEADING_MOVES;
  void Stop() override;
  void ZoomStop() override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  // Sent in either menu state.
  void MoveToOrigin() override { SendCommand(0x49, 0x02, 0x00); }
  void StartAutoPan() override { SendCommand(0x11, 0x02, 0x00); }
  void StopAutoPan() override { SendCommand(0x12, 0x00, 0x00); }
  void MenuOn() override { ConfirmedMenuKey(true); }
  void MenuOff() override { ConfirmedMenuKey(false); }

  virtual void RestoreAutoEx();

 private:
  void StartFullSpeedMove(ptz::Heading h) { StartMove(h, static_cast<std::uint8_t>(Speed())); }
};
