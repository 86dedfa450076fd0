// The 7-byte A5 frame of Hitron-style domes and receivers: A5, address,
// command, data 1, data 2, 55 and the sum of the six bytes before it.
// Numbers travel as two nibbles with bit 7 set, and a move's speed as one
// byte of a pan nibble and a tilt nibble, 8 meaning that axis is still.
#pragma once

#include "drivers/frame_sum.h"

namespace ptz {

constexpr int kA5FrameSize = 7;

inline void FillA5Frame(unsigned char* frame, int address, unsigned char command, unsigned char data1,
                        unsigned char data2) {
  frame[0] = 0xA5;
  frame[1] = static_cast<unsigned char>(address);
  frame[2] = command;
  frame[3] = data1;
  frame[4] = data2;
  frame[5] = 0x55;
  frame[6] = ByteSum(frame, 6);
}

inline unsigned char HighNibbleByte(int v) { return static_cast<unsigned char>(0x80 | (v >> 4)); }
inline unsigned char LowNibbleByte(int v) { return static_cast<unsigned char>(0x80 | (v & 0x0F)); }

// Direction bits of a move mask.
constexpr int kA5Up = 0x01, kA5Down = 0x02, kA5Right = 0x04, kA5Left = 0x08;

// Pan nibble (right, else left) times 16 plus tilt nibble (down, else up)
// for Speed 0 to 15; any other Speed leaves both axes at 8. The dome's
// tables are not mirror images of each other.
inline unsigned char PanTiltSpeedByte(int mask, int speed) {
  static constexpr unsigned char kRight[16] = {9, 9, 9, 10, 10, 11, 11, 12, 12, 12, 13, 13, 13, 15, 15, 15};
  static constexpr unsigned char kLeft[16] = {7, 7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 1};
  static constexpr unsigned char kUp[16] = {9, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 15};
  static constexpr unsigned char kDown[16] = {7, 7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 2, 2, 2};
  const bool known = speed >= 0 && speed < 16;
  unsigned char pan = 8, tilt = 8;
  if (known && (mask & kA5Right))
    pan = kRight[speed];
  else if (known && (mask & kA5Left))
    pan = kLeft[speed];
  if (known && (mask & kA5Down))
    tilt = kDown[speed];
  else if (known && (mask & kA5Up))
    tilt = kUp[speed];
  return static_cast<unsigned char>(pan << 4 | tilt);
}

}  // namespace ptz
