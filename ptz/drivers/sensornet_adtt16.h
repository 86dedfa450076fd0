// Domes behind an ADTT16 Sensornet interface: three-byte frames (first
// byte, command, a check that brings the frame to zero). Only the select
// and stop frames carry the camera address; the others act on the camera
// selected last, so most commands select it first, under the same hold of
// the port. Nothing is read back.
#pragma once

#include "drptz.h"

class DrPTZ_Sensornet_VM16_ADTT16 : public DrPTZ {
 public:
  DrPTZ_Sensornet_VM16_ADTT16();

  bool IsSpeedAdjustable() override { return true; }
  bool HasPatternOnOff() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}

  void MoveToN(bool pulse) override;
  void MoveToNE(bool pulse) override;
  void MoveToE(bool pulse) override;
  void MoveToSE(bool pulse) override;
  void MoveToS(bool pulse) override;
  void MoveToSW(bool pulse) override;
  void MoveToW(bool pulse) override;
  void MoveToNW(bool pulse) override;
  void Stop() override;
  void ZoomStop() override { Stop(); }
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void FocusStop() override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void IrisStop() override;
  // The interface stores no presets: nothing is sent.
  void SetPreset(int n) override {}
  // Presets 0 to 15.
  void GotoPreset(int n) override;
  // Patterns 1 to 3.
  void StartPattern(int n) override;
  void StopPattern(int n) override;

  // Selects this camera on the interface.
  virtual void CameraSelect();

 private:
  // One frame inside the caller's bracket.
  void Put(unsigned char first, unsigned char command);
  // The select frame, then these frames, under one hold of the port.
  void Selected(unsigned char first, unsigned char command);
  void Selected(unsigned char first1, unsigned char command1, unsigned char first2, unsigned char command2);

  unsigned char m_frame[4];
};
