// Checkpoint Systems E/RS receivers: one ASCII line per command, the
// address in decimal, a command word and a hexadecimal value, ended by a
// carriage return. Stops repeat the last command word with value 0.
// Nothing is read back.
#pragma once

#include "drivers/heading.h"
#include "drptz.h"

class DrPTZ_Checkpoint_Systems_ERS : public DrPTZ {
 public:
  DrPTZ_Checkpoint_Systems_ERS();
  ~DrPTZ_Checkpoint_Systems_ERS() override;

  unsigned long CommandRepeatTime() override { return static_cast<unsigned long>(m_nRepeatTime); }
  void setRepeatTime() override { m_nRepeatTime = 0; }
  bool IsSpeedAdjustable() override { return true; }
  bool HasCameraOnOff() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}

  void Initialize() override { SendCommand(kFocus, 3); }
  void SetPreset(int n) override;
  void GotoPreset(int n) override;
  PTZ_DECLARE_HEADING_MOVES;
  void Stop() override;
  void ZoomStop() override { Stop(); }
  void FocusStop() override { Stop(); }
  void IrisStop() override {}
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void TurnOnCamera() override { SendCommand(kCamera, 1); }
  void TurnOffCamera() override { SendCommand(kCamera, 0); }

 protected:
  static constexpr const char* kPan = "VP=";
  static constexpr const char* kTilt = "VT=";
  static constexpr const char* kPanTilt = "VB=";
  static constexpr const char* kZoom = "ZM=";
  static constexpr const char* kFocus = "FS=";
  static constexpr const char* kStore = "SP";
  static constexpr const char* kRecall = "GP";
  static constexpr const char* kCamera = "CM=";

  void SendCommand(const char* word, int value);
  // Speed x 8 + 7 as a signed byte; bit 7 marks east and north.
  int SpeedByte() { return static_cast<signed char>(Speed() * 8 + 7); }

  int m_nRepeatTime;
  // Null until the first line.
  const char* m_lastWord;
};
