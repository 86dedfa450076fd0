// Tokina DMP-1223: the Inter-M VRX-2201 frame with a linear speed scale, a
// focus-mode frame before every move, zoom, focus and preset recall,
// presets, and an auto pan that carries the speed.
#pragma once

#include "drivers/interm_vrx2201.h"

class DrPTZ_DMP1223 : public DrPTZ_InterM_VRX2201 {
 public:
  DrPTZ_DMP1223();
  ~DrPTZ_DMP1223() override;

  bool IsSpeedAdjustable() override { return true; }
  bool HasAutoPan() override { return false; }
  bool HasCameraOnOff() override { return false; }
  bool HasLightOnOff() override { return false; }
  bool HasAuxOnOff() override { return false; }

  PTZ_DECLARE_HEADING_MOVES;
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void SetPreset(int n) override;
  void GotoPreset(int n) override;
  void StartAutoPan() override { SendFrame(0x60, Forward(), Reverse(), 0x03, 0x00); }
  void StopAutoPan() override { SendFrame(0x61, 0x00, 0x00, 0x00, 0x00); }

  // (Speed + 1) * 127 / 16 + 128 for Speed 0 to 15, else 0.
  int ForwardSpeedByte() override;
  // Auto focus on (true) or manual focus (false).
  virtual void SetAutoFocus(bool on);

 private:
  // Presets 12 and above sit 52 places further on the receiver.
  static unsigned char PresetByte(int n) { return static_cast<unsigned char>(n < 12 ? n : n + 52); }
};
