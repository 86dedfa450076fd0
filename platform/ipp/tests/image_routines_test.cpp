// The image routines' kernels on small images whose results are worked out
// by hand, and their refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "ipp.h"

namespace image_routines_test {

namespace {

using Bytes = std::vector<Ipp8u>;

TEST(IppImageMemory, AlignedReusableAndRefusesNonPositive) {
  EXPECT_EQ(ippsMalloc_8u(0), nullptr);
  EXPECT_EQ(ippsMalloc_8u(-5), nullptr);
  // Freeing null must do nothing. The call returns no status, so the check is simply that the test
  // gets past it.
  ippsFree(nullptr);
  // Small and large blocks, freed and taken again (the large ones come back
  // from the allocator's reuse list): aligned and fully usable every time.
  for (int round = 0; round < 3; ++round) {
    // The lengths run from a single byte, through one just past a 32-byte unit, to several
    // megabytes, so that small and large requests both go through the same checks.
    for (int len : {1, 33, 4096, 300000, 6912000}) {
      Ipp8u* p = ippsMalloc_8u(len);
      ASSERT_NE(p, nullptr) << len;
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 32, 0u) << len;
      // Filling the whole block and then reading its last byte shows that all of len is usable,
      // not just the start.
      EXPECT_EQ(ippsSet_8u(0x5A, p, len), ippStsNoErr);
      EXPECT_EQ(p[len - 1], 0x5A);
      // The block is freed before the next request, which gives later rounds the chance to be
      // handed the same memory again.
      ippsFree(p);
    }
  }
  // Two large blocks alive at once are distinct.
  Ipp8u* a = ippsMalloc_8u(1 << 20);
  Ipp8u* b = ippsMalloc_8u(1 << 20);
  // Both blocks must still be held at this point. Had the first been freed before the second
  // request, an equal address would be correct.
  EXPECT_NE(a, b);
  ippsFree(a);
  ippsFree(b);
}

TEST(IppImageMemory, FillWritesExactlyItsBytesAtEveryAlignment) {
  // Lengths about the point where whole-line stores take over, and starts
  // at every offset within a cache line: the bytes before and after stay.
  Bytes buf(8192 + 256);
  for (int len : {1, 63, 1023, 1024, 1025, 1087, 1280, 4097, 8000}) {
    for (int offset = 0; offset < 64; ++offset) {
      std::fill(buf.begin(), buf.end(), Ipp8u{0x11});
      // Rounds the address up to a multiple of 64, which moves it by at most 63 bytes. With the
      // further 64 and an offset of up to 63 the fill starts at most 190 bytes in, so the longest
      // one ends by byte 8190 of 8448 and guard bytes remain on both sides.
      auto* base = reinterpret_cast<Ipp8u*>((reinterpret_cast<std::uintptr_t>(buf.data()) + 63) & ~std::uintptr_t{63});
      ASSERT_EQ(ippsSet_8u(0xC3, base + 64 + offset, len), ippStsNoErr);
      const std::ptrdiff_t from = base + 64 + offset - buf.data(), to = from + len;
      for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(buf.size()); ++i)
        ASSERT_EQ(buf[i], i >= from && i < to ? 0xC3 : 0x11) << "len " << len << " offset " << offset << " at " << i;
    }
  }
}

TEST(IppImageCopy, RegionsWithStepsLeaveTheRestAlone) {
  const IppiSize roi{3, 2};
  for (int channels : {1, 3, 4}) {
    // Rows of 3 pixels lie in steps of 5 and 7 pixels. The steps differ so that using one in place
    // of the other gives wrong bytes in the second row.
    const int srcStep = 5 * channels, dstStep = 7 * channels;
    Bytes src(srcStep * 2);
    // Counting from 1 reaches at most 40 (four channels, two rows of 20 bytes), so no source byte
    // equals the 0 that marks untouched destination bytes.
    std::iota(src.begin(), src.end(), 1);
    Bytes dst(dstStep * 2, 0);
    const auto st = channels == 1   ? ippiCopy_8u_C1R(src.data(), srcStep, dst.data(), dstStep, roi)
                    : channels == 3 ? ippiCopy_8u_C3R(src.data(), srcStep, dst.data(), dstStep, roi)
                                    : ippiCopy_8u_C4R(src.data(), srcStep, dst.data(), dstStep, roi);
    ASSERT_EQ(st, ippStsNoErr);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < dstStep; ++x)
        EXPECT_EQ(dst[y * dstStep + x], x < 3 * channels ? src[y * srcStep + x] : 0) << channels;
  }
  Bytes a(4), b(4);
  EXPECT_EQ(ippiCopy_8u_C1R(nullptr, 2, b.data(), 2, {2, 2}), ippStsNullPtrErr);
  EXPECT_EQ(ippiCopy_8u_C1R(a.data(), 2, b.data(), 2, {0, 2}), ippStsSizeErr);
  EXPECT_EQ(ippsCopy_8u(a.data(), b.data(), 0), ippStsSizeErr);
}

TEST(IppImageMirror, EachAxis) {
  // 2 x 2 pixels of three bytes: pixel p holds p*10 + channel.
  auto image = [] {
    Bytes b(12);
    for (int p = 0; p < 4; ++p)
      for (int c = 0; c < 3; ++c) b[3 * p + c] = static_cast<Ipp8u>(p * 10 + c);
    return b;
  };
  // order[a][p] is the pixel that must end up at place p. Mirroring about the horizontal axis
  // swaps the rows, so place 0 receives pixel 2 with bytes 20, 21, 22; the vertical axis swaps the
  // columns, and both together turn the image by half a turn.
  const int order[3][4] = {{2, 3, 0, 1}, {1, 0, 3, 2}, {3, 2, 1, 0}};
  const IppiAxis axes[3] = {ippAxsHorizontal, ippAxsVertical, ippAxsBoth};
  for (int a = 0; a < 3; ++a) {
    Bytes b = image();
    ASSERT_EQ(ippiMirror_8u_C3IR(b.data(), 6, {2, 2}, axes[a]), ippStsNoErr);
    for (int p = 0; p < 4; ++p)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(b[3 * p + c], order[a][p] * 10 + c) << "axis " << a;
  }
  Bytes b = image();
  // An unknown axis must be refused before any pixel moves, hence the comparison with a fresh
  // image afterwards.
  EXPECT_EQ(ippiMirror_8u_C3IR(b.data(), 6, {2, 2}, static_cast<IppiAxis>(7)), ippStsBadArgErr);
  EXPECT_EQ(b, image());
}

TEST(IppImageArithmetic, SaturatesAndScales) {
  const Bytes src = {0, 1, 100, 200, 250, 255};
  // The constant is added or subtracted first, the result is divided by 2 to the power scale, and
  // only then is it held to 0..255. 255 + 5 at scale 1 shows the order: 260 / 2 is 130, while
  // saturating first would give 128. A negative scale multiplies, so 100 at scale -1 becomes 200
  // and 200 is held at 255.
  struct Case {
    bool add;
    Ipp8u value;
    int scale;
    Bytes expect;
  };
  const Case cases[] = {
      {true, 10, 0, {10, 11, 110, 210, 255, 255}},
      {false, 10, 0, {0, 0, 90, 190, 240, 245}},
      {true, 0, 1, {0, 0, 50, 100, 125, 128}},   // halves, ties to even: 1/2 -> 0, 255/2 -> 128
      {true, 5, 1, {2, 3, 52, 102, 128, 130}},  // 5/2 = 2.5 -> 2, 255/2 -> 128, 260/2 -> 130
      {false, 0, -1, {0, 2, 200, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    Bytes dst(src.size());
    const IppiSize roi{3, 2};
    const auto st = c.add ? ippiAddC_8u_C1RSfs(src.data(), 3, c.value, dst.data(), 3, roi, c.scale)
                          : ippiSubC_8u_C1RSfs(src.data(), 3, c.value, dst.data(), 3, roi, c.scale);
    ASSERT_EQ(st, ippStsNoErr);
    EXPECT_EQ(dst, c.expect) << (c.add ? "add " : "sub ") << int(c.value) << " scale " << c.scale;
  }
  // In place.
  Bytes b = src;
  // The same six bytes are taken as one row here, with source and destination the same pointer;
  // 200 + 100 and the larger sums stop at 255.
  ippiAddC_8u_C1RSfs(b.data(), 6, 100, b.data(), 6, {6, 1}, 0);
  EXPECT_EQ(b, (Bytes{100, 101, 200, 255, 255, 255}));
}

// Rows long enough for the wide steps, with their tails: padded steps (row
// by row) and contiguous rows (one long row), in place and not.
TEST(IppImageArithmetic, WideRowsMatchTheByteRule) {
  // Step 301 leaves one padding byte after each row of 300, while step 300 makes the five rows one
  // unbroken run of 1500 bytes.
  for (int step : {301, 300}) {
    const int w = 300, h = 5;
    Bytes src(static_cast<std::size_t>(step) * h);
    // The values wrap after 255, so each row holds both sums that fit and sums that saturate: with
    // 77 added, sources from 179 up are cut to 255.
    std::iota(src.begin(), src.end(), 0);
    Bytes dst(src.size(), 7), inPlace = src;
    ASSERT_EQ(ippiAddC_8u_C1RSfs(src.data(), step, 77, dst.data(), step, {w, h}, 0), ippStsNoErr);
    ippiAddC_8u_C1RSfs(inPlace.data(), step, 77, inPlace.data(), step, {w, h}, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < step; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * step + x;
        // A padding byte must keep the 7 that dst was filled with; in the in-place copy, checked
        // below, it must keep its source value.
        const int want = x < w ? std::min(src[i] + 77, 255) : (step == w ? 0 : 7);
        if (x < w || step != w) {
          ASSERT_EQ(dst[i], want) << "step " << step << " at " << x << "," << y;
        }
        ASSERT_EQ(inPlace[i], x < w ? want : src[i]);
      }
  }
}

TEST(IppImageMirror, WideRowsSwapWhole) {
  // The height is odd, so row 3 has no partner and must stay as it is. The 5 bytes after each
  // row's 450 belong to no pixel and must not travel with the rows.
  const int w = 150, h = 7, step = 3 * w + 5;
  Bytes b(static_cast<std::size_t>(step) * h);
  std::iota(b.begin(), b.end(), 0);
  const Bytes before = b;
  ASSERT_EQ(ippiMirror_8u_C3IR(b.data(), step, {w, h}, ippAxsHorizontal), ippStsNoErr);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < step; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * step + x;
      // Within the pixels, row y comes from row h - 1 - y, so row 0 is compared with the old row
      // 6; padding is compared with itself.
      const std::size_t from = x < 3 * w ? static_cast<std::size_t>(h - 1 - y) * step + x : at;
      ASSERT_EQ(b[at], before[from]) << x << "," << y;
    }
}

TEST(IppImageMinMax, PerChannel) {
  // The extremes of a channel sit in different pixels: channel 0 has its maximum 9 in the first
  // pixel and its minimum 3 in the second, channel 1 has 60 in the second and 40 in the last.
  // Picking whole pixels or mixing channels would not give these results.
  const Bytes img = {9, 50, 200, 3, 60, 100, 7, 55, 255, 8, 40, 0};
  Ipp8u lo[3], hi[3];
  ASSERT_EQ(ippiMinMax_8u_C3R(img.data(), 6, {2, 2}, lo, hi), ippStsNoErr);
  EXPECT_EQ((Bytes{lo[0], lo[1], lo[2]}), (Bytes{3, 40, 0}));
  EXPECT_EQ((Bytes{hi[0], hi[1], hi[2]}), (Bytes{9, 60, 255}));
  EXPECT_EQ(ippiMinMax_8u_C3R(img.data(), 6, {2, 2}, nullptr, hi), ippStsNullPtrErr);
}

// A single bright pixel in the middle of a 5 x 5 image of three channels
// shows each filter's kernel.
TEST(IppImageFilters, ImpulseResponsesAreTheKernels) {
  Bytes src(5 * 5 * 3, 0);
  // The three channels get 160, 120 and 80, so a filter that mixes neighbouring channels is
  // noticed.
  for (int c = 0; c < 3; ++c) src[3 * (2 * 5 + 2) + c] = static_cast<Ipp8u>(160 - 40 * c);
  const int step = 15;
  // Points at pixel (1, 1). The 3 x 3 kernels reach one pixel beyond the region on every side, so
  // the region has to be the inner 3 x 3 pixels for those reads to stay within the image.
  const Ipp8u* inner = src.data() + step + 3;
  Bytes blur(src.size(), 0), sharp(src.size(), 0);
  ASSERT_EQ(ippiFilterGauss_8u_C3R(inner, step, blur.data() + step + 3, step, {3, 3}, ippMskSize3x3),
            ippStsNoErr);
  ASSERT_EQ(ippiFilterSharpen_8u_C3R(inner, step, sharp.data() + step + 3, step, {3, 3}), ippStsNoErr);
  const int gauss[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
  for (int y = 1; y <= 3; ++y)
    for (int x = 1; x <= 3; ++x)
      for (int c = 0; c < 3; ++c) {
        const int v = 160 - 40 * c;
        const bool centre = x == 2 && y == 2;
        const int at = 3 * (y * 5 + x) + c;
        // The weights add up to 16, and adding 8 before the division rounds to nearest: a corner
        // of the 120 channel is 7.5 and expects 8, the centre of the 160 channel expects 40.
        EXPECT_EQ(blur[at], (v * gauss[y - 1][x - 1] + 8) / 16) << x << "," << y << " c" << c;
        // The centre is doubled, so 160 saturates at 255 while 120 gives 240. Around it a negative
        // weight and a zero one both show as 0 after clamping, and it takes the flat image below
        // to check that the neighbours together subtract one times the value: 2 * 77 - 77 = 77.
        EXPECT_EQ(sharp[at], centre ? std::min(255, 2 * v) : 0) << x << "," << y << " c" << c;
      }
  // A flat image stays flat under both.
  Bytes flat(src.size(), 77), out(src.size(), 0);
  ippiFilterGauss_8u_C3R(flat.data() + step + 3, step, out.data() + step + 3, step, {3, 3}, ippMskSize3x3);
  EXPECT_EQ(out[3 * (2 * 5 + 2)], 77);
  ippiFilterSharpen_8u_C3R(flat.data() + step + 3, step, out.data() + step + 3, step, {3, 3});
  EXPECT_EQ(out[3 * (1 * 5 + 3) + 2], 77);
  EXPECT_EQ(ippiFilterGauss_8u_C3R(inner, step, out.data(), step, {3, 3}, static_cast<IppiMaskSize>(4)),
            ippStsBadArgErr);
}

// ---- resizing ----------------------------------------------------------------

struct Resized {
  IppStatus status;
  Bytes dst;
};

// Runs one single-channel resize with tightly packed rows, asking for the work buffer's size first
// as the resize requires. The destination is filled beforehand so that callers can tell which
// pixels were written. The status is handed back for the caller to judge.
Resized resize1(const Bytes& src, IppiSize srcSize, IppiRect srcRoi, IppiSize dstSize, IppiRect dstRoi,
                double xf, double yf, double xs, double ys, int mode, Ipp8u fill = 0xEE) {
  int size = 0;
  EXPECT_EQ(ippiResizeGetBufSize(srcRoi, dstRoi, 1, mode, &size), ippStsNoErr);
  // At least one byte is allocated so that data() is not null, because a null buffer is refused
  // with an error.
  Bytes buffer(size > 0 ? size : 1);
  Resized r{ippStsNoErr, Bytes(dstSize.width * dstSize.height, fill)};
  r.status = ippiResizeSqrPixel_8u_C1R(src.data(), srcSize, srcSize.width, srcRoi, r.dst.data(),
                                       dstSize.width, dstRoi, xf, yf, xs, ys, mode, buffer.data());
  return r;
}

TEST(IppImageResize, KernelsOnARamp) {
  // One row 0, 40, 80, 120 repeated on four rows.
  Bytes ramp(16);
  for (int i = 0; i < 16; ++i) ramp[i] = static_cast<Ipp8u>(40 * (i % 4));
  // Doubling: nearest repeats each pixel; linear interpolates between centres
  // (edges repeat); cubic passes the ramp's inner values exactly too.
  const Bytes nn = {0, 0, 40, 40, 80, 80, 120, 120};
  // Destination pixel x samples the source at (x + 0.5) / 2 - 0.5. For x = 1 that is 0.25, giving
  // 10; x = 0 falls at -0.25 and x = 7 at 3.25, beyond the outer centres, so they take the edge
  // values 0 and 120.
  const Bytes lin = {0, 10, 30, 50, 70, 90, 110, 120};
  for (int mode : {IPPI_INTER_NN, IPPI_INTER_LINEAR, IPPI_INTER_CUBIC}) {
    const Resized r = resize1(ramp, {4, 4}, {0, 0, 4, 4}, {8, 8}, {0, 0, 8, 8}, 2, 2, 0, 0, mode);
    ASSERT_EQ(r.status, ippStsNoErr);
    const Bytes row(r.dst.begin() + 8 * 3, r.dst.begin() + 8 * 4);
    if (mode == IPPI_INTER_NN) {
      EXPECT_EQ(row, nn);
    } else if (mode == IPPI_INTER_LINEAR) {
      EXPECT_EQ(row, lin);
    } else {
      // Near the ends a cubic tap falls outside the row and repeats the edge pixel, which bends
      // the ramp. At x = 2 that tap weighs about -0.023 on a difference of 40, an error just under
      // 1; at x = 1 it would be nearly 3, so the outer pixels are left out.
      for (int x = 2; x < 6; ++x) EXPECT_NEAR(row[x], lin[x], 1) << x;
    }
  }
  // Halving with linear: the mean of each pair.
  const Resized half = resize1(ramp, {4, 4}, {0, 0, 4, 4}, {2, 2}, {0, 0, 2, 2}, 0.5, 0.5, 0, 0,
                               IPPI_INTER_LINEAR);
  EXPECT_EQ(half.dst, (Bytes{20, 100, 20, 100}));
}

// The weighted passes written out plainly: each destination row's taps
// summed down the source columns in floats, then each byte the sum of its
// column taps in tap order, rounded to nearest and held to 0..255.
Bytes weightedPasses(const Bytes& src, int sw, int sh, int nch, int dw, int dh, double xf, double yf, int taps) {
  // The source positions and weights for one destination row or column. Linear uses the first two
  // entries, cubic all four.
  struct Tap {
    int at[4];
    float w[4];
  };
  auto tapsAt = [&](double s, int n) {
    Tap t{};
    const double f = std::floor(s), d = s - f;
    const int i0 = static_cast<int>(f);
    // Linear takes the pixels i0 and i0 + 1, cubic i0 - 1 to i0 + 2, and positions outside the
    // image are moved to its edge. For s = -0.25, i0 is -1 and both linear taps land on pixel 0,
    // so the weights still add up to 1.
    for (int k = 0; k < taps; ++k) t.at[k] = std::clamp(i0 + k - (taps == 4 ? 1 : 0), 0, n - 1);
    if (taps == 2) {
      t.w[0] = static_cast<float>(1 - d);
      t.w[1] = static_cast<float>(d);
    } else {
      // x holds the distances from the sample point to the four taps, and a = -0.5 makes this the
      // Catmull-Rom cubic. Halfway between two pixels the weights are -1/16, 9/16, 9/16, -1/16;
      // the negative ones cause the overshoot that needs clamping.
      const double x[4] = {1 + d, d, 1 - d, 2 - d}, a = -0.5;
      for (int k = 0; k < 4; ++k)
        t.w[k] = static_cast<float>(x[k] <= 1 ? ((a + 2) * x[k] - (a + 3)) * x[k] * x[k] + 1
                                              : ((a * x[k] - 5 * a) * x[k] + 8 * a) * x[k] - 4 * a);
    }
    return t;
  };
  Bytes out(static_cast<std::size_t>(dw) * dh * nch);
  std::vector<float> row(static_cast<std::size_t>(sw) * nch);
  for (int y = 0; y < dh; ++y) {
    const Tap ty = tapsAt((y + 0.5) / yf - 0.5, sh);
    for (int i = 0; i < sw * nch; ++i) {
      // The first tap is assigned and the rest are added in order. Float sums depend on the order
      // of the additions, and the result is compared byte for byte, so reordering them or changing
      // to double could alter a rounding.
      row[i] = ty.w[0] * src[ty.at[0] * sw * nch + i];
      for (int k = 1; k < taps; ++k) row[i] += ty.w[k] * src[ty.at[k] * sw * nch + i];
    }
    for (int x = 0; x < dw; ++x) {
      const Tap tx = tapsAt((x + 0.5) / xf - 0.5, sw);
      for (int c = 0; c < nch; ++c) {
        float v = 0;
        for (int k = 0; k < taps; ++k) v += tx.w[k] * row[tx.at[k] * nch + c];
        // Overshoot below zero becomes 0 before the conversion, as a negative float cannot be
        // turned into an unsigned byte reliably; the upper bound is applied after rounding.
        out[(static_cast<std::size_t>(y) * dw + x) * nch + c] =
            v > 0 ? static_cast<Ipp8u>(std::min(std::lround(v), 255L)) : 0;
      }
    }
  }
  return out;
}

TEST(IppImageResize, WeightedPassesGiveTheRoundedSumsOfTheirTaps) {
  // Noise, whose cubic overshoot falls below 0 and above 255; factors that
  // do not map the image exactly, so linear takes the weighted passes too.
  const int sw = 64, sh = 40, dw = 49, dh = 31;
  // 64 * 0.77 is 49.28 and 40 * 0.78 is 31.2, slightly more than the 49 x 31 destination, so every
  // destination pixel is covered and the whole buffer can be compared.
  const double xf = 0.77, yf = 0.78;
  std::uint32_t seed = 5;
  Bytes src(static_cast<std::size_t>(sw) * sh * 3);
  // A fixed seed and wrapping 32-bit arithmetic give the same noise in every run; the top byte of
  // each state is used.
  for (Ipp8u& b : src) b = static_cast<Ipp8u>((seed = seed * 1103515245u + 12345u) >> 24);
  for (int mode : {IPPI_INTER_LINEAR, IPPI_INTER_CUBIC}) {
    for (int nch : {1, 3}) {
      int size = 0;
      ASSERT_EQ(ippiResizeGetBufSize({0, 0, sw, sh}, {0, 0, dw, dh}, nch, mode, &size), ippStsNoErr);
      Bytes buffer(size), dst(static_cast<std::size_t>(dw) * dh * nch, 0xEE);
      const auto call = nch == 1 ? ippiResizeSqrPixel_8u_C1R : ippiResizeSqrPixel_8u_C3R;
      ASSERT_EQ(call(src.data(), {sw, sh}, sw * nch, {0, 0, sw, sh}, dst.data(), dw * nch, {0, 0, dw, dh}, xf, yf, 0,
                     0, mode, buffer.data()),
                ippStsNoErr);
      const Bytes want = weightedPasses(src, sw, sh, nch, dw, dh, xf, yf, mode == IPPI_INTER_CUBIC ? 4 : 2);
      EXPECT_EQ(dst, want) << "mode " << mode << ", " << nch << " channels";
      if (mode == IPPI_INTER_CUBIC) {  // both bounds were met
        EXPECT_NE(std::count(want.begin(), want.end(), 0), 0);
        EXPECT_NE(std::count(want.begin(), want.end(), 255), 0);
      }
    }
  }
}

TEST(IppImageResize, ShiftsPlaceTheSourceRegionAndOnlyItsImageIsWritten) {
  Bytes src(8 * 8);
  std::iota(src.begin(), src.end(), 0);
  for (int mode : {IPPI_INTER_NN, IPPI_INTER_LINEAR, IPPI_INTER_CUBIC}) {
    // Region (2, 3, 4, 4) at factor 1 shifted by (-1, -2): its corner lands on
    // (1, 1) of the destination, and only the 4 x 4 image of the region is
    // written inside the 6 x 6 destination region.
    const Resized r = resize1(src, {8, 8}, {2, 3, 4, 4}, {6, 6}, {0, 0, 6, 6}, 1, 1, -1, -2, mode);
    ASSERT_EQ(r.status, ippStsNoErr) << mode;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) {
        const bool inside = x >= 1 && x < 5 && y >= 1 && y < 5;
        // Destination (x, y) shows source (x + 1, y + 2), so (1, 1) must hold the region's corner,
        // 3 * 8 + 2 = 26.
        EXPECT_EQ(r.dst[y * 6 + x], inside ? src[(y + 2) * 8 + x + 1] : 0xEE) << mode << " " << x << "," << y;
      }
  }
  // A source region partly outside its image is cut to it.
  const Resized cut = resize1(src, {8, 8}, {6, 6, 4, 4}, {4, 4}, {0, 0, 4, 4}, 1, 1, -6, -6, IPPI_INTER_NN);
  // Only columns and rows 6 and 7 of the region exist, and the shift of -6 brings them to the top
  // left corner: 6 * 8 + 6 = 54 comes first. The remaining pixels keep their fill.
  EXPECT_EQ(cut.dst, (Bytes{54, 55, 0xEE, 0xEE, 62, 63, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST(IppImageResize, Refusals) {
  Bytes src(16, 1), dst(16, 0), buf(4096);
  // Starts at a value other than 0 to show that a refused request sets the size to 0.
  int size = 99;
  EXPECT_EQ(ippiResizeGetBufSize({0, 0, 4, 4}, {0, 0, 4, 4}, 1, 3, &size), ippStsBadArgErr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(ippiResizeGetBufSize({0, 0, 4, 4}, {0, 0, 4, 4}, 2, IPPI_INTER_NN, &size), ippStsBadArgErr);
  EXPECT_EQ(ippiResizeGetBufSize({0, 0, 0, 4}, {0, 0, 4, 4}, 1, IPPI_INTER_NN, &size), ippStsSizeErr);
  struct Case {
    const char* name;
    IppStatus expect;
    const Ipp8u* s;
    IppiRect srcRoi;
    double xf;
    int mode;
    Ipp8u* b;
  };
  // Each case spoils one argument of an otherwise valid call. The last region starts at (4, 4) in
  // a 4 x 4 image, so cutting it to the image leaves nothing, which is an error, unlike a region
  // that still overlaps.
  const Case cases[] = {
      {"null source", ippStsNullPtrErr, nullptr, {0, 0, 4, 4}, 1, IPPI_INTER_NN, buf.data()},
      {"null buffer", ippStsNullPtrErr, src.data(), {0, 0, 4, 4}, 1, IPPI_INTER_NN, nullptr},
      {"unknown mode", ippStsBadArgErr, src.data(), {0, 0, 4, 4}, 1, 8, buf.data()},
      {"zero factor", ippStsBadArgErr, src.data(), {0, 0, 4, 4}, 0, IPPI_INTER_NN, buf.data()},
      {"region outside", ippStsSizeErr, src.data(), {4, 4, 2, 2}, 1, IPPI_INTER_NN, buf.data()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ippiResizeSqrPixel_8u_C1R(c.s, {4, 4}, 4, c.srcRoi, dst.data(), 4, {0, 0, 4, 4}, c.xf, 1, 0,
                                        0, c.mode, c.b),
              c.expect)
        << c.name;
    // A refused call must leave the destination as it was.
    EXPECT_EQ(dst, Bytes(16, 0)) << c.name;
  }
}

// ---- colour conversion ---------------------------------------------------------

TEST(IppImageColour, PlanesAndByteOrder) {
  // 2 x 2, one chroma sample: Y 128, Cb 128, Cr 200 (red).
  const Ipp8u y[4] = {128, 128, 128, 128}, cb = 128, cr = 200;
  // The input planes are ordered Y, Cb, Cr; the planar output further down is Y, Cr, Cb, so its
  // pointers are listed the other way round.
  const Ipp8u* planes[3] = {y, &cb, &cr};
  int steps[3] = {2, 1, 1};
  Ipp8u bgr[12], bgrx[16];
  ASSERT_EQ(ippiYCbCr420ToRGB_8u_P3C3R(planes, steps, bgr, 6, {2, 2}), ippStsNoErr);
  ASSERT_EQ(ippiYUV420ToRGB_8u_P3AC4R(planes, steps, bgrx, 8, {2, 2}), ippStsNoErr);
  // Studio: R = 1.164*112 + 1.596*72 = 245.3, G = 130.4 - 58.5 = 71.8, B = 130.4.
  EXPECT_EQ(bgr[0], 130);
  EXPECT_EQ(bgr[1], 72);
  EXPECT_EQ(bgr[2], 245);
  // Full range: R = 128 + 1.140*72 = 210.1, G = 128 - 0.581*72 = 86.2, B = 128.
  EXPECT_EQ(bgrx[0], 128);
  EXPECT_EQ(bgrx[1], 86);
  EXPECT_EQ(bgrx[2], 210);
  // The fourth byte of each pixel is written as 0.
  EXPECT_EQ(bgrx[3], 0);
  // Back: B, G, R pixels to 4:2:2 and to planes {Y, Cr, Cb}.
  Ipp8u yuy2[8];
  ASSERT_EQ(ippiBGRToYCbCr422_8u_C3C2R(bgr, 6, yuy2, 4, {2, 2}), ippStsNoErr);
  // Each pair of pixels is stored as Y, Cb, Y, Cr. The pixels were already rounded to bytes once,
  // so the way back may be off by one.
  EXPECT_NEAR(yuy2[0], 128, 1);
  EXPECT_NEAR(yuy2[1], 128, 1);
  EXPECT_NEAR(yuy2[3], 200, 1);
  Ipp8u oy[4], ocr, ocb;
  Ipp8u* out[3] = {oy, &ocr, &ocb};
  int ostep[3] = {2, 1, 1};
  ASSERT_EQ(ippiYCbCr422ToYCrCb420_8u_C2P3R(yuy2, 4, out, ostep, {2, 2}), ippStsNoErr);
  // The image is one flat colour, so both 4:2:2 rows carry the same chroma, and averaging them or
  // taking either one gives these exact values.
  EXPECT_EQ(ocr, yuy2[3]);
  EXPECT_EQ(ocb, yuy2[1]);
  EXPECT_EQ(oy[3], yuy2[2]);
  // A size below 2 x 2 has no even part.
  EXPECT_EQ(ippiYCbCr420ToRGB_8u_P3C3R(planes, steps, bgr, 6, {1, 2}), ippStsSizeErr);
  // One missing plane is enough for a refusal.
  const Ipp8u* bad[3] = {y, nullptr, &cr};
  EXPECT_EQ(ippiYUV420ToRGB_8u_P3AC4R(bad, steps, bgrx, 8, {2, 2}), ippStsNullPtrErr);
}

TEST(IppImageVersions, FourLibrariesNamed) {
  for (auto get : {&ippGetLibVersion, &ippiGetLibVersion, &ippsGetLibVersion, &ippccGetLibVersion}) {
    const IppLibraryVersion* v = get();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->major, 6);
    EXPECT_EQ(v->minor, 1);
    EXPECT_NE(v->Name, nullptr);
    EXPECT_NE(v->Version, nullptr);
  }
  EXPECT_EQ(ippStaticInit(), ippStsNoErr);
}

}  // namespace

}  // namespace image_routines_test
