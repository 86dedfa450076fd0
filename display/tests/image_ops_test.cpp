// Image operations on frames: layouts, equations, the worked cases of the
// operations, and refusal of bad input without writing past a buffer.
#include "display/image_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "windows.h"

namespace image_ops_test {

namespace {

using Bytes = std::vector<unsigned char>;

// A buffer with guard bytes on both sides, to catch writes past its ends.
class Guarded {
 public:
  // The buffer holds a guard, then n bytes of fill, then a second guard. begin() depends on data_
  // alone, so it may be called here before n_ is set.
  explicit Guarded(std::size_t n, unsigned char fill = 0) : data_(n + 2 * kGuard, kMark) {
    std::fill(begin(), begin() + n, fill);
    n_ = n;
  }
  // Operations under test receive this pointer, so an overrun or underrun of up to kGuard bytes
  // lands in memory this object owns, where guardsIntact() can find it.
  unsigned char* begin() { return data_.data() + kGuard; }
  unsigned char& operator[](std::size_t i) { return begin()[i]; }
  std::size_t size() const { return n_; }
  // Checks both guards in one pass. With n_ = 16 it reads bytes 0 to 4095 and 4112 to 8207 of
  // data_. A stray write that happens to store the mark value goes unnoticed.
  bool guardsIntact() const {
    for (std::size_t i = 0; i < kGuard; ++i)
      if (data_[i] != kMark || data_[kGuard + n_ + i] != kMark) return false;
    return true;
  }
  Bytes contents() const { return Bytes(data_.begin() + kGuard, data_.begin() + kGuard + n_); }

 private:
  static constexpr std::size_t kGuard = 4096;
  static constexpr unsigned char kMark = 0xA5;
  std::vector<unsigned char> data_;
  std::size_t n_;
};

// The cast makes the product a size_t, and the division comes last, so odd sizes round down: 7 x 5
// gives 105 / 2 = 52 bytes.
std::size_t frameBytes(int w, int h) { return static_cast<std::size_t>(w) * h * 3 / 2; }

// A smooth, colourful frame (the chroma varies slowly, as in real pictures).
Bytes makeFrame(int w, int h, unsigned seed = 1) {
  Bytes f(frameBytes(w, h));
  // The seed makes a frame repeatable within one build. Even with the noise, luma stays within 47
  // to 201, so the clamp below has nothing to cut at the sizes used here.
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-3, 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      f[y * w + x] = static_cast<unsigned char>(std::clamp(50 + (x * 130) / w + (y * 20) / h + noise(rng), 16, 235));
  // Plane order is Y, V, U. Tests that swapped the last two would still see plausible sizes but
  // wrong colours.
  unsigned char* v = f.data() + w * h;
  unsigned char* u = v + w * h / 4;
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w / 2; ++x) {
      // V climbs from left to right and U falls from top to bottom, both within 20 of the neutral
      // 128. For 96 x 64, V runs from 108 to 147 and U from 148 to 110.
      v[y * (w / 2) + x] = static_cast<unsigned char>(108 + (x * 40) / (w / 2));
      u[y * (w / 2) + x] = static_cast<unsigned char>(148 - (y * 40) / (h / 2));
    }
  return f;
}

// Keeps the low eight bits of each generator output. The sequence of std::mt19937 is fixed by the
// standard, so a seed names the same bytes everywhere.
Bytes randomBytes(std::size_t n, unsigned seed) {
  Bytes b(n);
  std::mt19937 rng(seed);
  for (auto& c : b) c = static_cast<unsigned char>(rng());
  return b;
}

int clampRound(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); }

struct Yuv {
  int y, u, v;
};

// Reference lookup for one pixel. Its four-pixel block shares a chroma sample: at width 64, pixel
// (5, 3) uses index 1 * 32 + 2 = 34. The result lists u before v although V is stored first.
Yuv sampleAt(const Bytes& f, int w, int h, int x, int y) {
  const unsigned char* vp = f.data() + w * h;
  const unsigned char* up = vp + w * h / 4;
  const int c = (y / 2) * (w / 2) + x / 2;
  return {f[y * w + x], up[c], vp[c]};
}

// ---- conversions against floating-point references -------------------------

TEST(ImageConversion, ToBgrAndRgb32MatchTheirEquationsWithinTwo) {
  // The two conversions use different equations, so each has its own reference and its own worst
  // error. The fourth byte of each RGB32 pixel is not compared.
  const int w = 64, h = 48;
  // Random samples reach the clamped corners of both equations.
  const Bytes f = randomBytes(frameBytes(w, h), 7);
  Bytes bgr(3 * w * h), rgb32(4 * w * h);
  ImageI420ToBGR(bgr.data(), f.data(), w, h);
  ImageI420ToRGB32(rgb32.data(), f.data(), w, h);
  int worstStudio = 0, worstFull = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Yuv s = sampleAt(f, w, h, x, y);
      // The BGR reference takes luma 16 as black, while the RGB32 reference uses luma unscaled: Y
      // = 16 with neutral chroma gives 0 in the first and 16 in the second.
      const double yy = 1.164 * (s.y - 16), u = s.u - 128, v = s.v - 128;
      // Both reference arrays are in memory order, blue, green, red, so c indexes the reference
      // and the output pixel alike.
      const int studio[3] = {clampRound(yy + 2.017 * u), clampRound(yy - 0.813 * v - 0.392 * u),
                             clampRound(yy + 1.596 * v)};
      const int full[3] = {clampRound(s.y + 2.032 * u), clampRound(s.y - 0.394 * u - 0.581 * v),
                           clampRound(s.y + 1.140 * v)};
      for (int c = 0; c < 3; ++c) {
        worstStudio = std::max(worstStudio, std::abs(bgr[3 * (y * w + x) + c] - studio[c]));
        worstFull = std::max(worstFull, std::abs(rgb32[4 * (y * w + x) + c] - full[c]));
      }
    }
  EXPECT_LE(worstStudio, 2);
  EXPECT_LE(worstFull, 2);
}

TEST(ImageConversion, Rgb32PitchLeavesTheRowTailsAlone) {
  // Each row has 32 bytes of pixels and 12 spare, giving a pitch of 44. The packed conversion
  // serves as the reference for the pixel bytes.
  const int w = 8, h = 4, pitch = 4 * w + 12;
  const Bytes f = makeFrame(w, h);
  Bytes packed(4 * w * h), pitched(pitch * h, 0x5C);
  ImageI420ToRGB32(packed.data(), f.data(), w, h);
  ImageI420ToRGB32Pitch(pitched.data(), pitch, f.data(), w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < 4 * w; x += 4)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(pitched[y * pitch + x + c], packed[y * 4 * w + x + c]);
    // The tail must still hold the fill value, since a caller's row padding does not belong to the
    // picture.
    for (int x = 4 * w; x < pitch; ++x) EXPECT_EQ(pitched[y * pitch + x], 0x5C);
  }
}

TEST(ImageConversion, BgrToI420MatchesTheInverseEquationsWithinTwo) {
  const int w = 32, h = 16;
  const Bytes bgr = randomBytes(3 * w * h, 11);
  Bytes f(frameBytes(w, h));
  ImageBGRToI420(f.data(), bgr.data(), w, h);
  // The picture is stored blue first, so 2 - c turns the R, G, B numbering of the equations into a
  // byte offset.
  auto rgbAt = [&](int x, int y, int c) { return bgr[3 * (y * w + x) + (2 - c)]; };  // c: 0 R, 1 G, 2 B
  int worst = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The weights add up to 0.859, so black gives 16 and white gives 16 + 219 = 235.
      const double ref = 16 + 0.257 * rgbAt(x, y, 0) + 0.504 * rgbAt(x, y, 1) + 0.098 * rgbAt(x, y, 2);
      worst = std::max(worst, std::abs(f[y * w + x] - clampRound(ref)));
    }
  // Chroma of a 2x2 block: the equations on the block's mean colour.
  const unsigned char* vp = f.data() + w * h;
  const unsigned char* up = vp + w * h / 4;
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w / 2; ++x) {
      // Averaging comes before the equations, so each chroma reference stands for four pixels.
      // Even sizes guarantee that every block is complete.
      double m[3] = {};
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
          for (int c = 0; c < 3; ++c) m[c] += rgbAt(2 * x + dx, 2 * y + dy, c) / 4.0;
      // The three weights cancel for grey, which gives 128. A pure blue block gives 128 + 0.439 *
      // 255, rounded to 240.
      const double u = 128 - 0.148 * m[0] - 0.291 * m[1] + 0.439 * m[2];
      const double v = 128 + 0.439 * m[0] - 0.368 * m[1] - 0.071 * m[2];
      worst = std::max(worst, std::abs(up[y * (w / 2) + x] - clampRound(u)));
      worst = std::max(worst, std::abs(vp[y * (w / 2) + x] - clampRound(v)));
    }
  EXPECT_LE(worst, 2);
}

// Filtering the same picture again and again must not shift its colours:
// each pass goes to 24 bits and back.
TEST(ImageConversion, BgrRoundTripKeepsTheFrame) {
  const int w = 96, h = 64;
  const Bytes original = makeFrame(w, h, 3);
  Bytes f = original, bgr(3 * w * h);
  // Each pass feeds on the result of the one before, so a bias too small to notice in a single
  // conversion adds up over eight.
  for (int pass = 0; pass < 8; ++pass) {
    ImageI420ToBGR(bgr.data(), f.data(), w, h);
    ImageBGRToI420(f.data(), bgr.data(), w, h);
  }
  int worst = 0;
  double drift = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    worst = std::max(worst, std::abs(f[i] - original[i]));
    // The sum keeps its sign: scattered rounding errors cancel, while a steady shift remains. That
    // is why the mean has a much tighter limit than the worst sample.
    drift += f[i] - original[i];
  }
  EXPECT_LE(worst, 3);
  EXPECT_LT(std::fabs(drift / f.size()), 0.5);
}

// ---- the operations' worked cases, one table -------------------------------

void caseChromaOrder() {
  // Luma and U stay at 128 while V is 200. By the BGR equations red is about 245 and blue about
  // 130, well beyond the margin of 50.
  const int w = 4, h = 4;
  Bytes f(frameBytes(w, h), 128);
  std::fill(f.begin() + w * h, f.begin() + w * h + w * h / 4, 200);  // plane 2
  Bytes bgr(3 * w * h), rgb32(4 * w * h);
  ImageI420ToBGR(bgr.data(), f.data(), w, h);
  ImageI420ToRGB32(rgb32.data(), f.data(), w, h);
  EXPECT_GT(bgr[2], bgr[0] + 50) << "plane 2 is V: red above blue";
  EXPECT_GT(rgb32[2], rgb32[0] + 50);
  // Exchanges the two chroma planes in place. The same picture must now lean to blue, which shows
  // that the planes are told apart and not merely both read.
  std::swap_ranges(f.begin() + w * h, f.begin() + w * h + w * h / 4, f.begin() + w * h + w * h / 4);
  ImageI420ToBGR(bgr.data(), f.data(), w, h);
  ImageI420ToRGB32(rgb32.data(), f.data(), w, h);
  EXPECT_GT(bgr[0], bgr[2] + 50) << "plane 3 is U: blue above red";
  EXPECT_GT(rgb32[0], rgb32[2] + 50);
  // And back: a reddish picture gives V above U.
  Bytes red(3 * w * h);
  for (int p = 0; p < w * h; ++p) red[3 * p] = 40, red[3 * p + 1] = 60, red[3 * p + 2] = 220;
  ImageBGRToI420(f.data(), red.data(), w, h);
  // Index 16 is the first V sample and index 20 the first U sample. The equations give about 200
  // and 95 for this colour.
  EXPECT_GT(f[w * h], f[w * h + w * h / 4] + 50) << "V into plane 2";
}

void caseResizeI420Rectangle() {
  // The 320 x 240 source rectangle is enlarged exactly twofold to 640 x 480, so the
  // nearest-neighbour origin of a destination pixel can be worked out by hand.
  const int sw = 704, sh = 480, dw = 640, dh = 480;
  Bytes src(frameBytes(sw, sh));
  // Each sample names its position; the chroma planes differ from each other.
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) src[y * sw + x] = static_cast<unsigned char>(x ^ (y * 3));
  unsigned char* sv = src.data() + sw * sh;
  unsigned char* su = sv + sw * sh / 4;
  for (int y = 0; y < sh / 2; ++y)
    for (int x = 0; x < sw / 2; ++x) {
      sv[y * (sw / 2) + x] = static_cast<unsigned char>(x + 7 * y);
      su[y * (sw / 2) + x] = static_cast<unsigned char>(3 * x + y);
    }
  for (int mode : {IPPI_INTER_NN, IPPI_INTER_LINEAR, IPPI_INTER_CUBIC}) {
    Guarded dst(frameBytes(dw, dh), 0);
    // Mark every byte; a filled destination has no mark left.
    std::fill(dst.begin(), dst.begin() + dst.size(), 0);
    // The second run starts from a different fill. A byte the resize skips stays 0 in one buffer
    // and 1 in the other, so equal contents prove full coverage.
    Guarded marks(frameBytes(dw, dh), 1);
    ImageResizeI420(dst.begin(), src.data(), mode, {dw, dh}, {0, 0, 640, 480}, {sw, sh},
                    {100, 50, 320, 240});
    ImageResizeI420(marks.begin(), src.data(), mode, {dw, dh}, {0, 0, 640, 480}, {sw, sh},
                    {100, 50, 320, 240});
    EXPECT_TRUE(dst.guardsIntact());
    EXPECT_EQ(dst.contents(), marks.contents()) << "mode " << mode << ": part of the destination not written";
    if (mode == IPPI_INTER_NN) {
      // Exact source samples can be expected for nearest neighbour alone, as the other modes blend
      // neighbours.
      EXPECT_EQ(dst[0], src[50 * sw + 100]);
      EXPECT_EQ(dst[dw * dh], sv[25 * (sw / 2) + 50]) << "chroma rectangle starts at (50, 25)";
      EXPECT_EQ(dst[dw * dh + dw * dh / 4], su[25 * (sw / 2) + 50]);
      // The last destination pixel comes from the rectangle's last pixel.
      EXPECT_EQ(dst[(dh - 1) * dw + dw - 1], src[289 * sw + 419]);
      // The chroma rectangle is (50, 25) with 160 x 120 samples, so its last sample is at column
      // 50 + 159 = 209 and row 25 + 119 = 144.
      EXPECT_EQ(dst[dw * dh + (dh / 2 - 1) * (dw / 2) + dw / 2 - 1], sv[144 * (sw / 2) + 209]);
    }
  }
}

void caseResizeBgrRectangle() {
  const int sw = 40, sh = 30;
  Bytes src(3 * sw * sh);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x)
      for (int c = 0; c < 3; ++c) src[3 * (y * sw + x) + c] = static_cast<unsigned char>(x * 4 + c);
  for (int mode : {IPPI_INTER_NN, IPPI_INTER_LINEAR, IPPI_INTER_CUBIC}) {
    const int dw = 50, dh = 40;
    Guarded dst(3 * dw * dh, 0), dst2(3 * dw * dh, 0xFF);
    // The rectangles are x, y, width, height. 15 x 10 source pixels become 30 x 20, again twofold,
    // and neither rectangle starts at the origin.
    const IppiRect dr{5, 4, 30, 20}, sr{10, 6, 15, 10};
    ImageResizeBGR(dst.begin(), {dw, dh}, dr, src.data(), {sw, sh}, sr, mode);
    ImageResizeBGR(dst2.begin(), {dw, dh}, dr, src.data(), {sw, sh}, sr, mode);
    EXPECT_TRUE(dst.guardsIntact());
    for (int y = 0; y < dh; ++y)
      for (int x = 0; x < dw; ++x) {
        const bool inside = x >= dr.x && x < dr.x + dr.width && y >= dr.y && y < dr.y + dr.height;
        const std::size_t p = 3 * (y * dw + x);
        // Inside: written (both runs agree); outside: untouched.
        EXPECT_EQ(dst[p] == dst2[p], inside) << "mode " << mode << " at " << x << "," << y;
      }
    // The rectangle's left column comes from source column 10, the right from 24.
    EXPECT_NEAR(dst[3 * (4 * dw + 5)], 40, mode == IPPI_INTER_NN ? 0 : 2);
    EXPECT_NEAR(dst[3 * (4 * dw + 34)], 96, mode == IPPI_INTER_NN ? 0 : 2);
  }
}

void caseCopyInOut() {
  // The small frame goes into the bottom-right quarter of a frame twice its size each way, so its
  // chroma must land at (176, 120) in the half-size planes.
  const Bytes small = randomBytes(frameBytes(352, 240), 5);
  Bytes large = randomBytes(frameBytes(704, 480), 6);
  const Bytes before = large;
  ImageCopyI420In(large.data(), small.data(), 352, 240, {704, 480}, {352, 240});
  Bytes back(small.size());
  ImageCopyI420Out(back.data(), large.data(), {352, 240}, 352, 240, {704, 480});
  // Comparing the whole frame covers all three planes. Random content makes a misplaced row or a
  // swapped plane show up.
  EXPECT_EQ(back, small);
  // The top-left quarter is untouched.
  for (int y = 0; y < 240; ++y)
    ASSERT_TRUE(std::equal(large.begin() + y * 704, large.begin() + y * 704 + 352, before.begin() + y * 704));
}

void caseFilterBorders() {
  const int w = 16, h = 12;
  const Bytes f = randomBytes(frameBytes(w, h), 9);
  Bytes bgr(3 * w * h), ref(frameBytes(w, h));
  ImageI420ToBGR(bgr.data(), f.data(), w, h);
  // Both filters share one signature, so one loop holds them to the same border and in-place
  // rules.
  for (auto op : {&ImageBlurI420, &ImageSharpenI420}) {
    Bytes out(frameBytes(w, h)), outBgr(3 * w * h);
    op(out.data(), f.data(), w, h);
    // The result is the filtered 24-bit picture converted back; its border
    // pixels carry the converted values. Compare through the same round trip.
    Bytes borderOnly = bgr;
    // The unfiltered picture goes through the same conversion, so its rounding appears on both
    // sides and exact equality can be asked for.
    ImageBGRToI420(ref.data(), borderOnly.data(), w, h);
    for (int x = 0; x < w; ++x) {
      // Only luma is compared at the border. A chroma sample averages a 2 x 2 block, and the
      // corner block already takes in the interior pixel (1, 1), which the filter may change.
      EXPECT_EQ(out[x], ref[x]);
      EXPECT_EQ(out[(h - 1) * w + x], ref[(h - 1) * w + x]);
    }
    for (int y = 0; y < h; ++y) {
      EXPECT_EQ(out[y * w], ref[y * w]);
      EXPECT_EQ(out[y * w + w - 1], ref[y * w + w - 1]);
    }
    // In place gives the same result.
    Bytes inPlace = f;
    // Source and destination are the same buffer here, so a filter that read pixels it had already
    // overwritten would differ from the separate-buffer result.
    op(inPlace.data(), inPlace.data(), w, h);
    EXPECT_EQ(inPlace, out);
    // The interior changed (random pixels are far from smooth).
    EXPECT_NE(out, ref);
  }
}

void caseEqualiseUniform() {
  // In 512 pixels each channel takes every value twice. The count up to value v is 2 * (v + 1) of
  // 512, or v + 1 on a scale of 256, and 255 is cut from 256.
  Bytes img(3 * 256 * 2);
  for (int i = 0; i < 512; ++i)
    for (int c = 0; c < 3; ++c) img[3 * i + c] = static_cast<unsigned char>((i + 17 * c) % 256);
  Bytes out(img.size());
  ImageEqualizeBGR(out.data(), img.data(), 0, 256, 2);
  for (std::size_t i = 0; i < img.size(); ++i)
    ASSERT_EQ(out[i], std::min(img[i] + 1, 255)) << "value " << int(img[i]);
}

void caseEqualiseConstant() {
  // Each channel holds a single value, including both extremes. In mode 0 the full count is
  // reached at that value, so the output is 255.
  Bytes img(3 * 8 * 2);
  for (std::size_t i = 0; i < img.size(); i += 3) img[i] = 77, img[i + 1] = 0, img[i + 2] = 255;
  Bytes out(img.size());
  ImageEqualizeBGR(out.data(), img.data(), 0, 8, 2);
  for (std::size_t i = 0; i < img.size(); ++i) ASSERT_EQ(out[i], 255);
  // Mode 1 has no span to stretch when a channel's lowest and highest values are equal. The
  // expected result is the unchanged picture.
  ImageEqualizeBGR(out.data(), img.data(), 1, 8, 2);
  EXPECT_EQ(out, img);
}

void caseStretch() {
  // Channel 0 spans 50..200; channel 1 and 2 something else.
  const unsigned char values[] = {50, 125, 200, 80};
  Bytes img(3 * 4);
  for (int p = 0; p < 4; ++p) img[3 * p] = values[p], img[3 * p + 1] = 10 + p, img[3 * p + 2] = 99;
  Bytes out(img.size());
  ImageEqualizeBGR(out.data(), img.data(), 1, 2, 2);
  EXPECT_EQ(out[0], 0);
  // 75 * 255 / 150 is 127.5, and the expected value is the truncated one.
  EXPECT_EQ(out[3], 127);
  EXPECT_EQ(out[6], 255);
  EXPECT_EQ(out[9], 51);  // (30 * 255) / 150
  EXPECT_EQ(out[1], 0);
  // Channel 1 spans just 10 to 13 and still reaches 0 and 255, so each channel is stretched by its
  // own limits. The constant channel 2 keeps its 99.
  EXPECT_EQ(out[10], 255);
  EXPECT_EQ(out[2], 99);
}

void casePack() {
  const Bytes f = {1, 2, 3, 4, 5, 6, 7, 8, /*V*/ 20, 21, /*U*/ 30, 31};
  // Packed output takes two bytes a pixel, so 4 x 2 pixels need exactly 16.
  Guarded out(16, 0);
  PackI420ToYUY2(f.data(), out.begin(), 4, 2);
  // Each pair of pixels is Y, U, Y, V. The second row repeats 30, 20, 31, 21 because both rows
  // share the one chroma row.
  const Bytes expect = {1, 30, 2, 20, 3, 31, 4, 21, 5, 30, 6, 20, 7, 31, 8, 21};
  EXPECT_EQ(out.contents(), expect);
  EXPECT_TRUE(out.guardsIntact());
}

void caseVersionLog() {
  std::vector<std::string> lines;
  // The sink refers to the local lines, so the previous sink must be back in place before this
  // function ends, and before an ASSERT can return early.
  auto previous = vistrel::win32::setDebugSink([&](const char* t) { lines.emplace_back(t); });
  LogIppVersions();
  vistrel::win32::setDebugSink(previous);
  // Must stop here on a wrong count, as the checks below index into lines.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "COrno_ippCore Library Version : \n");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_NE(lines[i].find("(pkg.ver : 6.1.3.047)] : [6.1."), std::string::npos) << lines[i];
    EXPECT_EQ(lines[i].back(), '\n');
  }
}

// One row of the table below. The function reports through the usual EXPECT and ASSERT macros; a
// failed ASSERT leaves that function and marks the running test as failed.
struct WorkedCase {
  const char* name;
  void (*run)();
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const WorkedCase& c, std::ostream* os) { *os << c.name; }

// A new case needs a function and a row here. Names become part of test names, so they must be
// unique and made of letters, digits or underscores.
const WorkedCase kWorkedCases[] = {
    {"ChromaPlaneOrder", caseChromaOrder},
    {"ResizeI420SourceRectangleFillsDestination", caseResizeI420Rectangle},
    {"ResizeBgrOffOriginFillsDestinationRectangle", caseResizeBgrRectangle},
    {"CopyInThenOutGivesBackTheSmallFrame", caseCopyInOut},
    {"BlurAndSharpenKeepTheBorder", caseFilterBorders},
    {"EqualiseUniformHistogramShiftsByOne", caseEqualiseUniform},
    {"EqualiseConstantChannel", caseEqualiseConstant},
    {"ContrastStretch50To200", caseStretch},
    {"PackYuy2SharesChromaBetweenRows", casePack},
    {"VersionLogFiveLines", caseVersionLog},
};

class ImageWorkedCase : public testing::TestWithParam<WorkedCase> {};

TEST_P(ImageWorkedCase, Holds) { GetParam().run(); }

// The last argument replaces the numeric suffix, giving names such as
// ImageOps/ImageWorkedCase.Holds/ChromaPlaneOrder that can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(ImageOps, ImageWorkedCase, testing::ValuesIn(kWorkedCases),
                         [](const testing::TestParamInfo<WorkedCase>& i) { return std::string(i.param.name); });

// ---- bad input: refused or cut, never a write past a buffer ------------------

TEST(ImageBadInput, NullPointersAndTinySizesWriteNothing) {
  // The buffer is far larger than these small pictures need, so a call that wrongly goes ahead
  // changes the fill inside it and is caught by the comparison.
  Guarded buf(4096, 0x11);
  const Bytes src = randomBytes(4096, 1);
  const Bytes before = buf.contents();
  unsigned char* d = buf.begin();
  const unsigned char* s = src.data();
  // The lambdas share d and s by reference. A pitch of 16 is too short for 8 pixels of 4 bytes.
  // Copies that overhang the frame, such as 4 columns at x = 6 in 8, are refused whole, unlike
  // resize rectangles, which are cut.
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"bgr null src", [&] { ImageI420ToBGR(d, nullptr, 8, 8); }},
      {"bgr null dst", [&] { ImageI420ToBGR(nullptr, s, 8, 8); }},
      {"bgr 1 wide", [&] { ImageI420ToBGR(d, s, 1, 8); }},
      {"bgr 0 high", [&] { ImageI420ToBGR(d, s, 8, 0); }},
      {"bgr negative", [&] { ImageI420ToBGR(d, s, -8, 8); }},
      {"rgb32 small pitch", [&] { ImageI420ToRGB32Pitch(d, 16, s, 8, 8); }},
      {"rgb32 1 high", [&] { ImageI420ToRGB32(d, s, 8, 1); }},
      {"to i420 1 wide", [&] { ImageBGRToI420(d, s, 1, 4); }},
      {"to i420 null", [&] { ImageBGRToI420(d, nullptr, 4, 4); }},
      {"resize unknown mode", [&] { ImageResizeI420(d, s, 3, {8, 8}, {0, 0, 8, 8}, {8, 8}, {0, 0, 8, 8}); }},
      {"resize mode 0", [&] { ImageResizeBGR(d, {8, 8}, {0, 0, 8, 8}, s, {8, 8}, {0, 0, 8, 8}, 0); }},
      {"resize empty rect", [&] { ImageResizeI420(d, s, 1, {8, 8}, {0, 0, 0, 8}, {8, 8}, {0, 0, 8, 8}); }},
      {"resize rect outside", [&] { ImageResizeI420(d, s, 2, {8, 8}, {9, 0, 4, 4}, {8, 8}, {0, 0, 8, 8}); }},
      {"resize src outside", [&] { ImageResizeBGR(d, {8, 8}, {0, 0, 8, 8}, s, {8, 8}, {20, 20, 4, 4}, 2); }},
      {"resize null", [&] { ImageResizeI420(nullptr, s, 1, {8, 8}, {0, 0, 8, 8}, {8, 8}, {0, 0, 8, 8}); }},
      {"copy in outside", [&] { ImageCopyI420In(d, s, 6, 0, {8, 8}, {4, 4}); }},
      {"copy in negative", [&] { ImageCopyI420In(d, s, -2, 0, {8, 8}, {4, 4}); }},
      {"copy out outside", [&] { ImageCopyI420Out(d, s, {4, 4}, 0, 6, {8, 8}); }},
      {"copy larger than frame", [&] { ImageCopyI420In(d, s, 0, 0, {8, 8}, {10, 10}); }},
      {"blur 1 high", [&] { ImageBlurI420(d, s, 8, 1); }},
      {"sharpen null", [&] { ImageSharpenI420(d, nullptr, 8, 8); }},
      {"equalise null", [&] { ImageEqualizeI420(nullptr, s, 0, 8, 8); }},
      {"equalise bgr empty", [&] { ImageEqualizeBGR(d, s, 0, 0, 8); }},
      {"pack 1 wide", [&] { PackI420ToYUY2(s, d, 1, 8); }},
      {"pack null", [&] { PackI420ToYUY2(nullptr, d, 8, 8); }},
  };
  for (const auto& [name, call] : calls) {
    call();
    // Runs after every call, so the label names the call at fault. For a null destination the test
    // is that the call returns.
    EXPECT_EQ(buf.contents(), before) << name;
    ASSERT_TRUE(buf.guardsIntact()) << name;
  }
}

// Every width, below, at and past the wide steps of the packing, gives the
// byte rule: Y(2c), U (plane 3), Y(2c+1), V (plane 2), chroma row y/2.
TEST(ImageConversion, PackYuy2EveryWidthFollowsTheByteRule) {
  for (int w : {2, 4, 30, 32, 34, 62, 64, 66, 98, 352, 706}) {
    const int h = 6;
    const Bytes f = randomBytes(frameBytes(w, h), w);
    // The fill continues 64 bytes past the image, and the first of them is checked after the rows.
    Bytes out(2 * w * h + 64, 0x5A);
    PackI420ToYUY2(f.data(), out.data(), w, h);
    const unsigned char* Y = f.data();
    const unsigned char* V = Y + w * h;
    const unsigned char* U = V + w * h / 4;
    for (int y = 0; y < h; ++y)
      for (int c = 0; c < w / 2; ++c) {
        const unsigned char* d = out.data() + 2 * w * y + 4 * c;
        // Rows 0 and 1 use chroma row 0, rows 2 and 3 use row 1. The height of 6 therefore covers
        // three shared pairs.
        const int k = (y / 2) * (w / 2) + c;
        ASSERT_TRUE(d[0] == Y[y * w + 2 * c] && d[1] == U[k] && d[2] == Y[y * w + 2 * c + 1] && d[3] == V[k])
            << "width " << w << " row " << y << " pair " << c;
      }
    EXPECT_EQ(out[2 * w * h], 0x5A) << "nothing past the image, width " << w;
  }
}

// An odd width or height is worked for its even part: the odd column and row
// of the outputs keep what they held, and nothing is written past them.
TEST(ImageBadInput, OddSizesWorkTheirEvenPart) {
  // The even part is 6 x 4, but rows keep the full stride of 7 pixels. Column 6 and row 4 are the
  // leftovers checked below.
  const int w = 7, h = 5;
  const Bytes f = randomBytes(frameBytes(w, h) + 8, 4);
  Guarded bgr(3 * w * h, 0x33), rgb(4 * w * h, 0x33), yuy2(2 * w * h, 0x33);
  ImageI420ToBGR(bgr.begin(), f.data(), w, h);
  ImageI420ToRGB32(rgb.begin(), f.data(), w, h);
  PackI420ToYUY2(f.data(), yuy2.begin(), w, h);
  EXPECT_TRUE(bgr.guardsIntact() && rgb.guardsIntact() && yuy2.guardsIntact());
  for (int y = 0; y < h; ++y) {
    EXPECT_EQ(bgr[3 * (y * w + 6)], 0x33) << "odd column, row " << y;
    EXPECT_EQ(rgb[4 * (y * w + 6)], 0x33);
    EXPECT_EQ(yuy2[2 * (y * w + 6)], 0x33);
  }
  EXPECT_EQ(bgr[3 * (4 * w)], 0x33) << "odd row";
  // Shows that the even part was really converted; a call that refused odd sizes outright would
  // pass the checks above.
  EXPECT_NE(bgr[0], 0x33);
  // Frames: every operation stays inside W*H*3/2 bytes.
  Guarded frame(frameBytes(w, h), 0x33);
  const Bytes pixels = randomBytes(3 * w * h, 8);
  ImageBGRToI420(frame.begin(), pixels.data(), w, h);
  EXPECT_TRUE(frame.guardsIntact());
  for (auto op : {&ImageBlurI420, &ImageSharpenI420}) {
    op(frame.begin(), f.data(), w, h);
    EXPECT_TRUE(frame.guardsIntact());
  }
  ImageEqualizeI420(frame.begin(), f.data(), 0, w, h);
  EXPECT_TRUE(frame.guardsIntact());
  // The source rectangle has an odd origin and odd sizes as well, so its chroma rectangle cannot
  // be halved exactly. Only the bounds are checked here, not the values.
  ImageResizeI420(frame.begin(), f.data(), 4, {w, h}, {0, 0, w, h}, {w, h}, {1, 1, 5, 3});
  EXPECT_TRUE(frame.guardsIntact());
}

// Rectangles partly outside an image are cut to it.
TEST(ImageBadInput, RectanglesPartlyOutsideAreCut) {
  const int w = 16, h = 12;
  const Bytes src = makeFrame(w, h);
  const Bytes sb = randomBytes(3 * w * h, 2);
  for (int mode : {IPPI_INTER_NN, IPPI_INTER_LINEAR, IPPI_INTER_CUBIC}) {
    // Two runs over different fills: a byte is written when both agree.
    Guarded a(frameBytes(w, h), 0x00), b(frameBytes(w, h), 0xFF);
    for (Guarded* g : {&a, &b})
      ImageResizeI420(g->begin(), src.data(), mode, {w, h}, {-4, 6, 24, 10}, {w, h}, {-2, -2, 20, 20});
    EXPECT_TRUE(a.guardsIntact() && b.guardsIntact()) << mode;
    // Destination rows 6 to 15 are cut to 6 to 11 and columns -4 to 19 to 0 to 15, so the first
    // pixel of row 11 lies inside.
    EXPECT_EQ(a[(h - 1) * w], b[(h - 1) * w]) << "the part inside is written";
    EXPECT_NE(a[0], b[0]) << "rows above the rectangle are not";
    Guarded c(3 * w * h, 0x00), d(3 * w * h, 0xFF);
    for (Guarded* g : {&c, &d})
      ImageResizeBGR(g->begin(), {w, h}, {10, -3, 30, 30}, sb.data(), {w, h}, {8, 8, 16, 16}, mode);
    EXPECT_TRUE(c.guardsIntact() && d.guardsIntact()) << mode;
    EXPECT_NE(c[0], d[0]);
    EXPECT_EQ(c[3 * 10], d[3 * 10]);
    // The source rectangle is cut at the image's last row: four rows of the
    // destination map into what is left of it.
    EXPECT_EQ(c[3 * (3 * w + 15)], d[3 * (3 * w + 15)]);
    // Row 4 has to keep its fill. Stretching the cut source over the whole cut destination would
    // write it and change the picture's scale.
    EXPECT_NE(c[3 * (4 * w + 15)], d[3 * (4 * w + 15)]);
  }
}

}  // namespace

}  // namespace image_ops_test
