// SRX-100B receivers: the Dongyang frame and operations, with a speed
// byte of their own, auxiliary and wiper outputs, and switch codes with
// the top bit set. No menu is reported. Nothing is read back.
#pragma once

#include "drivers/dongyang_dsc230.h"

class DrPTZ_SRX_100B : public DrPTZ_DongyangDSC230 {
 public:
  bool HasWiperOnOff() override { return true; }
  bool HasAuxOnOff() override { return true; }
  bool HasMenuOnOff() override { return false; }

  void MoveToN(bool pulse) override;
  void MoveToNE(bool pulse) override;
  void MoveToE(bool pulse) override;
  void MoveToSE(bool pulse) override;
  void MoveToS(bool pulse) override;
  void MoveToSW(bool pulse) override;
  void MoveToW(bool pulse) override;
  void MoveToNW(bool pulse) override;
  void TurnOnCamera() override { Switch(0x81); }
  void TurnOffCamera() override { Switch(0x80); }
  void TurnOnLight() override { Switch(0x83); }
  void TurnOffLight() override { Switch(0x82); }
  void TurnOnAux() override { Switch(0x85); }
  void TurnOffAux() override { Switch(0x84); }
  void TurnOnWiper() override { Switch(0x87); }
  void TurnOffWiper() override { Switch(0x86); }

 private:
  // (2 x Speed - 0x5F) modulo 256. The inherited auto-pan keeps the
  // Dongyang curve.
  unsigned char SpeedByte() { return static_cast<unsigned char>(2 * Speed() - 0x5F); }
  void Switch(unsigned char code) { Frame(0x00, 0x4F, 0x00, code, 0x00, 0x00); }
};
