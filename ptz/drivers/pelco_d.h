// Pelco-D: 7-byte frames FF, address, command 1, command 2, data 1, data 2,
// sum check; nothing is read back.
#pragma once

#include "drptz.h"

// Drives a dome with self-contained frames, so no logon or selection comes before a command.
// Operations end in SendFrame, which rewrites the whole of m_frame from the current address and
// its arguments. No menu state is kept: the iris keys double as enter and escape, and the moves
// send the same frames whether or not a menu is open.
class DrPTZ_PelcoD : public DrPTZ {
 public:
  DrPTZ_PelcoD();
  ~DrPTZ_PelcoD() override;

  bool HasAutoPan() override { return true; }
  bool IsSpeedAdjustable() override { return true; }
  bool HasEscKey() override { return true; }
  bool HasAuxOnOff() override { return true; }
  bool HasPatternOnOff() override { return true; }
  bool HasMenuOnOff() override { return true; }
  bool HasMenuEnter() override { return true; }
  // Empty because each frame carries the address itself.
  void BeginControl() override {}
  void EndControl() override {}

  void Stop() override;
  // The stop frame has no bit that says what to stop, so ending a zoom, focus or iris action also
  // ends a movement in progress.
  void ZoomStop() override { Stop(); }
  void FocusStop() override { Stop(); }
  void IrisStop() override { Stop(); }
  void StopAutoPan() override { Stop(); }
  void StopPattern(int) override { Stop(); }
  void MoveToN(bool pulse) override;
  void MoveToNE(bool pulse) override;
  void MoveToE(bool pulse) override;
  void MoveToSE(bool pulse) override;
  void MoveToS(bool pulse) override;
  void MoveToSW(bool pulse) override;
  void MoveToW(bool pulse) override;
  void MoveToNW(bool pulse) override;
  void MoveToNZoom(bool pulse, bool zoomIn, int zoom) override;
  void MoveToNEZoom(bool pulse, bool zoomIn, int zoom) override;
  void MoveToEZoom(bool pulse, bool zoomIn, int zoom) override;
  void MoveToSEZoom(bool pulse, bool zoomIn, int zoom) override;
  void MoveToSZoom(bool pulse, bool zoomIn, int zoom) override;
  void MoveToSWZoom(bool pulse, bool zoomIn, int zoom) override;
  void MoveToWZoom(bool pulse, bool zoomIn, int zoom) override;
  void MoveToNWZoom(bool pulse, bool zoomIn, int zoom) override;
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void SetPreset(int n) override;
  void GotoPreset(int n) override;
  void StartAutoPan() override;
  void StartPattern(int n) override;
  void TurnOnAux() override;
  void TurnOffAux() override;
  void MenuOn() override;
  // Leaves by one press of the escape key, the same as MenuEsc.
  void MenuOff() override { IrisClose(true); }
  void MenuEsc() override { IrisClose(true); }
  void MenuEnter() override { IrisOpen(true); }

 protected:
  // Only the low byte of each argument is sent.
  void SendFrame(int command1, int command2, int data1, int data2);
  // Reads m_frame, so the bytes before the check must be in place.
  unsigned char MakeCheck() const;
  unsigned char PanTiltSpeed();
  unsigned char LensSpeed();
  // Zoom bits of a move-and-zoom frame.
  static int ZoomBits(bool zoomIn, int zoom);

  // Reused for every frame, so two commands on one object must not be built at the same time.
  unsigned char m_frame[7];
};

// The same driver under a second catalogue entry, with its own auto-pan,
// patterns and menu keys.
class DrPTZ_PelcoD_Panasonic_OEM : public DrPTZ_PelcoD {
 public:
  ~DrPTZ_PelcoD_Panasonic_OEM() override;
  void StartAutoPan() override;
  void StartPattern(int) override;
  void StopPattern(int) override;
  void MenuReturn() override { IrisClose(true); }
  // Replaces the single key press of the base class with a sequence.
  void MenuOff() override;
  void MenuEnter() override { IrisOpen(true); }
};
