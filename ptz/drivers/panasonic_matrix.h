// Cameras behind a Panasonic WJ-SX550A matrix controller, driven through
// its control port with ASCII command texts in "CMD:" frames. Nearly every
// operation first logs on to the controller and selects the camera. Presets
// are recalled by walking the controller's menu. Nothing is read back.
#pragma once

#include "drptz.h"

class DrPTZ_Panasonic1 : public DrPTZ {
 public:
  DrPTZ_Panasonic1();
  ~DrPTZ_Panasonic1() override;

  unsigned long CommandRepeatTime() override { return 2000; }
  // Log on and camera selection (nothing for camera address 0).
  void BeginControl() override;
  void EndControl() override;

  void SetPreset(int) override {}
  void IrisStop() override {}
  // Walks the controller's preset menu; numbers outside the camera's
  // presets are refused, and a cancel ends the walk.
  void GotoPreset(int n) override;
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void ZoomStop() override;
  void FocusStop() override { ZoomStop(); }
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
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

  // The operator's logon code: five decimal digits ("68093" until set).
  // Anything else is refused and the code stays as it was.
  bool SetLogonCode(const char* code);
  const char* LogonCode() const { return m_logon; }

 protected:
  static constexpr unsigned kWalkStepMs = 2000;
  // One text in one frame.
  void SendText(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Log on, then the camera command "<address>:01:<key>".
  void CameraKey(const char* key);

  char m_logon[6];
};
