// LG speed domes: 8-byte frames E5 01, address, two command bytes, two
// data bytes and a sum check; adjustable speed, presets, patterns, a tour,
// auto-pan, home position and menu. Nothing is read back.
#pragma once

#include "drivers/heading.h"
#include "drptz.h"

class DrPTZ_LG_Speed_Dome : public DrPTZ {
 public:
  DrPTZ_LG_Speed_Dome();
  ~DrPTZ_LG_Speed_Dome() override;

  bool HasAutoPan() override { return true; }
  bool IsSpeedAdjustable() override { return true; }
  bool HasMoveToOrigin() override { return true; }
  bool HasPatternOnOff() override { return true; }
  bool HasTourOnOff() override { return true; }
  bool HasMenuOnOff() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}

  PTZ_DECLARE_HEADING_MOVES;
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void Stop() override { Frame(0x00, 0x00, 0x00, 0x00); }
  void ZoomStop() override { Stop(); }
  void FocusStop() override { Stop(); }
  void IrisStop() override { Stop(); }
  void SetPreset(int n) override;
  void GotoPreset(int n) override;
  void StartPattern(int n) override;
  void StopPattern(int n) override;
  void StartTour(int) override { Frame(0xA5, 0x00, 0x00, 0x00); }
  void StopTour(int) override { Frame(0xAF, 0x00, 0x00, 0x00); }
  void StartAutoPan() override { Frame(0xB3, 0x00, 0x00, 0x00); }
  void StopAutoPan() override { Frame(0xAF, 0x00, 0x00, 0x00); }
  void MoveToOrigin() override { Frame(0xD2, 0x00, 0x00, 0x00); }
  void MenuOn() override { Frame(0xDC, 0x00, 0x01, 0x00); }
  void MenuOff() override { Frame(0xDC, 0x00, 0x00, 0x00); }

 protected:
  void Frame(unsigned char command1, unsigned char command2, unsigned char data1, unsigned char data2);
  // 8 x Speed + 7, as a byte.
  unsigned char SpeedByte() { return static_cast<unsigned char>(8 * Speed() + 7); }
  void StartMove(ptz::Heading h);

  unsigned char m_frame[8];
};
