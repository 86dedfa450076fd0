// The check bytes serial protocols end their frames with, over a run of
// frame bytes.
#pragma once

namespace ptz {

// The sum modulo 256.
inline unsigned char ByteSum(const unsigned char* bytes, int n) {
  unsigned sum = 0;
  for (int i = 0; i < n; ++i) sum += bytes[i];
  return static_cast<unsigned char>(sum);
}

// The sum's low seven bits.
inline unsigned char SevenBitSum(const unsigned char* bytes, int n) {
  return static_cast<unsigned char>(ByteSum(bytes, n) & 0x7F);
}

// The sum with the bits of mask inverted.
inline unsigned char MaskedSum(const unsigned char* bytes, int n, unsigned char mask) {
  return static_cast<unsigned char>(ByteSum(bytes, n) ^ mask);
}

// Puts at frame[n] the byte that makes frame[0..n] sum to zero.
inline void PutZeroSumCheck(unsigned char* frame, int n) {
  frame[n] = static_cast<unsigned char>(0x100 - ByteSum(frame, n));
}

// The exclusive or of the bytes.
inline unsigned char ByteXor(const unsigned char* bytes, int n) {
  unsigned char x = 0;
  for (int i = 0; i < n; ++i) x ^= bytes[i];
  return x;
}

}  // namespace ptz
