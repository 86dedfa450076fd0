// Sony EVI-D70 (VISCA) driver.
#include "drivers/sony_evi_d70.h"

#include <cstring>

namespace {
// Builds VISCA command frames and sends them. Operations choose a group, a command byte, up to two
// parameters and the total length; SendCommand lays these out in m_frame and sends them between
// Begin and End. Pulsed operations send their frame first and then hand the pulse flag to the
// DrPTZ version. Initialize goes through SendRaw instead, because its frames do not fit that
// layout.
constexpr int kCamera = 0;   // group of camera commands (04)
constexpr int kPanTilt = 2;  // group of pan/tilt commands (06)
}  // namespace

DrPTZ_Sony_EVI_D70::DrPTZ_Sony_EVI_D70() : m_frame{} {
  m_nMovePulse = 100;
  m_nZoomPulse = 100;
  m_nFocusPulse = 10;
  m_nIrisPulse = 10;
}

DrPTZ_Sony_EVI_D70::~DrPTZ_Sony_EVI_D70() = default;

// Callers OR the result into the low nibble beside 20 or 30, so it has to stay below 16. Speed 15
// gives 7, and zoom in then sends 27.
int DrPTZ_Sony_EVI_D70::LensSpeed() { return Speed() / 2; }

void DrPTZ_Sony_EVI_D70::SendRaw(const unsigned char* bytes, int length) {
  // The length must fit the 16 bytes of m_frame; Initialize passes 4 and 5.
  std::memcpy(m_frame, bytes, static_cast<size_t>(length));
  Begin();
  Send(reinterpret_cast<char*>(m_frame), length);
  End();
}

void DrPTZ_Sony_EVI_D70::SendCommand(int group, int command, int p1, int p2, int length) {
  // Four leading bytes and the terminator make 5 the shortest frame. A length outside the range
  // sends nothing and reports nothing.
  if (length < 5 || length > static_cast<int>(sizeof m_frame)) return;
  m_frame[0] = static_cast<unsigned char>(0x80 | (ID() & 0xFF));
  m_frame[1] = 0x01;
  m_frame[2] = static_cast<unsigned char>(group | 4);
  m_frame[3] = static_cast<unsigned char>(command);
  // The layout follows the command byte alone, not the group: 01 takes two speeds and two
  // directions, 3F two parameters, and the rest one, with p2 ignored. A new command with two
  // parameters needs a branch here.
  if (command == 0x01) {
    // Pan and tilt share one speed, moved up by one so that speed 0 still sends 01.
    const unsigned char s = static_cast<unsigned char>((Speed() & 0xFF) + 1);
    m_frame[4] = s;
    m_frame[5] = s;
    m_frame[6] = static_cast<unsigned char>(p1);
    m_frame[7] = static_cast<unsigned char>(p2);
  } else if (command == 0x3F) {
    m_frame[4] = static_cast<unsigned char>(p1);
    m_frame[5] = static_cast<unsigned char>(p2);
  } else {
    m_frame[4] = static_cast<unsigned char>(p1);
  }
  // Written last because the length decides its place. With length 5 it replaces the p1 just
  // stored in byte 4, so MoveToOrigin at address 1 sends 81 01 06 04 FF.
  m_frame[length - 1] = 0xFF;
  Begin();
  Send(reinterpret_cast<char*>(m_frame), length);
  End();
}

void DrPTZ_Sony_EVI_D70::Initialize() {
  // Both frames start with the broadcast header 88 rather than the camera's address. Addresses are
  // assigned first, then the command buffers are cleared.
  static const unsigned char addressSet[4] = {0x88, 0x30, 0x01, 0xFF};
  static const unsigned char interfaceClear[5] = {0x88, 0x01, 0x00, 0x01, 0xFF};
  SendRaw(addressSet, 4);
  SendRaw(interfaceClear, 5);
}

void DrPTZ_Sony_EVI_D70::SetPreset(int n) {
  // The unsigned cast turns a negative number into a huge one, so this single test keeps n within
  // 0 to 5.
  if (static_cast<unsigned>(n) > 5u) return;
  SendCommand(kCamera, 0x3F, 0x01, n, 7);
}

void DrPTZ_Sony_EVI_D70::GotoPreset(int n) {
  if (static_cast<unsigned>(n) > 5u) return;
  SendCommand(kCamera, 0x3F, 0x02, n, 7);
}

void DrPTZ_Sony_EVI_D70::ZoomIn(bool pulse) {
  SendCommand(kCamera, 0x07, 0x20 | LensSpeed(), 0, 6);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_Sony_EVI_D70::ZoomOut(bool pulse) {
  SendCommand(kCamera, 0x07, 0x30 | LensSpeed(), 0, 6);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_Sony_EVI_D70::ZoomStop() { SendCommand(kCamera, 0x07, 0x00, 0, 6); }

void DrPTZ_Sony_EVI_D70::FocusFar(bool pulse) {
  // The focus key acts in manual mode, so the mode goes first. FocusStop ends the motion but
  // leaves the mode manual.
  SendCommand(kCamera, 0x38, 0x03, 0, 6);  // manual focus
  SendCommand(kCamera, 0x08, 0x20 | LensSpeed(), 0, 6);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_Sony_EVI_D70::FocusNear(bool pulse) {
  SendCommand(kCamera, 0x38, 0x03, 0, 6);
  SendCommand(kCamera, 0x08, 0x30 | LensSpeed(), 0, 6);
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_Sony_EVI_D70::FocusStop() { SendCommand(kCamera, 0x08, 0x00, 0, 6); }

void DrPTZ_Sony_EVI_D70::IrisOpen(bool pulse) {
  // Manual exposure has to be set before the iris step; it lasts until TurnOnLight or TurnOffLight
  // selects full auto again.
  SendCommand(kCamera, 0x39, 0x03, 0, 6);  // manual exposure
  SendCommand(kCamera, 0x0B, 0x02, 0, 6);  // iris up
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_Sony_EVI_D70::IrisClose(bool pulse) {
  SendCommand(kCamera, 0x39, 0x03, 0, 6);
  SendCommand(kCamera, 0x0B, 0x03, 0, 6);  // iris down
  DrPTZ::IrisClose(pulse);
}

// Pan is 01 left, 02 right, 03 still; tilt is 01 up, 02 down, 03 still. MoveToNE at address 1 and
// speed 7 sends 81 01 06 01 08 08 02 01 FF, which is why the length is 9.
#define VISCA_MOVE(dir, pan, tilt)                     \
  void DrPTZ_Sony_EVI_D70::MoveTo##dir(bool pulse) {   \
    SendCommand(kPanTilt, 0x01, pan, tilt, 9);         \
    DrPTZ::MoveTo##dir(pulse);                         \
  }
VISCA_MOVE(N, 0x03, 0x01)
VISCA_MOVE(NE, 0x02, 0x01)
VISCA_MOVE(E, 0x02, 0x03)
VISCA_MOVE(SE, 0x02, 0x02)
VISCA_MOVE(S, 0x03, 0x02)
VISCA_MOVE(SW, 0x01, 0x02)
VISCA_MOVE(W, 0x01, 0x03)
VISCA_MOVE(NW, 0x01, 0x01)
#undef VISCA_MOVE

void DrPTZ_Sony_EVI_D70::Stop() { SendCommand(kPanTilt, 0x01, 0x03, 0x03, 9); }
void DrPTZ_Sony_EVI_D70::MoveToOrigin() { SendCommand(kPanTilt, 0x04, 0, 0, 5); }
void DrPTZ_Sony_EVI_D70::TurnOnCamera() { SendCommand(kCamera, 0x00, 0x02, 0, 6); }
void DrPTZ_Sony_EVI_D70::TurnOffCamera() { SendCommand(kCamera, 0x00, 0x03, 0, 6); }

void DrPTZ_Sony_EVI_D70::TurnOnLight() {
  SendCommand(kCamera, 0x39, 0x00, 0, 6);  // full auto exposure
  SendCommand(kCamera, 0x33, 0x02, 0, 6);  // backlight compensation on
}

void DrPTZ_Sony_EVI_D70::TurnOffLight() {
  SendCommand(kCamera, 0x39, 0x00, 0, 6);
  SendCommand(kCamera, 0x33, 0x03, 0, 6);
}
