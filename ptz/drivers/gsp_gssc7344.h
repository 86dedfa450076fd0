// GSP GSSC-7344 cameras: 8-byte frames A5 01, address, command, two data
// bytes, 5A and the sum of the five bytes after A5. One command per
// direction (a diagonal sends two), zoom and menu keys, no focus, iris or
// speed. Nothing is read back.
#pragma once

#include "drptz.h"

class DrPTZ_GSP_GSSC7344N : public DrPTZ {
 public:
  DrPTZ_GSP_GSSC7344N();

  bool HasMenuOnOff() override { return true; }
  unsigned long CommandRepeatTime() override { return 1; }
  void BeginControl() override {}
  void EndControl() override {}

  void SetPreset(int n) override { SendFrame(0x0A, static_cast<unsigned char>(n + 1)); }
  void GotoPreset(int n) override { SendFrame(0x02, static_cast<unsigned char>(n + 1)); }
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void ZoomStop() override { Stop(); }
  // No focus or iris keys: no frame and no pulse wait.
  void FocusFar(bool) override {}
  void FocusNear(bool) override {}
  void FocusStop() override { Stop(); }
  void IrisOpen(bool) override {}
  void IrisClose(bool) override {}
  void IrisStop() override { Stop(); }
  void MoveToN(bool pulse) override;
  void MoveToNE(bool pulse) override;
  void MoveToE(bool pulse) override;
  void MoveToSE(bool pulse) override;
  void MoveToS(bool pulse) override;
  void MoveToSW(bool pulse) override;
  void MoveToW(bool pulse) override;
  void MoveToNW(bool pulse) override;
  void Stop() override { SendFrame(0xA0); }
  void MenuOn() override { SendFrame(0x01); }
  void MenuOff() override { SendFrame(0x1F); }

  // Fills the whole frame buffer.
  virtual void BuildFrame(unsigned char command, unsigned char data1, unsigned char data2);
  // The check byte of the buffer.
  virtual unsigned char Checksum();

 private:
  void SendFrame(unsigned char command, unsigned char data1 = 0x00);

  unsigned char m_frame[8];
};
