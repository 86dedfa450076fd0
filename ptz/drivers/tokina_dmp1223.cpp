// Tokina DMP-1223 driver.
#include "drivers/tokina_dmp1223.h"

// Puts a focus-mode frame ahead of the inherited VRX-2201 operations. Moves and zooms select auto
// focus first; focus keys and preset recalls select manual.
DrPTZ_DMP1223::DrPTZ_DMP1223() = default;

DrPTZ_DMP1223::~DrPTZ_DMP1223() = default;

int DrPTZ_DMP1223::ForwardSpeedByte() {
  const int speed = Speed();
  // Multiplying before dividing keeps the integer steps even: speed 0 gives 7 + 128 = 135, and 15
  // gives 127 + 128 = 255.
  return speed >= 0 && speed < 16 ? (speed + 1) * 127 / 16 + 128 : 0;
}

void DrPTZ_DMP1223::SetAutoFocus(bool on) { SendFrame(0x1E, 0x01, on ? 0x01 : 0x02, 0x00, 0x00); }

#define DMP1223_MOVE(dir, heading)                 \
  void DrPTZ_DMP1223::MoveTo##dir(bool pulse) {    \
    SetAutoFocus(true);                            \
    DrPTZ_InterM_VRX2201::MoveTo##dir(pulse);      \
  }
PTZ_FOR_EACH_HEADING(DMP1223_MOVE)
#undef DMP1223_MOVE

void DrPTZ_DMP1223::ZoomIn(bool pulse) {
  SetAutoFocus(true);
  DrPTZ_InterM_VRX2201::ZoomIn(pulse);
}

void DrPTZ_DMP1223::ZoomOut(bool pulse) {
  SetAutoFocus(true);
  DrPTZ_InterM_VRX2201::ZoomOut(pulse);
}

void DrPTZ_DMP1223::FocusFar(bool pulse) {
  // Manual mode goes first, since auto focus would work against the key.
  SetAutoFocus(false);
  DrPTZ_InterM_VRX2201::FocusFar(pulse);
}

void DrPTZ_DMP1223::FocusNear(bool pulse) {
  SetAutoFocus(false);
  DrPTZ_InterM_VRX2201::FocusNear(pulse);
}

void DrPTZ_DMP1223::SetPreset(int n) { SendFrame(0x03, PresetByte(n), 0x00, 0x00, 0x00); }

void DrPTZ_DMP1223::GotoPreset(int n) {
  SetAutoFocus(false);
  SendFrame(0x01, PresetByte(n), 0x00, 0x00, 0x00);
}
