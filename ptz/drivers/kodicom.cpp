// Kodicom KRE-301/302 driver.
#include "drivers/kodicom.h"

// Remembers what it starts so that it can be stopped by code. Start records up to two codes and
// sends them through Command; Stop sends the recorded codes again with parameter 0, while zoom and
// focus stops use their own remembered code. Command fills bytes 4 and 6, after which SendFrame
// adds the header and then the sum.
DrPTZ_Kodicom::DrPTZ_Kodicom()
    // Before any move a Stop halts both axes.
    : m_frame{}, m_outputs(0), m_motion{kUp, kLeft}, m_nMotion(2), m_zoomCode(kZoomIn), m_focusCode(kFocusNear) {
  m_frame[6] = kMotionSpeed;
}

DrPTZ_Kodicom::~DrPTZ_Kodicom() = default;

// Addresses from 10 up as two packed decimal digits.
void DrPTZ_Kodicom::BuildHeader() {
  const int address = ID();
  m_frame[0] = 0xF5;
  m_frame[1] = 0x20;
  m_frame[2] = 0x00;
  // Address 25 becomes 2 * 16 + 5 = 0x25.
  m_frame[3] = static_cast<unsigned char>(address < 10 ? address : (address / 10) * 16 + address % 10);
  m_frame[5] = 0x00;
}

void DrPTZ_Kodicom::ComputeChecksum() {
  unsigned sum = 0;
  // Up at speed 0x14 for address 1 sums to 299, or 0x012B, so bytes 7 and 8 are 0x01 and 0x2B.
  for (int i = 0; i <= 6; ++i) sum += m_frame[i];
  m_frame[7] = static_cast<unsigned char>(sum >> 8);
  m_frame[8] = static_cast<unsigned char>(sum);
}

void DrPTZ_Kodicom::SendFrame() {
  BuildHeader();
  // Has to follow BuildHeader, because the sum includes the address.
  ComputeChecksum();
  Begin();
  Send(reinterpret_cast<char*>(m_frame), sizeof m_frame);
  End();
}

void DrPTZ_Kodicom::Command(unsigned char code, unsigned char parameter) {
  m_frame[4] = code;
  m_frame[6] = parameter;
  SendFrame();
}

void DrPTZ_Kodicom::Start(std::initializer_list<unsigned char> codes) {
  // The new codes replace the old ones. m_motion has room for two, so the list must not be longer.
  m_nMotion = 0;
  for (unsigned char code : codes) {
    m_motion[m_nMotion++] = code;
    Command(code, kMotionSpeed);
  }
}

// The vertical command first, then the horizontal one.
void DrPTZ_Kodicom::StartMove(ptz::Heading h) {
  // Without a north component this is kDown even for a purely horizontal heading; the tests below
  // decide whether it is used.
  const unsigned char tilt = h.North() ? kUp : kDown;
  const unsigned char pan = h.East() ? kRight : kLeft;
  if (h.tilt && h.pan) Start({tilt, pan});
  else if (h.tilt) Start({tilt});
  else Start({pan});
}

PTZ_HEADING_MOVES(DrPTZ_Kodicom, StartMove)

void DrPTZ_Kodicom::ZoomIn(bool pulse) {
  m_zoomCode = kZoomIn;
  Start({kZoomIn});
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_Kodicom::ZoomOut(bool pulse) {
  m_zoomCode = kZoomOut;
  Start({kZoomOut});
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_Kodicom::FocusNear(bool pulse) {
  m_focusCode = kFocusNear;
  Start({kFocusNear});
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_Kodicom::FocusFar(bool pulse) {
  m_focusCode = kFocusFar;
  Start({kFocusFar});
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_Kodicom::Stop() {
  for (int i = 0; i < m_nMotion; ++i) Command(m_motion[i], 0);
}

// The outputs go out together; a Stop never repeats this command.
void DrPTZ_Kodicom::SetOutput(unsigned char bit, bool on) {
  // Camera on, then light on gives 0x02 | 0x04 = 0x06; camera off then leaves 0x04, so the light
  // stays on.
  m_outputs = static_cast<unsigned char>(on ? (m_outputs | bit) : (m_outputs & ~bit));
  Command(kOutputs, m_outputs);
}
