// Dongyang DY-255RXC pan/tilt units: short ASCII commands (dongyang_text.h),
// a direction digit per move, lens keys, light and aux outputs and auto pan.
// No presets, no iris, no speed. Nothing is read back.
#pragma once

#include "drivers/heading.h"
#include "drptz.h"

class DrPTZ_DY_255RXC : public DrPTZ {
 public:
  bool HasLightOnOff() override { return true; }
  bool HasAuxOnOff() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}

  void SetPreset(int) override {}
  void GotoPreset(int) override {}
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void ZoomStop() override { Stop(); }
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void FocusStop() override { Stop(); }
  void IrisStop() override {}
  PTZ_DECLARE_HEADING_MOVES;
  // Two frames: "j", then "k".
  void Stop() override;
  // Sent although the unit does not report auto pan.
  void StartAutoPan() override { SendText("A9"); }
  void StopAutoPan() override { SendText("A8"); }
  void TurnOnLight() override { SendText("n2"); }
  void TurnOffLight() override { SendText("f2"); }
  void TurnOnAux() override { SendText("n4"); }
  void TurnOffAux() override { SendText("f4"); }

 private:
  void SendText(const char* command);
  // "m", '0' plus the direction bits (1 up, 2 down, 4 left, 8 right), "0".
  void StartMove(ptz::Heading h);
};
