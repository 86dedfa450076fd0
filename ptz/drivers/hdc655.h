// Honeywell HDC(GC) 655/755/855 cameras and the Hitron and Costar zoom
// modules (HICM481): lens, menu, light and power commands in C5 frames,
// no pan or tilt. The four straight moves are the menu arrow keys; the
// camera is set up with four setting frames when the channel initialises
// it. Nothing is read back.
#pragma once

#include "drptz.h"

class DrPTZ_HDC655 : public DrPTZ {
 public:
  DrPTZ_HDC655();
  ~DrPTZ_HDC655() override;

  bool NeedToInitialize() override { return true; }
  bool IsSpeedAdjustable() override { return true; }
  bool HasLightOnOff() override { return true; }
  bool HasMenuOnOff() override { return true; }
  void Initialize() override;
  void BeginControl() override {}
  void EndControl() override {}

  void SetPreset(int n) override { Frame(0x79, static_cast<unsigned char>(n), 0x00); }
  void GotoPreset(int n) override { Frame(0x7E, static_cast<unsigned char>(n), 0x00); }
  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void Stop() override;
  void ZoomStop() override { Stop(); }
  void FocusStop() override { Stop(); }
  void IrisStop() override { Stop(); }
  void MoveToN(bool pulse) override;
  void MoveToE(bool pulse) override;
  void MoveToS(bool pulse) override;
  void MoveToW(bool pulse) override;
  // No diagonal keys: nothing is sent and no pulse is waited.
  void MoveToNE(bool) override {}
  void MoveToSE(bool) override {}
  void MoveToSW(bool) override {}
  void MoveToNW(bool) override {}
  void MenuUp() override { Key(0x4F); }
  void MenuDown() override { Key(0x50); }
  void MenuRight() override { Key(0x27); }
  void MenuLeft() override { Key(0x28); }
  void MenuOn() override { Setting(0x63, 0x01); }
  void MenuOff() override { Setting(0x63, 0x00); }
  void TurnOnLight() override { Setting(0x70, 0x01); }
  void TurnOffLight() override { Setting(0x70, 0x00); }
  // One power key for both.
  void TurnOnCamera() override { Key(0x58); }
  void TurnOffCamera() override { Key(0x58); }

  virtual void SendSpeedSetting() { Setting(0x72, static_cast<unsigned char>(Speed())); }
  virtual void SendSetting58() { Setting(0x58, 0x00); }
  virtual void SendSetting59() { Setting(0x59, 0x00); }
  virtual void SendSetting67() { Setting(0x67, 0x00); }
  // Sent before each iris key.
  virtual void SendSetting67BeforeIris() { Setting(0x67, 0x00); }

 protected:
  void SendBuffer();
  // One C5 frame: kind (5F key, AA setting, 79 store, 7E recall), code, value.
  void Frame(unsigned char kind, unsigned char code, unsigned char value);
  void Key(unsigned char key) { Frame(0x5F, key, 0x00); }
  void Setting(unsigned char number, unsigned char value) { Frame(0xAA, number, value); }

  unsigned char m_frame[6];
};

// The zoom modules store and recall presets with a frame of their own (no
// C5, no check; the number is not sent) and open the menu with a key.
class DrPTZ_HICM481 : public DrPTZ_HDC655 {
 public:
  ~DrPTZ_HICM481() override;
  void SetPreset(int) override { PresetFrame(0x04); }
  void GotoPreset(int) override { PresetFrame(0x02); }
  void MenuOn() override { Key(0x25); }

 private:
  void PresetFrame(unsigned char action);
};
