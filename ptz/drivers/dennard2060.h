// Dennard 2060 domes: STX, a rolling sequence letter ('A' to 'E'), the
// address, the command bytes, an XOR check byte and ETX, with STX and ETX
// inside the message stuffed as ESC followed by the byte + 80. Nothing is
// read back.
#pragma once

#include <initializer_list>

#include "drivers/heading.h"
#include "drptz.h"

class DrPTZ_Dennard2060 : public DrPTZ {
 public:
  DrPTZ_Dennard2060();
  ~DrPTZ_Dennard2060() override;

  bool IsSpeedAdjustable() override { return true; }
  bool HasPumpOnOff() override { return true; }
  bool HasWiperOnOff() override { return true; }
  bool HasLightOnOff() override { return true; }
  bool HasAuxOnOff() override { return true; }
  bool HasTourOnOff() override { return true; }
  bool HasMenuOnOff() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}

  // Preset numbers go out as they are, one byte.
  void SetPreset(int n) override { SendMessage({0x09, static_cast<unsigned char>(n)}); }
  void GotoPreset(int n) override { SendMessage({0x01, static_cast<unsigned char>(n)}); }
  PTZ_DECLARE_HEADING_MOVES;
  void Stop() override { SendMessage({0x04, 0x00, 0x00}); }
  void IrisStop() override { Stop(); }
  void StopTour(int) override { Stop(); }
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void ZoomStop() override { SendMessage({0x05, 0x00, 0x00}); }
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void FocusStop() override { ZoomStop(); }
  // The dome has no iris control: no message and no pulse.
  void IrisOpen(bool) override {}
  void IrisClose(bool) override {}
  void StartTour(int n) override { SendMessage({0x14, static_cast<unsigned char>(n - 1)}); }
  void MenuOn() override { SendMessage({0x3F, 0x01}); }
  void MenuEnter() override { SendMessage({0x3F, 0x04}); }
  void TurnOnAux() override { SendMessage({0x33, 0x01}); }
  void TurnOffAux() override { SendMessage({0x33, 0x02}); }
  void TurnOnWiper() override { SendMessage({0x33, 0x03}); }
  void TurnOffWiper() override { SendMessage({0x33, 0x04}); }
  void TurnOnPump() override { SendMessage({0x33, 0x05}); }
  void TurnOffPump() override { SendMessage({0x33, 0x06}); }
  void TurnOnLight() override { SendMessage({0x33, 0x09}); }
  void TurnOffLight() override { SendMessage({0x33, 0x0A}); }

 protected:
  static constexpr unsigned char kSTX = 0x02, kETX = 0x03, kESC = 0x1B;

  void SendMessage(std::initializer_list<unsigned char> command);
  // The speed value of Speed; the reverse direction is 256 - v.
  unsigned char PositiveSpeed();
  unsigned char NegativeSpeed() { return static_cast<unsigned char>(0x100 - PositiveSpeed()); }
  // Pan: west positive; tilt: north positive.
  void StartMove(ptz::Heading h);

  int m_nSequence;
  int m_nRawLength;
  int m_nEscapes;
  unsigned char m_output[16];
  unsigned char m_raw[16];
};
