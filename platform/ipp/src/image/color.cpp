// Colour conversions between planar 4:2:0, packed 4:2:2 and 3- and 4-byte
// pixels. Fixed point with 14 (to pixels) or 16 (to YCbCr) fraction bits,
// rounded to nearest; the row loops are written for the vectoriser, with a
// wider variant chosen at load time where the processor has it.
#include <cstddef>
#include <cstdint>

#include "checks.h"

using vistrel::ipp::anyNull;

namespace {

constexpr int kChunk = 256;  // chroma samples per pass of a row (512 pixels)

inline int sat(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// BT.601 studio range to B, G, R bytes, for `pairs` pixel pairs of one row.
__attribute__((target_clones("avx2", "default"))) void studioRow(const Ipp8u* __restrict y,
                                                                 const Ipp8u* __restrict u,
                                                                 const Ipp8u* __restrict v,
                                                                 Ipp8u* __restrict d, int pairs) {
  for (int c = 0; c < pairs; ++c) {
    const int uu = u[c] - 128, vv = v[c] - 128;
    const int rv = 26149 * vv + 8192;
    const int gv = -13320 * vv - 6423 * uu + 8192;
    const int bu = 33046 * uu + 8192;
    const int y0 = 19071 * (y[2 * c] - 16), y1 = 19071 * (y[2 * c + 1] - 16);
    d[6 * c + 0] = static_cast<Ipp8u>(sat((y0 + bu) >> 14));
    d[6 * c + 1] = static_cast<Ipp8u>(sat((y0 + gv) >> 14));
    d[6 * c + 2] = static_cast<Ipp8u>(sat((y0 + rv) >> 14));
    d[6 * c + 3] = static_cast<Ipp8u>(sat((y1 + bu) >> 14));
    d[6 * c + 4] = static_cast<Ipp8u>(sat((y1 + gv) >> 14));
    d[6 * c + 5] = static_cast<Ipp8u>(sat((y1 + rv) >> 14));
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

// B, G, R pixel pairs to Y0 Cb Y1 Cr.
__attribute__((target_clones("avx2", "default"))) void toYCbCr422Row(const Ipp8u* __restrict s,
                                                                     Ipp8u* __restrict d,
                                                                     int pairs) {
  for (int c = 0; c < pairs; ++c) {
    const int b0 = s[6 * c], g0 = s[6 * c + 1], r0 = s[6 * c + 2];
    const int b1 = s[6 * c + 3], g1 = s[6 * c + 4], r1 = s[6 * c + 5];
    const int bs = b0 + b1, gs = g0 + g1, rs = r0 + r1;
    d[4 * c + 0] = static_cast<Ipp8u>((16843 * r0 + 33030 * g0 + 6423 * b0 + (16 << 16) + 32768) >> 16);
    d[4 * c + 2] = static_cast<Ipp8u>((16843 * r1 + 33030 * g1 + 6423 * b1 + (16 << 16) + 32768) >> 16);
    // The sums of two pixels carry one more bit: 17-bit shift for their mean.
    d[4 * c + 1] = static_cast<Ipp8u>(sat((-9699 * rs - 19071 * gs + 28770 * bs + (128 << 17) + 65536) >> 17));
    d[4 * c + 3] = static_cast<Ipp8u>(sat((28770 * rs - 24117 * gs - 4653 * bs + (128 << 17) + 65536) >> 17));
  }
}

// Two packed 4:2:2 rows to two luma rows and one row of each chroma.
__attribute__((target_clones("avx2", "default"))) void from422Rows(
    const Ipp8u* __restrict a, const Ipp8u* __restrict b, Ipp8u* __restrict ya,
    Ipp8u* __restrict yb, Ipp8u* __restrict cr, Ipp8u* __restrict cb, int pairs) {
  for (int c = 0; c < pairs; ++c) {
    ya[2 * c] = a[4 * c];
    ya[2 * c + 1] = a[4 * c + 2];
    yb[2 * c] = b[4 * c];
    yb[2 * c + 1] = b[4 * c + 2];
    cb[c] = static_cast<Ipp8u>((a[4 * c + 1] + b[4 * c + 1] + 1) >> 1);
    cr[c] = static_cast<Ipp8u>((a[4 * c + 3] + b[4 * c + 3] + 1) >> 1);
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
  for (int y = 0; y < h; ++y) {
    studioRow(pSrc[0] + static_cast<std::ptrdiff_t>(y) * srcStep[0],
              pSrc[1] + static_cast<std::ptrdiff_t>(y / 2) * srcStep[1],
              pSrc[2] + static_cast<std::ptrdiff_t>(y / 2) * srcStep[2],
              pDst + static_cast<std::ptrdiff_t>(y) * dstStep, w / 2);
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
  for (int y = 0; y < roi.height; ++y)
    toYCbCr422Row(pSrc + static_cast<std::ptrdiff_t>(y) * srcStep,
                  pDst + static_cast<std::ptrdiff_t>(y) * dstStep, w / 2);
  return ippStsNoErr;
}

IppStatus ippiYCbCr422ToYCrCb420_8u_C2P3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst[3],
                                          int dstStep[3], IppiSize roi) {
  if (anyNull(pSrc, pDst, dstStep) || anyNull(pDst[0], pDst[1], pDst[2])) return ippStsNullPtrErr;
  int w, h;
  if (!evenPart(roi, w, h)) return ippStsSizeErr;
  for (int y = 0; y < h; y += 2) {
    const Ipp8u* a = pSrc + static_cast<std::ptrdiff_t>(y) * srcStep;
    Ipp8u* ya = pDst[0] + static_cast<std::ptrdiff_t>(y) * dstStep[0];
    from422Rows(a, a + srcStep, ya, ya + dstStep[0],
                pDst[1] + static_cast<std::ptrdiff_t>(y / 2) * dstStep[1],
                pDst[2] + static_cast<std::ptrdiff_t>(y / 2) * dstStep[2], w / 2);
  }
  return ippStsNoErr;
}

}  // extern "C"
