// TOA C-CC series and CBC ZC-SD622J domes: a 7-byte frame with the address
// as decimal digits and an inverted XOR check. While the dome's menu is
// open, the straight moves are menu keys and most lens keys are held back.
// Nothing is read back.
#pragma once

#include "drptz.h"

class DrPTZ_TOA_C_CC554 : public DrPTZ {
 public:
  DrPTZ_TOA_C_CC554();

  bool IsSpeedAdjustable() override { return true; }
  bool HasMenuOnOff() override { return true; }
  unsigned long CommandRepeatTime() override { return 25; }
  void BeginControl() override {}
  void EndControl() override {}
  void IrisStop() override {}

  void SetPreset(int n) override;
  void GotoPreset(int n) override;
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void ZoomStop() override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void FocusStop() override;
  void MoveToN(bool pulse) override;
  void MoveToNE(bool pulse) override;
  void MoveToE(bool pulse) override;
  void MoveToSE(bool pulse) override;
  void MoveToS(bool pulse) override;
  void MoveToSW(bool pulse) override;
  void MoveToW(bool pulse) override;
  void MoveToNW(bool pulse) override;
  void Stop() override;
  void MenuUp() override;
  void MenuRight() override { MenuUp(); }
  void MenuDown() override;
  void MenuLeft() override { MenuDown(); }
  void MenuEnter() override;
  void MenuOn() override;
  void MenuOff() override;

  // The menu's west key, which a westward move presses while the menu is
  // open.
  virtual void MenuWestKey();

  void MakeHeader();
  void MakeCheck();

 private:
  void SendFrame(unsigned char c1, unsigned char c2, unsigned char d1, unsigned char d2);
  // A move: direction bits over C0 (01 up, 02 down, 04 right, 08 left) and
  // the tilt speed in bits 0-1, the pan speed in bits 2-3 of data 2.
  void Move(unsigned char bits, bool pan, bool tilt);
  int SpeedStep() { return Speed() / 4; }

  unsigned char m_frame[7];
  bool m_bMenu;
};
