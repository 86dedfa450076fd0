// Sensormatic dome drivers.
#include "drivers/sensormatic.h"

#include "drivers/sensormatic_codes.h"
#include "drivers/speed_bytes.h"
#include "drivers/frame_sum.h"

using namespace ptz::sensormatic;

// Builds short command frames and sends them inside a Begin and End bracket. The base driver fills
// a member buffer through the Put overloads, which leave the bracket to the caller, so several
// frames can share one. PutFrame completes each of them with address and check. SendFrame is a
// second path with a local buffer and its own bracket, and the Ultra VI class uses it for
// diagonals and presets while inheriting the rest. Moves and lens keys call the base class with
// the pulse flag once their bracket is closed.
DrPTZ_Sensormatic::DrPTZ_Sensormatic() : m_frame{} {}

// Byte n itself is written, so n must stay below 8, the size of the buffer. With address 1 and the
// stop command, 01 + 93 = 94 gives the check 6C, and the three bytes add up to 100 hex, zero in
// the low byte.
void DrPTZ_Sensormatic::MakeCheck(int n) { ptz::PutZeroSumCheck(m_frame, n); }

unsigned char DrPTZ_Sensormatic::SpeedByte() { return ptz::SpeedTimes6Plus10(Speed()); }

// Always five bytes. The local array leaves m_frame untouched.
void DrPTZ_Sensormatic::SendFrame(char b1, char b2, char b3) {
  unsigned char frame[5] = {static_cast<unsigned char>(ID()), static_cast<unsigned char>(b1),
                            static_cast<unsigned char>(b2), static_cast<unsigned char>(b3), 0};
  ptz::PutZeroSumCheck(frame, 4);
  Begin();
  Send(reinterpret_cast<char*>(frame), sizeof frame);
  End();
}

// The address goes in before the check because the check covers it. n counts the bytes before the
// check, so n + 1 are sent: Put with a command alone passes 2 and sends 3 bytes.
void DrPTZ_Sensormatic::PutFrame(int n) {
  m_frame[0] = static_cast<unsigned char>(ID());
  MakeCheck(n);
  Send(reinterpret_cast<char*>(m_frame), n + 1);
}

void DrPTZ_Sensormatic::Put(unsigned char command) {
  m_frame[1] = command;
  PutFrame(2);
}

void DrPTZ_Sensormatic::Put(unsigned char command, unsigned char data) {
  m_frame[1] = command;
  m_frame[2] = data;
  PutFrame(3);
}

void DrPTZ_Sensormatic::Put(unsigned char command, unsigned char data1, unsigned char data2) {
  m_frame[1] = command;
  m_frame[2] = data1;
  m_frame[3] = data2;
  PutFrame(4);
}

void DrPTZ_Sensormatic::Command(unsigned char command) {
  Begin();
  Put(command);
  End();
}

// Both frames are built in the same buffer, so the first is sent before the second overwrites it.
void DrPTZ_Sensormatic::TwoAxes(unsigned char first, unsigned char second) {
  Begin();
  Put(kMove, first, SpeedByte());
  Put(kMove, second, SpeedByte());
  End();
}

#define SENSORMATIC_MOVE(dir, code)                 \
  void DrPTZ_Sensormatic::MoveTo##dir(bool pulse) { \
    Begin();                                        \
    Put(kMove, code, SpeedByte());                  \
    End();                                          \
    DrPTZ::MoveTo##dir(pulse);                      \
  }
SENSORMATIC_MOVE(N, kUp)
SENSORMATIC_MOVE(E, kRight)
SENSORMATIC_MOVE(S, kDown)
SENSORMATIC_MOVE(W, kLeft)
#undef SENSORMATIC_MOVE

// A diagonal is its pan frame, then its tilt frame.
#define SENSORMATIC_DIAGONAL(dir, pan, tilt)        \
  void DrPTZ_Sensormatic::MoveTo##dir(bool pulse) { \
    TwoAxes(pan, tilt);                      \
    DrPTZ::MoveTo##dir(pulse);                      \
  }
SENSORMATIC_DIAGONAL(NE, kRight, kUp)
SENSORMATIC_DIAGONAL(SE, kRight, kDown)
SENSORMATIC_DIAGONAL(SW, kLeft, kDown)
SENSORMATIC_DIAGONAL(NW, kLeft, kUp)
#undef SENSORMATIC_DIAGONAL

void DrPTZ_Sensormatic::Stop() { Command(kStop); }

void DrPTZ_Sensormatic::ZoomIn(bool pulse) {
  Command(kZoomIn);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_Sensormatic::ZoomOut(bool pulse) {
  Command(kZoomOut);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_Sensormatic::FocusFar(bool pulse) {
  Command(kFocusFar);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_Sensormatic::FocusNear(bool pulse) {
  Command(kFocusNear);
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_Sensormatic::FocusStop() { Command(kFocusStop); }

// MenuEnter also comes here with pulse set, so a change to this frame changes the menu's enter key
// too.
void DrPTZ_Sensormatic::IrisOpen(bool pulse) {
  Command(kIrisOpen);
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_Sensormatic::IrisClose(bool pulse) {
  Command(kIrisClose);
  DrPTZ::IrisClose(pulse);
}

void DrPTZ_Sensormatic::IrisStop() { Command(kIrisStop); }

// Store commands A8 to AB and B9 to BB, recall B4 to B7 and BC to BE.
void DrPTZ_Sensormatic::SetPreset(int n) {
  // The store codes form two runs, hence two bases: preset 3 gives A8 + 3 = AB, preset 4 gives B5
  // + 4 = B9. Other numbers match neither branch and send nothing.
  if (n >= 0 && n <= 3) Command(static_cast<unsigned char>(0xA8 + n));
  else if (n >= 4 && n <= 6) Command(static_cast<unsigned char>(0xB5 + n));
}

void DrPTZ_Sensormatic::GotoPreset(int n) {
  // Same split as in SetPreset: preset 3 gives B7 and preset 4 gives B8 + 4 = BC.
  if (n >= 0 && n <= 3) Command(static_cast<unsigned char>(0xB4 + n));
  else if (n >= 4 && n <= 6) Command(static_cast<unsigned char>(0xB8 + n));
}

void DrPTZ_Sensormatic::MenuOn() {
  Begin();
  Put(0xCC, 0x01);
  End();
}

// MenuEsc ends up here as well, so leaving the menu and switching it off are the same frame.
void DrPTZ_Sensormatic::MenuOff() {
  Begin();
  Put(0xCC, 0x02);
  End();
}

// ---- DrPTZ_SensormaticUltra6Siemens -----------------------------------------

void DrPTZ_SensormaticUltra6Siemens::Diagonal(unsigned char tilt, unsigned char pan) {
  SendFrame(static_cast<char>(kMove), static_cast<char>(tilt), static_cast<char>(SpeedByte()));
  // The bracket is closed at this point, so the two halves are separate holds of the port, unlike
  // TwoAxes.
  Pause(0);
  SendFrame(static_cast<char>(kMove), static_cast<char>(pan), static_cast<char>(SpeedByte()));
}

#define ULTRA6_DIAGONAL(dir, tilt, pan)                          \
  void DrPTZ_SensormaticUltra6Siemens::MoveTo##dir(bool pulse) { \
    Diagonal(tilt, pan);                                  \
    DrPTZ::MoveTo##dir(pulse);                                   \
  }
ULTRA6_DIAGONAL(NE, kUp, kRight)
ULTRA6_DIAGONAL(SE, kDown, kRight)
ULTRA6_DIAGONAL(SW, kDown, kLeft)
ULTRA6_DIAGONAL(NW, kUp, kLeft)
#undef ULTRA6_DIAGONAL

void DrPTZ_SensormaticUltra6Siemens::SetPreset(int n) {
  // There is no table of codes here: the number is a data byte after 01 for store or 02 for
  // recall, and only its low byte is sent.
  SendFrame(static_cast<char>(0xC7), 0x01, static_cast<char>(n));
}

void DrPTZ_SensormaticUltra6Siemens::GotoPreset(int n) {
  SendFrame(static_cast<char>(0xC7), 0x02, static_cast<char>(n));
}
