// Lilin pan/tilt receivers: 3-byte frames (address, function, data) with no
// start or check byte. Movements carry one speed step for both axes; a
// movement or lens frame waits 100 ms first, a preset frame 200 ms. The
// object remembers the last recalled preset. Nothing is read back.
#pragma once

#include "drivers/heading.h"
#include "drptz.h"

class DrPTZ_Lilin : public DrPTZ {
 public:
  DrPTZ_Lilin();
  ~DrPTZ_Lilin() override;

  bool IsSpeedAdjustable() override { return true; }
  bool HasMoveToOrigin() override { return true; }
  unsigned long CommandRepeatTime() override { return 180; }
  bool IsLilin() override { return true; }
  bool IsPresetStatus() override { return m_bPresetStatus; }
  int GetPresetNumber() override { return m_nPreset; }
  void BeginControl() override {}
  void EndControl() override {}

  PTZ_DECLARE_HEADING_MOVES;
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusNear(bool pulse) override;
  void FocusFar(bool pulse) override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void Stop() override;
  void ZoomStop() override { Stop(); }
  void FocusStop() override { Stop(); }
  void IrisStop() override { Stop(); }
  void GotoPreset(int n) override;
  void SetPreset(int n) override;
  void MoveToOrigin() override { GotoPreset(100); }

 protected:
  // The move frame of a heading: one function bit per direction.
  void StartMove(ptz::Heading heading);
  void BeginFrame();
  // Sends the frame unless the camera address is 0; ends the bracket.
  void SendFrame();
  // The pan/tilt data byte: the speed step in bits 3 to 5 and 0 to 2.
  int SpeedByte();
  // One frame after a plain wait of `waitMs`, the port free meanwhile;
  // `addressMark` is added to the address byte (preset frames).
  void Frame(unsigned waitMs, int addressMark, int function, int data);

  bool m_bPresetStatus;
  int m_nPreset;
  unsigned char m_frame[3];
};
