// Colour conversions between planar 4:2:0, packed 4:2:2 and 3- and 4-byte
// pixels. Fixed point with 14 (to pixels) or 16 (to YCbCr) fraction bits,
// rounded to nearest; the row loops are written for the vectoriser, with a
// wider variant chosen at load time where the processor has it.
#include <cstddef>
#include <cstdint>

#include <algorithm>
#include <cstring>

#include <libyuv/convert.h>
#include <libyuv/planar_functions.h>

#include "checks.h"

using vistrel::ipp::anyNull;

namespace {

constexpr int kChunk = 256;  // chroma samples per pass of a row (512 pixels)

inline int sat(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// The row kernels compute one channel per array (which the vectoriser
// handles well) over a chunk of a row; libyuv's merge and split routines
// interleave and de-interleave the bytes.

// BT.601 studio range, `pairs` pixel pairs into B, G and R arrays.
__attribute__((target_clones("avx2", "default"))) void studioRow(
    const Ipp8u* __restrict y, const Ipp8u* __restrict u, const Ipp8u* __restrict v,
    Ipp8u* __restrict b, Ipp8u* __restrict g, Ipp8u* __restrict r, int pairs) {
  for (int c = 0; c < pairs; ++c) {
    const int uu = u[c] - 128, vv = v[c] - 128;
    const int rv = 26149 * vv + 8192;
    const int gv = -13320 * vv - 6423 * uu + 8192;
    const int bu = 33046 * uu + 8192;
    const int y0 = 19071 * (y[2 * c] - 16), y1 = 19071 * (y[2 * c + 1] - 16);
    b[2 * c] = static_cast<Ipp8u>(sat((y0 + bu) >> 14));
    b[2 * c + 1] = static_cast<Ipp8u>(sat((y1 + bu) >> 14));
    g[2 * c] = static_cast<Ipp8u>(sat((y0 + gv) >> 14));
    g[2 * c + 1] = static_cast<Ipp8u>(sat((y1 + gv) >> 14));
    r[2 * c] = static_cast<Ipp8u>(sat((y0 + rv) >> 14));
    r[2 * c + 1] = static_cast<Ipp8u>(sat((y1 + rv) >> 14));
  }
}

// Analogue YUV with full-range luma to B, G, R, 0 words.
__attribute__((target_clones("avx2", "default"))) void analogueRow(const Ipp8u* __restrict y,
                                                                   const Ipp8u* __restrict u,
                                                                   const Ipp8u* __restrict v,
                                                                   std::uint32_t* __restrict d,
                                                                   int pairs) {
  for (int c = 0; c < pairs; ++c) {
    const int uu = u[c] - 128, vv = v[c] - 128;
    const int rv = 18678 * vv + 8192;
    const int gv = -6455 * uu - 9519 * vv + 8192;
    const int bu = 33292 * uu + 8192;
    const int y0 = y[2 * c] << 14, y1 = y[2 * c + 1] << 14;
    d[2 * c] = static_cast<std::uint32_t>(sat((y0 + bu) >> 14)) |
               static_cast<std::uint32_t>(sat((y0 + gv) >> 14)) << 8 |
               static_cast<std::uint32_t>(sat((y0 + rv) >> 14)) << 16;
    d[2 * c + 1] = static_cast<std::uint32_t>(sat((y1 + bu) >> 14)) |
                   static_cast<std::uint32_t>(sat((y1 + gv) >> 14)) << 8 |
                   static_cast<std::uint32_t>(sat((y1 + rv) >> 14)) << 16;
  }
}

// B, G, R arrays of `pairs` pixel pairs to Y0 Cb Y1 Cr words.
__attribute__((target_clones("avx2", "default"))) void toYCbCr422Row(
    const Ipp8u* __restrict b, const Ipp8u* __restrict g, const Ipp8u* __restrict r,
    std::uint32_t* __restrict d, int pairs) {
  for (int c = 0; c < pairs; ++c) {
    const int b0 = b[2 * c], g0 = g[2 * c], r0 = r[2 * c];
    const int b1 = b[2 * c + 1], g1 = g[2 * c + 1], r1 = r[2 * c + 1];
    const int bs = b0 + b1, gs = g0 + g1, rs = r0 + r1;
    const std::uint32_t y0 = (16843 * r0 + 33030 * g0 + 6423 * b0 + (16 << 16) + 32768) >> 16;
    const std::uint32_t y1 = (16843 * r1 + 33030 * g1 + 6423 * b1 + (16 << 16) + 32768) >> 16;
    // The sums of two pixels carry one more bit: 17-bit shift for their mean.
    const std::uint32_t cb = sat((-9699 * rs - 19071 * gs + 28770 * bs + (128 << 17) + 65536) >> 17);
    const std::uint32_t cr = sat((28770 * rs - 24117 * gs - 4653 * bs + (128 << 17) + 65536) >> 17);
    d[c] = y0 | cb << 8 | y1 << 16 | cr << 24;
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
  for (int y = 0; y < h; ++y) {
    Ipp8u* d = pDst + static_cast<std::ptrdiff_t>(y) * dstStep;
    const Ipp8u* ys = pSrc[0] + static_cast<std::ptrdiff_t>(y) * srcStep[0];
    const Ipp8u* us = pSrc[1] + static_cast<std::ptrdiff_t>(y / 2) * srcStep[1];
    const Ipp8u* vs = pSrc[2] + static_cast<std::ptrdiff_t>(y / 2) * srcStep[2];
    if ((reinterpret_cast<std::uintptr_t>(d) & 3) == 0) {
      analogueRow(ys, us, vs, reinterpret_cast<std::uint32_t*>(d), w / 2);
    } else {
      // A pitch that is not a multiple of four: through an aligned chunk.
      std::uint32_t tmp[2 * kChunk];
      for (int c0 = 0; c0 < w / 2; c0 += kChunk) {
        const int n = (w / 2 - c0) < kChunk ? (w / 2 - c0) : kChunk;
        analogueRow(ys + 2 * c0, us + c0, vs + c0, tmp, n);
        for (int i = 0; i < 2 * n; ++i) {
          for (int k = 0; k < 4; ++k) d[4 * (2 * c0 + i) + k] = static_cast<Ipp8u>(tmp[i] >> (8 * k));
        }
      }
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
  alignas(32) std::uint32_t words[kChunk];
  for (int y = 0; y < roi.height; ++y) {
    const Ipp8u* s = pSrc + static_cast<std::ptrdiff_t>(y) * srcStep;
    Ipp8u* d = pDst + static_cast<std::ptrdiff_t>(y) * dstStep;
    for (int c0 = 0; c0 < w / 2; c0 += kChunk) {
      const int n = std::min(kChunk, w / 2 - c0);
      libyuv::SplitRGBPlane(s + 6 * c0, 0, b, 0, g, 0, r, 0, 2 * n, 1);
      toYCbCr422Row(b, g, r, words, n);
      std::memcpy(d + 4 * c0, words, 4 * static_cast<std::size_t>(n));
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
