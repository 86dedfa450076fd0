// Lilin receiver driver.
#include "drivers/lilin.h"

namespace {
constexpr unsigned kMoveWait = 100;
constexpr unsigned kPresetWait = 200;
// Added to the address byte of preset frames.
constexpr int kRecall = 0x40;
constexpr int kStore = 0x80;
// Preset n travels as n + 12 in the function byte of a recall and in the
// data byte of a store.
constexpr int kPresetBase = 0x12;
}  // namespace

DrPTZ_Lilin::DrPTZ_Lilin() : m_bPresetStatus(false), m_nPreset(-1), m_frame{} {}

DrPTZ_Lilin::~DrPTZ_Lilin() = default;

void DrPTZ_Lilin::BeginFrame() {
  Begin();
  m_frame[0] = static_cast<unsigned char>(ID());
}

void DrPTZ_Lilin::SendFrame() {
  if (ID() != 0) Send(reinterpret_cast<char*>(m_frame), sizeof m_frame);
  End();
}

int DrPTZ_Lilin::SpeedByte() {
  const int speed = Speed();
  int s = speed;
  if (speed >= 0 && speed <= 15) {
    static constexpr int kSteps[16] = {1, 1, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 7};
    s = kSteps[speed];
  }
  return static_cast<unsigned char>(((s | 0x10) * 8) | s);
}

void DrPTZ_Lilin::Frame(unsigned waitMs, int addressMark, int function, int data) {
  if (waitMs) Pause(waitMs);
  BeginFrame();
  m_frame[0] = static_cast<unsigned char>(m_frame[0] + addressMark);
  m_frame[1] = static_cast<unsigned char>(function);
  m_frame[2] = static_cast<unsigned char>(data);
  SendFrame();
}

// Function bits: 01 right, 02 left, 04 up, 08 down.
void DrPTZ_Lilin::StartMove(ptz::Heading heading) {
  const int bits = (heading.East() ? 0x01 : 0) | (heading.West() ? 0x02 : 0) | (heading.North() ? 0x04 : 0) |
                   (heading.South() ? 0x08 : 0);
  Frame(kMoveWait, 0, bits, SpeedByte());
}

PTZ_HEADING_MOVES(DrPTZ_Lilin, StartMove)

void DrPTZ_Lilin::ZoomIn(bool pulse) {
  Frame(kMoveWait, 0, 0x10, 0xFF);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_Lilin::ZoomOut(bool pulse) {
  Frame(kMoveWait, 0, 0x20, 0xFF);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_Lilin::FocusNear(bool pulse) {
  Frame(kMoveWait, 0, 0x40, 0xFF);
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_Lilin::FocusFar(bool pulse) {
  Frame(kMoveWait, 0, 0x80, 0xFF);
  DrPTZ::FocusFar(pulse);
}

// With function byte 00 the data byte selects iris open, iris close or stop.
void DrPTZ_Lilin::IrisOpen(bool pulse) {
  Frame(kMoveWait, 0, 0x00, 0x00);
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_Lilin::IrisClose(bool pulse) {
  Frame(kMoveWait, 0, 0x00, 0x01);
  DrPTZ::IrisClose(pulse);
}

void DrPTZ_Lilin::Stop() { Frame(0, 0, 0x00, 0x80); }

void DrPTZ_Lilin::GotoPreset(int n) {
  Frame(kPresetWait, kRecall, n + kPresetBase, 0x00);
  m_nPreset = n;
}

// The stored preset's number goes in the data byte, coded as a recall
// codes it, so that a store and a later recall name the same preset.
void DrPTZ_Lilin::SetPreset(int n) {
  Frame(kPresetWait, kStore, 0x01, n + kPresetBase);
  m_nPreset = -1;
}
