// Samsung speed domes: an 11-byte A0 frame with FF AF before its check,
// built in the object. The stop is a paced sequence (a pause, the stop
// frame twice), and the pulse durations are 0, so every pulsed operation
// ends in it at once. The open menu keeps the pan/tilt speed at 4 or more.
// Nothing is read back.
#pragma once

#include "drptz.h"

class DrPTZ_SamsungVentra : public DrPTZ {
 public:
  DrPTZ_SamsungVentra();

  bool IsSpeedAdjustable() override { return true; }
  bool HasEscKey() override { return true; }
  bool HasMenuOnOff() override { return true; }
  bool HasMenuEnter() override { return true; }
  unsigned long CommandRepeatTime() override { return static_cast<unsigned long>(m_nRepeatTime); }
  void setRepeatTime() override { m_nRepeatTime = 0; }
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
  void ZoomStop() override { Stop(); }
  void FocusStop() override { Stop(); }
  void IrisStop() override { Stop(); }
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void SetPreset(int n) override;
  void GotoPreset(int n) override;
  void MenuOn() override;
  void MenuOff() override;
  // The menu's enter and escape keys are pulsed focus steps.
  void MenuEnter() override { FocusFar(true); }
  void MenuEsc() override { FocusNear(true); }

  void MakeHeader();
  unsigned char MakeCheck();
  void SendFrame();

 private:
  // Writes bytes 3 to 7 after the header and sends the frame.
  void Command(unsigned char c1, unsigned char c2, unsigned char d1, unsigned char d2, unsigned char d3);
  void Move(unsigned char bits, bool pan, bool tilt);

  int m_nRepeatTime;
  int m_nSavedSpeed;
  unsigned char m_frame[11];
};
