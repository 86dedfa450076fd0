// The check byte of frames that sum to zero: 256 minus the sum of the
// bytes before it, modulo 256.
#pragma once

#include "drivers/frame_sum.h"

namespace ptz {
// Stores the check of bytes 0 to n - 1 as byte n.
inline void PutZeroSumCheck(unsigned char* frame, int n) {
  frame[n] = static_cast<unsigned char>(0x100 - ByteSum(frame, n));
}
}  // namespace ptz
