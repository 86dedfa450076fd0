// JVC TK-S576 domes: every command is a 3-byte select frame (B1 01
// address) and a command frame whose first byte is 80 plus the number of
// bytes after it. Other drivers build on this class: its frame functions
// are public. Nothing is read back.
#pragma once

#include "drptz.h"

class DrPTZ_VictorTK_S576 : public DrPTZ {
 public:
  DrPTZ_VictorTK_S576();

  bool IsSpeedAdjustable() override { return true; }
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
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void SetPreset(int n) override;
  void GotoPreset(int n) override;

  // B1 01 and the address's low byte, in a bracket of its own.
  void SendSelect();
  // L cmd p1 p2 in a bracket of its own; a p2 with its top bit set is left
  // out (L = 82), otherwise L = 83.
  void SendCommand(int cmd, int p1, int p2);
  void SendSelectAndCommand(int cmd, int p1, int p2);

  // The speed bytes: pan, tilt (four steps above pan, at most 1F) and lens.
  int PanSpeedByte() { return Speed() + 0x10; }
  int TiltSpeedByte();
  int LensSpeedByte();
};
