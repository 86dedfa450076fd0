// Chilsung receivers: 7-byte frames 2A 05, the address, 'S' (set) or 'R'
// (release), lens/auxiliary bits, motion bits and a check byte that brings
// bytes 2 to 6 to zero. A release clears the bits of its group that the
// previous frame held. No speed; nothing is read back.
#pragma once

#include "drivers/heading.h"
#include "drptz.h"

class DrPTZ_Chilsung : public DrPTZ {
 public:
  DrPTZ_Chilsung();
  ~DrPTZ_Chilsung() override;

  bool HasAutoPan() override { return true; }
  bool HasCameraOnOff() override { return true; }
  bool HasPumpOnOff() override { return true; }
  bool HasWiperOnOff() override { return true; }
  bool HasLightOnOff() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}
  void SetPreset(int) override {}
  void GotoPreset(int) override {}

  PTZ_DECLARE_HEADING_MOVES;
  void Stop() override { SendFrame(kRelease, 0, m_frame[5] & kMotion); }
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void ZoomStop() override { SendFrame(kRelease, 0, m_frame[5] & (kZoomIn | kZoomOut)); }
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void FocusStop() override { SendFrame(kRelease, m_frame[4] & (kFar | kNear), 0); }
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void IrisStop() override { SendFrame(kRelease, m_frame[4] & (kOpen | kClose), 0); }
  void TurnOnCamera() override { SendFrame(kSet, 0, kCamera); }
  void TurnOffCamera() override { SendFrame(kRelease, 0, kCamera); }
  void StartAutoPan() override { SendFrame(kSet, 0, kAutoPan); }
  void StopAutoPan() override { SendFrame(kRelease, 0, kAutoPan); }
  void TurnOnLight() override { SendFrame(kSet, kLight, 0); }
  void TurnOffLight() override { SendFrame(kRelease, kLight, 0); }
  void TurnOnWiper() override { SendFrame(kSet, kWiper, 0); }
  void TurnOffWiper() override { SendFrame(kRelease, kWiper, 0); }
  void TurnOnPump() override { SendFrame(kSet, kPump, 0); }
  void TurnOffPump() override { SendFrame(kRelease, kPump, 0); }

 protected:
  static constexpr unsigned char kSet = 'S', kRelease = 'R';
  // Byte 5.
  static constexpr unsigned char kUp = 0x01, kDown = 0x02, kLeft = 0x04, kRight = 0x08, kMotion = 0x0F;
  static constexpr unsigned char kAutoPan = 0x10, kCamera = 0x20, kZoomIn = 0x40, kZoomOut = 0x80;
  // Byte 4.
  static constexpr unsigned char kFar = 0x01, kNear = 0x02, kOpen = 0x04, kClose = 0x08;
  static constexpr unsigned char kLight = 0x10, kWiper = 0x20, kPump = 0x40;

  void SendFrame(unsigned char action, int lens, int motion);
  void StartMove(ptz::Heading h);

  unsigned char m_frame[7];
};
