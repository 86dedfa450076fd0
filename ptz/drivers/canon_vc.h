// Canon VC-C4 and VC-C50i communication cameras: FF 30, a device byte
// (30 + device), a 16-bit command, ASCII hexadecimal parameter digits and
// EF. Commands go in groups between bracket digits (90 0 and 90 1). A
// motion latch ignores new moves until a stop; the camera keeps the pan
// and tilt speeds last sent, so they are sent again only when Speed
// changes. Nothing is read back.
//
// DrPTZ_CanonVC holds what both models share; the VC-C50i announces every
// group with a device-0 frame (8F 1) and adds power, light and home.
#pragma once

#include "drivers/heading.h"
#include "drptz.h"

class DrPTZ_CanonVC : public DrPTZ {
 public:
  ~DrPTZ_CanonVC() override;

  bool NeedToInitialize() override { return true; }
  int NumPreset() override { return 9; }
  bool IsSpeedAdjustable() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}

  PTZ_DECLARE_HEADING_MOVES;
  void Stop() override;
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void ZoomStop() override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void FocusStop() override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void SetPreset(int n) override;

 protected:
  // Command codes.
  static constexpr int kBracket = 0x90, kPanTilt = 0x53, kZoom = 0xA2, kFocus = 0xA1, kIris = 0xA5;
  static constexpr int kPanSpeed = 0x50, kTiltSpeed = 0x51, kStore = 0x89, kRecall = 0x8A, kDevice0 = 0x8F;
  static constexpr int kPresets = 9;

  // c50i: the model that announces each group with a device-0 frame.
  DrPTZ_CanonVC(bool c50i, int speed_sent, signed char iris_top);

  void SendFrame(int device, int command, const int* nibbles, int count);
  // One digit to the camera; cameras above address 9 take no digit frames.
  void SendDigit(int command, int digit);
  void SendDigitDevice0(int command, int digit) { SendFrame(0, command, &digit, 1); }
  // Three digits of v to the camera, at any address.
  void SendValue(int command, int v);
  void SendIrisLevel(int level);
  // The VC-C50i's announcement, nothing for the VC-C4.
  void Announce() {
    if (m_c50i) SendDigitDevice0(kDevice0, 1);
  }
  static int PanSpeedValue(int speed) { return speed * 50 + 8; }
  static int TiltSpeedValue(int speed) { return speed * 38 + 8; }
  // Starts a motion unless one is running; pan and tilt moves first send a
  // speed the camera does not hold yet.
  void Move(int command, int digit);
  // Both axes in one group, without speed values; false while moving.
  bool MoveDiagonal(int pan, int tilt);
  void IrisStep(int step);
  static bool PresetInRange(int n) { return n >= 0 && n < kPresets; }

  const bool m_c50i;
  signed char m_irisLevel;
  bool m_moving;
  int m_panSpeedSent;
  int m_tiltSpeedSent;

 private:
  // Highest iris level an open reaches.
  const signed char m_irisTop;
};

class DrPTZ_CanonVC_C4 : public DrPTZ_CanonVC {
 public:
  DrPTZ_CanonVC_C4();
  ~DrPTZ_CanonVC_C4() override;

  unsigned long CommandRepeatTime() override { return static_cast<unsigned long>(m_nRepeatTime); }
  void setRepeatTime() override { m_nRepeatTime = 0; }
  void Initialize() override;
  void IrisStop() override {}
  void GotoPreset(int n) override;

 private:
  int m_nRepeatTime;
};

class DrPTZ_CanonVC_C50i : public DrPTZ_CanonVC {
 public:
  DrPTZ_CanonVC_C50i();
  ~DrPTZ_CanonVC_C50i() override;

  bool HasMoveToOrigin() override { return true; }
  bool HasCameraOnOff() override { return true; }
  bool HasLightOnOff() override { return true; }
  void Initialize() override;
  void IrisStop() override;
  // Recalls at full speed, waits 5 s for the camera to arrive and restores
  // the speeds of Speed.
  void GotoPreset(int n) override;
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void TurnOnCamera() override { Group(0xA0, 1); }
  void TurnOffCamera() override { Group(0xA0, 0); }
  void TurnOnLight() override { Group(0x76, 1); }
  void TurnOffLight() override { Group(0x76, 0); }
  void MoveToOrigin() override;

 private:
  // Announcement, 90 0, the command's digit, 90 1.
  void Group(int command, int digit);
};
