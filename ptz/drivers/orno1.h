// The maker's own receiver (ZMQ-100): ASCII command lines with a sum check,
// each answered by a reply line that is read and checked. Beyond moves and
// lens control it detects the receiver's firmware, recovers the line rate,
// reads the sensor inputs and drives five switched outputs.
#pragma once

#include <cstdint>

#include "drptz.h"

// Runs each command as a question and answer over one text buffer. BeginFrame opens the port
// bracket and writes the command head, AppendField adds data, and Transact appends the sum, sends
// the line, reads the reply and closes the bracket. The reply overwrites the command in m_frame,
// so its fields must be read before the next BeginFrame. A good reply clears m_nStatus, and the
// firmware numbers kept by CheckVersion steer CheckRX and Reset.
class DrPTZ_ORNO1 : public DrPTZ {
 public:
  DrPTZ_ORNO1();
  ~DrPTZ_ORNO1() override;

  int NumSensor() override { return 8; }
  unsigned long MaxDwell() override { return 15000; }
  bool HasAutoPan() override { return true; }
  bool HasMoveToOrigin() override { return true; }
  bool HasCameraOnOff() override { return true; }
  bool HasPumpOnOff() override { return true; }
  bool HasWiperOnOff() override { return true; }
  bool HasLightOnOff() override { return true; }
  bool HasAuxOnOff() override { return true; }
  bool HasSensorAssociation() override { return true; }
  bool IsPresetDwellIndependant() override { return false; }
  bool CanSensorHasNoPreset() override { return false; }

  void BeginControl() override {}
  void EndControl() override {}
  void SetPreset(int) override {}
  void GotoPreset(int n) override;
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void ZoomStop() override { LensStop(); }
  void FocusStop() override { LensStop(); }
  void IrisStop() override { LensStop(); }
  void MoveToN(bool pulse) override;
  void MoveToNE(bool pulse) override;
  void MoveToE(bool pulse) override;
  void MoveToSE(bool pulse) override;
  void MoveToS(bool pulse) override;
  void MoveToSW(bool pulse) override;
  void MoveToW(bool pulse) override;
  void MoveToNW(bool pulse) override;
  void Stop() override;
  void MoveToOrigin() override;
  void StartAutoPan() override;
  void StopAutoPan() override { StopAll(); }
  void StartPresetSequence(int n) override;
  void StopPresetSequence() override { StopAll(); }
  void StartSensorAssociation() override;
  void StopSensorAssociation() override { StopAll(); }
  // Each output owns one bit of m_output, and the whole byte is sent on every change so that the
  // others keep their state. From the initial 80, light on sends 81 and camera off then sends 01.
  void TurnOnCamera() override { SetOutput(0x80, true); }
  void TurnOnLight() override { SetOutput(0x01, true); }
  void TurnOnAux() override { SetOutput(0x02, true); }
  void TurnOnPump() override { SetOutput(0x04, true); }
  void TurnOnWiper() override { SetOutput(0x08, true); }
  void TurnOffCamera() override { SetOutput(0x80, false); }
  void TurnOffLight() override { SetOutput(0x01, false); }
  void TurnOffAux() override { SetOutput(0x02, false); }
  void TurnOffPump() override { SetOutput(0x04, false); }
  void TurnOffWiper() override { SetOutput(0x08, false); }
  bool ReadSensor() override;
  void CheckRX() override;
  void CheckVersion() override;
  void Reset(bool* running) override;
  void OnBaudRateChanged() override { m_nStatus = -99; }

  int FirmwareMajor() const { return m_nMajor; }
  int FirmwareMinor() const { return m_nMinor; }
  // The frame buffer: the last command text, or after a good reply the
  // reply line without its check digits.
  const char* FrameText() const { return m_frame; }

  static std::uint8_t TextSum(const char* text);
  // Returns -1 unless both characters are hex digits; "1F" gives 31. The second is read only when
  // the first is valid, so an empty string is not overrun.
  static int ParseHexByte(const char* text);

 protected:
  // Opens a bracket that only Transact closes, so each call needs exactly one Transact after it.
  void BeginFrame(const char* code);
  // The implicit this counts as argument 1, which makes the format string 2 and the values start
  // at 3.
  void AppendField(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool Transact();
  // Skips lines from other addresses and keeps waiting. A line ending in "*" is accepted without a
  // sum; otherwise its last two characters must match TextSum of the rest.
  bool ReadReply();
  void SendOutputs();

 private:
  void Command(const char* code, const char* data);
  void LensStop();
  void StopAll();
  void SetOutput(unsigned bit, bool on);
  bool Answer(const char* code) const;
  bool SensorProbe();

  char m_frame[256];
  // Version 1.3 stands for no answer to "CK", and 1.4 for an answer to "CK" but no usable version
  // from "RS".
  int m_nMajor;
  int m_nMinor;
  std::uint8_t m_output;
};
