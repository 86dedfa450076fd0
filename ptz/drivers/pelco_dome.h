// Pelco-P for Spectra domes: 8-byte frames A0, address - 1, four data
// bytes, AF, XOR check; nothing is read back. Address 0 or below sends
// nothing.
#pragma once

#include "drptz.h"

// Commands one dome through frames that each name their address, with no session to open or close.
// Public operations reduce to Frame or to another operation, such as the stops that share Stop.
// The object remembers neither movement nor menu state, so the caller must pair each start with
// its stop.
class DrPTZ_PelcoSpectra : public DrPTZ {
 public:
  DrPTZ_PelcoSpectra();
  ~DrPTZ_PelcoSpectra() override;

  bool HasAutoPan() override { return true; }
  bool IsSpeedAdjustable() override { return true; }
  bool HasEscKey() override { return true; }
  bool HasAuxOnOff() override { return true; }
  bool HasMenuOnOff() override { return true; }
  bool HasMenuEnter() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}

  void Stop() override;
  // One frame with four zero data bytes serves every stop, so it ends all running actions
  // together.
  void ZoomStop() override { Stop(); }
  void FocusStop() override { Stop(); }
  void IrisStop() override { Stop(); }
  void StopAutoPan() override { Stop(); }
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
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void SetPreset(int n) override;
  void GotoPreset(int n) override;
  void StartAutoPan() override;
  void TurnOnAux() override;
  void TurnOffAux() override;
  void MenuOn() override;
  void MenuOff() override;
  // The iris keys act as menu keys while the menu is open.
  void MenuEsc() override { IrisClose(true); }
  void MenuEnter() override { IrisOpen(true); }

 protected:
  void BeginFrame();
  // Completes what BeginFrame started; bytes 2 to 5 must be set between the two.
  void EndFrame();
  void Frame(int d1, int d2, int d3, int d4);
  unsigned char MakeCheck() const;
  unsigned char SpeedByte();

  // Holds one frame at a time and is overwritten by the next command.
  unsigned char m_frame[8];
};

// Inherits everything and changes no frame.
class DrPTZ_PelcoSpectra_Panasonic_OEM : public DrPTZ_PelcoSpectra {
 public:
  ~DrPTZ_PelcoSpectra_Panasonic_OEM() override;
};

// Pellu 20xx domes speak the Spectra protocol unchanged.
class DrPTZ_Pellu20xx : public DrPTZ_PelcoSpectra {
 public:
  ~DrPTZ_Pellu20xx() override;
};
