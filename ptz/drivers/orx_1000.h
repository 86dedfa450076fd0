// SYSMAINA ORX-1000 pan/tilt receivers: 6-byte frames of the address as
// three tagged decimal digits (hundreds 1x, units 2x, tens 3x), command,
// data, sum. Eight directions, zoom, focus, auto pan and camera, light and
// auxiliary outputs; no stop frame, no presets, no iris, no speed: the
// channel repeats a continuous move until the next command. Nothing is
// read back.
#pragma once

#include "drivers/heading.h"
#include "drptz.h"

class DrPTZ_ORX_1000 : public DrPTZ {
 public:
  DrPTZ_ORX_1000();
  ~DrPTZ_ORX_1000() override;

  bool HasAutoPan() override { return true; }
  bool HasCameraOnOff() override { return true; }
  bool HasLightOnOff() override { return true; }
  bool HasAuxOnOff() override { return true; }
  unsigned long CommandRepeatTime() override { return 1; }
  void BeginControl() override {}
  void EndControl() override {}
  void Stop() override {}
  void ZoomStop() override {}
  void FocusStop() override {}
  void IrisStop() override {}
  void SetPreset(int) override {}
  void GotoPreset(int) override {}

  PTZ_DECLARE_HEADING_MOVES;
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  using DrPTZ::StartAutoPan;
  using DrPTZ::StopAutoPan;
  void StartAutoPan() override;
  void StopAutoPan() override;
  void TurnOnCamera() override;
  void TurnOffCamera() override;
  void TurnOnLight() override;
  void TurnOffLight() override;
  void TurnOnAux() override;
  void TurnOffAux() override;

  // Bytes 0 to 2 from the camera address.
  virtual void SetAddress();
  // Byte 5: the sum of bytes 0 to 4.
  virtual void MakeCheck();
  virtual void SendFrame();

 protected:
  // The move frame of a heading: one data bit per direction.
  void StartMove(ptz::Heading heading);
  void Command(int command, int data);

  unsigned char m_frame[6];
};
