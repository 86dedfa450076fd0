// Ademco Orbiter Microsphere domes and the VCLTP protocol: an address byte
// (address + 127), a command character and, for moves and presets, one data
// byte. No check byte; nothing is read back.
#pragma once

#include "drivers/heading.h"
#include "drptz.h"

class DrPTZ_Ademco : public DrPTZ {
 public:
  DrPTZ_Ademco();
  ~DrPTZ_Ademco() override;

  bool HasAutoPan() override { return true; }
  bool IsSpeedAdjustable() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}

  // Preset numbers go out as they are, low byte only.
  void SetPreset(int n) override { SendCommand('G', n); }
  void GotoPreset(int n) override { SendCommand('B', n); }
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
  void IrisStop() override;
  void StartAutoPan() override { SendCommand('^', 0x04); }
  void StopAutoPan() override { SendCommand('~'); }

 private:
  void SendCommand(char command);
  void SendCommand(char command, int data);
  void SendFrame(int length);
  unsigned char SpeedByte() { return static_cast<unsigned char>(Speed() * 8 + 7); }
  // A diagonal is its vertical move with its pulse, 20 ms, then its
  // horizontal move with its pulse.
  void Diagonal(bool north, bool east, bool pulse);

  unsigned char m_frame[3];
};
