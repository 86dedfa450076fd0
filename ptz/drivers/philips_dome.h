// Philips domes: 7-byte frames 86, 00, address, command, data 1, data 2,
// seven-bit sum. Every movement and lens function is one bit of command
// 02's data bytes; presets use command 07. No speed is sent. Nothing is
// read back.
#pragma once

#include "drivers/heading.h"
#include "drptz.h"

class DrPTZ_PhilipsDome : public DrPTZ {
 public:
  DrPTZ_PhilipsDome();
  ~DrPTZ_PhilipsDome() override;

  void BeginControl() override {}
  void EndControl() override {}

  void Stop() override;
  void ZoomStop() override { Stop(); }
  void FocusStop() override { Stop(); }
  void IrisStop() override { Stop(); }
  PTZ_DECLARE_HEADING_MOVES;
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void SetPreset(int n) override;
  void GotoPreset(int n) override;

 protected:
  // The move key of a heading: its direction bits in the two data bytes.
  void StartMove(ptz::Heading heading);
  void BeginFrame();
  int MakeCheck();
  void SendFrame();
  void Frame(int command, int data1, int data2);

  unsigned char m_frame[7];
};
