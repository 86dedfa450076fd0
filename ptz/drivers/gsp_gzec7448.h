// GSP GZEC-7448 cameras: 8-byte frames A5 .. 5A with a sum check over the
// bytes between. Lens keys, a menu key and six presets, no pan or tilt:
// up and down are the zoom keys, right and left the focus keys, and the
// menu key is the iris-open key. Nothing is read back.
#pragma once

#include "drptz.h"

class DrPTZ_GSP_GZEC7448N : public DrPTZ {
 public:
  DrPTZ_GSP_GZEC7448N();
  ~DrPTZ_GSP_GZEC7448N() override;

  bool HasMenuOnOff() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}

  void IrisOpen(bool pulse) override;
  // No iris-close key: no frame and no pulse.
  void IrisClose(bool) override {}
  void IrisStop() override {}
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void MoveToN(bool pulse) override;
  void MoveToS(bool pulse) override;
  void MoveToE(bool pulse) override;
  void MoveToW(bool pulse) override;
  void MoveToNE(bool) override {}
  void MoveToSE(bool) override {}
  void MoveToSW(bool) override {}
  void MoveToNW(bool) override {}
  void Stop() override { Key(0x06); }
  void ZoomStop() override { Key(0x06); }
  void FocusStop() override { Key(0x06); }
  void MenuOn() override { Key(0x01); }
  void GotoPreset(int n) override;
  void SetPreset(int n) override;

  // Writes the whole frame into the buffer, its check included.
  virtual void FillFrame(unsigned char kind, unsigned char code, unsigned char data);
  // The sum of bytes 1 to 5; its low byte is the check.
  virtual int FrameCheck();

 protected:
  static constexpr int kPresets = 6;
  void SendFrame(unsigned char kind, unsigned char code);
  void Key(unsigned char code) { SendFrame(0x01, code); }

  unsigned char m_frame[8];
};
