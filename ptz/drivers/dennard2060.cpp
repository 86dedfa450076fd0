// Dennard 2060 dome driver.
#include "drivers/dennard2060.h"

#include "drivers/paired_steps.h"

// Wraps short command byte lists into framed messages for the dome. SendMessage assembles the
// plain message in m_raw, then copies it to m_output with the framing bytes stuffed, and sends
// that copy. The sequence number carries over from one message to the next, while the two length
// counters must be back at zero before the next call.
DrPTZ_Dennard2060::DrPTZ_Dennard2060() : m_nSequence(0), m_nRawLength(0), m_nEscapes(0), m_output{}, m_raw{} {
  m_nSpeed = 8;
}

DrPTZ_Dennard2060::~DrPTZ_Dennard2060() = default;

unsigned char DrPTZ_Dennard2060::PositiveSpeed() {
  // No step exceeds 127, so a step and its reverse never share a value: 10 reverses to F6, 127 to
  // 81.
  static constexpr unsigned char kSteps[7] = {10, 25, 45, 63, 85, 105, 127};
  return ptz::PairedStep<unsigned char>(Speed(), kSteps, 0);
}

// Takes at most four command bytes: with everything but the letter and the framing stuffed, that
// makes 15 of the 16 bytes in m_output.
void DrPTZ_Dennard2060::SendMessage(std::initializer_list<unsigned char> command) {
  Begin();
  m_raw[m_nRawLength++] = kSTX;
  m_raw[m_nRawLength++] = static_cast<unsigned char>('A' + m_nSequence);
  m_raw[m_nRawLength++] = static_cast<unsigned char>(ID());
  for (unsigned char b : command) m_raw[m_nRawLength++] = b;
  unsigned char check = 0;
  // Leaves out STX and runs before stuffing: letter 'A', address 1 and command 04 00 00 give 41 ^
  // 01 ^ 04 = 44.
  for (int i = 1; i < m_nRawLength; ++i) check ^= m_raw[i];
  m_raw[m_nRawLength++] = check;
  m_raw[m_nRawLength++] = kETX;

  // Only the framing bytes are escaped; ESC itself goes out as it is.
  int out = 0;
  m_output[out++] = m_raw[0];
  // The check byte is stuffed too, but not the closing ETX. Address 2 goes out as 1B 82.
  for (int i = 1; i < m_nRawLength - 1; ++i) {
    const unsigned char b = m_raw[i];
    if (b == kSTX || b == kETX) {
      m_output[out++] = kESC;
      m_output[out++] = static_cast<unsigned char>(b + 0x80);
      ++m_nEscapes;
    } else {
      m_output[out++] = b;
    }
  }
  m_output[out++] = kETX;
  Send(reinterpret_cast<char*>(m_output), m_nRawLength + m_nEscapes);

  // Counts 0 to 4 and then restarts, so 'E' is followed by 'A'.
  m_nSequence = m_nSequence <= 3 ? m_nSequence + 1 : 0;
  m_nRawLength = 0;
  m_nEscapes = 0;
  End();
}

void DrPTZ_Dennard2060::StartMove(ptz::Heading h) {
  const unsigned char pan = h.West() ? PositiveSpeed() : h.East() ? NegativeSpeed() : 0;
  const unsigned char tilt = h.North() ? PositiveSpeed() : h.South() ? NegativeSpeed() : 0;
  SendMessage({0x04, pan, tilt});
}

PTZ_HEADING_MOVES(DrPTZ_Dennard2060, StartMove)

// Zoom: tele negative, wide positive; focus: far positive.
void DrPTZ_Dennard2060::ZoomIn(bool pulse) {
  SendMessage({0x05, 0x00, NegativeSpeed()});
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_Dennard2060::ZoomOut(bool pulse) {
  SendMessage({0x05, 0x00, PositiveSpeed()});
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_Dennard2060::FocusFar(bool pulse) {
  SendMessage({0x05, PositiveSpeed(), 0x00});
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_Dennard2060::FocusNear(bool pulse) {
  SendMessage({0x05, NegativeSpeed(), 0x00});
  DrPTZ::FocusNear(pulse);
}
