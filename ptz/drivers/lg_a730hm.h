// LG A730HM cameras: lens control in C5 key frames, no pan or tilt. The
// four straight moves are the menu arrow keys and go out only while the
// camera's menu is open. Nothing is read back.
#pragma once

#include "drptz.h"

class DrPTZ_LG_A730HM : public DrPTZ {
 public:
  DrPTZ_LG_A730HM();
  ~DrPTZ_LG_A730HM() override;

  bool HasCameraOnOff() override { return true; }
  bool HasMenuOnOff() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}

  void SetPreset(int) override {}
  void GotoPreset(int) override {}
  void MoveToN(bool pulse) override;
  void MoveToS(bool pulse) override;
  void MoveToE(bool pulse) override;
  void MoveToW(bool pulse) override;
  // No diagonal keys; the pulse form still runs.
  void MoveToNE(bool pulse) override { DrPTZ::MoveToNE(pulse); }
  void MoveToSE(bool pulse) override { DrPTZ::MoveToSE(pulse); }
  void MoveToSW(bool pulse) override { DrPTZ::MoveToSW(pulse); }
  void MoveToNW(bool pulse) override { DrPTZ::MoveToNW(pulse); }
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void Stop() override { Key(0x0C); }
  void ZoomStop() override { Stop(); }
  void FocusStop() override { Stop(); }
  void IrisStop() override { Stop(); }
  void MenuOn() override;
  void MenuOff() override;
  void TurnOnCamera() override { Frame(0x3A, 0x00, 0x00); }
  void TurnOffCamera() override { Frame(0x3E, 0x00, 0x00); }

  bool IsMenuOpen() const { return m_bMenu; }

 protected:
  void Frame(unsigned char group, unsigned char command, unsigned char value);
  void Key(unsigned char key) { Frame(0x5F, key, 0x00); }
  // An arrow key, sent only while the menu is open.
  void Arrow(unsigned char key) {
    if (m_bMenu) Key(key);
  }

  unsigned char m_frame[6];
  bool m_bMenu;
};
