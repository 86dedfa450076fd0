// Ikegami PCS-38: 15-byte frames SOH 'I' address 'P' 00 '0' STX, six
// command bytes, ETX and an XOR check. The fixed part, the camera address
// included, is laid down by Initialize, which the channel runs after every
// configuration; nothing is read back except the device query there.
#pragma once

#include "drivers/heading.h"
#include "drptz.h"

class DrPTZ_Ikegami_PCS_38 : public DrPTZ {
 public:
  DrPTZ_Ikegami_PCS_38();
  ~DrPTZ_Ikegami_PCS_38() override;

  bool NeedToInitialize() override { return true; }
  bool IsSpeedAdjustable() override { return true; }
  bool HasMoveToOrigin() override { return true; }
  bool HasPresetDelete() override { return true; }
  unsigned long CommandRepeatTime() override { return 100; }
  void Initialize() override;
  void BeginControl() override {}
  void EndControl() override {}

  PTZ_DECLARE_HEADING_MOVES;
  void Stop() override;
  void FocusStop() override { Stop(); }
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void ZoomStop() override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void IrisStop() override;
  void SetPreset(int n) override;
  void GotoPreset(int n) override;
  void DelPreset(int n) override;
  void MoveToOrigin() override;

  // "A01000" (on) or "A02000" (off).
  virtual void SendCommandA(bool on);

 protected:
  static constexpr int kFrameSize = 15;
  void BuildHeader();
  void SendFrame(unsigned char b7, unsigned char b8, unsigned char b9, unsigned char b10, unsigned char b11,
                 unsigned char b12);
  // Six ASCII command bytes.
  void SendText(const char* command);
  // XOR of bytes 1 to n - 1.
  static unsigned char XorCheck(const unsigned char* bytes, int n);
  // The low four bits of Speed; speed 0 counts as 1.
  int SpeedNibble();
  // Sends "$V0000" and reads up to 16 bytes, stopping at the first silence.
  void QueryDevice(char reply[16]);
  void StartMove(ptz::Heading h);
  // Presets 1 to 99 on the wire: a letter, two digits, "000".
  void PresetFrame(char letter, int n);
  static bool PresetInRange(int n) { return n >= 0 && n <= 98; }

  unsigned char m_frame[kFrameSize];
};
