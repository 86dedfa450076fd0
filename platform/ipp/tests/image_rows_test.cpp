// The colour conversions' row kernels over every width from 1 to 100, so
// that the wide steps (32 and 16 pixels), their joins and the plain tail
// are all checked against the floating-point equations, and nothing past a
// row is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "ipp/yuv_rows.h"

namespace image_rows_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using vistrel::ipp::YuvMatrix;

// The generator's sequence is fixed by the standard, so a seed gives the same bytes everywhere.
// Each plane gets its own seed, so that swapped planes do not go unnoticed.
Bytes randomBytes(std::size_t n, unsigned seed) {
  Bytes b(n);
  std::mt19937 rng(seed);
  for (auto& c : b) c = static_cast<std::uint8_t>(rng());
  return b;
}

// Clamps before rounding, so the result is within 0..255: -3.2 gives 0 and 254.5 gives 255.
int clampRound(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); }

// The reference coefficients for one matrix. gu and gv are stored as positive numbers and
// subtracted when green is computed.
struct Equations {
  const char* name;
  const YuvMatrix* matrix;
  double yOffset, yGain, bu, gu, gv, rv;
};

TEST(YuvRows, EveryWidthWithinOneOfItsEquationsAndNothingPastTheRow) {
  const Equations kinds[] = {
      {"studio", &vistrel::ipp::kBt601Studio, 16, 255.0 / 219, 2.017232, 0.391762, 0.812968, 1.596027},
      {"full", &vistrel::ipp::kYuvFullRange, 0, 1, 2.032, 0.394, 0.581, 1.140},
  };
  constexpr int kMax = 100, kGuard = 8;
  const Bytes y0 = randomBytes(kMax, 1), y1 = randomBytes(kMax, 2);
  // Two pixels share one chroma sample, and an odd width still needs one for its last pixel: at
  // width 5, pixel 4 reads u[2].
  const Bytes u = randomBytes(kMax / 2 + 1, 3), v = randomBytes(kMax / 2 + 1, 4);
  for (const Equations& e : kinds)
    for (int bpp : {3, 4})
      for (int w = 1; w <= kMax; ++w) {
        // Both rows are allocated anew for each width, with guard bytes of 0xEE right behind the
        // last pixel to catch a wide step that writes too far.
        Bytes d0(bpp * w + kGuard, 0xEE), d1(bpp * w + kGuard, 0xEE);
        vistrel::ipp::yuv420ToPixelRows(y0.data(), y1.data(), u.data(), v.data(), d0.data(), d1.data(), w,
                                        *e.matrix, bpp);
        int worst = 0;
        for (int row = 0; row < 2; ++row) {
          const Bytes& ys = row ? y1 : y0;
          const Bytes& d = row ? d1 : d0;
          for (int x = 0; x < w; ++x) {
            const double l = e.yGain * (ys[x] - e.yOffset), cu = u[x / 2] - 128.0, cv = v[x / 2] - 128.0;
            // The reference is in the order B, G, R, matching the bytes of a pixel.
            const int ref[3] = {clampRound(l + e.bu * cu), clampRound(l - e.gu * cu - e.gv * cv),
                                clampRound(l + e.rv * cv)};
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(d[bpp * x + c] - ref[c]));
            if (bpp == 4) {
              EXPECT_EQ(d[4 * x + 3], 0) << e.name << " width " << w;
            }
          }
          for (int g = 0; g < kGuard; ++g) EXPECT_EQ(d[bpp * w + g], 0xEE) << e.name << " width " << w;
        }
        EXPECT_LE(worst, 1) << e.name << " bytes " << bpp << " width " << w;
      }
}

TEST(YuvRows, OneRowAloneEqualsTheFirstOfAPair) {
  const Bytes y = randomBytes(70, 5), u = randomBytes(35, 6), v = randomBytes(35, 7);
  Bytes pair0(4 * 70), pair1(4 * 70), alone(4 * 70);
  // Both rows of the pair read the same luma, so the second output must equal the first as well.
  vistrel::ipp::yuv420ToPixelRows(y.data(), y.data(), u.data(), v.data(), pair0.data(), pair1.data(), 70,
                                  vistrel::ipp::kBt601Studio, 4);
  // A null second luma row together with a null second destination asks for a single row.
  vistrel::ipp::yuv420ToPixelRows(y.data(), nullptr, u.data(), v.data(), alone.data(), nullptr, 70,
                                  vistrel::ipp::kBt601Studio, 4);
  EXPECT_EQ(alone, pair0);
  EXPECT_EQ(alone, pair1);
}

TEST(YuvRows, BgrToYuy2EveryWidthWithinOneOfItsEquations) {
  constexpr int kMaxPairs = 60, kGuard = 8;
  const Bytes bgr = randomBytes(6 * kMaxPairs, 8);
  for (int pairs = 1; pairs <= kMaxPairs; ++pairs) {
    Bytes out(4 * pairs + kGuard, 0xEE);
    vistrel::ipp::bgrToYuy2Row(bgr.data(), out.data(), pairs);
    int worst = 0;
    for (int c = 0; c < pairs; ++c) {
      // Chroma is taken from the mean of the two pixels, kept unrounded here, while each pixel has
      // its own luma.
      double mean[3] = {};
      for (int k = 0; k < 2; ++k) {
        const std::uint8_t* p = &bgr[6 * c + 3 * k];
        // Luma goes to bytes 0 and 2 of the group; p[2] is red and p[0] blue. White gives 16 +
        // 0.859 * 255, about 235.
        worst = std::max(worst, std::abs(out[4 * c + 2 * k] - clampRound(16 + 0.257 * p[2] + 0.504 * p[1] + 0.098 * p[0])));
        for (int ch = 0; ch < 3; ++ch) mean[ch] += p[ch] / 2.0;
      }
      // Cb goes to byte 1 and Cr to byte 3. The weights of each add up to zero, so greys give 128.
      worst = std::max(worst, std::abs(out[4 * c + 1] - clampRound(128 - 0.148 * mean[2] - 0.291 * mean[1] + 0.439 * mean[0])));
      worst = std::max(worst, std::abs(out[4 * c + 3] - clampRound(128 + 0.439 * mean[2] - 0.368 * mean[1] - 0.071 * mean[0])));
    }
    EXPECT_LE(worst, 1) << "pairs " << pairs;
    for (int g = 0; g < kGuard; ++g) EXPECT_EQ(out[4 * pairs + g], 0xEE) << "pairs " << pairs;
  }
}

}  // namespace

}  // namespace image_rows_test
