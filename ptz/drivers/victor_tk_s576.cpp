// JVC TK-S576 driver.
#include "drivers/victor_tk_s576.h"

#include <algorithm>

namespace {
constexpr int kCamera = 0x45, kRecall = 0x42;
// Commands of group 45: pan right 00, left 01, tilt up 03, down 04, iris
// open 06, close 07, focus far 09, near 0A, zoom in 0C, out 0D, stop 0F,
// preset store 28.
constexpr int kRight = 0x00, kLeft = 0x01, kUp = 0x03, kDown = 0x04, kStop = 0x0F, kStore = 0x28;
// An argument byte that is not sent (its top bit set).
constexpr int kNone = 0xFF;
}  // namespace

DrPTZ_VictorTK_S576::DrPTZ_VictorTK_S576() = default;

int DrPTZ_VictorTK_S576::TiltSpeedByte() { return 0x10 + std::min(Speed() + 4, 15); }
int DrPTZ_VictorTK_S576::LensSpeedByte() { return std::min(Speed() / 4 + 1, 3); }

void DrPTZ_VictorTK_S576::SendSelect() {
  char frame[3] = {static_cast<char>(0xB1), 0x01, static_cast<char>(ID())};
  Begin();
  Send(frame, sizeof frame);
  End();
}

void DrPTZ_VictorTK_S576::SendCommand(int cmd, int p1, int p2) {
  const bool withP2 = (p2 & 0x80) == 0;
  char frame[4] = {static_cast<char>(withP2 ? 0x83 : 0x82), static_cast<char>(cmd), static_cast<char>(p1),
                   static_cast<char>(p2)};
  Begin();
  Send(frame, withP2 ? 4 : 3);
  End();
}

void DrPTZ_VictorTK_S576::SendSelectAndCommand(int cmd, int p1, int p2) {
  SendSelect();
  SendCommand(cmd, p1, p2);
}

#define VICTOR_MOVE(dir, command, speed)              \
  void DrPTZ_VictorTK_S576::MoveTo##dir(bool pulse) { \
    SendSelectAndCommand(kCamera, command, speed);    \
    DrPTZ::MoveTo##dir(pulse);                        \
  }
VICTOR_MOVE(N, kUp, TiltSpeedByte())
VICTOR_MOVE(S, kDown, TiltSpeedByte())
VICTOR_MOVE(E, kRight, PanSpeedByte())
VICTOR_MOVE(W, kLeft, PanSpeedByte())
#undef VICTOR_MOVE

// A diagonal is the pan command, then the tilt command, each selected.
#define VICTOR_DIAGONAL(dir, pan, tilt)                  \
  void DrPTZ_VictorTK_S576::MoveTo##dir(bool pulse) {    \
    SendSelectAndCommand(kCamera, pan, PanSpeedByte());   \
    SendSelectAndCommand(kCamera, tilt, TiltSpeedByte()); \
    DrPTZ::MoveTo##dir(pulse);                           \
  }
VICTOR_DIAGONAL(NE, kRight, kUp)
VICTOR_DIAGONAL(SE, kRight, kDown)
VICTOR_DIAGONAL(SW, kLeft, kDown)
VICTOR_DIAGONAL(NW, kLeft, kUp)
#undef VICTOR_DIAGONAL

void DrPTZ_VictorTK_S576::Stop() { SendSelectAndCommand(kCamera, kStop, kNone); }

void DrPTZ_VictorTK_S576::ZoomIn(bool pulse) {
  SendSelectAndCommand(kCamera, 0x0C, LensSpeedByte());
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_VictorTK_S576::ZoomOut(bool pulse) {
  SendSelectAndCommand(kCamera, 0x0D, LensSpeedByte());
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_VictorTK_S576::FocusFar(bool pulse) {
  SendSelectAndCommand(kCamera, 0x09, LensSpeedByte());
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_VictorTK_S576::FocusNear(bool pulse) {
  SendSelectAndCommand(kCamera, 0x0A, LensSpeedByte());
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_VictorTK_S576::IrisOpen(bool pulse) {
  SendSelectAndCommand(kCamera, 0x06, kNone);
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_VictorTK_S576::IrisClose(bool pulse) {
  SendSelectAndCommand(kCamera, 0x07, kNone);
  DrPTZ::IrisClose(pulse);
}

// The preset number goes out as its low byte, without adding 1.
void DrPTZ_VictorTK_S576::SetPreset(int n) { SendSelectAndCommand(kCamera, kStore, n); }
void DrPTZ_VictorTK_S576::GotoPreset(int n) { SendSelectAndCommand(kRecall, 0x00, n); }
