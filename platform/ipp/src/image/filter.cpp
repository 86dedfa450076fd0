// 3x3 (and 5x5) Gaussian blur and 3x3 sharpening of 3-byte images. The
// region's neighbours are read: the caller passes an interior region.
#include <cstddef>

#include "checks.h"

using vistrel::ipp::anyNull;
using vistrel::ipp::badSize;

namespace {

// One row of the 3x3 Gaussian: [1 2 1; 2 4 2; 1 2 1] / 16, rounded. The
// bytes of a row are treated as one array: neighbours of a channel are three
// bytes away.
[[gnu::always_inline]] inline void gaussRow3Body(const Ipp8u* __restrict a, const Ipp8u* __restrict b,
                                                 const Ipp8u* __restrict c, Ipp8u* __restrict d, int n) {
  for (int i = 0; i < n; ++i) {
    const int top = a[i - 3] + 2 * a[i] + a[i + 3];
    const int mid = b[i - 3] + 2 * b[i] + b[i + 3];
    const int bot = c[i - 3] + 2 * c[i] + c[i + 3];
    d[i] = static_cast<Ipp8u>((top + 2 * mid + bot + 8) >> 4);
  }
}

[[gnu::target("avx2")]] void gaussRow3Avx2(const Ipp8u* a, const Ipp8u* b, const Ipp8u* c, Ipp8u* d, int n) {
  gaussRow3Body(a, b, c, d, n);
}
// The loops are built for AVX2 and the baseline and chosen on each call.
void gaussRow3(const Ipp8u* a, const Ipp8u* b, const Ipp8u* c, Ipp8u* d, int n) {
  if (vistrel::ipp::haveAvx2())
    gaussRow3Avx2(a, b, c, d, n);
  else
    gaussRow3Body(a, b, c, d, n);
}

// 5x5: the binomial [1 4 6 4 1] in both directions, / 256.
void gaussRow5(const Ipp8u* const r[5], Ipp8u* d, int n) {
  static const int k[5] = {1, 4, 6, 4, 1};
  for (int i = 0; i < n; ++i) {
    int sum = 0;
    for (int y = 0; y < 5; ++y) {
      int row = 0;
      for (int x = 0; x < 5; ++x) row += k[x] * r[y][i + 3 * (x - 2)];
      sum += k[y] * row;
    }
    d[i] = static_cast<Ipp8u>((sum + 128) >> 8);
  }
}

// [-1 -1 -1; -1 16 -1; -1 -1 -1] / 8, rounded to nearest (half away from
// zero on the negative side) and saturated.
[[gnu::always_inline]] inline void sharpenRowBody(const Ipp8u* __restrict a, const Ipp8u* __restrict b,
                                                  const Ipp8u* __restrict c, Ipp8u* __restrict d, int n) {
  for (int i = 0; i < n; ++i) {
    const int ring = a[i - 3] + a[i] + a[i + 3] + b[i - 3] + b[i + 3] + c[i - 3] + c[i] + c[i + 3];
    int v = 16 * b[i] - ring;
    // v / 8 rounded; negative results saturate to 0 anyway.
    v = (v + 4) >> 3;
    d[i] = static_cast<Ipp8u>(v < 0 ? 0 : (v > 255 ? 255 : v));
  }
}

[[gnu::target("avx2")]] void sharpenRowAvx2(const Ipp8u* a, const Ipp8u* b, const Ipp8u* c, Ipp8u* d, int n) {
  sharpenRowBody(a, b, c, d, n);
}
void sharpenRow(const Ipp8u* a, const Ipp8u* b, const Ipp8u* c, Ipp8u* d, int n) {
  if (vistrel::ipp::haveAvx2())
    sharpenRowAvx2(a, b, c, d, n);
  else
    sharpenRowBody(a, b, c, d, n);
}

}  // namespace

extern "C" {

IppStatus ippiFilterGauss_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                 IppiSize roi, IppiMaskSize mask) {
  if (anyNull(pSrc, pDst)) return ippStsNullPtrErr;
  if (badSize(roi)) return ippStsSizeErr;
  if (mask != ippMskSize3x3 && mask != ippMskSize5x5) return ippStsBadArgErr;
  const int n = roi.width * 3;
  for (int y = 0; y < roi.height; ++y) {
    const Ipp8u* s = pSrc + static_cast<std::ptrdiff_t>(y) * srcStep;
    Ipp8u* d = pDst + static_cast<std::ptrdiff_t>(y) * dstStep;
    if (mask == ippMskSize3x3) {
      gaussRow3(s - srcStep, s, s + srcStep, d, n);
    } else {
      const Ipp8u* rows[5] = {s - 2 * srcStep, s - srcStep, s, s + srcStep, s + 2 * srcStep};
      gaussRow5(rows, d, n);
    }
  }
  return ippStsNoErr;
}

IppStatus ippiFilterSharpen_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                   IppiSize roi) {
  if (anyNull(pSrc, pDst)) return ippStsNullPtrErr;
  if (badSize(roi)) return ippStsSizeErr;
  const int n = roi.width * 3;
  for (int y = 0; y < roi.height; ++y) {
    const Ipp8u* s = pSrc + static_cast<std::ptrdiff_t>(y) * srcStep;
    sharpenRow(s - srcStep, s, s + srcStep, pDst + static_cast<std::ptrdiff_t>(y) * dstStep, n);
  }
  return ippStsNoErr;
}

}  // extern "C"
