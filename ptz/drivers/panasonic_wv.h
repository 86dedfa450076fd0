// Panasonic WV cameras: every command is a short code text in an "AD"
// packet that names the camera. Three classes share the packets, the
// pan/tilt codes with their speed digits, the preset codes and a menu mode
// in which the straight moves become menu arrows; they differ in whether a
// "RON" packet goes before every command, in the lens and tour codes and in
// the keys only the OEM camera has. Nothing is read back.
#pragma once

#include <string>

#include "drptz.h"

namespace ptz {

// The codes in which the WV classes differ.
struct PanasonicWvCodes {
  bool ron;  // a RON packet before every command packet
  const char* zoomIn;
  const char* zoomOut;
  const char* zoomStop;
  const char* focusFar;
  const char* focusNear;
  const char* focusStop;
  const char* irisOpen;
  const char* irisClose;
  const char* irisStop;
  const char* startTour;
  const char* stopTour;
};

// What the three WV classes share. Adds no virtual operation.
class PanasonicWvCamera : public DrPTZ {
 public:
  explicit PanasonicWvCamera(const PanasonicWvCodes& codes);
  ~PanasonicWvCamera() override;

  bool HasAutoPan() override { return true; }
  bool IsSpeedAdjustable() override { return true; }
  bool HasTourOnOff() override { return true; }
  bool HasMenuOnOff() override { return true; }
  void BeginControl() override {}
  void EndControl() override {}

  void ZoomIn(bool pulse) override;
  void ZoomOut(bool pulse) override;
  void ZoomStop() override;
  void FocusFar(bool pulse) override;
  void FocusNear(bool pulse) override;
  void FocusStop() override;
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  void IrisStop() override;
  // Pan/tilt codes; with the menu flag set the straight moves are the menu
  // arrows and the diagonals do nothing.
  void MoveToN(bool pulse) override;
  void MoveToNE(bool pulse) override;
  void MoveToE(bool pulse) override;
  void MoveToSE(bool pulse) override;
  void MoveToS(bool pulse) override;
  void MoveToSW(bool pulse) override;
  void MoveToW(bool pulse) override;
  void MoveToNW(bool pulse) override;
  void Stop() override;
  void SetPreset(int n) override;
  void GotoPreset(int n) override;
  using DrPTZ::StartAutoPan;
  using DrPTZ::StopAutoPan;
  void StartAutoPan() override;
  void StopAutoPan() override;
  void StartTour(int n) override;
  void StopTour(int n) override;
  void MenuOn() override;
  void MenuOff() override;
  void MenuEnter() override;
  // The menu-off key; the menu flag stays as it is.
  void MenuEsc() override;

  bool MenuShown() const { return m_bMenu; }

 protected:
  // One code text, preceded by its RON packet where the camera needs it.
  void Code(const std::string& text);

  const PanasonicWvCodes& m_codes;
  bool m_bMenu;
};

}  // namespace ptz

class DrPTZ_PanasonicWV : public ptz::PanasonicWvCamera {
 public:
  DrPTZ_PanasonicWV();
  ~DrPTZ_PanasonicWV() override;

  bool HasEscKey() override { return true; }
  bool HasMenuEnter() override { return true; }
  unsigned long CommandRepeatTime() override { return static_cast<unsigned long>(m_nRepeatTime); }
  void setRepeatTime() override { m_nRepeatTime = 0; }
  // In menu mode: the enter key, and the menu-off key (the flag stays).
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;

 protected:
  int m_nRepeatTime;
};

class DrPTZ_PanasonicWV_CW970 : public ptz::PanasonicWvCamera {
 public:
  DrPTZ_PanasonicWV_CW970();
  ~DrPTZ_PanasonicWV_CW970() override;

  bool HasMenuEnter() override { return true; }
  unsigned long CommandRepeatTime() override { return static_cast<unsigned long>(m_nRepeatTime); }
  void setRepeatTime() override { m_nRepeatTime = 0; }
  // In menu mode: MenuEnter and MenuOff, nothing more.
  void IrisOpen(bool pulse) override;
  void IrisClose(bool pulse) override;
  // Leaves the menu when it shows; otherwise nothing.
  void MenuEsc() override;

 protected:
  int m_nRepeatTime;
};

class DrPTZ_PanasonicWV_Panasonic_OEM : public ptz::PanasonicWvCamera {
 public:
  DrPTZ_PanasonicWV_Panasonic_OEM();
  ~DrPTZ_PanasonicWV_Panasonic_OEM() override;

  bool HasMoveToOrigin() override { return true; }
  bool HasAuxOnOff() override { return true; }
  bool HasPatternOnOff() override { return true; }
  unsigned long CommandRepeatTime() override { return 500; }

  void StartPattern(int n) override;
  void StopPattern(int n) override;
  void SpecialMenuEnter() override;
  void MenuReturn() override;
  void CameraAllReset() override;
  void MoveToOrigin() override;
  void TurnOnAux() override;
  void TurnOffAux() override;
  void TurnOnAux2() override;
  void TurnOffAux2() override;
};
