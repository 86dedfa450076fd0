// The in-house ADPCM bit reader and block decoder, called directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "adpcm_hybrid.h"

namespace adpcm_hybrid_test {

namespace {

using vox::ADPCM_Hybrid;

TEST(AdpcmHybrid, ReadBitsMostSignificantFirstAcrossBytes) {
  const unsigned char data[] = {0xB4, 0x6D, 0xF0};  // 10110100 01101101 11110000
  struct Read {
    int n;
    bool signExtend;
    int value;
  };
  const Read reads[] = {
      {3, false, 5},    // 101
      {3, true, -3},    // 101, two's complement
      {5, false, 3},    // 00 + 011 from the second byte
      {2, true, 1},     // 01
      {4, true, -5},    // 101 + 1 from the third byte
      {7, false, 112},  // 1110000
      {1, false, -1},   // nothing left within the limit
  };
  ADPCM_Hybrid d;
  d.ResetReader(3);
  for (const Read& r : reads) EXPECT_EQ(d.ReadBits(data, r.n, r.signExtend), r.value) << r.n;
  // n = 0 rewinds to the first bit.
  EXPECT_EQ(d.ReadBits(data, 0, false), 0);
  EXPECT_EQ(d.ReadBits(data, 3, false), 5);
}

TEST(AdpcmHybrid, ReadBitsStopsAtTheLimit) {
  const unsigned char data[] = {0xFF, 0xFF, 0x12};  // the third byte is past the limit
  ADPCM_Hybrid d;
  d.ResetReader(2);
  EXPECT_EQ(d.ReadBits(data, 5, false), 31);
  EXPECT_EQ(d.ReadBits(data, 5, false), 31);
  EXPECT_EQ(d.ReadBits(data, 5, false), 31);  // bits 10..14
  EXPECT_EQ(d.ReadBits(data, 2, false), -1);  // only one bit left
  EXPECT_EQ(d.ReadBits(data, 1, false), 1);
  EXPECT_EQ(d.ReadBits(data, 1, false), -1);
}

TEST(AdpcmHybrid, DecodeWorkedExampleAndFreshStartEveryBlock) {
  ADPCM_Hybrid d;
  d.SetFormat(8000, 3);
  d.Reset();
  const unsigned char codes[] = {0x68, 0x80, 0x00};
  const std::vector<short> expected = {60, 130, 173, 173, 173, 173, 173, 173};
  for (int call = 0; call < 2; ++call) {
    std::vector<short> out(8, 0);
    EXPECT_EQ(d.Decode(codes, out.data(), 8, false), 0);
    EXPECT_EQ(out, expected) << "call " << call;
  }
  // Two codes of a block with a header: 7 and -1 at 4 bits.
  d.SetFormat(8000, 4);
  const unsigned char block[] = {0x10, 0x00, 0xF4, 0x01, 0x7F};
  std::vector<short> out(2, 0);
  d.Decode(block, out.data(), 2, true);
  EXPECT_EQ(out, (std::vector<short>{3516, 2313}));
}

// A header step of 640 makes the next step 10 x the multiplier of the first
// code's magnitude, which a second code of 1 adds to the output.
TEST(AdpcmHybrid, EveryMultiplierScalesTheStep) {
  const std::vector<std::vector<int>> multipliers = {
      {51, 102},
      {58, 58, 80, 112},
      {58, 58, 58, 58, 77, 102, 128, 154},
      {58, 58, 58, 58, 61, 61, 61, 61, 77, 96, 115, 134, 154, 173, 192, 211}};
  ADPCM_Hybrid d;
  for (int bits = 2; bits <= 5; ++bits) {
    d.SetFormat(8000, bits);
    const int levels = 1 << (bits - 1);
    for (int c = -levels; c < levels; ++c) {
      // Header: predictor 0, step 640; codes c, 1, then zeros.
      std::vector<unsigned char> block = {0x00, 0x00, 0x80, 0x02};
      std::uint64_t codes = (static_cast<std::uint64_t>(c) & ((1u << bits) - 1)) << (7 * bits) |
                            std::uint64_t{1} << (6 * bits);
      for (int i = bits - 1; i >= 0; --i) block.push_back(static_cast<unsigned char>(codes >> (8 * i)));
      std::vector<short> out(8, 0);
      d.Decode(block.data(), out.data(), 8, true);
      const int m = std::min(c < 0 ? -c : c, levels - 1);
      EXPECT_EQ(out[0], c * 640) << bits << " bits, code " << c;
      EXPECT_EQ(out[1] - out[0], multipliers[bits - 2][m] * 10) << bits << " bits, code " << c;
    }
  }
}

TEST(AdpcmHybrid, SetFormatIgnoresWidthsWithoutTables) {
  ADPCM_Hybrid d;
  for (int bits : {0, 1, 6, -3}) {
    d.SetFormat(8000, bits);
    EXPECT_EQ(d.BitsPerCode(), 3) << bits;
  }
  d.SetFormat(8000, 5);
  EXPECT_EQ(d.BitsPerCode(), 5);
}

}  // namespace

}  // namespace adpcm_hybrid_test
