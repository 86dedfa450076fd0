// Ultrak KD6 domes: a 6-byte frame with pan, tilt and zoom as joystick
// deflections, the lens keys as bits and a 3-bit check in the top of the
// last byte. The Z-series sends the same frames with its own speed rule,
// at least 500 ms apart, with an adjustable repeat time and an immediate
// release after iris steps. Nothing is read back.
#pragma once

#include "drivers/frame_spacing.h"
#include "drptz.h"

// What both drivers share: the frame, the check and every operation; the
// Z-series flag selects its speed rule, spacing and iris release.
class DrPTZ_UltrakDomeKD6Frames : public DrPTZ {
 public:
  bool IsSpeedAdjustable() override { return true; }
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
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void IrisStop() override;
  void Stop() override;
  void ZoomStop() override { Stop(); }
  void FocusStop() override { Stop(); }
  void SetPreset(int n) override;
  void GotoPreset(int n) override;

  // Begin, then bytes 0 and 1 (00, address - 1).
  void BeginFrame();
  // The check bits, the 6 bytes, End; nothing is sent for an address
  // below 1.
  void SendFrame();
  // The rest frame with both iris keys.
  void SendIrisBothFrame();

  // Stores in bits 5 to 7 of byte 5 the value that makes the XOR of the
  // sixteen 3-bit groups of the little-endian 48-bit frame zero.
  static void PutCheck(unsigned char frame[6]);

 protected:
  explicit DrPTZ_UltrakDomeKD6Frames(bool zSeries);

 private:
  void Control(unsigned char pan, unsigned char tilt, unsigned char zoom, unsigned char keys);
  void Move(int pan, int tilt);
  void Zoom(int direction);
  void Iris(unsigned char key, bool open, bool pulse);
  void PresetFrame(unsigned char command, int n, unsigned char parameter);
  int MoveMagnitude();
  int ZoomMagnitude();

  bool m_bZSeries;
  ptz::FrameSpacing m_spacing{500};
  unsigned char m_frame[6];
};

class DrPTZ_UltrakDomeKD6 : public DrPTZ_UltrakDomeKD6Frames {
 public:
  DrPTZ_UltrakDomeKD6() : DrPTZ_UltrakDomeKD6Frames(false) {}
  unsigned long CommandRepeatTime() override { return 50; }
};

class DrPTZ_UltrakDomeKD6_Z : public DrPTZ_UltrakDomeKD6Frames {
 public:
  DrPTZ_UltrakDomeKD6_Z() : DrPTZ_UltrakDomeKD6Frames(true) {}
  unsigned long CommandRepeatTime() override { return m_nRepeatTime; }
  void setRepeatTime() override { m_nRepeatTime = 0; }

 private:
  unsigned long m_nRepeatTime = 50;
};
