// Fine CRR-1660s receivers: 4-byte frames AA, a kind letter and two bytes.
// Motion is one bit mask ('Z'); the camera, light, pump, aux and auto-pan
// outputs travel together as one state byte ('P') that the driver keeps,
// so switching one output never touches the others. Nothing is read back.
#pragma once

#include <cstdint>

#include "drivers/heading.h"
#include "drptz.h"

class DrPTZ_Fine : public DrPTZ {
 public:
  DrPTZ_Fine();

  bool HasAutoPan() override { return true; }
  bool HasCameraOnOff() override { return true; }
  bool HasPumpOnOff() override { return true; }
  bool HasLightOnOff() override { return true; }
  bool HasAuxOnOff() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}

  void SetPreset(int n) override { SendFrame('s', static_cast<std::uint8_t>(n)); }
  void GotoPreset(int n) override { SendFrame('c', static_cast<std::uint8_t>(n)); }
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void ZoomStop() override { Stop(); }
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void FocusStop() override { Stop(); }
  // No iris: no frame and no pulse wait.
  void IrisOpen(bool) override {}
  void IrisClose(bool) override {}
  void IrisStop() override {}
  PTZ_DECLARE_HEADING_MOVES;
  void Stop() override { SendMotion(0x00); }
  void TurnOnCamera() override { SwitchOn(kCamera); }
  void TurnOffCamera() override { SwitchOff(kCamera); }
  void TurnOnLight() override { SwitchOn(kLight); }
  void TurnOffLight() override { SwitchOff(kLight); }
  void TurnOnPump() override { SwitchOn(kPump); }
  void TurnOffPump() override { SwitchOff(kPump); }
  void TurnOnAux() override { SwitchOn(kAux); }
  void TurnOffAux() override { SwitchOff(kAux); }
  void StartAutoPan() override { SwitchOn(kAutoPan); }
  void StopAutoPan() override { SwitchOff(kAutoPan); }

 private:
  // Output bits of the state byte.
  enum : std::uint8_t { kAutoPan = 0x08, kCamera = 0x10, kLight = 0x20, kPump = 0x40, kAux = 0x80 };

  // 'Z': motion bits, then '0' + address; 'P': '0' + address, then the
  // state; 's' and 'c': '0' + address, then '0' + preset.
  void BuildFrame(char kind, std::uint8_t data);
  void SendFrame(char kind, std::uint8_t data);
  void SendMotion(std::uint8_t bits) { SendFrame('Z', bits); }
  void SendAuxState(std::uint8_t state) { SendFrame('P', state); }
  void StartMove(ptz::Heading h);
  // A turn-on always sends the whole state; a turn-off only when its output
  // was on.
  void SwitchOn(std::uint8_t bit);
  void SwitchOff(std::uint8_t bit);

  std::uint8_t m_frame[4];
  std::uint8_t auxState;
};
