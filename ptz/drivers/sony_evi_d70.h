// Sony EVI-D70 over VISCA: commands only, replies are never read.
#pragma once

#include "drptz.h"

// Drives one VISCA camera through the DrPTZ interface. Operations that send a command reach
// SendCommand, while Initialize uses SendRaw for its two broadcast frames. Both fill the same
// m_frame, so a frame has to be sent before the next is built.
class DrPTZ_Sony_EVI_D70 : public DrPTZ {
 public:
  DrPTZ_Sony_EVI_D70();
  ~DrPTZ_Sony_EVI_D70() override;

  bool NeedToInitialize() override { return true; }
  bool IsSpeedAdjustable() override { return true; }
  bool HasMoveToOrigin() override { return true; }
  bool HasCameraOnOff() override { return true; }
  bool HasLightOnOff() override { return true; }
  void Initialize() override;
  void BeginControl() override {}
  void EndControl() override {}
  // The iris commands are single steps, so there is no running motion to end.
  void IrisStop() override {}
  void SetPreset(int n) override;
  void GotoPreset(int n) override;
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void ZoomStop() override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void FocusStop() override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void MoveToN(bool pulse) override;
  void MoveToNE(bool pulse) override;
  void MoveToE(bool pulse) override;
  void MoveToSE(bool pulse) override;
  void MoveToS(bool pulse) override;
  void MoveToSW(bool pulse) override;
  void MoveToW(bool pulse) override;
  void MoveToNW(bool pulse) override;
  void Stop() override;
  void MoveToOrigin() override;
  void TurnOnCamera() override;
  void TurnOffCamera() override;
  void TurnOnLight() override;
  void TurnOffLight() override;

  // Slots after those of DrPTZ.
  virtual void SendCommand(int group, int command, int p1, int p2, int length);
  // Virtual, so a derived driver can rescale zoom and focus without repeating their frames.
  virtual int LensSpeed();

 private:
  void SendRaw(const unsigned char* bytes, int length);

  // SendCommand checks its length against this size; the longest frame built here is 9 bytes.
  unsigned char m_frame[16];
};
