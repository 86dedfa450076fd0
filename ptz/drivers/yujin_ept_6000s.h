// Yujin EPT-6000S pan/tilt unit: the Pelco-D command bytes in a 13-byte
// frame (six zero bytes, a sum check that includes the sync byte); speeds
// only on the axes that move; presets 1 to 20. Nothing is read back.
#pragma once

#include "drptz.h"

class DrPTZ_Yujin_EPT_6000S : public DrPTZ {
 public:
  DrPTZ_Yujin_EPT_6000S();
  ~DrPTZ_Yujin_EPT_6000S() override;

  bool IsSpeedAdjustable() override { return true; }
  bool HasMoveToOrigin() override { return true; }
  bool HasWiperOnOff() override { return true; }
  bool HasAuxOnOff() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}

  void Stop() override;
  void ZoomStop() override { Stop(); }
  void FocusStop() override { Stop(); }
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
  void SetPreset(int n) override;
  void GotoPreset(int n) override;
  void MoveToOrigin() override;
  void TurnOnWiper() override;
  void TurnOffWiper() override;
  void TurnOnAux() override;
  void TurnOffAux() override;

  // Speed x 4 + 3; the frame takes its low byte.
  virtual int SpeedByte();
  virtual void SendFrame(unsigned char command1, unsigned char command2, unsigned char data1, unsigned char data2);
  // The check of the frame in the buffer: all twelve bytes before it.
  virtual int MakeCheck();

 protected:
  static constexpr int kPresets = 20;
  unsigned char m_frame[13];
};
