// Hitron Fastrax-IIE speed domes: FA frames with a 16-bit camera address.
// A camera-control frame packs the pan and tilt bytes and one control byte
// for zoom, focus and iris, so a move and a zoom travel in one frame. The
// Novus N-Control dome keeps the FA camera-control frames for moves and
// zoom and sends the rest in 10-byte 4E frames. Nothing is read back.
#pragma once

#include "drivers/heading.h"
#include "drptz.h"

class DrPTZ_Hitron_Fastrax_IIE : public DrPTZ {
 public:
  DrPTZ_Hitron_Fastrax_IIE();
  ~DrPTZ_Hitron_Fastrax_IIE() override;

  bool HasAutoPan() override { return true; }
  bool HasMultiScan() override { return true; }
  bool IsSpeedAdjustable() override { return true; }
  bool HasMoveToOrigin() override { return true; }
  bool HasEscKey() override { return true; }
  bool HasCtrlKey() override { return true; }
  bool HasPatternOnOff() override { return true; }
  bool HasTourOnOff() override { return true; }
  bool HasMenuOnOff() override { return true; }
  unsigned long CommandRepeatTime() override { return static_cast<unsigned long>(m_nRepeatTime); }
  void setRepeatTime() override { m_nRepeatTime = 0; }
  void BeginControl() override {}
  void EndControl() override {}

  void SetPreset(int n) override;
  void GotoPreset(int n) override;
  PTZ_DECLARE_HEADING_MOVES;
  void MoveToNZoom(bool pulse, bool zoomIn, int zoom) override;
  void MoveToNEZoom(bool pulse, bool zoomIn, int zoom) override;
  void MoveToEZoom(bool pulse, bool zoomIn, int zoom) override;
  void MoveToSEZoom(bool pulse, bool zoomIn, int zoom) override;
  void MoveToSZoom(bool pulse, bool zoomIn, int zoom) override;
  void MoveToSWZoom(bool pulse, bool zoomIn, int zoom) override;
  void MoveToWZoom(bool pulse, bool zoomIn, int zoom) override;
  void MoveToNWZoom(bool pulse, bool zoomIn, int zoom) override;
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
  void StartAutoPan() override;
  void StartScan(int n) override;
  void StartPattern(int n) override;
  void StartTour(int n) override;
  void StopAutoPan() override { MenuEsc(); }
  void StopScan() override { MenuEsc(); }
  void StopTour(int) override { MenuEsc(); }
  void StopPattern(int) override { MenuEsc(); }
  void MenuOn() override;
  void MenuOff() override;
  void MenuEsc() override;
  void MenuEnter() override;
  void MoveToOrigin() override;
  void SelfTestMode() override;

 protected:
  // One FA frame of length 7 (with the two data bytes) or 5. A code with
  // bit 7 set is a camera-control frame: the control key and the zoom
  // speed bits join it, and those bits become the zoom speed field.
  void SendControlFrame(unsigned char code, int length, unsigned char data1, unsigned char data2, int zoomSpeed);
  void Control(unsigned char code, unsigned char data1, unsigned char data2) {
    SendControlFrame(code, 7, data1, data2, 0);
  }
  void Short(unsigned char code) { SendControlFrame(code, 5, 0, 0, 0); }
  // Speed x 4 + 3: bits 0 to 6 of the pan and tilt bytes.
  int AxisSpeed();
  // Speed / 2: the zoom speed bits of the zoom frames.
  int ZoomSpeedBits();
  void StartMove(ptz::Heading h) { StartMoveZoom(h, 0x80, 0); }
  // A move with the control code of its zoom part (80 without one).
  void StartMoveZoom(ptz::Heading h, unsigned char code, int zoomSpeed);
  void MoveZoom(ptz::Heading h, bool zoomIn, int zoom);

  int m_nRepeatTime;
};

// Novus N-Control: 4E frames for stop, focus, iris, presets, scans, tours,
// patterns and the menu.
class DrPTZ_NovusControl : public DrPTZ_Hitron_Fastrax_IIE {
 public:
  ~DrPTZ_NovusControl() override;

  bool HasScanOnOff() override { return true; }
  unsigned long CommandRepeatTime() override { return 100; }

  void Stop() override { Novus(0x00, 0x00); }
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void GotoPreset(int n) override;
  void SetPreset(int n) override;
  void StartTour(int n) override;
  void StartPattern(int n) override;
  void StartScan(int n) override;
  void StartAutoPan() override { Novus(0x3B, 0x09); }
  void MenuOn() override { Novus(0x50, 0x00); }
  void MenuEsc() override { Novus(0x51, 0x00); }
  void MenuOff() override { MenuEsc(); }
  void StopScan(int) override { MenuEsc(); }

 protected:
  void SendNovusFrame(unsigned char command, unsigned char p1, unsigned char p2, unsigned char p3, unsigned char p4);
  void Novus(unsigned char command, unsigned char p1) { SendNovusFrame(command, p1, 0, 0, 0); }
};
