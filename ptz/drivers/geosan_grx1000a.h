// GEOSAN GRX-1000A receivers: one command byte in an STX/ETX frame with an
// XOR check; addresses 2 and 3 take a longer form of the frame, and only
// addresses 0 to 5 are served. No speeds, presets or diagonal moves.
// Nothing is read back.
#pragma once

#include <cstdint>

#include "drptz.h"

class DrPTZ_GRX_1000A : public DrPTZ {
 public:
  DrPTZ_GRX_1000A();

  unsigned long CommandRepeatTime() override { return 500; }
  void BeginControl() override {}
  void EndControl() override {}

  void SetPreset(int) override {}
  void GotoPreset(int) override {}
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void ZoomStop() override { Stop(); }
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void FocusStop() override { Stop(); }
  void IrisStop() override {}
  void MoveToN(bool pulse) override;
  void MoveToS(bool pulse) override;
  void MoveToW(bool pulse) override;
  void MoveToE(bool pulse) override;
  void Stop() override { SendCommand(0x30); }

  // Frame bytes 2 (the address) and 3 (the command).
  virtual void SetCommand(std::uint8_t command);

 private:
  // Nothing for an address outside 0 to 5.
  void SendCommand(std::uint8_t command);

  std::uint8_t m_frame[6];
};
