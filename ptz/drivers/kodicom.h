// Kodicom KRE-301/302 receivers: 9-byte frames F5 20 00, a packed-decimal
// address, a command code, 00, a parameter and a 16-bit sum. Moves and
// lens commands carry the speed 14; a command code with parameter 0 stops
// what that code started. Nothing is read back.
#pragma once

#include <initializer_list>

#include "drivers/heading.h"
#include "drptz.h"

class DrPTZ_Kodicom : public DrPTZ {
 public:
  DrPTZ_Kodicom();
  ~DrPTZ_Kodicom() override;

  bool HasCameraOnOff() override { return true; }
  bool HasWiperOnOff() override { return true; }
  bool HasLightOnOff() override { return true; }
  bool HasAuxOnOff() override { return true; }
  unsigned long CommandRepeatTime() override { return 100; }
  void BeginControl() override {}
  void EndControl() override {}

  void SetPreset(int) override {}
  void GotoPreset(int) override {}
  PTZ_DECLARE_HEADING_MOVES;
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusNear(bool pulse) override;
  void FocusFar(bool pulse) override;
  // Stops every axis the last move or lens command started (both of a
  // diagonal).
  void Stop() override;
  void ZoomStop() override { Command(m_zoomCode, 0); }
  void FocusStop() override { Command(m_focusCode, 0); }
  // No iris commands, so nothing to stop.
  void IrisStop() override {}
  void TurnOnWiper() override { SetOutput(kWiper, true); }
  void TurnOnCamera() override { SetOutput(kCamera, true); }
  void TurnOnLight() override { SetOutput(kLight, true); }
  void TurnOnAux() override { SetOutput(kAux, true); }
  void TurnOffWiper() override { SetOutput(kWiper, false); }
  void TurnOffCamera() override { SetOutput(kCamera, false); }
  void TurnOffLight() override { SetOutput(kLight, false); }
  void TurnOffAux() override { SetOutput(kAux, false); }

  // Bytes 0 to 3 and 5 from the current camera address.
  virtual void BuildHeader();
  // The sum of bytes 0 to 6 into bytes 7 (high) and 8 (low).
  virtual void ComputeChecksum();
  virtual void SendFrame();

 protected:
  enum : unsigned char { kWiper = 0x01, kCamera = 0x02, kLight = 0x04, kAux = 0x08 };
  enum : unsigned char {
    kUp = 1, kDown = 2, kLeft = 3, kRight = 4, kZoomIn = 5, kZoomOut = 6, kFocusNear = 7, kFocusFar = 8, kOutputs = 9
  };
  static constexpr unsigned char kMotionSpeed = 0x14;
  void Command(unsigned char code, unsigned char parameter);
  // A move or lens start, remembered for the next Stop.
  void Start(std::initializer_list<unsigned char> codes);
  void StartMove(ptz::Heading h);
  void SetOutput(unsigned char bit, bool on);

  unsigned char m_frame[9];
  unsigned char m_outputs;
  unsigned char m_motion[2];
  int m_nMotion;
  unsigned char m_zoomCode;
  unsigned char m_focusCode;
};
