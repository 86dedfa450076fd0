// Inter-M VRX-2201 receivers: 6-byte frames of raw bytes (address,
// command, four data bytes), no check byte; speeds are offsets around 80
// from a seven-step table. Nothing is read back.
//
// Also a base class: a derived driver keeps the frame, SetAddressByte,
// SendFrame and both speed slots, and may replace ForwardSpeedByte (the
// reverse byte follows it).
#pragma once

#include "drivers/heading.h"
#include "drptz.h"

class DrPTZ_InterM_VRX2201 : public DrPTZ {
 public:
  DrPTZ_InterM_VRX2201();
  ~DrPTZ_InterM_VRX2201() override;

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
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void Stop() override;
  void ZoomStop() override { Stop(); }
  void FocusStop() override { Stop(); }
  void StartAutoPan() override { SendFrame(0x60, 0x80, 0x80, 0x03, 0x00); }
  void StopAutoPan() override { SendFrame(0x61, 0x00, 0x00, 0x00, 0x00); }
  void TurnOnCamera() override { Output(0x02, true); }
  void TurnOffCamera() override { Output(0x02, false); }
  void TurnOnLight() override { Output(0x03, true); }
  void TurnOffLight() override { Output(0x03, false); }
  void TurnOnAux() override { Output(0x01, true); }
  void TurnOffAux() override { Output(0x01, false); }

  // 256 - ForwardSpeedByte(), as a byte: west, south, focus near, zoom out.
  virtual int ReverseSpeedByte();
  // From Speed by the table: east, north, focus far, zoom in.
  virtual int ForwardSpeedByte();

 protected:
  static constexpr unsigned char kStill = 0x80;
  static constexpr unsigned char kMoveAndLens = 0x02;
  void SetAddressByte();
  // Address, command and four data bytes in one Begin/Send/End bracket.
  void SendFrame(unsigned char command, unsigned char d2, unsigned char d3, unsigned char d4, unsigned char d5);
  unsigned char Forward() { return static_cast<unsigned char>(ForwardSpeedByte()); }
  unsigned char Reverse() { return static_cast<unsigned char>(ReverseSpeedByte()); }
  void StartMove(ptz::Heading h);
  void Output(unsigned char output, bool on) { SendFrame(0xA0, output, on ? 0x01 : 0x00, 0x00, 0x00); }

  unsigned char m_frame[6];
};
