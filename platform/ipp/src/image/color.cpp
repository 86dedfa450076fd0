// Colour conversions between planar 4:2:0, packed 4:2:2 and 3- and 4-byte
// pixels. Fixed point with 14 (to pixels) or 16 (to YCbCr) fraction bits,
// rounded to nearest; the row loops are written for the vectoriser, with a
// wider variant chosen at load time where the processor has it.
#include <cstddef>
#include <cstdint>

#include <algorithm>
#include <cstring>

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <libyuv/planar_functions.h>

#include "checks.h"

using vistrel::ipp::anyNull;

namespace {

constexpr int kChunk = 256;  // chroma samples per pass of a row (512 pixels)

// The row kernels compute one channel per array in 16-bit lanes (which the
// vectoriser turns into multiply-high instructions) over a chunk of a row;
// libyuv's merge routines interleave the bytes. Each product keeps five
// fraction bits: (a << 8) * (coefficient * 2^13) >> 16; the three truncated
// terms of a channel stay within 0.1 of its exact value before rounding.

inline std::int16_t mulhi(std::int16_t a, std::int16_t b) {
  return static_cast<std::int16_t>((static_cast<std::int32_t>(a) * b) >> 16);
}
// Five fraction bits to a rounded, clamped byte; all in 16 bits.
inline Ipp8u pixel5(std::int16_t v) {
  const auto r = static_cast<std::int16_t>(static_cast<std::int16_t>(v + 16) >> 5);
  return static_cast<Ipp8u>(r < 0 ? 0 : (r > 255 ? 255 : r));
}
inline std::int16_t add16(std::int16_t a, std::int16_t b) { return static_cast<std::int16_t>(a + b); }
inline std::int16_t sub16(std::int16_t a, std::int16_t b) { return static_cast<std::int16_t>(a - b); }

// BT.601 studio range, `pairs` pixel pairs into B, G and R arrays.
__attribute__((target_clones("avx2", "default"))) void studioRow(
    const Ipp8u* __restrict y, const Ipp8u* __restrict u, const Ipp8u* __restrict v,
    Ipp8u* __restrict b, Ipp8u* __restrict g, Ipp8u* __restrict r, int pairs) {
  for (int c = 0; c < pairs; ++c) {
    const auto uu = static_cast<std::int16_t>((u[c] - 128) << 8);
    const auto vv = static_cast<std::int16_t>((v[c] - 128) << 8);
    const std::int16_t rv = mulhi(vv, 13074);                              // 1.596
    const std::int16_t gv = sub16(0, add16(mulhi(vv, 6660), mulhi(uu, 3211)));  // 0.813, 0.392
    const std::int16_t bu = mulhi(uu, 16523);                              // 2.017
    // 1.164 (Y - 16), with the luma taken << 7 to stay inside 16 bits.
    const std::int16_t y0 = mulhi(static_cast<std::int16_t>((y[2 * c] - 16) << 7), 19071);
    const std::int16_t y1 = mulhi(static_cast<std::int16_t>((y[2 * c + 1] - 16) << 7), 19071);
    b[2 * c] = pixel5(add16(y0, bu));
    b[2 * c + 1] = pixel5(add16(y1, bu));
    g[2 * c] = pixel5(add16(y0, gv));
    g[2 * c + 1] = pixel5(add16(y1, gv));
    r[2 * c] = pixel5(add16(y0, rv));
    r[2 * c + 1] = pixel5(add16(y1, rv));
  }
}

// Analogue YUV with full-range luma into B, G and R arrays.
__attribute__((target_clones("avx2", "default"))) void analogueRow(
    const Ipp8u* __restrict y, const Ipp8u* __restrict u, const Ipp8u* __restrict v,
    Ipp8u* __restrict b, Ipp8u* __restrict g, Ipp8u* __restrict r, int pairs) {
  for (int c = 0; c < pairs; ++c) {
    const auto uu = static_cast<std::int16_t>((u[c] - 128) << 8);
    const auto vv = static_cast<std::int16_t>((v[c] - 128) << 8);
    const std::int16_t rv = mulhi(vv, 9339);                                // 1.140
    const std::int16_t gv = sub16(0, add16(mulhi(uu, 3228), mulhi(vv, 4760)));  // 0.394, 0.581
    const std::int16_t bu = mulhi(uu, 16646);                               // 2.032
    const auto y0 = static_cast<std::int16_t>(y[2 * c] << 5);
    const auto y1 = static_cast<std::int16_t>(y[2 * c + 1] << 5);
    b[2 * c] = pixel5(add16(y0, bu));
    b[2 * c + 1] = pixel5(add16(y1, bu));
    g[2 * c] = pixel5(add16(y0, gv));
    g[2 * c + 1] = pixel5(add16(y1, gv));
    r[2 * c] = pixel5(add16(y0, rv));
    r[2 * c + 1] = pixel5(add16(y1, rv));
  }
}

// B, G, R arrays of `pairs` pixel pairs into Y, Cb and Cr arrays (BT.601
// studio range), the chroma from the mean of each pair.
__attribute__((target_clones("avx2", "default"))) void toYCbCr422Row(
    const Ipp8u* __restrict b, const Ipp8u* __restrict g, const Ipp8u* __restrict r,
    Ipp8u* __restrict ys, Ipp8u* __restrict cb, Ipp8u* __restrict cr, int pairs) {
  auto luma = [](Ipp8u bb, Ipp8u gg, Ipp8u rr) {
    const std::int16_t t = add16(add16(mulhi(static_cast<std::int16_t>(rr << 7), 4211),    // 0.257
                                       mulhi(static_cast<std::int16_t>(gg << 7), 8258)),   // 0.504
                                 mulhi(static_cast<std::int16_t>(bb << 7), 1606));         // 0.098
    return pixel5(add16(16 << 5, t));
  };
  for (int c = 0; c < pairs; ++c) {
    ys[2 * c] = luma(b[2 * c], g[2 * c], r[2 * c]);
    ys[2 * c + 1] = luma(b[2 * c + 1], g[2 * c + 1], r[2 * c + 1]);
    // Sums of the pair (up to 510) << 6 stay inside 16 bits; the
    // coefficients carry the halving.
    const auto bs = static_cast<std::int16_t>((b[2 * c] + b[2 * c + 1]) << 6);
    const auto gs = static_cast<std::int16_t>((g[2 * c] + g[2 * c + 1]) << 6);
    const auto rs = static_cast<std::int16_t>((r[2 * c] + r[2 * c + 1]) << 6);
    cb[c] = pixel5(add16(sub16(sub16(128 << 5, mulhi(rs, 2425)), mulhi(gs, 4768)), mulhi(bs, 7193)));
    cr[c] = pixel5(sub16(sub16(add16(128 << 5, mulhi(rs, 7193)), mulhi(gs, 6029)), mulhi(bs, 1163)));
  }
}

// The even part of a 4:2:0 region; false when none is left.
bool evenPart(IppiSize roi, int& w, int& h) {
  w = roi.width & ~1;
  h = roi.height & ~1;
  return w >= 2 && h >= 2;
}

}  // namespace

extern "C" {

IppStatus ippiYCbCr420ToRGB_8u_P3C3R(const Ipp8u* const pSrc[3], int srcStep[3], Ipp8u* pDst,
                                     int dstStep, IppiSize roi) {
  if (anyNull(pSrc, srcStep, pDst) || anyNull(pSrc[0], pSrc[1], pSrc[2])) return ippStsNullPtrErr;
  int w, h;
  if (!evenPart(roi, w, h)) return ippStsSizeErr;
  alignas(32) Ipp8u b[2 * kChunk], g[2 * kChunk], r[2 * kChunk];
  for (int y = 0; y < h; ++y) {
    const Ipp8u* ys = pSrc[0] + static_cast<std::ptrdiff_t>(y) * srcStep[0];
    const Ipp8u* us = pSrc[1] + static_cast<std::ptrdiff_t>(y / 2) * srcStep[1];
    const Ipp8u* vs = pSrc[2] + static_cast<std::ptrdiff_t>(y / 2) * srcStep[2];
    Ipp8u* d = pDst + static_cast<std::ptrdiff_t>(y) * dstStep;
    for (int c0 = 0; c0 < w / 2; c0 += kChunk) {
      const int n = std::min(kChunk, w / 2 - c0);
      studioRow(ys + 2 * c0, us + c0, vs + c0, b, g, r, n);
      // The merge writes its first plane first: B, G, R in memory.
      libyuv::MergeRGBPlane(b, 0, g, 0, r, 0, d + 6 * c0, 0, 2 * n, 1);
    }
  }
  return ippStsNoErr;
}

IppStatus ippiYUV420ToRGB_8u_P3AC4R(const Ipp8u* const pSrc[3], int srcStep[3], Ipp8u* pDst,
                                    int dstStep, IppiSize roi) {
  if (anyNull(pSrc, srcStep, pDst) || anyNull(pSrc[0], pSrc[1], pSrc[2])) return ippStsNullPtrErr;
  int w, h;
  if (!evenPart(roi, w, h)) return ippStsSizeErr;
  alignas(32) Ipp8u b[2 * kChunk], g[2 * kChunk], r[2 * kChunk];
  alignas(32) static const Ipp8u kZero[2 * kChunk] = {};
  for (int y = 0; y < h; ++y) {
    const Ipp8u* ys = pSrc[0] + static_cast<std::ptrdiff_t>(y) * srcStep[0];
    const Ipp8u* us = pSrc[1] + static_cast<std::ptrdiff_t>(y / 2) * srcStep[1];
    const Ipp8u* vs = pSrc[2] + static_cast<std::ptrdiff_t>(y / 2) * srcStep[2];
    Ipp8u* d = pDst + static_cast<std::ptrdiff_t>(y) * dstStep;
    for (int c0 = 0; c0 < w / 2; c0 += kChunk) {
      const int n = std::min(kChunk, w / 2 - c0);
      analogueRow(ys + 2 * c0, us + c0, vs + c0, b, g, r, n);
      // libyuv's 4-byte order is B, G, R, A in memory; the fourth byte is 0.
      libyuv::MergeARGBPlane(r, 0, g, 0, b, 0, kZero, 0, d + 8 * c0, 0, 2 * n, 1);
    }
  }
  return ippStsNoErr;
}

IppStatus ippiBGRToYCbCr422_8u_C3C2R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                     IppiSize roi) {
  if (anyNull(pSrc, pDst)) return ippStsNullPtrErr;
  const int w = roi.width & ~1;
  if (w < 2 || roi.height <= 0) return ippStsSizeErr;
  alignas(32) Ipp8u b[2 * kChunk], g[2 * kChunk], r[2 * kChunk];
  alignas(32) Ipp8u ys[2 * kChunk], cb[kChunk], cr[kChunk];
  for (int y = 0; y < roi.height; ++y) {
    const Ipp8u* s = pSrc + static_cast<std::ptrdiff_t>(y) * srcStep;
    Ipp8u* d = pDst + static_cast<std::ptrdiff_t>(y) * dstStep;
    for (int c0 = 0; c0 < w / 2; c0 += kChunk) {
      const int n = std::min(kChunk, w / 2 - c0);
      // The split writes memory bytes 0, 1, 2 of each pixel: B, G, R.
      libyuv::SplitRGBPlane(s + 6 * c0, 0, b, 0, g, 0, r, 0, 2 * n, 1);
      toYCbCr422Row(b, g, r, ys, cb, cr, n);
      libyuv::I422ToYUY2(ys, 0, cb, 0, cr, 0, d + 4 * c0, 0, 2 * n, 1);
    }
  }
  return ippStsNoErr;
}

IppStatus ippiYCbCr422ToYCrCb420_8u_C2P3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst[3],
                                          int dstStep[3], IppiSize roi) {
  if (anyNull(pSrc, pDst, dstStep) || anyNull(pDst[0], pDst[1], pDst[2])) return ippStsNullPtrErr;
  int w, h;
  if (!evenPart(roi, w, h)) return ippStsSizeErr;
  // Cb (libyuv's U) goes to the third plane, Cr (V) to the second; the
  // chroma of a row pair is the rounded mean of its two rows.
  libyuv::YUY2ToI420(pSrc, srcStep, pDst[0], dstStep[0], pDst[2], dstStep[2], pDst[1], dstStep[1],
                     w, h);
  return ippStsNoErr;
}

}  // extern "C"
