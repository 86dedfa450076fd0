// CRX-1401 receiver driver.
#include "drivers/crx_1401.h"

#include "drivers/frame_sum.h"
#include "drivers/heading_bits.h"

// Sends each command as a 6-byte frame from m_frame, whose first two bytes are set here once and
// never rewritten, while SendFrame fills the other four on every call.
DrPTZ_CRX_1401::DrPTZ_CRX_1401() : m_frame{0x10, 0x02}, m_nRepeatTime(1) {}

DrPTZ_CRX_1401::~DrPTZ_CRX_1401() = default;

void DrPTZ_CRX_1401::SendFrame(unsigned char command, unsigned char data) {
  m_frame[2] = static_cast<unsigned char>(ID());
  m_frame[3] = command;
  m_frame[4] = data;
  // The sum covers the two fixed bytes as well: address 1 with zoom in gives 10 + 02 + 01 + 40 +
  // 04 = 57.
  m_frame[5] = ptz::ByteSum(m_frame, 5);
  Begin();
  Send(reinterpret_cast<char*>(m_frame), 6);
  End();
}

// Command 40 drives the lens: 04 tele, 08 wide, 02 far, 01 near.
#define CRX_1401_START(name, command, data)  \
  void DrPTZ_CRX_1401::name(bool pulse) {    \
    SendFrame(command, data);                \
    DrPTZ::name(pulse);                      \
  }
CRX_1401_START(ZoomIn, 0x40, 0x04)
CRX_1401_START(ZoomOut, 0x40, 0x08)
CRX_1401_START(FocusFar, 0x40, 0x02)
CRX_1401_START(FocusNear, 0x40, 0x01)
#undef CRX_1401_START

// Command 50 moves: data bits 08 up, 04 down, 02 left, 01 right.
void DrPTZ_CRX_1401::StartMove(ptz::Heading h) {
  // The order is up, down, right, left, so 01 comes before 02.
  SendFrame(0x50, ptz::HeadingBits(h, {0x08, 0x04, 0x01, 0x02}));
}

PTZ_HEADING_MOVES(DrPTZ_CRX_1401, StartMove)
