// The XOR check byte that several serial protocols end their frames with:
// the XOR of a run of frame bytes.
#pragma once

namespace ptz {
inline unsigned char ByteXor(const unsigned char* bytes, int n) {
  unsigned char x = 0;
  for (int i = 0; i < n; ++i) x ^= bytes[i];
  return x;
}
}  // namespace ptz
