// RVT Ez cameras: 7-byte frames E5, 10 + address high nibble, address low
// byte, command, data 1, data 2, check (sum XOR A5). The camera is asked
// whether its on-screen menu shows; while it does, the numbered operations
// become menu keys. Also sets the camera's identity number, writes its
// title, switches on-screen items and resets its alarm.
// DrPTZ_RVT_Ez_Fixed differs only in the status bit of the menu.
#pragma once

#include "drivers/heading.h"
#include "drptz.h"

class DrPTZ_RVT_Ez : public DrPTZ {
 public:
  DrPTZ_RVT_Ez();
  ~DrPTZ_RVT_Ez() override;

  bool HasAutoPan() override { return true; }
  bool IsSpeedAdjustable() override { return true; }
  bool HasMoveToOrigin() override { return true; }
  bool HasScanOnOff() override { return true; }
  bool HasPatternOnOff() override { return true; }
  bool HasTourOnOff() override { return true; }
  bool HasMenuOnOff() override { return true; }
  unsigned long CommandRepeatTime() override { return 100; }
  void BeginControl() override {}
  void EndControl() override {}

  void SetPreset(int n) override;
  void GotoPreset(int n) override;
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void ZoomStop() override { Stop(); }
  void FocusStop() override { Stop(); }
  void IrisStop() override {}
  void Stop() override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  PTZ_DECLARE_HEADING_MOVES;
  void MenuOn() override;
  void MenuOff() override;
  void MenuEnter() override;
  void MenuEsc() override;
  void MoveToOrigin() override;
  void StartAutoPan(int n) override;
  void StartAutoPan() override { StartAutoPan(1); }
  void StopAutoPan(int n) override;
  void StopAutoPan() override { StopAutoPan(1); }
  using DrPTZ::StartScan;
  using DrPTZ::StopScan;
  void StartScan(int n) override;
  void StopScan(int n) override;
  void StartTour(int n) override;
  void StopTour(int n) override;
  void StartPattern(int n) override;
  void StopPattern(int n) override;
  void ResetAlarm() override;
  void onOffOSD(bool on, int item) override;
  int GetPtzId() override;
  void SetPtzId(int id, int newId) override;
  void setPtzTitle(char* title) override;

  // Asks the camera whether its menu shows; the answer becomes the menu flag.
  virtual bool QueryMenuState();

 protected:
  // The move frame of a heading: pan byte and tilt byte.
  void StartMove(ptz::Heading heading);
  // Pan/tilt value V and zoom value Z of the speed field.
  int SpeedValue();
  int ZoomValue();
  // The command frame to `address` (bytes 0 to 5; the check follows).
  void BuildFrame(int address, int command, int data1, int data2);
  // The check byte of the command frame, or of the identity frame.
  void MakeCheck(bool identity);
  void SendFrame();
  // One command frame to the camera address, in its own bracket.
  void Frame(int command, int data1, int data2);
  // The menu shows: only asked while the menu flag is set.
  bool MenuMode();
  // Empties the camera's queued replies, sends the command frame and reads
  // an n-byte reply into `reply` (left as it was where nothing came).
  void Ask(char* reply, int n);
  bool QueryStatusBit(unsigned char bit);

  bool m_bMenu;
  unsigned char m_frame[7];
  unsigned char m_idFrame[9];
  unsigned char m_titleFrame[21];
};

class DrPTZ_RVT_Ez_Fixed : public DrPTZ_RVT_Ez {
 public:
  DrPTZ_RVT_Ez_Fixed();
  ~DrPTZ_RVT_Ez_Fixed() override;

  bool QueryMenuState() override;
};
