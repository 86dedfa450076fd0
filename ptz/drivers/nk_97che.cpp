// NK-97CHE receiver driver.
#include "drivers/nk_97che.h"

#include "drivers/frame_sum.h"

namespace {
// Command byte shared by zoom, focus, iris and the lens stop; the data byte alone tells them
// apart.
constexpr int kLens = 0x5F;
}

// Sets the AA lead byte and zeroes the rest. Frame rewrites bytes 1 to 7 but not byte 0, so AA
// must stay intact here.
DrPTZ_NK_97che::DrPTZ_NK_97che() : m_frame{0xAA} { m_nSpeed = 15; }

DrPTZ_NK_97che::~DrPTZ_NK_97che() = default;

// Speed 5 gives 55 and speed 15 gives FF. The nibbles match only for 0 to 15: 16 would make 110,
// cut to 10.
int DrPTZ_NK_97che::SpeedByte() { return static_cast<unsigned char>(Speed() * 0x11); }

void DrPTZ_NK_97che::Frame(int command, int data, int store) {
  Begin();
  m_frame[1] = static_cast<unsigned char>(command);
  m_frame[2] = static_cast<unsigned char>(data);
  m_frame[3] = static_cast<unsigned char>(store);
  m_frame[4] = 0x00;
  m_frame[5] = 0x00;
  m_frame[6] = static_cast<unsigned char>(ID());
  // Must come after bytes 1 to 6 are filled, as it sums bytes 0 to 6. Stop at address 1 adds AA,
  // E5 and 01 to 190, so the byte sent is 90.
  m_frame[7] = ptz::ByteSum(m_frame, 7);
  Send(reinterpret_cast<char*>(m_frame), sizeof m_frame);
  End();
}

#define NK_MOVE(dir, command)                    \
  void DrPTZ_NK_97che::MoveTo##dir(bool pulse) { \
    Frame(command, SpeedByte());                 \
    DrPTZ::MoveTo##dir(pulse);                   \
  }
NK_MOVE(N, 0x9B)
NK_MOVE(S, 0x9D)
NK_MOVE(W, 0x97)
NK_MOVE(E, 0x99)
#undef NK_MOVE

void DrPTZ_NK_97che::Stop() { Frame(0xE5, 0x00); }

void DrPTZ_NK_97che::ZoomIn(bool pulse) {
  Frame(kLens, 0x01);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_NK_97che::ZoomOut(bool pulse) {
  Frame(kLens, 0x03);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_NK_97che::FocusFar(bool) { Frame(kLens, 0x08); }
void DrPTZ_NK_97che::FocusNear(bool) { Frame(kLens, 0x09); }

void DrPTZ_NK_97che::IrisOpen(bool pulse) {
  Frame(kLens, 0x42);
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_NK_97che::IrisClose(bool pulse) {
  Frame(kLens, 0x43);
  DrPTZ::IrisClose(pulse);
}

void DrPTZ_NK_97che::ZoomStop() { Frame(kLens, 0x0C); }

// Other numbers are ignored without taking the port.
void DrPTZ_NK_97che::SetPreset(int n) {
  if (n < 0 || n >= kPresets) return;
  // The 01 is the store flag in byte 3; the other commands leave it at the default 0.
  Frame(0xD5, n, 0x01);
}

void DrPTZ_NK_97che::GotoPreset(int n) {
  if (n < 0 || n >= kPresets) return;
  Frame(0xD7, n);
}

void DrPTZ_NK_97che::StartAutoPan() { Frame(0xB6, 0x00); }
void DrPTZ_NK_97che::TurnOnCamera() { Frame(0x3A, 0x00); }
void DrPTZ_NK_97che::TurnOffCamera() { Frame(0x3E, 0x00); }
