// Hitron Fastrax II speed domes (and the domes of other makers that speak
// it): 7-byte frames A5, address, command, data 1, data 2, 55, sum check.
// Lens and movement operations are key frames; numbers travel as two
// nibbles with bit 7 set. The two derived classes differ only in how they
// store and recall presets (and one in its menu-enter key). Nothing is read
// back.
#pragma once

#include "drptz.h"

class DrPTZ_HitronFastrax2 : public DrPTZ {
 public:
  DrPTZ_HitronFastrax2();
  ~DrPTZ_HitronFastrax2() override;

  bool HasAutoPan() override { return true; }
  bool HasMultiScan() override { return true; }
  bool IsSpeedAdjustable() override { return true; }
  bool HasMoveToOrigin() override { return true; }
  bool HasEscKey() override { return true; }
  bool HasCtrlKey() override { return true; }
  bool HasPatternOnOff() override { return true; }
  bool HasTourOnOff() override { return true; }
  bool HasMenuOnOff() override { return true; }
  bool HasMenuEnter() override { return true; }
  unsigned long CommandRepeatTime() override { return static_cast<unsigned long>(m_nRepeatTime); }
  void setRepeatTime() override { m_nRepeatTime = 0; }
  void BeginControl() override {}
  void EndControl() override {}

  void SetPreset(int n) override;
  void GotoPreset(int n) override;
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
  void ZoomStop() override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void Stop() override;
  void FocusStop() override { Stop(); }
  void IrisStop() override { Stop(); }
  void StartScan(int n) override;
  void StartAutoPan() override { StartScan(1); }
  void StopAutoPan() override;
  void StopScan() override;
  void StartTour(int n) override;
  void StopTour(int n) override;
  void StartPattern(int n) override;
  void StopPattern(int n) override;
  void MenuOn() override;
  void MenuOff() override;
  void MenuEsc() override;
  void MenuEnter() override { MoveToE(true); }
  void MoveToOrigin() override;
  void TourMenu() override;
  void PatternMenu() override;
  void ScanMenu() override;
  void PresetMenu() override;
  void SelfTestMode() override;
  void TurnOnCamera() override;
  void TurnOffCamera() override;

  // Key bits.
  enum : int {
    kUp = 0x0001, kDown = 0x0002, kRight = 0x0004, kLeft = 0x0008, kZoomIn = 0x0010, kZoomOut = 0x0020,
    kZoomStop = 0x0040, kFocusFar = 0x0080, kFocusNear = 0x0100, kIrisOpen = 0x0200, kIrisClose = 0x0400,
    kStop = 0x0800
  };

 protected:
  void SendCommandFrame(unsigned char command, unsigned char data1, unsigned char data2);
  // A number as two nibbles with bit 7 set: data 1 the high part, data 2 the low.
  void SendNumberFrame(unsigned char command, int v);
  void SendKey(int keys);
  // Pan nibble << 4 plus tilt nibble for the direction bits of keys.
  unsigned char SpeedByte(int keys);
  // Recall: leave any menu, give the dome time, then go.
  void Recall(int v);

  int m_nRepeatTime;
};

// Presets stored in two steps, numbered from one.
class DrPTZ_HitronFastrax2E : public DrPTZ_HitronFastrax2 {
 public:
  ~DrPTZ_HitronFastrax2E() override;
  void SetPreset(int n) override;
  void GotoPreset(int n) override { Recall(n + 1); }
};

// Presets numbered from one; menu enter is the focus-near key.
class DrPTZ_HSDN251 : public DrPTZ_HitronFastrax2 {
 public:
  ~DrPTZ_HSDN251() override;
  void SetPreset(int n) override { SendNumberFrame(0x25, n + 1); }
  void GotoPreset(int n) override { Recall(n + 1); }
  void MenuEnter() override { FocusNear(true); }
};

// The Costar CDC 2500 speaks Fastrax II unchanged.
class DrPTZ_CDC2500Costar : public DrPTZ_HitronFastrax2 {
 public:
  ~DrPTZ_CDC2500Costar() override;
};
