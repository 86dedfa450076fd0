#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ipp/ippi_extra.h"

namespace image_extra_test {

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

// The one-pass conversion gives the bytes of the two-step chain through the
// packed 4:2:2 image: widths around the wide kernel's 32 pixels (its tail),
// odd sizes (the even part, the rest untouched) and padded rows. Saturated
// colours make the clamping before the row mean matter.
TEST(IppImageColor, OnePassToPlanarMatchesThePackedChain) {
  const struct {
    int w, h, pad;
  } cases[] = {{2, 2, 0}, {30, 4, 0}, {32, 2, 0}, {34, 6, 5}, {65, 7, 0}, {96, 3, 3}, {704, 10, 0}};
  std::mt19937 rng(11);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " pad " << c.pad);
    const int srcStep = 3 * c.w + c.pad, yStep = c.w + c.pad, cStep = c.w / 2 + c.pad;
    std::vector<Ipp8u> src(static_cast<size_t>(srcStep) * c.h);
    for (auto& b : src) {
      const unsigned r = rng();
      b = (r & 3) == 0 ? 0 : (r & 3) == 1 ? 255 : static_cast<Ipp8u>(r >> 8);
    }
    const size_t lumaBytes = static_cast<size_t>(yStep) * c.h, chromaBytes = static_cast<size_t>(cStep) * (c.h / 2);
    std::vector<Ipp8u> ours(lumaBytes + 2 * chromaBytes, 0xA5), theirs(ours);
    std::vector<Ipp8u> packed(static_cast<size_t>(2 * c.w) * c.h);
    auto planesOf = [&](std::vector<Ipp8u>& v, Ipp8u* p[3]) {
      p[0] = v.data();
      p[1] = v.data() + lumaBytes;
      p[2] = v.data() + lumaBytes + chromaBytes;
    };
    int steps[3] = {yStep, cStep, cStep};
    Ipp8u* a[3];
    Ipp8u* b[3];
    planesOf(ours, a);
    planesOf(theirs, b);
    ASSERT_EQ(ippiBGRToYCrCb420_8u_C3P3R(src.data(), srcStep, a, steps, {c.w, c.h}), ippStsNoErr);
    ASSERT_EQ(ippiBGRToYCbCr422_8u_C3C2R(src.data(), srcStep, packed.data(), 2 * c.w, {c.w, c.h}), ippStsNoErr);
    ASSERT_EQ(ippiYCbCr422ToYCrCb420_8u_C2P3R(packed.data(), 2 * c.w, b, steps, {c.w, c.h}), ippStsNoErr);
    EXPECT_EQ(ours, theirs);
  }
  Ipp8u* none[3] = {nullptr, nullptr, nullptr};
  int steps[3] = {2, 1, 1};
  Ipp8u px[12] = {};
  EXPECT_EQ(ippiBGRToYCrCb420_8u_C3P3R(px, 6, none, steps, {2, 2}), ippStsNullPtrErr);
  Ipp8u y[4], u[1], v[1];
  Ipp8u* planes[3] = {y, v, u};
  EXPECT_EQ(ippiBGRToYCrCb420_8u_C3P3R(px, 6, planes, steps, {1, 2}), ippStsSizeErr);
}

// Every byte goes through its own channel's table, whatever the row's length
// against the 64-byte blocks (the channel order restarts on every row, the
// last block is partial), on padded rows and in place; bytes outside the
// region are left alone.
TEST(IppImageLut, EachChannelThroughItsTable) {
  std::mt19937 rng(7);
  std::vector<Ipp8u> t[3];
  for (auto& table : t) {
    table.resize(256);
    for (auto& b : table) b = static_cast<Ipp8u>(rng());
  }
  const Ipp8u* const tables[3] = {t[0].data(), t[1].data(), t[2].data()};
  const struct {
    int w, h, pad;
    bool inPlace;
  } cases[] = {{1, 1, 0, false}, {21, 3, 0, false}, {22, 2, 1, false}, {43, 4, 7, false},
               {64, 3, 0, true},  {100, 5, 3, true},  {704, 2, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " pad " << c.pad << (c.inPlace ? " in place" : ""));
    const int step = 3 * c.w + c.pad;
    std::vector<Ipp8u> src(static_cast<size_t>(step) * c.h);
    for (auto& b : src) b = static_cast<Ipp8u>(rng());
    std::vector<Ipp8u> expected = src;
    for (int y = 0; y < c.h; ++y)
      for (int i = 0; i < 3 * c.w; ++i) expected[y * step + i] = t[i % 3][src[y * step + i]];
    std::vector<Ipp8u> dst = c.inPlace ? src : std::vector<Ipp8u>(src);
    ASSERT_EQ(ippiLUTPalette_8u_C3R(c.inPlace ? dst.data() : src.data(), step, dst.data(), step, {c.w, c.h},
                                    tables, 8),
              ippStsNoErr);
    EXPECT_EQ(dst, expected);
  }
  Ipp8u px[3] = {1, 2, 3};
  const Ipp8u* const noTable[3] = {t[0].data(), nullptr, t[2].data()};
  EXPECT_EQ(ippiLUTPalette_8u_C3R(px, 3, px, 3, {1, 1}, noTable, 8), ippStsNullPtrErr);
  EXPECT_EQ(ippiLUTPalette_8u_C3R(px, 3, px, 3, {0, 1}, tables, 8), ippStsSizeErr);
  EXPECT_EQ(ippiLUTPalette_8u_C3R(px, 3, px, 3, {1, 1}, tables, 4), ippStsBadArgErr);
  EXPECT_EQ(px[0], 1);
}

}  // namespace

}  // namespace image_extra_test
