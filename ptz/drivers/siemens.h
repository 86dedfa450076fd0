// Domes behind Siemens control equipment. The CCDA speaks the Sensormatic
// frames (address, command, data, a check that brings the frame to zero)
// and reaches the dome's special functions by recalling reserved presets.
// The SCU speaks two-byte frames that start with the inverted address, and
// a six-byte preset frame with the number as two digits. Nothing is read
// back.
#pragma once

#include "drptz.h"

class DrPTZ_Siemens_CCDA : public DrPTZ {
 public:
  DrPTZ_Siemens_CCDA();

  bool HasAutoPan() override { return true; }
  bool IsSpeedAdjustable() override { return true; }
  bool HasMoveToOrigin() override { return true; }
  bool HasPatternOnOff() override { return true; }
  bool HasTourOnOff() override { return true; }
  bool HasMenuOnOff() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}

  void MoveToN(bool pulse) override;
  void MoveToNE(bool pulse) override;
  void MoveToE(bool pulse) override;
  void MoveToSE(bool pulse) override;
  void MoveToS(bool pulse) override;
  void MoveToSW(bool pulse) override;
  void MoveToW(bool pulse) override;
  void MoveToNW(bool pulse) override;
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
  // Presets up to 129.
  void SetPreset(int n) override;
  void GotoPreset(int n) override;
  void StartAutoPan() override;
  void StopAutoPan() override;
  void StartTour(int n) override;
  void StopTour(int n) override { Stop(); }
  // Patterns 1 to 4.
  void StartPattern(int n) override;
  void StopPattern(int n) override;
  void MenuOn() override;
  void MenuOff() override;
  void MoveToOrigin() override;
  void MenuEnter() override { FocusNear(true); }
  void MenuEsc() override { FocusFar(true); }

  // Address, b1, b2, b3 with the check over the bytes before it in byte
  // n - 1; sends n bytes (3 or 5) in a bracket of its own.
  void SendFrame(char b1, char b2, char b3, int n);
  int SpeedByte();

 private:
  void Command(unsigned char command) { SendFrame(static_cast<char>(command), 0, 0, 3); }
  void Move(unsigned char direction);
  void Recall(int preset);

  unsigned char m_frame[8];
};

class DrPTZ_SiemensSCU : public DrPTZ {
 public:
  DrPTZ_SiemensSCU();

  bool HasPumpOnOff() override { return true; }
  bool HasWiperOnOff() override { return true; }
  bool HasAuxOnOff() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}

  void MoveToN(bool pulse) override;
  void MoveToNE(bool pulse) override;
  void MoveToE(bool pulse) override;
  void MoveToSE(bool pulse) override;
  void MoveToS(bool pulse) override;
  void MoveToSW(bool pulse) override;
  void MoveToW(bool pulse) override;
  void MoveToNW(bool pulse) override;
  void Stop() override;
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void ZoomStop() override;
  void FocusStop() override;
  void IrisStop() override;
  // No iris keys: no frame and no pulse.
  void IrisOpen(bool pulse) override {}
  void IrisClose(bool pulse) override {}
  void TurnOnPump() override;
  void TurnOffPump() override;
  void TurnOnWiper() override;
  void TurnOffWiper() override;
  void TurnOnAux() override;
  void TurnOffAux() override;
  // Presets 0 to 99; the hundreds are dropped.
  void SetPreset(int n) override;
  void GotoPreset(int n) override;

 private:
  void Command(unsigned char command);
  void Preset(unsigned char command, int n);

  unsigned char m_frame[12];
};
