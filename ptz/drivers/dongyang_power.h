// The Dongyang power controller: a unit (address 1 to 8) of eight relays,
// switched by the alarm-output operations with "at00<unit>p<relay>n" (on)
// or "...f" (off). The unit answers each command with its relay states;
// the command is repeated until the answer shows the relay as wanted.
// Nothing else is sent.
#pragma once

#include "drptz.h"

class DrPTZ_DongyangPC : public DrPTZ {
 public:
  DrPTZ_DongyangPC();

  void BeginControl() override {}
  void EndControl() override {}

  void SetPreset(int) override {}
  void GotoPreset(int) override {}
  // No head to move: return at once, without a pulse wait.
  void MoveToN(bool) override {}
  void MoveToS(bool) override {}
  void Stop() override {}
  void ZoomStop() override {}
  void FocusStop() override {}
  void IrisStop() override {}
  void TurnOnAlarmOut(int relay) override { SwitchRelay(relay, true); }
  void TurnOffAlarmOut(int relay) override { SwitchRelay(relay, false); }

 private:
  static constexpr int kFrameSize = 10;
  static constexpr int kAttempts = 3;

  // Up to three attempts, the port held throughout; gives up silently.
  void SwitchRelay(int relay, bool on);
  // The reply's relay states, or -1 when the reply is not from this unit.
  int ReplyStatus() const;

  unsigned char m_command[kFrameSize];
  unsigned char m_reply[kFrameSize];
};
