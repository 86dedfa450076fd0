/*
 * Checks YUV to RGB conversion against a floating-point BT.601 calculation and, when libyuv is
 * built in, against that library. Two pixels are compared by their largest channel difference, so
 * a test can keep one running maximum over a whole picture and assert on it at the end. The
 * picture tests feed seeded random planes to the converters, which makes a failure repeatable and
 * includes bytes outside the video range.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "convert.h"
#ifdef VISTREL_HAVE_LIBYUV
#include <libyuv/convert_argb.h>
#endif

namespace convert_test {

namespace {

using namespace vistrel::ddraw;

// BT.601 with video-range levels, straight from the definition.
std::uint32_t reference(int y, int u, int v) {
  // Stretches luma so that 16 becomes 0 and 235 becomes 255 (219 * 1.164383 = 255).
  const double yy = 1.164383 * (y - 16);
  // Clamping keeps each channel within 8 bits; otherwise it would spill into its neighbour when
  // shifted and combined.
  auto c = [](double x) { return static_cast<std::uint32_t>(std::clamp(std::lround(x), 0L, 255L)); };
  return (c(yy + 1.596027 * (v - 128)) << 16) | (c(yy - 0.391762 * (u - 128) - 0.812968 * (v - 128)) << 8) |
         c(yy + 2.017232 * (u - 128));
}

int worstChannel(std::uint32_t a, std::uint32_t b) {
  int worst = 0;
  // The shifts stop at 16, so the top byte is ignored and an alpha value there cannot count as a
  // difference.
  for (int s = 0; s < 24; s += 8) worst = std::max(worst, std::abs(static_cast<int>((a >> s) & 255) - static_cast<int>((b >> s) & 255)));
  return worst;
}

TEST(DirectDrawConvert, KnownColoursOfTheVideoRange) {
  struct Case { int y, u, v; std::uint32_t rgb; } cases[] = {
      {16, 128, 128, 0x000000}, {235, 128, 128, 0xFFFFFF}, {81, 90, 240, 0xFF0000},
      {145, 54, 34, 0x00FF00},  {41, 240, 110, 0x0000FF}, {126, 128, 128, 0x808080},
  };
  // One step of slack is needed: 81, 90, 240 gives red 75.68 + 178.76 = 254.44, which rounds to
  // 254, not 255.
  for (const auto& c : cases) EXPECT_LE(worstChannel(yuvToRgb(c.y, c.u, c.v), c.rgb), 1) << c.y << "," << c.u << "," << c.v;
}

TEST(DirectDrawConvert, EveryYuvTripleWithinOneOfTheDefinition) {
  int worst = 0;
  // Steps of 3 and 5 divide 255 exactly, so the sampled grid still includes both extremes, where
  // clamping matters.
  for (int y = 0; y < 256; y += 3)
    for (int u = 0; u < 256; u += 5)
      for (int v = 0; v < 256; v += 5) worst = std::max(worst, worstChannel(yuvToRgb(y, u, v), reference(y, u, v)));
  EXPECT_LE(worst, 1);
}

struct Frame {
  int w, h;
  std::vector<std::uint8_t> y, u, v;
  // Width and height must be even, as each chroma sample covers a 2x2 block. v is sized from u, so
  // u has to stay declared before it.
  Frame(int width, int height, unsigned seed) : w(width), h(height), y(w * h), u(w / 2 * (h / 2)), v(u.size()) {
    std::mt19937 rng(seed);
    for (auto& b : y) b = static_cast<std::uint8_t>(rng());
    for (auto& b : u) b = static_cast<std::uint8_t>(rng());
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  }
};

TEST(DirectDrawConvert, Yv12PictureAgreesWithTheDefinitionPixelByPixel) {
  Frame f(66, 10, 7);
  std::vector<std::uint32_t> out(f.w * f.h);
  yv12ToRgb32(f.y.data(), f.w, f.v.data(), f.u.data(), f.w / 2, reinterpret_cast<std::uint8_t*>(out.data()), f.w * 4,
              f.w, f.h);
  int worst = 0;
  for (int r = 0; r < f.h; ++r)
    for (int x = 0; x < f.w; ++x) {
      // Pixel x = 5, r = 3 uses chroma sample 1 * 33 + 2 = 35.
      int c = (r / 2) * (f.w / 2) + x / 2;
      worst = std::max(worst, worstChannel(out[r * f.w + x], reference(f.y[r * f.w + x], f.u[c], f.v[c])));
    }
  EXPECT_LE(worst, 1);
}

#ifdef VISTREL_HAVE_LIBYUV
// libyuv's I420ToARGB is an independent BT.601 (video range) conversion; its
// 6-bit coefficients allow it a little more error than ours.
TEST(DirectDrawConvert, Yv12AndYuy2AgreeWithLibyuv) {
  Frame f(1024, 768, 3);
  std::vector<std::uint32_t> ours(f.w * f.h), theirs(f.w * f.h);
  yv12ToRgb32(f.y.data(), f.w, f.v.data(), f.u.data(), f.w / 2, reinterpret_cast<std::uint8_t*>(ours.data()), f.w * 4,
              f.w, f.h);
  // Here U comes before V, the reverse of the yv12ToRgb32 arguments.
  libyuv::I420ToARGB(f.y.data(), f.w, f.u.data(), f.w / 2, f.v.data(), f.w / 2,
                     reinterpret_cast<std::uint8_t*>(theirs.data()), f.w * 4, f.w, f.h);
  int worst = 0;
  for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, worstChannel(ours[i], theirs[i]));
  EXPECT_LE(worst, 3);

  // Packs just the first row, two bytes per pixel. At x = 2, bytes 4 to 7 become Y2, U1, Y3, V1.
  std::vector<std::uint8_t> yuy2(f.w * 2);
  for (int x = 0; x < f.w; x += 2) {
    yuy2[2 * x] = f.y[x];
    yuy2[2 * x + 1] = f.u[x / 2];
    yuy2[2 * x + 2] = f.y[x + 1];
    yuy2[2 * x + 3] = f.v[x / 2];
  }
  std::vector<std::uint32_t> row(f.w), ref(f.w);
  yuy2RowToRgb32(yuy2.data(), row.data(), f.w);
  libyuv::YUY2ToARGB(yuy2.data(), f.w * 2, reinterpret_cast<std::uint8_t*>(ref.data()), f.w * 4, f.w, 1);
  worst = 0;
  for (int x = 0; x < f.w; ++x) worst = std::max(worst, worstChannel(row[x], ref[x]));
  EXPECT_LE(worst, 3);
}
#endif

}  // namespace

}  // namespace convert_test
