// NIKO NK-97CHE pan/tilt receivers: 8-byte frames AA, command, data, store
// flag, 00, 00, address, sum. The speed stands in both nibbles of the data
// byte; presets 0 to 127. Nothing is read back.
#pragma once

#include "drptz.h"

class DrPTZ_NK_97che : public DrPTZ {
 public:
  DrPTZ_NK_97che();
  ~DrPTZ_NK_97che() override;

  bool HasAutoPan() override { return true; }
  bool IsSpeedAdjustable() override { return true; }
  bool HasCameraOnOff() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}

  void MoveToN(bool pulse) override;
  void MoveToS(bool pulse) override;
  void MoveToW(bool pulse) override;
  void MoveToE(bool pulse) override;
  void Stop() override;
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  // The lens keeps focusing until the lens stop; no pulse of its own.
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void ZoomStop() override;
  void FocusStop() override { ZoomStop(); }
  void IrisStop() override { ZoomStop(); }
  void SetPreset(int n) override;
  void GotoPreset(int n) override;
  using DrPTZ::StartAutoPan;
  using DrPTZ::StopAutoPan;
  void StartAutoPan() override;
  void StopAutoPan() override { Stop(); }
  void TurnOnCamera() override;
  void TurnOffCamera() override;

 protected:
  static constexpr int kPresets = 128;
  void Frame(int command, int data, int store = 0);
  // Speed x 11: the speed in both nibbles.
  int SpeedByte();

  unsigned char m_frame[8];
};
