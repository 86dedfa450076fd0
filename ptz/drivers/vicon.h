// Vicon receivers and domes: a 10-byte frame whose first two bytes carry
// the address and a command group, then pan/tilt keys, lens keys and the
// axis speeds. Bytes 6 to 9 stay as the last frame that set them left
// them. The menu is driven with the iris keys. Nothing is read back.
#pragma once

#include "drptz.h"

class DrPTZ_Vicon : public DrPTZ {
 public:
  DrPTZ_Vicon();

  bool HasAutoPan() override { return true; }
  bool IsSpeedAdjustable() override { return true; }
  bool HasAuxOnOff() override { return true; }
  unsigned long CommandRepeatTime() override { return static_cast<unsigned long>(m_nRepeatTime); }
  void setRepeatTime() override { m_nRepeatTime = 0; }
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
  void FocusStop() override { Stop(); }
  void IrisStop() override { Stop(); }
  void TurnOnAux() override { Stop(); }
  void TurnOffAux() override { Stop(); }
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void MenuOn() override;
  void MenuOff() override;
  void MenuEnter() override { IrisOpen(true); }
  void MenuEsc() override { IrisClose(true); }
  void StartAutoPan() override;
  void StopAutoPan() override;
  void SetPreset(int n) override;
  void GotoPreset(int n) override;

  // Bytes 0 and 1: the address and command group 5 or 1.
  void WriteHeader(bool group5);
  // Zeroes bytes 6 to 9, then the pan speed into 6 and 7 and the tilt speed
  // into 8 and 9 for the axes asked for.
  void WriteSpeeds(bool pan, bool tilt);

 private:
  // Header, key bytes 2 and 3, bytes 4 and 5 zero, bytes 6 to 9 as they
  // are; one bracket.
  void SendKeys(bool group5, unsigned char panTilt, unsigned char lens);
  void Move(bool group5, unsigned char bits, bool pan, bool tilt);

  int m_nRepeatTime;
  unsigned char m_frame[10];
};
