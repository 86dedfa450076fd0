// Check bytes built on the additive sum of frame_sum.h: kept to seven bits
// for lines whose receivers reserve the eighth bit, or turned by a fixed
// mask.
#pragma once

#include "drivers/frame_sum.h"

namespace ptz {
inline unsigned char SevenBitSum(const unsigned char* bytes, int n) {
  return static_cast<unsigned char>(ByteSum(bytes, n) & 0x7F);
}

inline unsigned char MaskedSum(const unsigned char* bytes, int n, unsigned char mask) {
  return static_cast<unsigned char>(ByteSum(bytes, n) ^ mask);
}
}  // namespace ptz
