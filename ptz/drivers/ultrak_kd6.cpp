// Ultrak KD6 dome drivers.
#include "drivers/ultrak_kd6.h"

#include <cstdint>

namespace {
// Encodes each operation as a 6-byte KD6 frame. Control takes pan, tilt, zoom and lens keys
// together, so an operation sets its own part and leaves the others at rest. Preset frames fill
// the bytes themselves, but both paths end in SendFrame, which adds the check bits and calls End.
// The Z-series flag changes magnitudes, spacing and iris release along the way.
constexpr unsigned char kRest = 0x80;
// Lens key bits of byte 5.
constexpr unsigned char kIrisOpen = 0x02, kIrisClose = 0x04, kFocusNear = 0x08, kFocusFar = 0x10;

// A joystick deflection of magnitude m: +m forward, -m back, 80 at rest.
unsigned char Deflection(int direction, int m) {
  // The magnitude must stay within 0 to 15: 1 gives 8F and 15 gives FF, while 16 would wrap to 07,
  // on the opposite side of rest.
  if (direction > 0) return static_cast<unsigned char>(8 * m + 0x87);
  // The mirror of the forward side: magnitude 1 gives 70 and 15 gives 00.
  if (direction < 0) return static_cast<unsigned char>(8 * (15 - m));
  return kRest;
}
}  // namespace

DrPTZ_UltrakDomeKD6Frames::DrPTZ_UltrakDomeKD6Frames(bool zSeries) : m_bZSeries(zSeries), m_frame{} {
  m_nZoomPulse = 40;
  m_nFocusPulse = 40;
  m_nIrisPulse = 40;
  m_nMovePulse = 100;
}

void DrPTZ_UltrakDomeKD6Frames::PutCheck(unsigned char frame[6]) {
  // Clears the check bits, leaving the five low bits that hold the lens keys, so an old check
  // cannot enter the new one.
  frame[5] &= 0x1F;
  std::uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= static_cast<std::uint64_t>(frame[i]) << (8 * i);
  unsigned check = 0;
  // Fifteen groups cover bits 0 to 44; the sixteenth is the check itself. A rest frame for address
  // 1, 00 00 80 80 80 00, yields 4 ^ 2 ^ 1 = 7, so its last byte becomes E0.
  for (int group = 0; group < 15; ++group) check ^= (bits >> (3 * group)) & 7u;
  frame[5] = static_cast<unsigned char>(frame[5] | check << 5);
}

void DrPTZ_UltrakDomeKD6Frames::BeginFrame() {
  Begin();
  m_frame[0] = 0x00;
  m_frame[1] = static_cast<unsigned char>(ID() - 1);
}

void DrPTZ_UltrakDomeKD6Frames::SendFrame() {
  // Begin has already run in the caller, so End is still called to close the pair.
  if (ID() < 1) {
    End();
    return;
  }
  // The Z-series drops a frame that follows the last one within 500 ms.
  if (m_bZSeries) m_spacing.Wait();
  // Has to follow every other change to the frame, as the check covers all six bytes.
  PutCheck(m_frame);
  Send(reinterpret_cast<char*>(m_frame), sizeof m_frame);
  End();
}

void DrPTZ_UltrakDomeKD6Frames::Control(unsigned char pan, unsigned char tilt, unsigned char zoom,
                                        unsigned char keys) {
  BeginFrame();
  m_frame[2] = pan;
  m_frame[3] = tilt;
  m_frame[4] = zoom;
  m_frame[5] = keys;
  SendFrame();
}

void DrPTZ_UltrakDomeKD6Frames::SendIrisBothFrame() { Control(kRest, kRest, kRest, kIrisOpen | kIrisClose); }

// The plain dome needs a magnitude of at least 1 to move and 4 to zoom.
int DrPTZ_UltrakDomeKD6Frames::MoveMagnitude() {
  if (m_bZSeries) return Speed();
  // Speed 0 is raised to 1, so a move right sends 8F instead of 87, which lies close to the rest
  // value.
  return Speed() <= 0 ? 1 : Speed();
}

int DrPTZ_UltrakDomeKD6Frames::ZoomMagnitude() {
  if (m_bZSeries) return Speed();
  // Speeds 0 to 3 all zoom at magnitude 4: A7 in, 58 out.
  return Speed() <= 3 ? 4 : Speed();
}

// Pan: + right; tilt: + down.
void DrPTZ_UltrakDomeKD6Frames::Move(int pan, int tilt) {
  const int m = MoveMagnitude();
  Control(Deflection(pan, m), Deflection(tilt, m), kRest, 0x00);
}

#define ULTRAK_MOVE(dir, pan, tilt)                          \
  void DrPTZ_UltrakDomeKD6Frames::MoveTo##dir(bool pulse) { \
    Move(pan, tilt);                                         \
    DrPTZ::MoveTo##dir(pulse);                               \
  }
ULTRAK_MOVE(N, 0, -1)
ULTRAK_MOVE(NE, 1, -1)
ULTRAK_MOVE(E, 1, 0)
ULTRAK_MOVE(SE, 1, 1)
ULTRAK_MOVE(S, 0, 1)
ULTRAK_MOVE(SW, -1, 1)
ULTRAK_MOVE(W, -1, 0)
ULTRAK_MOVE(NW, -1, -1)
#undef ULTRAK_MOVE

void DrPTZ_UltrakDomeKD6Frames::Zoom(int direction) {
  Control(kRest, kRest, Deflection(direction, ZoomMagnitude()), 0x00);
}

void DrPTZ_UltrakDomeKD6Frames::ZoomIn(bool pulse) {
  Zoom(1);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_UltrakDomeKD6Frames::ZoomOut(bool pulse) {
  Zoom(-1);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_UltrakDomeKD6Frames::FocusFar(bool pulse) {
  Control(kRest, kRest, kRest, kFocusFar);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_UltrakDomeKD6Frames::FocusNear(bool pulse) {
  Control(kRest, kRest, kRest, kFocusNear);
  DrPTZ::FocusNear(pulse);
}

// The Z-series releases an iris key at once.
void DrPTZ_UltrakDomeKD6Frames::Iris(unsigned char key, bool open, bool pulse) {
  Control(kRest, kRest, kRest, key);
  // The release is a full frame of its own, so it also passes through the spacing wait in
  // SendFrame.
  if (m_bZSeries) IrisStop();
  if (open) DrPTZ::IrisOpen(pulse);
  else DrPTZ::IrisClose(pulse);
}

void DrPTZ_UltrakDomeKD6Frames::IrisOpen(bool pulse) { Iris(kIrisOpen, true, pulse); }
void DrPTZ_UltrakDomeKD6Frames::IrisClose(bool pulse) { Iris(kIrisClose, false, pulse); }
void DrPTZ_UltrakDomeKD6Frames::IrisStop() { Control(kRest, kRest, kRest, 0x00); }

void DrPTZ_UltrakDomeKD6Frames::Stop() {
  Control(kRest, kRest, kRest, 0x00);
  SendIrisBothFrame();
}

// Preset frames: B0, address - 1, 5B store or 50 recall, n + 1, 00 or 0E.
void DrPTZ_UltrakDomeKD6Frames::PresetFrame(unsigned char command, int n, unsigned char parameter) {
  Begin();
  // BeginFrame is not used because it would put 00 here; this first byte sets a preset frame apart
  // from a control frame.
  m_frame[0] = 0xB0;
  m_frame[1] = static_cast<unsigned char>(ID() - 1);
  m_frame[2] = command;
  // Presets count from 1 on the wire, so n = 0 is sent as 01.
  m_frame[3] = static_cast<unsigned char>(n + 1);
  m_frame[4] = parameter;
  m_frame[5] = 0x00;
  SendFrame();
}

void DrPTZ_UltrakDomeKD6Frames::SetPreset(int n) {
  if (ID() < 1) return;
  PresetFrame(0x5B, n, 0x00);
}

void DrPTZ_UltrakDomeKD6Frames::GotoPreset(int n) {
  // SendFrame would refuse both frames anyway; returning here also skips their Begin and End
  // calls.
  if (ID() < 1) return;
  SendIrisBothFrame();
  PresetFrame(0x50, n, 0x0E);
}
