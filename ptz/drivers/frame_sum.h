// The additive check byte that several serial protocols end their frames
// with: the sum of a run of frame bytes, modulo 256.
#pragma once

namespace ptz {
inline unsigned char ByteSum(const unsigned char* bytes, int n) {
  unsigned sum = 0;
  for (int i = 0; i < n; ++i) sum += bytes[i];
  return static_cast<unsigned char>(sum);
}
}  // namespace ptz
