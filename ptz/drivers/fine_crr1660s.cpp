// Fine CRR-1660s driver.
#include "drivers/fine_crr1660s.h"

#include "drivers/heading_bits.h"

namespace {
// Motion bits of a 'Z' frame; 0 stops everything.
constexpr std::uint8_t kZoomIn = 0x01, kFocusFar = 0x02, kFocusNear = 0x04, kZoomOut = 0x08;
constexpr std::uint8_t kUp = 0x10, kLeft = 0x20, kRight = 0x40, kDown = 0x80;

// Gives one character, not a decimal conversion: 7 becomes '7', but 10 becomes ':'.
std::uint8_t Digit(int v) { return static_cast<std::uint8_t>('0' + v); }
}  // namespace

// The kept state starts with the outputs off, whatever the unit's own outputs are at that moment.
DrPTZ_Fine::DrPTZ_Fine() : m_frame{}, auxState(0) {}

void DrPTZ_Fine::BuildFrame(char kind, std::uint8_t data) {
  m_frame[0] = 0xAA;
  m_frame[1] = static_cast<std::uint8_t>(kind);
  // Only this kind puts its data before the address: zoom-in for address 1 is AA 'Z' 01 '1'.
  if (kind == 'Z') {
    m_frame[2] = data;
    m_frame[3] = Digit(ID());
  } else if (kind == 'P') {
    m_frame[2] = Digit(ID());
    m_frame[3] = data;
  } else {
    m_frame[2] = Digit(ID());
    m_frame[3] = Digit(data);
  }
}

void DrPTZ_Fine::SendFrame(char kind, std::uint8_t data) {
  BuildFrame(kind, data);
  Begin();
  Send(reinterpret_cast<char*>(m_frame), sizeof m_frame);
  End();
}

void DrPTZ_Fine::StartMove(ptz::Heading h) { SendMotion(ptz::HeadingBits(h, {kUp, kDown, kRight, kLeft})); }

PTZ_HEADING_MOVES(DrPTZ_Fine, StartMove)

void DrPTZ_Fine::ZoomIn(bool pulse) {
  SendMotion(kZoomIn);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_Fine::ZoomOut(bool pulse) {
  SendMotion(kZoomOut);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_Fine::FocusFar(bool pulse) {
  SendMotion(kFocusFar);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_Fine::FocusNear(bool pulse) {
  SendMotion(kFocusNear);
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_Fine::SwitchOn(std::uint8_t bit) {
  // With the camera on (10), switching on the light sends 10 | 20 = 30, which keeps the camera on.
  auxState = static_cast<std::uint8_t>(auxState | bit);
  SendAuxState(auxState);
}

void DrPTZ_Fine::SwitchOff(std::uint8_t bit) {
  // Goes by the kept state, so a turn-off before the first turn-on sends nothing.
  if (!(auxState & bit)) return;
  auxState = static_cast<std::uint8_t>(auxState & ~bit);
  SendAuxState(auxState);
}
