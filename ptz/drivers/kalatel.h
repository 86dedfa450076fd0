// Kalatel KTD-312 receivers: 7-character ASCII frames of a two-digit value,
// a command letter (upper case starts, lower case stops), the three-digit
// camera address and "~". Nothing is read back.
#pragma once

#include "drivers/heading.h"
#include "drptz.h"

class DrPTZ_Kalatel : public DrPTZ {
 public:
  DrPTZ_Kalatel();
  ~DrPTZ_Kalatel() override;

  void BeginControl() override {}
  void EndControl() override {}

  void SetPreset(int n) override { SendCommand(n, 'Q'); }
  void GotoPreset(int n) override { SendCommand(n, 'E'); }
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void ZoomStop() override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void FocusStop() override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void IrisStop() override;
  PTZ_DECLARE_HEADING_MOVES;
  void Stop() override;

 protected:
  void SendCommand(int value, char letter);
  // The vertical letter first; a step moves at value 10, a continuous
  // move at 20.
  void StartMove(ptz::Heading h, bool pulse);
};
