// Kalatel KTD-312 driver.
#include "drivers/kalatel.h"

#include <cstdio>
#include <initializer_list>

// Sends short ASCII commands, each built on the stack by SendCommand, so no state about running
// movements is kept. That is why the stop methods send the stop letter for each direction they
// cover instead of just the one started. The constructor only sets the base class's pulse values.
DrPTZ_Kalatel::DrPTZ_Kalatel() {
  m_nMovePulse = 100;
  m_nZoomPulse = 40;
  m_nFocusPulse = 40;
  m_nIrisPulse = 40;
}

DrPTZ_Kalatel::~DrPTZ_Kalatel() = default;

// The value's digits by division by 10 (a value above 99 gives a tens
// character past '9'); the address as "%03d" cut to three characters.
void DrPTZ_Kalatel::SendCommand(int value, char letter) {
  char frame[7];
  // Value 20 with letter 'U' for camera 5 goes out as "20U005~", without a terminating null.
  frame[0] = static_cast<char>('0' + value / 10);
  frame[1] = static_cast<char>('0' + value % 10);
  frame[2] = letter;
  char address[16];
  std::snprintf(address, sizeof address, "%03d", ID());
  for (int i = 0; i < 3; ++i) frame[3 + i] = address[i];
  frame[6] = '~';
  Begin();
  Send(frame, sizeof frame);
  End();
}

void DrPTZ_Kalatel::StartMove(ptz::Heading h, bool pulse) {
  const int v = pulse ? 10 : 20;
  // Separate tests, not a chain: a northeast move sends 'U' and then 'R' as two complete frames.
  if (h.North()) SendCommand(v, 'U');
  if (h.South()) SendCommand(v, 'D');
  if (h.East()) SendCommand(v, 'R');
  if (h.West()) SendCommand(v, 'L');
}

// StartMove needs the pulse flag to choose its value, so these methods pass it along, and call the
// base method once the frames are out.
#define KALATEL_MOVE(dir, heading)             \
  void DrPTZ_Kalatel::MoveTo##dir(bool pulse) { \
    StartMove(heading, pulse);                  \
    DrPTZ::MoveTo##dir(pulse);                  \
  }
PTZ_FOR_EACH_HEADING(KALATEL_MOVE)
#undef KALATEL_MOVE

void DrPTZ_Kalatel::Stop() {
  // Value 20 is used even after a step that was sent with 10.
  for (char letter : {'u', 'd', 'r', 'l'}) SendCommand(20, letter);
}

void DrPTZ_Kalatel::ZoomIn(bool pulse) {
  SendCommand(0, 'I');
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_Kalatel::ZoomOut(bool pulse) {
  SendCommand(0, 'O');
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_Kalatel::ZoomStop() {
  SendCommand(0, 'i');
  SendCommand(0, 'o');
}

void DrPTZ_Kalatel::FocusFar(bool pulse) {
  SendCommand(0, 'F');
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_Kalatel::FocusNear(bool pulse) {
  SendCommand(0, 'N');
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_Kalatel::FocusStop() {
  SendCommand(0, 'f');
  SendCommand(0, 'n');
}

void DrPTZ_Kalatel::IrisOpen(bool pulse) {
  SendCommand(0, 'P');
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_Kalatel::IrisClose(bool pulse) {
  SendCommand(0, 'C');
  DrPTZ::IrisClose(pulse);
}

void DrPTZ_Kalatel::IrisStop() {
  SendCommand(0, 'p');
  SendCommand(0, 'c');
}
