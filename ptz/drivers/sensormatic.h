// Sensormatic speed domes: frames of address, command, data and a check
// that brings the frame's sum to zero (3 bytes for a command alone, 4 for
// the menu, 5 for moves). The Ultra VI variant numbers its presets freely
// and sends the tilt half of a diagonal first. Nothing is read back.
#pragma once

#include "drptz.h"

class DrPTZ_Sensormatic : public DrPTZ {
 public:
  DrPTZ_Sensormatic();

  bool IsSpeedAdjustable() override { return true; }
  bool HasEscKey() override { return true; }
  bool HasMenuOnOff() override { return true; }
  bool HasMenuEnter() override { return true; }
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
  void ZoomStop() override { Stop(); }
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void FocusStop() override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void IrisStop() override;
  // Presets 0 to 6 only.
  void SetPreset(int n) override;
  void GotoPreset(int n) override;
  void MenuOn() override;
  void MenuOff() override;
  void MenuEsc() override { MenuOff(); }
  void MenuEnter() override { IrisOpen(true); }

  // Stores the check of the first n bytes of the frame buffer as byte n.
  void MakeCheck(int n);
  // Sends address, b1, b2, b3, check in a bracket of its own.
  void SendFrame(char b1, char b2, char b3);

 protected:
  // The speed byte of the moves.
  unsigned char SpeedByte();
  // Frames in the buffer: the address, the given bytes and the check, sent
  // inside the caller's bracket.
  void Put(unsigned char command);
  void Put(unsigned char command, unsigned char data);
  void Put(unsigned char command, unsigned char data1, unsigned char data2);
  // A command alone in a bracket of its own.
  void Command(unsigned char command);
  // Two move frames in one bracket, no pause between them.
  void TwoAxes(unsigned char first, unsigned char second);

  unsigned char m_frame[8];

 private:
  void PutFrame(int n);
};

class DrPTZ_SensormaticUltra6Siemens : public DrPTZ_Sensormatic {
 public:
  void MoveToNE(bool pulse) override;
  void MoveToSE(bool pulse) override;
  void MoveToSW(bool pulse) override;
  void MoveToNW(bool pulse) override;
  // Any preset number, as a byte.
  void SetPreset(int n) override;
  void GotoPreset(int n) override;

 private:
  // The tilt frame, a yield, then the pan frame, each in its own bracket.
  void Diagonal(unsigned char tilt, unsigned char pan);
};
