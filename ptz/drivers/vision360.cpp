// 360 Vision dome driver.
#include "drivers/vision360.h"

#include "drivers/frame_sum.h"
#include "drivers/paired_steps.h"

// Turns camera operations into frames built in m_frame and sent inside the base class's serial
// bracket. The pan/tilt/zoom, lens and preset helpers each pack their signed values into an array,
// and SendLayout puts the heading, check byte and tail around them. A move sends the lens frame of
// PreMoveLensFrame first. Operations with a pulse flag then pass it to the base class, which waits
// and stops them.
DrPTZ_360Vision::DrPTZ_360Vision() : m_frame{} {}

DrPTZ_360Vision::~DrPTZ_360Vision() = default;

// The k bytes, the check and the count k + 1 add up to zero modulo 256. A stop for address 1 is 41
// 20 01 40 02 00 00 00: the sum A4 plus 9 gives AD, so the check is 53.
unsigned char DrPTZ_360Vision::Checksum(int k) {
  return static_cast<unsigned char>(0 - (k + 1) - ptz::ByteSum(m_frame, k));
}

int DrPTZ_360Vision::PositiveSpeed() {
  static constexpr int kSteps[7] = {10, 25, 45, 65, 85, 105, 127};
  return ptz::PairedStep(Speed(), kSteps, 0);
}

int DrPTZ_360Vision::PositiveLensSpeed() {
  static constexpr int kSteps[7] = {5, 15, 25, 35, 45, 55, 64};
  return ptz::PairedStep(Speed(), kSteps, 0);
}

void DrPTZ_360Vision::SendLayout(unsigned char layout, const int* values, int count) {
  // Heading, values, check byte and the two end bytes must fit the frame.
  if (count < 0 || 5 + count + 3 > static_cast<int>(sizeof m_frame)) return;
  Begin();
  m_frame[0] = 0x41;
  m_frame[1] = 0x20;
  m_frame[2] = static_cast<unsigned char>(ID());
  m_frame[3] = 0x40;
  m_frame[4] = layout;
  int k = 5;
  // Negative values go out as their two's complement.
  for (int i = 0; i < count; ++i) m_frame[k++] = static_cast<unsigned char>(values[i]);
  // Has to follow the values, because it sums bytes 0 to k - 1; the tail is not covered.
  m_frame[k] = Checksum(k);
  m_frame[k + 1] = 0x1B;
  m_frame[k + 2] = 0x00;
  Send(reinterpret_cast<char*>(m_frame), k + 3);
  End();
}

void DrPTZ_360Vision::SendPanTiltZoom(int pan, int tilt, int zoom) {
  const int values[] = {pan, tilt, zoom};
  SendLayout(0x02, values, 3);
}

void DrPTZ_360Vision::SendLens(int lens, int focus, int iris_selector, int iris) {
  const int values[] = {lens, focus, iris_selector, iris};
  SendLayout(0x03, values, 4);
}

// Function 1 stores, 2 recalls; the dome counts presets from 1.
void DrPTZ_360Vision::SendPreset(int function, int n) {
  const int values[] = {function, 0, n + 1};
  SendLayout(0x04, values, 3);
}

void DrPTZ_360Vision::StartMove(ptz::Heading h) {
  PreMoveLensFrame();
  // East and north are positive, west and south negative; an axis outside the heading gets 0.
  const int pan = h.East() ? PositiveSpeed() : h.West() ? NegativeSpeed() : 0;
  const int tilt = h.North() ? PositiveSpeed() : h.South() ? NegativeSpeed() : 0;
  SendPanTiltZoom(pan, tilt, 0);
}

PTZ_HEADING_MOVES(DrPTZ_360Vision, StartMove)

void DrPTZ_360Vision::ZoomIn(bool pulse) {
  // Zoom shares its frame with pan and tilt, which go out as 0.
  SendPanTiltZoom(0, 0, PositiveLensSpeed());
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_360Vision::ZoomOut(bool pulse) {
  SendPanTiltZoom(0, 0, NegativeLensSpeed());
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_360Vision::FocusFar(bool pulse) {
  SendLens(1, PositiveLensSpeed(), 0, 0);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_360Vision::FocusNear(bool pulse) {
  SendLens(1, NegativeLensSpeed(), 0, 0);
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_360Vision::IrisOpen(bool pulse) {
  SendLens(0, 0, 1, PositiveLensSpeed());
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_360Vision::IrisClose(bool pulse) {
  SendLens(0, 0, 1, NegativeLensSpeed());
  DrPTZ::IrisClose(pulse);
}
