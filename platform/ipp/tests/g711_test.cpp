// G.711 expansion: every code of both laws against libspandsp's expansion.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <spandsp/telephony.h>
#include <spandsp/bit_operations.h>
#include <spandsp/g711.h>

#include "ipp/ippsc.h"

namespace g711_test {

namespace {

// Each code sits at the index equal to its value, so output element i is the expansion of code i.
std::vector<Ipp8u> allCodes() {
  std::vector<Ipp8u> codes(256);
  for (int i = 0; i < 256; ++i) codes[i] = static_cast<Ipp8u>(i);
  return codes;
}

TEST(IppG711, EveryCodeOfBothLawsMatchesReference) {
  const std::vector<Ipp8u> codes = allCodes();
  std::vector<Ipp16s> mu(256), a(256);
  ASSERT_EQ(ippsMuLawToLin_8u16s(codes.data(), mu.data(), 256), ippStsNoErr);
  ASSERT_EQ(ippsALawToLin_8u16s(codes.data(), a.data(), 256), ippStsNoErr);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(mu[i], ulaw_to_linear(static_cast<uint8_t>(i))) << "mu-law " << i;
    EXPECT_EQ(a[i], alaw_to_linear(static_cast<uint8_t>(i))) << "A-law " << i;
  }
  // Landmarks of the recommendation's tables on the 16-bit scale.
  EXPECT_EQ(mu[0xFF], 0);
  // Mu-law bytes are stored inverted: 0x00 becomes 0xFF, the negative sign with segment 7 and step
  // 15, giving ((15 * 8 + 132) << 7) - 132 = 32124.
  EXPECT_EQ(mu[0x00], -32124);
  EXPECT_EQ(mu[0x80], 32124);
  // A-law bytes are XORed with 0x55: 0xD5 becomes 0x80, positive with segment and step 0, so the
  // smallest magnitude is 8 and no code gives 0.
  EXPECT_EQ(a[0xD5], 8);
  EXPECT_EQ(a[0x55], -8);
  EXPECT_EQ(a[0xAA], 32256);
}

TEST(IppG711, RejectsBadArgumentsWithoutWriting) {
  const Ipp8u in[2] = {0x00, 0x80};
  for (auto expand : {ippsMuLawToLin_8u16s, ippsALawToLin_8u16s}) {
    // Both laws expand to multiples of 4, so a 5 still in place proves that the element was not
    // written.
    Ipp16s out[2] = {5, 5};
    EXPECT_EQ(expand(nullptr, out, 2), ippStsNullPtrErr);
    EXPECT_EQ(expand(in, nullptr, 2), ippStsNullPtrErr);
    EXPECT_EQ(expand(in, out, 0), ippStsSizeErr);
    EXPECT_EQ(expand(in, out, -1), ippStsSizeErr);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 5);
    // A length of 1 must write the first element and leave the second alone.
    EXPECT_EQ(expand(in, out, 1), ippStsNoErr);
    EXPECT_NE(out[0], 5);
    EXPECT_EQ(out[1], 5);
  }
}

}  // namespace

}  // namespace g711_test
