// GSP GSSC-7344 camera driver.
#include "drivers/gsp_gssc7344.h"

#include <initializer_list>

#include "drivers/frame_sum.h"

namespace {
// Sends one eight-byte frame per key from a buffer held in the object. SendFrame opens with Begin,
// has BuildFrame fill the buffer and its check, sends it and closes with End. Moves and zooms send
// their keys first and then call the base operation with the pulse flag.
constexpr unsigned char kUp = 0x07, kDown = 0x06, kRight = 0x08, kLeft = 0x09;
}  // namespace

DrPTZ_GSP_GSSC7344N::DrPTZ_GSP_GSSC7344N() : m_frame{} {}

void DrPTZ_GSP_GSSC7344N::BuildFrame(unsigned char command, unsigned char data1, unsigned char data2) {
  m_frame[0] = 0xA5;
  m_frame[1] = 0x01;
  m_frame[2] = static_cast<unsigned char>(ID());
  m_frame[3] = command;
  m_frame[4] = data1;
  m_frame[5] = data2;
  m_frame[6] = 0x5A;
  // The check comes last because it reads bytes 1 to 5 of the buffer; the 5A is left out. Key 07
  // for address 1 gives 01 + 01 + 07 + 00 + 00 = 09.
  m_frame[7] = Checksum();
}

unsigned char DrPTZ_GSP_GSSC7344N::Checksum() { return ptz::ByteSum(m_frame + 1, 5); }

void DrPTZ_GSP_GSSC7344N::SendFrame(unsigned char command, unsigned char data1) {
  Begin();
  BuildFrame(command, data1, 0x00);
  Send(reinterpret_cast<char*>(m_frame), sizeof m_frame);
  End();
}

// Each move: its command (or the two of a diagonal), then the base pulse.
#define GSSC_MOVE(dir, ...)                                           \
  void DrPTZ_GSP_GSSC7344N::MoveTo##dir(bool pulse) {                \
    for (unsigned char command : {__VA_ARGS__}) SendFrame(command);  \
    DrPTZ::MoveTo##dir(pulse);                                       \
  }
// A diagonal sends two complete frames with no pause between them, then makes one base call: NE is
// 07, then 08.
GSSC_MOVE(N, kUp)
GSSC_MOVE(S, kDown)
GSSC_MOVE(E, kRight)
GSSC_MOVE(W, kLeft)
GSSC_MOVE(NE, kUp, kRight)
GSSC_MOVE(SE, kRight, kDown)
GSSC_MOVE(SW, kDown, kLeft)
GSSC_MOVE(NW, kLeft, kUp)
#undef GSSC_MOVE

void DrPTZ_GSP_GSSC7344N::ZoomIn(bool pulse) {
  SendFrame(0x0B);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_GSP_GSSC7344N::ZoomOut(bool pulse) {
  SendFrame(0x0C);
  DrPTZ::ZoomOut(pulse);
}
