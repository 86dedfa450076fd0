// LG LPT-A100L pan/tilt receivers: 6-byte frames STX, address, ASCII
// command, ASCII data, ETX, seven-bit sum. Movements, zoom and focus carry
// one of two speed characters. There is no stop frame and there are no
// presets: the channel repeats a continuous move until the next command.
// Nothing is read back.
#pragma once

#include "drptz.h"

class DrPTZ_LPT_A100L : public DrPTZ {
 public:
  DrPTZ_LPT_A100L();
  ~DrPTZ_LPT_A100L() override;

  bool HasAutoPan() override { return true; }
  bool IsSpeedAdjustable() override { return true; }
  bool HasCameraOnOff() override { return true; }
  bool HasMenuOnOff() override { return true; }
  unsigned long CommandRepeatTime() override { return 100; }
  void BeginControl() override {}
  void EndControl() override {}
  void Stop() override {}
  void ZoomStop() override {}
  void FocusStop() override {}
  void IrisStop() override {}
  void SetPreset(int) override {}
  void GotoPreset(int) override {}

  void MoveToN(bool pulse) override;
  void MoveToS(bool pulse) override;
  void MoveToW(bool pulse) override;
  void MoveToE(bool pulse) override;
  void MoveToNW(bool pulse) override;
  void MoveToSW(bool pulse) override;
  void MoveToSE(bool pulse) override;
  void MoveToNE(bool pulse) override;
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void MenuOn() override;
  void MenuOff() override;
  using DrPTZ::StartAutoPan;
  using DrPTZ::StopAutoPan;
  void StartAutoPan() override;
  void StopAutoPan() override;
  void TurnOnCamera() override;
  void TurnOffCamera() override;

  // Byte 5: the sum of bytes 0 to 4, seven bits.
  virtual void MakeCheck();
  // '0' for speeds 0 to 7, '1' for 8 to 15, '0' for any other value.
  virtual char SpeedChar();
  // Address, check, and the 6 bytes in their own bracket.
  virtual void SendFrame();

 protected:
  void Command(char command, char data);

  unsigned char m_frame[6];
};
