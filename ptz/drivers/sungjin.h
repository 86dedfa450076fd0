// SungJin pan/tilt receivers and the Hitachi HC258: frames that start with
// 40 and end in an additive checksum; no speed control, no iris keys, and
// switched camera, light, auxiliary, wiper and pump outputs. Nothing is
// read back.
#pragma once

#include "drptz.h"

class DrPTZ_SungJin : public DrPTZ {
 public:
  DrPTZ_SungJin();

  bool IsSpeedAdjustable() override { return true; }
  bool HasCameraOnOff() override { return true; }
  bool HasPumpOnOff() override { return true; }
  bool HasWiperOnOff() override { return true; }
  bool HasLightOnOff() override { return true; }
  bool HasAuxOnOff() override { return true; }
  unsigned long CommandRepeatTime() override { return static_cast<unsigned long>(m_nRepeatTime); }
  void setRepeatTime() override { m_nRepeatTime = 0; }
  void BeginControl() override {}
  void EndControl() override {}
  void IrisOpen(bool pulse) override {}
  void IrisClose(bool pulse) override {}
  void IrisStop() override {}

  void MoveToN(bool pulse) override;
  void MoveToNE(bool pulse) override;
  void MoveToE(bool pulse) override;
  void MoveToSE(bool pulse) override;
  void MoveToS(bool pulse) override;
  void MoveToSW(bool pulse) override;
  void MoveToW(bool pulse) override;
  void MoveToNW(bool pulse) override;
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void Stop() override;
  void ZoomStop() override { Stop(); }
  void FocusStop() override { Stop(); }
  void TurnOnWiper() override;
  void TurnOffWiper() override { Stop(); }
  void TurnOnPump() override;
  void TurnOffPump() override { Stop(); }
  void TurnOnCamera() override;
  void TurnOffCamera() override;
  void TurnOnLight() override;
  void TurnOffLight() override;
  void TurnOnAux() override;
  void TurnOffAux() override;
  // Presets up to 7.
  void SetPreset(int n) override;
  void GotoPreset(int n) override;

  // Frame kinds of PrepareHeader.
  static constexpr int kControl = 0x10, kPreset = 0x13, kSwitch = 0x14;
  void PrepareHeader(int kind);
  unsigned char Checksum();
  void SendControl(int code);
  void SendPreset(int code);
  void SendSwitch(int code);

 private:
  void SendFrame(int kind, int code, unsigned char data);

  int m_nRepeatTime;
  unsigned char m_frame[8];
  unsigned char m_nLength;
};
