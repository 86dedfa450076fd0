// Dongyang DRX-500 receivers: one 11-byte frame per command (55 00 address,
// six data bytes, AA and a check that brings the frame's sum to 20). The
// frame routines are protected so that receivers of the same family (the
// SRX-100B) reuse them. Nothing is read back.
#pragma once

#include "drptz.h"

class DrPTZ_DongyangDSC230 : public DrPTZ {
 public:
  DrPTZ_DongyangDSC230();

  bool HasAutoPan() override { return true; }
  bool IsSpeedAdjustable() override { return true; }
  bool HasCameraOnOff() override { return true; }
  bool HasLightOnOff() override { return true; }
  bool HasMenuOnOff() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}

  // Presets 0 to 31.
  void SetPreset(int n) override;
  void GotoPreset(int n) override;
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void Stop() override;
  void ZoomStop() override { Stop(); }
  void FocusStop() override { Stop(); }
  void IrisStop() override { Stop(); }
  void MoveToN(bool pulse) override;
  void MoveToNE(bool pulse) override;
  void MoveToE(bool pulse) override;
  void MoveToSE(bool pulse) override;
  void MoveToS(bool pulse) override;
  void MoveToSW(bool pulse) override;
  void MoveToW(bool pulse) override;
  void MoveToNW(bool pulse) override;
  // The same frame opens and closes the menu.
  void MenuOn() override;
  void MenuOff() override { MenuOn(); }
  void StartAutoPan() override;
  void StopAutoPan() override;
  void TurnOnCamera() override;
  void TurnOffCamera() override;
  void TurnOnLight() override;
  void TurnOffLight() override;

 protected:
  // Begin, then bytes 0 to 2 (data bytes cleared).
  void StartFrame();
  // Bytes 9 and 10, the 11 bytes, End.
  void FinishFrame();
  // StartFrame, data bytes d3 to d8, FinishFrame.
  void Frame(unsigned char d3, unsigned char d4, unsigned char d5, unsigned char d6, unsigned char d7,
             unsigned char d8);
  // A move: direction bits d4 (02 right, 04 left, 08 up, 10 down), the
  // speed byte in d5 for a pan part and in d6 for a tilt part.
  void Move(unsigned char bits, bool pan, bool tilt, unsigned char speed);
  // (4 x Speed - 0x7F) modulo 256.
  unsigned char MoveSpeedByte();

  unsigned char m_frame[11];
};
