// CRX-1401 receivers: 6-byte frames 10 02, the address, a command, a data
// byte and their sum. No speed; nothing is read back.
#pragma once

#include "drivers/heading.h"
#include "drptz.h"

// Reduces each camera function to a command and a data byte that SendFrame wraps and sends. Lens
// starts send their frame first and then hand the pulse flag to DrPTZ. Moves, zoom and focus share
// one stop frame, so ending one of them sends the same bytes as ending another.
class DrPTZ_CRX_1401 : public DrPTZ {
 public:
  DrPTZ_CRX_1401();
  ~DrPTZ_CRX_1401() override;

  unsigned long CommandRepeatTime() override { return static_cast<unsigned long>(m_nRepeatTime); }
  // The interval starts at 1 and this drops it to 0; no method here raises it again.
  void setRepeatTime() override { m_nRepeatTime = 0; }
  bool HasAutoPan() override { return true; }
  bool HasCameraOnOff() override { return true; }
  bool HasLightOnOff() override { return true; }
  bool HasAuxOnOff() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}
  void SetPreset(int) override {}
  void GotoPreset(int) override {}
  void IrisStop() override {}

  PTZ_DECLARE_HEADING_MOVES;
  void Stop() override { SendFrame(0x70, 0x00); }
  void ZoomStop() override { Stop(); }
  void FocusStop() override { Stop(); }
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  // In the switched pairs the off command is the on command plus one, with data 0.
  void StartAutoPan() override { SendFrame(0x20, 0x00); }
  void StopAutoPan() override { SendFrame(0x21, 0x00); }
  void TurnOnCamera() override { SendFrame(0x00, 0x00); }
  void TurnOffCamera() override { SendFrame(0x01, 0x00); }
  void TurnOnLight() override { SendFrame(0x10, 0x00); }
  void TurnOffLight() override { SendFrame(0x11, 0x00); }
  void TurnOnAux() override { SendFrame(0x30, 0x00); }
  void TurnOffAux() override { SendFrame(0x31, 0x00); }

 protected:
  void SendFrame(unsigned char command, unsigned char data);
  void StartMove(ptz::Heading h);

  unsigned char m_frame[6];
  int m_nRepeatTime;
};
