// Samsung domes and the Samsung MRX-1000 receiver: one 9-byte A0 frame per
// command letter (drivers/samsung_frame.h), each followed by a 150 ms
// pause. Nothing is read back.
#pragma once

#include "drptz.h"

// Declares two drivers that answer the same camera interface with single Samsung frames. Each
// public operation ends in its class's own SendFrame, which fills that object's m_frame and sends
// it; the classes share no code beyond DrPTZ and the frame builder. The dome sends its speed with
// moves, focus and iris and has menu keys, while the receiver sends fixed bytes and has no menu
// methods. The Has methods and the overrides belong together: an operation added to one usually
// needs the other.
class DrPTZ_SamsungDom : public DrPTZ {
 public:
  DrPTZ_SamsungDom();

  bool HasAutoPan() override { return true; }
  bool IsSpeedAdjustable() override { return true; }
  bool HasPumpOnOff() override { return true; }
  bool HasWiperOnOff() override { return true; }
  bool HasLightOnOff() override { return true; }
  bool HasAuxOnOff() override { return true; }
  bool HasScanOnOff() override { return true; }
  bool HasPatternOnOff() override { return true; }
  bool HasMenuOnOff() override { return true; }
  bool HasMenuEnter() override { return true; }
  bool HasPresetDelete() override { return true; }
  // Taking and giving up control sends no frame; the same holds for the receiver below.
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
  void Stop() override;
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void ZoomStop() override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void FocusStop() override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void IrisStop() override;
  void SetPreset(int n) override;
  void GotoPreset(int n) override;
  void DelPreset(int n) override;
  // Also the path of the four menu arrows, so overriding it in a derived class changes them too.
  void OnNumberKey(int n) override;
  void MenuUp() override;
  void MenuRight() override;
  void MenuDown() override;
  void MenuLeft() override;
  void MenuEnter() override;
  void MenuOn() override;
  void MenuOff() override;
  void StartAutoPan() override;
  void StopAutoPan() override;
  void StartScan() override;
  void StopScan() override;
  void StartPattern(int n) override;
  void StopPattern(int n) override;
  void TurnOnPump() override;
  void TurnOffPump() override;
  void TurnOnWiper() override;
  void TurnOffWiper() override;
  void TurnOnLight() override;
  void TurnOffLight() override;
  void TurnOnAux() override;
  void TurnOffAux() override;
  // The implementation ignores the pointer.
  void Reset(bool* running) override;

  // The enter key; a pulsed zoom-in presses it first.
  virtual void EnterKey();

  // The one way out for commands. It returns nothing, so a caller cannot tell a refused letter
  // from a sent one.
  void SendFrame(int value, char letter);

 private:
  // Rebuilt for each command. The size must stay 9: SamsungFrame writes nine bytes and the send
  // uses the size of the array.
  unsigned char m_frame[9];
};

// Kept apart from the dome class because letters differ in meaning: B is the camera here and the
// pump there. It does not override IsSpeedAdjustable, since its frames carry no speed.
class DrPTZ_SamsungMRX1000 : public DrPTZ {
 public:
  DrPTZ_SamsungMRX1000();

  bool HasAutoPan() override { return true; }
  bool HasCameraOnOff() override { return true; }
  bool HasLightOnOff() override { return true; }
  bool HasPresetDelete() override { return true; }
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
  void Stop() override;
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void ZoomStop() override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void FocusStop() override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void IrisStop() override;
  void SetPreset(int n) override;
  void GotoPreset(int n) override;
  void DelPreset(int n) override;
  void OnNumberKey(int n) override;
  void StartAutoPan() override;
  void StopAutoPan() override;
  void StartScan() override;
  void StopScan() override;
  void StartPattern(int n) override;
  void StopPattern(int n) override;
  // Camera power and light are the two outputs this class switches.
  void TurnOnCamera() override;
  void TurnOffCamera() override;
  void TurnOnLight() override;
  void TurnOffLight() override;
  // The receiver has no auxiliary output: nothing is sent.
  void TurnOnAux() override {}
  void TurnOffAux() override {}
  void Reset(bool* running) override;

  // Here the value has a second use: zero or nonzero selects the bytes that moves and lens keys
  // carry.
  void SendFrame(int value, char letter);

 private:
  // Holds the last frame built; a refused letter leaves it as it was.
  unsigned char m_frame[9];
};
