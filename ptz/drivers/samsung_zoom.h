// Samsung zoom camera module: the Samsung A0 frame (drivers/samsung_frame.h)
// with its own speed bytes, frames at least 500 ms apart and no pan/tilt
// head: the straight moves are menu keys. Nothing is read back.
#pragma once

#include "drivers/frame_spacing.h"
#include "drptz.h"

// Maps the general camera interface onto a module that is worked by key letters. The capability
// methods answer true for the functions that have frames here, and the remaining methods either
// send a frame through SendFrame or do nothing. A straight move passes through a menu method to
// OnNumberKey and from there to SendFrame, so moves, menu keys and digits share one path. That
// path also shares the frame buffer and the spacing timer, which hold state from one call to the
// next.
class DrPTZ_SamsungZoom : public DrPTZ {
 public:
  DrPTZ_SamsungZoom();

  bool HasAutoPan() override { return true; }
  bool IsSpeedAdjustable() override { return true; }
  bool HasPumpOnOff() override { return true; }
  bool HasWiperOnOff() override { return true; }
  bool HasLightOnOff() override { return true; }
  bool HasAuxOnOff() override { return true; }
  bool HasScanOnOff() override { return true; }
  bool HasPatternOnOff() override { return true; }
  bool HasMenuOnOff() override { return true; }
  bool HasMenuEnter() override { return true; }
  bool NeedMenuCommandWhenMenuOn() override { return true; }
  bool HasPresetDelete() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}

  // Straight moves press the menu keys; the pulse flag is ignored.
  void MoveToN(bool pulse) override { MenuUp(); }
  void MoveToE(bool pulse) override { MenuRight(); }
  void MoveToS(bool pulse) override { MenuDown(); }
  void MoveToW(bool pulse) override { MenuLeft(); }
  // Diagonals have no menu key, so they send nothing and do not reach the base class either.
  void MoveToNE(bool pulse) override {}
  void MoveToSE(bool pulse) override {}
  void MoveToSW(bool pulse) override {}
  void MoveToNW(bool pulse) override {}
  // A straight move is a single key press with no matching release frame, so there is nothing to
  // stop.
  void Stop() override {}
  // The digits follow a phone keypad: 2 is up, 4 left, 6 right and 8 down. Pressing one of these
  // digits through OnNumberKey therefore sends the same frame as the menu key.
  void MenuUp() override { OnNumberKey(2); }
  void MenuRight() override { OnNumberKey(6); }
  void MenuDown() override { OnNumberKey(8); }
  void MenuLeft() override { OnNumberKey(4); }
  void OnNumberKey(int n) override;
  void MenuEnter() override;
  void MenuOn() override;
  void MenuOff() override;
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void ZoomStop() override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void FocusStop() override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void IrisStop() override;
  void SetPreset(int n) override;
  void GotoPreset(int n) override;
  void DelPreset(int n) override;
  void StartAutoPan() override;
  void StopAutoPan() override;
  void StartScan() override;
  void StopScan() override;
  void StartPattern(int n) override;
  void StopPattern(int n) override;
  void TurnOnPump() override;
  void TurnOffPump() override;
  void TurnOnWiper() override;
  void TurnOffWiper() override;
  void TurnOnLight() override;
  void TurnOffLight() override;
  void TurnOnAux() override;
  void TurnOffAux() override;
  void Reset(bool* running) override;

  void SendFrame(int value, char letter);

 private:
  ptz::FrameSpacing m_spacing{500};
  // SendFrame sends sizeof m_frame bytes, so the array size is also the frame length on the wire.
  unsigned char m_frame[9];
};
