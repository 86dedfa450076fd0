// The 6-byte frame of several zoom camera modules (Honeywell HDC, Hitron
// and Costar modules, LG cameras): C5, a group byte (5F for keys, AA for
// settings, or a device's own), a command, a value, the camera address and
// the sum of those five bytes.
#pragma once

#include "drivers/frame_sum.h"

namespace ptz {

constexpr int kC5FrameSize = 6;

inline void FillC5Frame(unsigned char* frame, unsigned char group, unsigned char command, unsigned char value,
                        int address) {
  frame[0] = 0xC5;
  frame[1] = group;
  frame[2] = command;
  frame[3] = value;
  frame[4] = static_cast<unsigned char>(address);
  frame[5] = ByteSum(frame, 5);
}

}  // namespace ptz
