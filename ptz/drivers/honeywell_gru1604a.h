// LG Honeywell GRU1604A receivers: two-byte messages that use the parity
// bit as a ninth bit. The camera address goes out alone with mark parity,
// the command byte alone with space parity. No check bytes, no speeds;
// nothing is read back.
#pragma once

#include "drivers/heading.h"
#include "drptz.h"

class DrPTZ_Honeywell : public DrPTZ {
 public:
  DrPTZ_Honeywell();
  ~DrPTZ_Honeywell() override;

  bool HasLightOnOff() override { return true; }
  bool HasAuxOnOff() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}

  void SetPreset(int) override {}
  void GotoPreset(int) override {}
  // No iris commands: no message and no pulse.
  void IrisOpen(bool) override {}
  void IrisClose(bool) override {}
  void IrisStop() override {}
  PTZ_DECLARE_HEADING_MOVES;
  void Stop() override;
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void ZoomStop() override { Message(0x10); }
  void FocusStop() override { Message(0x10); }
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void TurnOnLight() override { Message(0x12); }
  void TurnOffLight() override { Message(0x13); }
  void TurnOnAux() override { Message(0x14); }
  void TurnOffAux() override { Message(0x15); }

 protected:
  static constexpr int kMarkParity = 3;
  static constexpr int kSpaceParity = 4;
  // Stores the parity in the port's settings, then lets the line settle.
  void SetParity(int parityIndex);
  void SendByte(int index);
  // The address with mark parity, then the command with space parity, all
  // while the port is held: no other camera's frame goes out with the
  // changed parity or between the two bytes.
  void Message(unsigned char command);
  // The vertical message first, then the horizontal one.
  void StartMove(ptz::Heading h);

  unsigned char m_message[2];
};
