// Checkpoint Systems E/RS driver.
#include "drivers/checkpoint_ers.h"

#include <cstdio>
#include <cstring>

DrPTZ_Checkpoint_Systems_ERS::DrPTZ_Checkpoint_Systems_ERS() : m_nRepeatTime(250), m_lastWord(nullptr) {}

DrPTZ_Checkpoint_Systems_ERS::~DrPTZ_Checkpoint_Systems_ERS() = default;

// Receivers answer to addresses 0 to 99 only. Values from 256 on take four
// digits; a negative value prints as eight.
void DrPTZ_Checkpoint_Systems_ERS::SendCommand(const char* word, int value) {
  const int address = ID();
  if (address < 0 || address > 99) return;
  char line[16] = {};
  std::snprintf(line, sizeof line, value < 256 ? "%d%s%X\r" : "%d%s%04X\r", address, word,
                static_cast<unsigned>(value));
  const void* cr = std::memchr(line, '\r', 14);
  const int length = cr ? static_cast<int>(static_cast<const char*>(cr) - line) + 1 : 15;
  Begin();
  Send(line, length);
  End();
  m_lastWord = word;
}

// A line; without pulse the receiver's settle time follows it; then
// DrPTZ's pulse step.
#define ERS_START(name, word, value, settle)                                               \
  void DrPTZ_Checkpoint_Systems_ERS::name(bool pulse) {                                    \
    SendCommand(word, value);                                                              \
    if (!pulse) Pause(settle);                                                             \
    DrPTZ::name(pulse);                                                                    \
  }
ERS_START(MoveToE, kPan, SpeedByte() | 0x80, 100)
ERS_START(MoveToW, kPan, SpeedByte(), 100)
ERS_START(MoveToN, kTilt, SpeedByte() | 0x80, 100)
ERS_START(MoveToS, kTilt, SpeedByte(), 100)
// Pan in the high byte, tilt in the low byte.
ERS_START(MoveToNE, kPanTilt, ((SpeedByte() << 8) | SpeedByte()) | 0x8080, 100)
ERS_START(MoveToNW, kPanTilt, ((SpeedByte() << 8) | SpeedByte()) | 0x0080, 100)
ERS_START(MoveToSE, kPanTilt, ((SpeedByte() | 0x80) << 8) | SpeedByte(), 100)
ERS_START(MoveToSW, kPanTilt, (SpeedByte() << 8) | SpeedByte(), 100)
ERS_START(ZoomIn, kZoom, 0x81, 70)
ERS_START(ZoomOut, kZoom, 0x01, 70)
ERS_START(FocusFar, kFocus, 1, 30)
ERS_START(FocusNear, kFocus, 2, 30)
#undef ERS_START

// Value 0 on the last command word, seven times. Before any line there is
// nothing to stop.
void DrPTZ_Checkpoint_Systems_ERS::Stop() {
  if (!m_lastWord) return;
  for (int i = 0; i < 7; ++i) {
    SendCommand(m_lastWord, 0);
    Pause(10);
  }
}

void DrPTZ_Checkpoint_Systems_ERS::SetPreset(int n) {
  if (n >= 0 && n <= 9) SendCommand(kStore, n);
}

void DrPTZ_Checkpoint_Systems_ERS::GotoPreset(int n) {
  if (n >= 0 && n <= 9) SendCommand(kRecall, n);
}
