// Hitron receivers: 8-byte frames FF, high bits, C0, address, command,
// data 1, data 2, negated-sum check, whose six payload bytes carry seven
// bits each while their eighth bits travel together in byte 1. Two classes
// speak it: DrPTZ_Hitron (fixed speeds, four-frame preset store) and
// DrPTZ_Honeywell_HRX1000 (speed in the frame, addresses from one, a scan
// key; no presets, no iris). Nothing is read back.
#pragma once

#include "drptz.h"

class DrPTZ_Hitron : public DrPTZ {
 public:
  DrPTZ_Hitron();
  ~DrPTZ_Hitron() override;

  unsigned long CommandRepeatTime() override { return static_cast<unsigned long>(m_nRepeatTime); }
  void setRepeatTime() override { m_nRepeatTime = 0; }
  void BeginControl() override {}
  void EndControl() override {}

  void SetPreset(int n) override;
  void GotoPreset(int n) override;
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void ZoomStop() override;
  void FocusStop() override { ZoomStop(); }
  void IrisStop() override { ZoomStop(); }
  void Stop() override { ZoomStop(); }
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void MoveToN(bool pulse) override;
  void MoveToNE(bool pulse) override;
  void MoveToE(bool pulse) override;
  void MoveToSE(bool pulse) override;
  void MoveToS(bool pulse) override;
  void MoveToSW(bool pulse) override;
  void MoveToW(bool pulse) override;
  void MoveToNW(bool pulse) override;

 protected:
  // Axis and zoom states of a movement frame.
  enum { kRight = 0, kLeft = 1, kUp = 0, kDown = 1, kIn = 0, kOut = 1, kStill = 2 };
  void BeginFrame();
  void SetPanTiltZoom(int pan, int tilt, int zoom);
  void FillCheck();
  void FillHighBits();
  void SendFrame();
  // One whole frame in its own Begin/End bracket.
  void Frame(unsigned char command, unsigned char data1, unsigned char data2);
  void MoveFrame(int pan, int tilt, int zoom);
  void StopFrame() { MoveFrame(kStill, kStill, kStill); }

  int m_nRepeatTime;
  unsigned char m_frame[8];
};

class DrPTZ_Honeywell_HRX1000 : public DrPTZ {
 public:
  DrPTZ_Honeywell_HRX1000();
  ~DrPTZ_Honeywell_HRX1000() override;

  bool HasMultiScan() override { return true; }
  bool IsSpeedAdjustable() override { return true; }
  unsigned long CommandRepeatTime() override { return static_cast<unsigned long>(m_nRepeatTime); }
  void setRepeatTime() override { m_nRepeatTime = 0; }
  void BeginControl() override {}
  void EndControl() override {}

  void SetPreset(int) override {}
  void GotoPreset(int) override {}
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
  void Stop() override;
  void FocusStop() override { Stop(); }
  void IrisStop() override { Stop(); }
  void StartScan(int n) override;
  void StopScan() override;

  // Key bits.
  enum : int {
    kUp = 0x0001, kDown = 0x0002, kRight = 0x0004, kLeft = 0x0008, kZoomIn = 0x0010, kZoomOut = 0x0020,
    kZoomStop = 0x0040, kFocusFar = 0x0080, kFocusNear = 0x0100, kScanStart = 0x0200, kScanStop = 0x0300,
    kStop = 0x0800
  };

 protected:
  void SendHitronFrame(unsigned char command, unsigned char data1, unsigned char data2);
  void SendKeyFrame(int keys);
  static bool IsMotionKey(int keys) { return (keys & 0x007F) != 0; }
  static unsigned char KeyCommand(int keys);
  unsigned char SpeedData(int keys);
  unsigned char DirectionData(int keys);
  static void NegatedSum(unsigned char* frame);

  int m_nRepeatTime;
};
