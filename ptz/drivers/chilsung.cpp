// Chilsung receiver driver.
#include "drivers/chilsung.h"

#include "drivers/frame_sum.h"
#include "drivers/heading_bits.h"

// Turns lens and move calls into 7-byte frames, all built by SendFrame in m_frame, which must
// survive each send because the stop methods read bytes 4 and 5 of the previous frame to choose
// the bits they release.
DrPTZ_Chilsung::DrPTZ_Chilsung() : m_frame{} {}

DrPTZ_Chilsung::~DrPTZ_Chilsung() = default;

void DrPTZ_Chilsung::SendFrame(unsigned char action, int lens, int motion) {
  m_frame[0] = 0x2A;
  m_frame[1] = 0x05;
  m_frame[2] = static_cast<unsigned char>(ID());
  m_frame[3] = action;
  m_frame[4] = static_cast<unsigned char>(lens);
  m_frame[5] = static_cast<unsigned char>(motion);
  // Negated modulo 256: address 1, 'S' (53), lens 0 and motion 40 add up to 94, so the check is
  // 6C.
  m_frame[6] = static_cast<unsigned char>(0 - ptz::ByteSum(m_frame + 2, 4));
  Begin();
  Send(reinterpret_cast<char*>(m_frame), 7);
  End();
}

#define CHILSUNG_SET(name, lens, motion)    \
  void DrPTZ_Chilsung::name(bool pulse) {   \
    SendFrame(kSet, lens, motion);          \
    DrPTZ::name(pulse);                     \
  }
CHILSUNG_SET(ZoomIn, 0, kZoomIn)
CHILSUNG_SET(ZoomOut, 0, kZoomOut)
CHILSUNG_SET(FocusFar, kFar, 0)
CHILSUNG_SET(FocusNear, kNear, 0)
CHILSUNG_SET(IrisOpen, kOpen, 0)
CHILSUNG_SET(IrisClose, kClose, 0)
#undef CHILSUNG_SET

void DrPTZ_Chilsung::StartMove(ptz::Heading h) {
  // HeadingBits takes up, down, right, left, so kRight stands before kLeft.
  SendFrame(kSet, 0, ptz::HeadingBits(h, {kUp, kDown, kRight, kLeft}));
}

PTZ_HEADING_MOVES(DrPTZ_Chilsung, StartMove)
