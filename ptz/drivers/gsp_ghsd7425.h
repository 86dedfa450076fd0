// GSP GHSD-7425 domes: 7-byte A5 frames (a5_frame.h). Every move and lens
// key is one 10 frame carrying a key mask; presets and patterns travel as
// nibble pairs. Nothing is read back.
#pragma once

#include "drivers/heading.h"
#include "drptz.h"

class DrPTZ_GSP_GHSD7425N : public DrPTZ {
 public:
  DrPTZ_GSP_GHSD7425N();

  bool IsSpeedAdjustable() override { return true; }
  bool HasCameraOnOff() override { return true; }
  bool HasPatternOnOff() override { return true; }
  bool HasMenuOnOff() override { return true; }
  unsigned long CommandRepeatTime() override { return 100; }
  void BeginControl() override {}
  void EndControl() override {}

  void SetPreset(int n) override { SendNumber(0x25, n + 101); }
  void GotoPreset(int n) override { SendNumber(0x11, n + 101); }
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void ZoomStop() override { Move(kZoomStop); }
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void FocusStop() override { Stop(); }
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void IrisStop() override { Stop(); }
  PTZ_DECLARE_HEADING_MOVES;
  void Stop() override { Move(kStop); }
  void StartPattern(int n) override { SendNumber(0x15, n); }
  // Any pattern: the pattern end key, then the stop key.
  void StopPattern(int n) override;
  // The menu key twice, 200 ms apart.
  void MenuOn() override;
  void MenuOff() override { SendCommand(0x1F, 0x80, 0x80); }
  void TurnOnCamera() override { SendCommand(0x16, 0x80, 0x80); }
  void TurnOffCamera() override { SendCommand(0x1F, 0x80, 0x81); }

 private:
  // Key mask bits beyond the four directions of a5_frame.h.
  enum : int {
    kZoomIn = 0x010,
    kZoomOut = 0x020,
    kZoomStop = 0x040,
    kFocusFar = 0x080,
    kFocusNear = 0x100,
    kIrisOpen = 0x200,
    kIrisClose = 0x400,
    kStop = 0x800,
  };
  void SendCommand(unsigned char command, unsigned char data1, unsigned char data2);
  void SendNumber(unsigned char command, int v);
  // One 10 frame: the stop key, a move at the current speed or a lens key.
  void Move(int mask);
  void StartMove(ptz::Heading h);
};
