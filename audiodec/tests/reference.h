// Independent references for the tests: libspandsp's ITU-T conformant G.726
// coder, a code packer written apart from the library's unpacker, and a test
// signal.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include <spandsp/telephony.h>
#include <spandsp/bit_operations.h>
#include <spandsp/g711.h>
#include <spandsp/g726.h>

namespace vox::test {

inline int kbitsOf(int bits) { return bits * 8000; }

// Codes as one continuous bit stream, each code's least significant bit
// first, starting at bit 0 of the first byte.
inline std::vector<std::uint8_t> packLsbFirst(const std::vector<std::uint8_t>& codes, int bits) {
  std::vector<std::uint8_t> bytes;
  std::uint32_t acc = 0;
  int have = 0;
  for (std::uint8_t c : codes) {
    acc |= std::uint32_t{c} << have;
    have += bits;
    for (; have >= 8; have -= 8, acc >>= 8) bytes.push_back(static_cast<std::uint8_t>(acc));
  }
  if (have > 0) bytes.push_back(static_cast<std::uint8_t>(acc));
  return bytes;
}

// spandsp decoding: codes one per byte (packing "none"), or packed bytes with
// the packing given.
inline std::vector<std::int16_t> referenceDecode(int bits, const std::vector<std::uint8_t>& data,
                                                 int packing = G726_PACKING_NONE) {
  g726_state_t* s = g726_init(nullptr, kbitsOf(bits), G726_ENCODING_LINEAR, packing);
  std::vector<std::int16_t> out(data.size() * 8 / bits + 8);
  const int n = g726_decode(s, out.data(), data.data(), static_cast<int>(data.size()));
  g726_free(s);
  out.resize(n);
  return out;
}

inline std::vector<std::uint8_t> referenceEncode(int bits, const std::vector<std::int16_t>& pcm) {
  g726_state_t* s = g726_init(nullptr, kbitsOf(bits), G726_ENCODING_LINEAR, G726_PACKING_NONE);
  std::vector<std::uint8_t> codes(pcm.size());
  codes.resize(g726_encode(s, codes.data(), pcm.data(), static_cast<int>(pcm.size())));
  g726_free(s);
  return codes;
}

// Two tones and a sweep within the coder's 14-bit range; `n` samples.
inline std::vector<std::int16_t> testSignal(int n) {
  std::vector<std::int16_t> pcm(n);
  for (int i = 0; i < n; ++i)
    pcm[i] = static_cast<std::int16_t>(6000 * std::sin(i * 0.09) + 3000 * std::sin(i * 0.7) +
                                       4000 * std::sin(i * (0.01 + i * 2e-5)));
  return pcm;
}

}  // namespace vox::test
