// 360 Vision and XenoDome domes: frames of 41 20, the address, 40 and a
// layout byte (02 pan/tilt/zoom, 03 lens, 04 preset), signed values, a
// check byte that brings the frame (with its length) to zero, and the tail
// 1B 00. Nothing is read back.
#pragma once

#include "drivers/heading.h"
#include "drptz.h"

class DrPTZ_360Vision : public DrPTZ {
 public:
  DrPTZ_360Vision();
  ~DrPTZ_360Vision() override;

  bool IsSpeedAdjustable() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}

  void SetPreset(int n) override { SendPreset(1, n); }
  void GotoPreset(int n) override { SendPreset(2, n); }
  PTZ_DECLARE_HEADING_MOVES;
  void Stop() override { SendPanTiltZoom(0, 0, 0); }
  void ZoomStop() override { Stop(); }
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void FocusStop() override { SendLens(1, 0, 0, 0); }
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void IrisStop() override { SendLens(0, 0, 1, 0); }

  // The check byte of the k bytes before it.
  virtual unsigned char Checksum(int k);
  virtual int NegativeSpeed() { return -PositiveSpeed(); }
  // Pan and tilt value of Speed.
  virtual int PositiveSpeed();
  virtual int NegativeLensSpeed() { return -PositiveLensSpeed(); }
  // Zoom, focus and iris value of Speed.
  virtual int PositiveLensSpeed();
  // Sent before every move.
  virtual void PreMoveLensFrame() { SendLens(2, 0, 0, 0); }

 protected:
  void SendPanTiltZoom(int pan, int tilt, int zoom);
  void SendLens(int lens, int focus, int iris_selector, int iris);
  void SendPreset(int function, int n);
  void StartMove(ptz::Heading h);

  unsigned char m_frame[12];

 private:
  // Header, layout byte and values from byte 5 on; check byte and tail
  // follow them.
  void SendLayout(unsigned char layout, const int* values, int count);
};
