// BOSCH AutoDome driver.
#include "drivers/bosch_autodome.h"

#include <algorithm>

#include "drivers/heading_bits.h"
#include "drivers/frame_sum.h"

DrPTZ_BOSCH_AutoDome::DrPTZ_BOSCH_AutoDome() : m_nRepeatTime(0), m_frame{}, m_nLastPreset(0), m_nMotion(0) {
  m_bMoveZoom = true;
}

DrPTZ_BOSCH_AutoDome::~DrPTZ_BOSCH_AutoDome() = default;

// Maps a zoom speed to 1 to 7, which fits the three bits above the tilt nibble: 2 gives 1, 3 gives
// 2, 6 gives 4, and 12 or more gives 7.
static int ZoomStep(int value) { return value <= 2 ? 1 : std::min(value / 2 + 1, 7); }

// The clamp keeps the result between 0x08 and 0x78, so bit 7 stays clear.
unsigned char DrPTZ_BOSCH_AutoDome::PanSpeed() {
  return static_cast<unsigned char>(std::clamp(Speed() + 1, 1, 15) << 3);
}

unsigned char DrPTZ_BOSCH_AutoDome::TiltZoomSpeed(int zoom) {
  const int s = std::clamp(Speed() + 1, 1, 15);
  const int z = ZoomStep(zoom > 0 ? zoom : Speed());
  // With both parts at their top this is 0x7F, again below bit 7. Speed 6 without a zoom argument
  // gives s = 7 and z = 4, so 0x47.
  return static_cast<unsigned char>(z << 4 | s);
}

// Bytes 1 and 2: the address counted from 0, in two 7-bit parts.
void DrPTZ_BOSCH_AutoDome::BuildFrame(unsigned char length_byte) {
  // Address 200 becomes 199, sent as 1 and 71, because 1 * 128 + 71 = 199.
  const int a = ID() - 1;
  m_frame[0] = length_byte;
  m_frame[1] = static_cast<unsigned char>(a >> 7);
  m_frame[2] = static_cast<unsigned char>(a & 0x7F);
}

void DrPTZ_BOSCH_AutoDome::SendMotion(unsigned char speed4, unsigned char speed5, unsigned char function) {
  // The low bits of the first byte count the bytes after it: 7 here for an 8-byte frame, 6 in
  // SendCommand for a 7-byte one.
  BuildFrame(0x87);
  m_frame[3] = 0x08;
  m_frame[4] = speed4;
  m_frame[5] = speed5;
  m_frame[6] = function;
  // The sum covers the bytes before it, so it must be computed after they are all set.
  m_frame[7] = ptz::SevenBitSum(m_frame, 7);
  // Stop sends these bits again with both speeds at 0, so they are saved before the shared buffer
  // can be reused.
  m_nMotion = function;
  Begin();
  Send(reinterpret_cast<char*>(m_frame), 8);
  End();
}

void DrPTZ_BOSCH_AutoDome::SendCommand(unsigned char command, unsigned char function, unsigned char argument) {
  BuildFrame(0x86);
  m_frame[3] = command;
  m_frame[4] = function;
  m_frame[5] = argument;
  m_frame[6] = ptz::SevenBitSum(m_frame, 6);
  Begin();
  Send(reinterpret_cast<char*>(m_frame), 7);
  End();
}

unsigned char DrPTZ_BOSCH_AutoDome::MoveBits(ptz::Heading h) {
  return ptz::HeadingBits(h, {kUp, kDown, kRight, kLeft});
}

// A pan-only move clears the tilt/zoom speed, a tilt-only move the pan speed.
void DrPTZ_BOSCH_AutoDome::StartMove(ptz::Heading h) {
  SendMotion(h.tilt ? TiltZoomSpeed() : 0, h.pan ? PanSpeed() : 0, MoveBits(h));
}

PTZ_HEADING_MOVES(DrPTZ_BOSCH_AutoDome, StartMove)

void DrPTZ_BOSCH_AutoDome::StartMoveZoom(ptz::Heading h, bool zoomIn, int zoom) {
  // Both speeds go out for each heading, unlike in StartMove: byte 4 also holds the zoom speed, so
  // a pan-only move cannot clear it.
  SendMotion(TiltZoomSpeed(zoom), PanSpeed(), static_cast<unsigned char>(MoveBits(h) | (zoomIn ? kTele : kWide)));
}

#define BOSCH_MOVE_ZOOM(dir, heading)                                                      \
  void DrPTZ_BOSCH_AutoDome::MoveTo##dir##Zoom(bool pulse, bool zoomIn, int zoom) {        \
    StartMoveZoom(heading, zoomIn, zoom);                                                  \
    DrPTZ::MoveTo##dir##Zoom(pulse, zoomIn, zoom);                                         \
  }
// Generates eight overrides, each sending its frame before the base body handles the pulse.
PTZ_FOR_EACH_HEADING(BOSCH_MOVE_ZOOM)
#undef BOSCH_MOVE_ZOOM

// Speeds 0 with the motion bits of the last 8-byte frame.
void DrPTZ_BOSCH_AutoDome::Stop() { SendMotion(0x00, 0x00, m_nMotion); }

void DrPTZ_BOSCH_AutoDome::ZoomIn(bool pulse) {
  SendMotion(TiltZoomSpeed(), PanSpeed(), kTele);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_BOSCH_AutoDome::ZoomOut(bool pulse) {
  SendMotion(TiltZoomSpeed(), PanSpeed(), kWide);
  DrPTZ::ZoomOut(pulse);
}

// Focus far has no function bit: byte 5 = 01 with byte 6 = 00.
void DrPTZ_BOSCH_AutoDome::FocusFar(bool pulse) {
  // This leaves the saved motion at 0, so a Stop after it carries no function bits.
  SendMotion(TiltZoomSpeed(), 0x01, 0x00);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_BOSCH_AutoDome::FocusNear(bool pulse) {
  SendMotion(TiltZoomSpeed(), 0x00, kNear);
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_BOSCH_AutoDome::IrisOpen(bool pulse) {
  SendCommand(0x06, 0x00, 0x20);
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_BOSCH_AutoDome::IrisClose(bool pulse) {
  SendCommand(0x06, 0x00, 0x10);
  DrPTZ::IrisClose(pulse);
}

// The dome counts presets from 1.
void DrPTZ_BOSCH_AutoDome::SetPreset(int n) {
  m_nLastPreset = n;
  // Preset 0 goes out as 1; the cast keeps the low byte only, so 255 would become 0.
  SendCommand(0x07, 0x04, static_cast<unsigned char>(n + 1));
}

void DrPTZ_BOSCH_AutoDome::GotoPreset(int n) {
  m_nLastPreset = n;
  SendCommand(0x07, 0x05, static_cast<unsigned char>(n + 1));
}

void DrPTZ_BOSCH_AutoDome::MenuOn() {
  SendCommand(0x07, 0x02, 0x5A);
  // Holds the caller for half a second between the two frames. Their function bytes, 02 then 01,
  // are the ones TurnOffAux and TurnOnAux use with another argument.
  Pause(500);
  SendCommand(0x07, 0x01, 0x2E);
}
