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

// The chroma terms of a chunk of a chroma row, one per pixel (each sample
// serves two neighbours), in five fraction bits. They are computed once for
// the two rows that share the chroma row.
struct ChromaTerms {
  alignas(32) std::int16_t b[2 * kChunk];
  alignas(32) std::int16_t g[2 * kChunk];
  alignas(32) std::int16_t r[2 * kChunk];
};

// Coefficients of one conversion, times 2^13 (see mulhi).
struct Coefficients {
  std::int16_t bu, gu, gv, rv;
};
constexpr Coefficients kStudio{16523, 3211, 6660, 13074};    // 2.017, 0.392, 0.813, 1.596
constexpr Coefficients kAnalogue{16646, 3228, 4760, 9339};   // 2.032, 0.394, 0.581, 1.140

__attribute__((target_clones("avx2", "default"))) void chromaTerms(
    const Ipp8u* __restrict u, const Ipp8u* __restrict v, Coefficients k,
    std::int16_t* __restrict tb, std::int16_t* __restrict tg, std::int16_t* __restrict tr,
    int pairs) {
  for (int c = 0; c < pairs; ++c) {
    const auto uu = static_cast<std::int16_t>((u[c] - 128) << 8);
    const auto vv = static_cast<std::int16_t>((v[c] - 128) << 8);
    const std::int16_t bu = mulhi(uu, k.bu);
    const std::int16_t gv = sub16(0, add16(mulhi(uu, k.gu), mulhi(vv, k.gv)));
    const std::int16_t rv = mulhi(vv, k.rv);
    tb[2 * c] = bu;
    tb[2 * c + 1] = bu;
    tg[2 * c] = gv;
    tg[2 * c + 1] = gv;
    tr[2 * c] = rv;
    tr[2 * c + 1] = rv;
  }
}

// Luma plus the chroma terms into B, G and R arrays. Studio range:
// 1.164 (Y - 16), the luma taken << 7 to stay inside 16 bits; full range: Y.
template <bool kStudioRange>
inline void pixelsRow(const Ipp8u* __restrict y, const ChromaTerms& t, Ipp8u* __restrict b,
                      Ipp8u* __restrict g, Ipp8u* __restrict r, int n) {
  for (int i = 0; i < n; ++i) {
    const std::int16_t yy = kStudioRange
                                ? mulhi(static_cast<std::int16_t>((y[i] - 16) << 7), 19071)
                                : static_cast<std::int16_t>(y[i] << 5);
    b[i] = pixel5(add16(yy, t.b[i]));
    g[i] = pixel5(add16(yy, t.g[i]));
    r[i] = pixel5(add16(yy, t.r[i]));
  }
}

__attribute__((target_clones("avx2", "default"))) void studioPixels(
    const Ipp8u* __restrict y, const ChromaTerms& t, Ipp8u* __restrict b, Ipp8u* __restrict g,
    Ipp8u* __restrict r, int n) {
  pixelsRow<true>(y, t, b, g, r, n);
}

__attribute__((target_clones("avx2", "default"))) void analoguePixels(
    const Ipp8u* __restrict y, const ChromaTerms& t, Ipp8u* __restrict b, Ipp8u* __restrict g,
    Ipp8u* __restrict r, int n) {
  pixelsRow<false>(y, t, b, g, r, n);
}

// B, G, R arrays of `pairs` pixel pairs into Y, Cb and Cr arrays (BT.601
// studio range), the chroma from the mean of each pair.
__attribute__((target_clones("avx2", "default"))) void toYCbCr422Row(
    const Ipp8u* __restrict b, const Ipp8u* __restrict g, const Ipp8u* __restrict r,
    Ipp8u* __restrict ys, Ipp8u* __restrict cb, Ipp8u* __restrict cr, int pairs) {
  for (int i = 0; i < 2 * pairs; ++i) {
    const auto rr = static_cast<std::int16_t>(r[i] << 7);
    const auto gg = static_cast<std::int16_t>(g[i] << 7);
    const auto bb = static_cast<std::int16_t>(b[i] << 7);
    // 0.257, 0.504, 0.098
    const std::int16_t t = add16(add16(mulhi(rr, 4211), mulhi(gg, 8258)), mulhi(bb, 1606));
    ys[i] = pixel5(add16(16 << 5, t));
  }
  for (int c = 0; c < pairs; ++c) {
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

// 4:2:0 to B, G, R arrays a chunk at a time, each chunk of a chroma row
// serving its two luma rows; `emit` interleaves the arrays into row y.
template <class Emit>
void fromYuv420(const Ipp8u* const pSrc[3], const int srcStep[3], int w, int h, Coefficients k,
                bool studio, Emit emit) {
  ChromaTerms terms;
  alignas(32) Ipp8u b[2 * kChunk], g[2 * kChunk], r[2 * kChunk];
  for (int y = 0; y < h; y += 2) {
    const Ipp8u* us = pSrc[1] + static_cast<std::ptrdiff_t>(y / 2) * srcStep[1];
    const Ipp8u* vs = pSrc[2] + static_cast<std::ptrdiff_t>(y / 2) * srcStep[2];
    for (int c0 = 0; c0 < w / 2; c0 += kChunk) {
      const int n = std::min(kChunk, w / 2 - c0);
      chromaTerms(us + c0, vs + c0, k, terms.b, terms.g, terms.r, n);
      for (int row = y; row < y + 2; ++row) {
        const Ipp8u* ys = pSrc[0] + static_cast<std::ptrdiff_t>(row) * srcStep[0] + 2 * c0;
        if (studio)
          studioPixels(ys, terms, b, g, r, 2 * n);
        else
          analoguePixels(ys, terms, b, g, r, 2 * n);
        emit(row, 2 * c0, b, g, r, 2 * n);
      }
    }
  }
}

}  // namespace

extern "C" {

IppStatus ippiYCbCr420ToRGB_8u_P3C3R(const Ipp8u* const pSrc[3], int srcStep[3], Ipp8u* pDst,
                                     int dstStep, IppiSize roi) {
  if (anyNull(pSrc, srcStep, pDst) || anyNull(pSrc[0], pSrc[1], pSrc[2])) return ippStsNullPtrErr;
  int w, h;
  if (!evenPart(roi, w, h)) return ippStsSizeErr;
  fromYuv420(pSrc, srcStep, w, h, kStudio, true,
             [&](int row, int x, const Ipp8u* b, const Ipp8u* g, const Ipp8u* r, int n) {
               // The merge writes its first plane first: B, G, R in memory.
               libyuv::MergeRGBPlane(b, 0, g, 0, r, 0,
                                     pDst + static_cast<std::ptrdiff_t>(row) * dstStep + 3 * x, 0, n, 1);
             });
  return ippStsNoErr;
}

IppStatus ippiYUV420ToRGB_8u_P3AC4R(const Ipp8u* const pSrc[3], int srcStep[3], Ipp8u* pDst,
                                    int dstStep, IppiSize roi) {
  if (anyNull(pSrc, srcStep, pDst) || anyNull(pSrc[0], pSrc[1], pSrc[2])) return ippStsNullPtrErr;
  int w, h;
  if (!evenPart(roi, w, h)) return ippStsSizeErr;
  alignas(32) static const Ipp8u kZero[2 * kChunk] = {};
  fromYuv420(pSrc, srcStep, w, h, kAnalogue, false,
             [&](int row, int x, const Ipp8u* b, const Ipp8u* g, const Ipp8u* r, int n) {
               // libyuv's 4-byte order is B, G, R, A in memory; the fourth byte is 0.
               libyuv::MergeARGBPlane(r, 0, g, 0, b, 0, kZero, 0,
                                      pDst + static_cast<std::ptrdiff_t>(row) * dstStep + 4 * x, 0, n, 1);
             });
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
