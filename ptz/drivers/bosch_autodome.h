// BOSCH AutoDome: length-prefixed frames with a 7-bit additive check byte.
// 87 frames (8 bytes) carry two speed bytes and a function byte of motion
// bits; 86 frames (7 bytes) carry one command and its argument. Nothing is
// read back. Moves combine with zoom.
#pragma once

#include "drivers/heading.h"
#include "drptz.h"

class DrPTZ_BOSCH_AutoDome : public DrPTZ {
 public:
  DrPTZ_BOSCH_AutoDome();
  ~DrPTZ_BOSCH_AutoDome() override;

  unsigned long CommandRepeatTime() override { return static_cast<unsigned long>(m_nRepeatTime); }
  void setRepeatTime() override { m_nRepeatTime = 0; }
  bool IsSpeedAdjustable() override { return true; }
  bool HasAuxOnOff() override { return true; }
  bool HasMenuOnOff() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}

  void SetPreset(int n) override;
  void GotoPreset(int n) override;
  PTZ_DECLARE_HEADING_MOVES;
  void MoveToNZoom(bool pulse, bool zoomIn, int zoom) override;
  void MoveToNEZoom(bool pulse, bool zoomIn, int zoom) override;
  void MoveToEZoom(bool pulse, bool zoomIn, int zoom) override;
  void MoveToSEZoom(bool pulse, bool zoomIn, int zoom) override;
  void MoveToSZoom(bool pulse, bool zoomIn, int zoom) override;
  void MoveToSWZoom(bool pulse, bool zoomIn, int zoom) override;
  void MoveToWZoom(bool pulse, bool zoomIn, int zoom) override;
  void MoveToNWZoom(bool pulse, bool zoomIn, int zoom) override;
  void Stop() override;
  void ZoomStop() override { Stop(); }
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void FocusStop() override {}
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void IrisStop() override {}
  void TurnOnAux() override { SendCommand(0x07, 0x01, 0x38); }
  void TurnOffAux() override { SendCommand(0x07, 0x02, 0x38); }
  void MenuOn() override;
  void MenuOff() override { IrisClose(true); }

 protected:
  // Function bits of the 8-byte frame.
  static constexpr unsigned char kRight = 0x01, kLeft = 0x02, kDown = 0x04, kUp = 0x08;
  static constexpr unsigned char kWide = 0x10, kTele = 0x20, kNear = 0x40;

  // Speed bytes: byte 4 = (z << 4) | s, byte 5 = s << 3; zoom above 0
  // gives z instead of Speed.
  unsigned char TiltZoomSpeed(int zoom = 0);
  unsigned char PanSpeed();
  // An 8-byte frame; its function byte becomes the motion that Stop halts.
  void SendMotion(unsigned char speed4, unsigned char speed5, unsigned char function);
  // A 7-byte frame of a command, a function and an argument.
  void SendCommand(unsigned char command, unsigned char function, unsigned char argument);
  static unsigned char MoveBits(ptz::Heading h);
  void StartMove(ptz::Heading h);
  void StartMoveZoom(ptz::Heading h, bool zoomIn, int zoom);

  int m_nRepeatTime;
  unsigned char m_frame[8];
  int m_nLastPreset;
  // The function byte of the last 8-byte frame (0 before any): what a stop
  // frame carries. Kept apart from the frame buffer, whose byte 6 holds the
  // check byte after a 7-byte frame.
  unsigned char m_nMotion;

 private:
  void BuildFrame(unsigned char length_byte);
};
