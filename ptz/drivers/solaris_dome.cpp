// Solaris dome driver.
#include "drivers/solaris_dome.h"

#include "drivers/heading_bits.h"

DrPTZ_Bewator_Solaris_Dome::DrPTZ_Bewator_Solaris_Dome() : m_nRepeatTime(100), m_frame{} { m_nSpeed = 15; }

DrPTZ_Bewator_Solaris_Dome::~DrPTZ_Bewator_Solaris_Dome() = default;

// A pattern frame (data1 3C) carries 01 in byte 5 and leaves byte 6 as the
// previous frame left it; a frame without data stops, so its speeds are 0.
void DrPTZ_Bewator_Solaris_Dome::SendFrame(unsigned char command, unsigned char data1, unsigned char data2,
                                           unsigned char data3, int length) {
  m_frame[0] = static_cast<unsigned char>(ID() - 1);
  m_frame[1] = static_cast<unsigned char>(command | 0x10);
  m_frame[2] = data1;
  m_frame[3] = data2;
  m_frame[4] = data3;
  if (data1 == 0x3C) {
    m_frame[5] = 0x01;
  } else if (data1 == 0 && data2 == 0 && data3 == 0) {
    m_frame[5] = m_frame[6] = 0x00;
  } else {
    m_frame[5] = m_frame[6] = SpeedValue();
  }
  Begin();
  Send(reinterpret_cast<char*>(m_frame), length);
  End();
}

// Key bits of the moves: 08 up, 10 down, 02 right, 04 left.
void DrPTZ_Bewator_Solaris_Dome::StartMove(ptz::Heading h) {
  Key(ptz::HeadingBits(h, {0x08, 0x10, 0x02, 0x04}), 0x00);
}

PTZ_HEADING_MOVES(DrPTZ_Bewator_Solaris_Dome, StartMove)

void DrPTZ_Bewator_Solaris_Dome::Stop() {
  Key(0x00, 0x00, 0x40);
  Key(0x00, 0x00);
}

void DrPTZ_Bewator_Solaris_Dome::ZoomIn(bool pulse) {
  Key(0x20, 0x00);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_Bewator_Solaris_Dome::ZoomOut(bool pulse) {
  Key(0x40, 0x00);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_Bewator_Solaris_Dome::FocusFar(bool pulse) {
  Key(0x80, 0x00);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_Bewator_Solaris_Dome::FocusNear(bool pulse) {
  Key(0x00, 0x01);
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_Bewator_Solaris_Dome::IrisOpen(bool pulse) {
  Key(0x00, 0x04);
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_Bewator_Solaris_Dome::IrisClose(bool pulse) {
  Key(0x00, 0x02);
  DrPTZ::IrisClose(pulse);
}

// Presets 0 to 100, counted from 1 by the dome.
void DrPTZ_Bewator_Solaris_Dome::SetPreset(int n) {
  if (n < 0 || n > 100) return;
  SendSpeed();
  SendFrame(0x00, 0x13, static_cast<unsigned char>(n + 1), 0x00, 4);
}

void DrPTZ_Bewator_Solaris_Dome::GotoPreset(int n) {
  if (n < 0 || n > 100) return;
  SendSpeed();
  SendFrame(0x00, 0x12, static_cast<unsigned char>(n + 1), 0x00, 4);
}

// The dome has one tour: recall of "preset" FF.
void DrPTZ_Bewator_Solaris_Dome::StartTour(int) {
  SendSpeed();
  SendFrame(0x00, 0x12, 0xFF, 0x00, 4);
}

void DrPTZ_Bewator_Solaris_Dome::StartPattern(int n) {
  if (n < 0 || n > 4) return;
  SendFrame(0x00, 0x3C, 0x02, static_cast<unsigned char>(n - 1), 6);
}
