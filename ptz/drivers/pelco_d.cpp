// Pelco-D drivers.
#include "drivers/pelco_d.h"

#include "drivers/frame_sum.h"

// Turns camera operations into seven-byte Pelco-D frames. The methods choose two command bytes and
// two data bytes, and SendFrame adds the address and check and sends the result between Begin and
// End. Moves and lens operations then hand the pulse flag to the base class, once their frames are
// out. Zoom and focus need two frames, the speed first and the start second. The OEM variant
// changes only which frames are sent for auto-pan, patterns and leaving the menu.
DrPTZ_PelcoD::DrPTZ_PelcoD() : m_frame{} {
  m_nMovePulse = 100;
  m_nZoomPulse = 100;
  m_nFocusPulse = 10;
  m_nIrisPulse = 10;
  m_nSpeed = 15;
  m_bMoveZoom = true;
}

DrPTZ_PelcoD::~DrPTZ_PelcoD() = default;

unsigned char DrPTZ_PelcoD::MakeCheck() const {
  // The sum leaves out the leading FF. Address 1 moving up at speed 15 gives 01 + 00 + 08 + 3F +
  // 3F = 87 in hexadecimal.
  return ptz::ByteSum(m_frame + 1, 5);
}

void DrPTZ_PelcoD::SendFrame(int command1, int command2, int data1, int data2) {
  m_frame[0] = 0xFF;
  m_frame[1] = static_cast<unsigned char>(ID());
  m_frame[2] = static_cast<unsigned char>(command1);
  m_frame[3] = static_cast<unsigned char>(command2);
  m_frame[4] = static_cast<unsigned char>(data1);
  m_frame[5] = static_cast<unsigned char>(data2);
  // Must come after bytes 1 to 5 are filled, since the check is computed from them.
  m_frame[6] = MakeCheck();
  Begin();
  Send(reinterpret_cast<char*>(m_frame), 7);
  End();
}

unsigned char DrPTZ_PelcoD::PanTiltSpeed() {
  // Speed 0 gives 3 and speed 15 gives 63. From speed 64 on the result no longer fits the byte and
  // wraps.
  return static_cast<unsigned char>(static_cast<unsigned char>(Speed()) * 4u + 3u);
}

unsigned char DrPTZ_PelcoD::LensSpeed() {
  // Integer division makes coarse steps: 15 becomes 3, and speeds below 4 become 0.
  return static_cast<unsigned char>(static_cast<signed char>(Speed()) / 4);
}

int DrPTZ_PelcoD::ZoomBits(bool zoomIn, int zoom) {
  // No zoom bit is set for -1 or a zero low byte, so the frame is then a plain move.
  if (zoom == -1 || (zoom & 0xFF) == 0) return 0;
  return zoomIn ? 0x20 : 0x40;
}

void DrPTZ_PelcoD::Stop() { SendFrame(0, 0, 0, 0); }

#define PELCOD_MOVE(dir, bits)                                                 \
  void DrPTZ_PelcoD::MoveTo##dir(bool pulse) {                                 \
    const unsigned char p = PanTiltSpeed();                                    \
    SendFrame(0x00, bits, p, p);                                               \
    DrPTZ::MoveTo##dir(pulse);                                                 \
  }                                                                            \
  void DrPTZ_PelcoD::MoveTo##dir##Zoom(bool pulse, bool zoomIn, int zoom) {    \
    const unsigned char p = PanTiltSpeed();                                    \
    SendFrame(0x00, (bits) | ZoomBits(zoomIn, zoom), p, p);                    \
    DrPTZ::MoveTo##dir##Zoom(pulse, zoomIn, -1);                               \
  }
// Diagonals combine two straight bits: northeast is 08 with 02, giving 0A. North while zooming in
// is 08 with 20, giving 28.
PELCOD_MOVE(N, 0x08)
PELCOD_MOVE(NE, 0x0A)
PELCOD_MOVE(E, 0x02)
PELCOD_MOVE(SE, 0x12)
PELCOD_MOVE(S, 0x10)
PELCOD_MOVE(SW, 0x14)
PELCOD_MOVE(W, 0x04)
PELCOD_MOVE(NW, 0x0C)
#undef PELCOD_MOVE

void DrPTZ_PelcoD::ZoomIn(bool pulse) {
  // Sets the zoom speed before the next frame starts the zoom, which has no speed of its own.
  SendFrame(0x00, 0x25, 0x00, LensSpeed());
  SendFrame(0x00, 0x20, 0x00, 0x00);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_PelcoD::ZoomOut(bool pulse) {
  SendFrame(0x00, 0x25, 0x00, LensSpeed());
  SendFrame(0x00, 0x40, 0x00, 0x00);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_PelcoD::FocusFar(bool pulse) {
  SendFrame(0x00, 0x27, 0x00, LensSpeed());
  SendFrame(0x00, 0x80, 0x00, 0x00);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_PelcoD::FocusNear(bool pulse) {
  SendFrame(0x00, 0x27, 0x00, LensSpeed());
  // Focus near is a bit of command 1, while focus far is the top bit of command 2.
  SendFrame(0x01, 0x00, 0x00, 0x00);
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_PelcoD::IrisOpen(bool pulse) {
  const unsigned char p = PanTiltSpeed();
  SendFrame(0x02, 0x00, p, p);
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_PelcoD::IrisClose(bool pulse) {
  const unsigned char p = PanTiltSpeed();
  SendFrame(0x04, 0x00, p, p);
  DrPTZ::IrisClose(pulse);
}

// Numbers start at 0 here and at 1 in the frame. SetPreset(94) builds the same frame that MenuOn
// uses.
void DrPTZ_PelcoD::SetPreset(int n) { SendFrame(0x00, 0x03, 0x00, n + 1); }
void DrPTZ_PelcoD::GotoPreset(int n) { SendFrame(0x00, 0x07, 0x00, n + 1); }

void DrPTZ_PelcoD::StartAutoPan() {
  const unsigned char p = PanTiltSpeed();
  SendFrame(0x10, 0x00, p, p);
}

void DrPTZ_PelcoD::StartPattern(int n) { SendFrame(0x00, 0x23, 0x00, n); }
void DrPTZ_PelcoD::TurnOnAux() { SendFrame(0x00, 0x09, 0x00, 0x01); }
void DrPTZ_PelcoD::TurnOffAux() { SendFrame(0x00, 0x0B, 0x00, 0x01); }

void DrPTZ_PelcoD::MenuOn() {
  SendFrame(0x00, 0x03, 0x00, 0x5F);  // set preset 95 opens the dome's menu
  Stop();
}

// ---- the OEM variant ---------------------------------------------------------

DrPTZ_PelcoD_Panasonic_OEM::~DrPTZ_PelcoD_Panasonic_OEM() = default;

void DrPTZ_PelcoD_Panasonic_OEM::StartAutoPan() {
  const unsigned char p = PanTiltSpeed();
  SendFrame(0x90, 0x00, p, p);
}

// The same frame as GotoPreset(96); stopping sends that of GotoPreset(95) instead of a stop frame.
void DrPTZ_PelcoD_Panasonic_OEM::StartPattern(int) { SendFrame(0x00, 0x07, 0x00, 0x61); }
void DrPTZ_PelcoD_Panasonic_OEM::StopPattern(int) { SendFrame(0x00, 0x07, 0x00, 0x60); }

void DrPTZ_PelcoD_Panasonic_OEM::MenuOff() {
  // Iris close is the escape key and iris open the enter key, so this backs out five times and
  // then confirms once.
  for (int i = 0; i < 5; ++i) IrisClose(true);
  IrisOpen(true);
}
