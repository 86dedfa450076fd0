#include <gtest/gtest.h>

#include <vector>

#include "ipp/ippi_extra.h"

namespace {

TEST(IppImageResize, CubicScalesWholeRegionAndKeepsFlatAreas) {
  // 4 x 2 source: a flat left half (50) and a flat right half (200).
  const std::vector<Ipp8u> src = {50, 50, 200, 200, 50, 50, 200, 200};
  std::vector<Ipp8u> dst(8 * 4 + 1, 7);
  ASSERT_EQ(ippiResize_8u_C1R(src.data(), {4, 2}, 4, {0, 0, 4, 2}, dst.data(), 8, {8, 4}, 2.0, 2.0,
                              IPPI_INTER_CUBIC),
            ippStsNoErr);
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(dst[y * 8 + 0], 50) << y;
    EXPECT_EQ(dst[y * 8 + 7], 200) << y;
    EXPECT_LT(dst[y * 8 + 3], dst[y * 8 + 4]) << y;  // the edge rises between the halves
  }
  EXPECT_EQ(dst[32], 7);  // nothing written past the region
  // Halving picks up the two halves again.
  std::vector<Ipp8u> half(4 * 2);
  ippiResize_8u_C1R(dst.data(), {8, 4}, 8, {0, 0, 8, 4}, half.data(), 4, {4, 2}, 0.5, 0.5,
                    IPPI_INTER_CUBIC);
  EXPECT_NEAR(half[4], 50, 8);
  EXPECT_NEAR(half[7], 200, 8);
  // Bad arguments touch nothing.
  EXPECT_EQ(ippiResize_8u_C1R(nullptr, {4, 2}, 4, {0, 0, 4, 2}, dst.data(), 8, {8, 4}, 2, 2,
                              IPPI_INTER_CUBIC),
            ippStsNullPtrErr);
  EXPECT_EQ(ippiResize_8u_C1R(src.data(), {4, 2}, 4, {0, 0, 4, 2}, dst.data(), 8, {8, 4}, 2, 2, 3),
            ippStsBadArgErr);
}

TEST(IppImageColor, CbFirstPlanarOrder) {
  // Two rows of one pixel pair: Y0 Cb Y1 Cr.
  const std::vector<Ipp8u> packed = {10, 100, 20, 200, 30, 110, 40, 210};
  Ipp8u y[4], cb[1], cr[1];
  Ipp8u* planes[3] = {y, cb, cr};
  int steps[3] = {2, 1, 1};
  ASSERT_EQ(ippiYCbCr422ToYCbCr420_8u_C2P3R(packed.data(), 4, planes, steps, {2, 2}), ippStsNoErr);
  EXPECT_EQ(y[0], 10);
  EXPECT_EQ(y[3], 40);
  EXPECT_EQ(cb[0], 105);
  EXPECT_EQ(cr[0], 205);
}

}  // namespace
