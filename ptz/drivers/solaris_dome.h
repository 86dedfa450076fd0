// Solaris domes: frames of 4, 6 or 7 bytes (address - 1, command | 10,
// three data bytes, two speed bytes) from one builder. No check byte;
// nothing is read back.
#pragma once

#include "drivers/heading.h"
#include "drptz.h"

// Maps the DrPTZ operations to Solaris frames, most of them inline. Switched outputs pass a fixed
// command and data bits to SendFrame with length 4, while lens stops and the origin go through
// Key, which fixes command 0B and length 7. Zoom, tour and pattern stops have no frame of their
// own and end in Stop.
class DrPTZ_Bewator_Solaris_Dome : public DrPTZ {
 public:
  DrPTZ_Bewator_Solaris_Dome();
  ~DrPTZ_Bewator_Solaris_Dome() override;

  unsigned long CommandRepeatTime() override { return static_cast<unsigned long>(m_nRepeatTime); }
  // Takes no value: it clears the stored time, so CommandRepeatTime then answers 0.
  void setRepeatTime() override { m_nRepeatTime = 0; }
  bool IsSpeedAdjustable() override { return true; }
  bool HasMoveToOrigin() override { return true; }
  bool HasPumpOnOff() override { return true; }
  bool HasWiperOnOff() override { return true; }
  bool HasAuxOnOff() override { return true; }
  bool HasPatternOnOff() override { return true; }
  bool HasTourOnOff() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}

  void SetPreset(int n) override;
  void GotoPreset(int n) override;
  PTZ_DECLARE_HEADING_MOVES;
  void Stop() override;
  void ZoomStop() override { Stop(); }
  void StopTour(int) override { Stop(); }
  void StopPattern(int) override { Stop(); }
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  // A key frame with both key bytes clear; unlike ZoomStop, the focus and iris stops do not pass
  // through Stop.
  void FocusStop() override { Key(0x00, 0x00); }
  void IrisStop() override { Key(0x00, 0x00); }
  void MoveToOrigin() override { Key(0x01, 0x00); }
  void StartTour(int) override;
  void StartPattern(int n) override;
  // On and off differ only in the command, 0C against 0D. The output is a data bit: 01 in the
  // first data byte for the pump, 04 (wiper) or 02 (aux) in the second.
  void TurnOnPump() override { SendFrame(0x0C, 0x01, 0x00, 0x00, 4); }
  void TurnOffPump() override { SendFrame(0x0D, 0x01, 0x00, 0x00, 4); }
  void TurnOnWiper() override { SendFrame(0x0C, 0x00, 0x04, 0x00, 4); }
  void TurnOffWiper() override { SendFrame(0x0D, 0x00, 0x04, 0x00, 4); }
  void TurnOnAux() override { SendFrame(0x0C, 0x00, 0x02, 0x00, 4); }
  void TurnOffAux() override { SendFrame(0x0D, 0x00, 0x02, 0x00, 4); }

 protected:
  void SendFrame(unsigned char command, unsigned char data1, unsigned char data2, unsigned char data3, int length);
  // The speed frame that goes before preset and tour commands.
  void SendSpeed() { SendFrame(0x00, 0x10, SpeedValue(), 0x00, 4); }
  // A key frame (command 0B) of two key bytes; 7 bytes with the speeds.
  void Key(unsigned char data1, unsigned char data2, unsigned char data3 = 0x00) {
    SendFrame(0x0B, data1, data2, data3, 7);
  }
  void StartMove(ptz::Heading h);
  // Speed 0 gives 35 (23 hex) and 15 gives 125 (7D). Only the low byte is kept, so 36 is the last
  // speed before the value wraps.
  unsigned char SpeedValue() { return static_cast<unsigned char>(Speed() * 6 + 35); }

  int m_nRepeatTime;
  unsigned char m_frame[7];
};
