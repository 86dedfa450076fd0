// Ernitec BDR5XX receivers: frames 02, address - 1, a command and its data,
// and the sum of the bytes before it. Motion is one bit mask; every pan or
// tilt move is preceded by its own speed frame. Nothing is read back.
#pragma once

#include "drivers/heading.h"
#include "drptz.h"

class DrPTZ_Ernitec : public DrPTZ {
 public:
  DrPTZ_Ernitec();

  bool HasAutoPan() override { return true; }
  bool IsSpeedAdjustable() override { return true; }
  bool HasPresetDelete() override { return true; }
  unsigned long CommandRepeatTime() override { return 1000; }
  void BeginControl() override {}
  void EndControl() override {}

  void SetPreset(int n) override { SendPreset(0x05, n); }
  void GotoPreset(int n) override { SendPreset(0x02, n); }
  void DelPreset(int n) override { SendPreset(0x07, n); }
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void ZoomStop() override { Stop(); }
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void FocusStop() override { Stop(); }
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void IrisStop() override { Stop(); }
  PTZ_DECLARE_HEADING_MOVES;
  // The stop frame three times.
  void Stop() override;
  void StartAutoPan() override { SendFrame(0x0F, 0x03, 0x00); }
  void StopAutoPan() override { Stop(); }

 private:
  // Bytes 0 and 1.
  void BeginFrame();
  // Command and two data bytes, the check, 6 bytes in one bracket.
  void SendFrame(unsigned char command, unsigned char data1, unsigned char data2);
  void SendControl(unsigned char motion, unsigned char lens) { SendFrame(0x01, motion, lens); }
  // (Speed x 16 + 15) for pan and tilt.
  void SendSpeed();
  // 5 bytes: command, n + 1, check.
  void SendPreset(unsigned char command, int n);
  void StartMove(ptz::Heading h);

  unsigned char m_frame[6];
};
