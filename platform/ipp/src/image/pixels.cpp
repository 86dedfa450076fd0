// Region copies, mirroring, saturating arithmetic with a constant and
// per-channel minimum and maximum.
#include <algorithm>
#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "checks.h"

using vistrel::ipp::anyNull;
using vistrel::ipp::badSize;

namespace {

// Backs the three copy entry points, which differ only in bytes per pixel. Both paths use memcpy,
// so source and destination regions must not overlap.
IppStatus copyRows(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi,
                   int bytesPerPixel) {
  if (anyNull(pSrc, pDst)) return ippStsNullPtrErr;
  if (badSize(roi)) return ippStsSizeErr;
  const std::size_t rowBytes = static_cast<std::size_t>(roi.width) * bytesPerPixel;
  // The single copy needs both steps to equal the row's own bytes, such as steps of 300 for 100
  // pixels of 3 bytes. With wider steps it would also overwrite the padding between destination
  // rows. A negative step becomes a huge unsigned value here, fails the comparison and takes the
  // row loop.
  if (srcStep == dstStep && static_cast<std::size_t>(srcStep) == rowBytes) {
    std::memcpy(pDst, pSrc, rowBytes * roi.height);  // contiguous rows: one copy
    return ippStsNoErr;
  }
  for (int y = 0; y < roi.height; ++y)
    std::memcpy(pDst + static_cast<std::ptrdiff_t>(y) * dstStep,
                pSrc + static_cast<std::ptrdiff_t>(y) * srcStep, rowBytes);
  return ippStsNoErr;
}

// Exchanges two rows (which never overlap).
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) std::size_t swapRowsAvx2(Ipp8u* a, Ipp8u* b, std::size_t n) {
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    auto* pa = reinterpret_cast<__m256i*>(a + i);
    auto* pb = reinterpret_cast<__m256i*>(b + i);
    // Both rows are loaded in full before the first store, since each store overwrites bytes that
    // the other row still needs.
    const __m256i a0 = _mm256_loadu_si256(pa), a1 = _mm256_loadu_si256(pa + 1);
    const __m256i b0 = _mm256_loadu_si256(pb), b1 = _mm256_loadu_si256(pb + 1);
    _mm256_storeu_si256(pa, b0);
    _mm256_storeu_si256(pa + 1, b1);
    _mm256_storeu_si256(pb, a0);
    _mm256_storeu_si256(pb + 1, a1);
  }
  // The count of bytes done, a multiple of 64; the caller swaps the rest.
  return i;
}
#endif

// With AVX2 a row of 200 bytes has 192 swapped in blocks and the last 8 in the byte loop; without
// it i stays 0 and the loop does the whole row.
void swapRows(Ipp8u* a, Ipp8u* b, std::size_t n) {
  std::size_t i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  if (vistrel::ipp::haveAvx2()) i = swapRowsAvx2(a, b, n);
#endif
  for (; i < n; ++i) std::swap(a[i], b[i]);
}

// Swaps whole pixels from both ends inwards, so the channel order within a pixel is kept. The
// middle pixel of an odd width stays in place.
void reversePixels3(Ipp8u* row, int width) {
  for (int a = 0, b = width - 1; a < b; ++a, --b) {
    for (int c = 0; c < 3; ++c) std::swap(row[3 * a + c], row[3 * b + c]);
  }
}

// (v * 2^-scale) rounded to nearest, ties to even; a negative scale shifts left.
inline int scaleValue(int v, int scale) {
  if (scale == 0) return v;
  // Callers pass v from 0 to 510, so a shift of up to 16 fits an int. Beyond that, any nonzero v
  // would end above 255 anyway, and 1 << 16 stands for it; the caller clamps.
  if (scale < 0) return scale < -16 ? (v ? 1 << 16 : 0) : v << -scale;
  // Even 510 divided by 2^17 rounds to 0, and returning here keeps the shifts below within the
  // width of an int.
  if (scale > 16) return 0;
  const int half = 1 << (scale - 1);
  int q = v >> scale;
  const int rest = v - (q << scale);
  // A tie moves up only from an odd quotient. With scale 1, 5 gives q = 2 and rest 1, and stays 2;
  // 7 gives q = 3 and rest 1, and becomes 4.
  if (rest > half || (rest == half && (q & 1))) ++q;
  return q;
}

// Saturating rows (scale factor 0), shaped for the vectoriser, the adding
// one also by hand for AVX2 and AVX-512. Source and destination may be the same row: each
// byte is read before it is written.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) int addRowAvx2(const Ipp8u* s, Ipp8u* d, Ipp8u value, int n) {
  const __m256i v = _mm256_set1_epi8(static_cast<char>(value));
  int x = 0;
  for (; x + 128 <= n; x += 128)
    for (int k = 0; k < 4; ++k) {
      const auto* ps = reinterpret_cast<const __m256i*>(s + x) + k;
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x) + k, _mm256_adds_epu8(_mm256_loadu_si256(ps), v));
    }
  for (; x + 32 <= n; x += 32)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x),
                        _mm256_adds_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x)), v));
  return x;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// Returns how many bytes were done, leaving fewer than 64 to addRow. For n = 1000 the unrolled
// loop covers 768, the single-vector loop 192 more, and 40 remain.
__attribute__((target("avx512bw"))) int addRowAvx512(const Ipp8u* s, Ipp8u* d, Ipp8u value, int n) {
  const __m512i v = _mm512_set1_epi8(static_cast<char>(value));
  int x = 0;
  for (; x + 256 <= n; x += 256)
    for (int k = 0; k < 4; ++k)
      _mm512_storeu_si512(d + x + 64 * k, _mm512_adds_epu8(_mm512_loadu_si512(s + x + 64 * k), v));
  for (; x + 64 <= n; x += 64) _mm512_storeu_si512(d + x, _mm512_adds_epu8(_mm512_loadu_si512(s + x), v));
  return x;
}
#endif

void addRow(const Ipp8u* s, Ipp8u* d, Ipp8u value, int n) {
  int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  if (vistrel::ipp::haveAvx512bw())
    x = addRowAvx512(s, d, value, n);
  else if (vistrel::ipp::haveAvx2())
    x = addRowAvx2(s, d, value, n);
#endif
  // Capping the source at 255 - value before adding saturates without overflow. For value 200 the
  // cap is 55: a source of 100 gives 255, a source of 10 gives 210.
  const Ipp8u room = static_cast<Ipp8u>(255 - value);
  for (; x < n; ++x) d[x] = static_cast<Ipp8u>(std::min(s[x], room) + value);
}
[[gnu::always_inline]] inline void subRowBody(const Ipp8u* s, Ipp8u* d, Ipp8u value, int n) {
  // Raising the source to at least value makes the difference stop at 0: with value 50, 30 gives 0
  // and 80 gives 30.
  for (int x = 0; x < n; ++x) d[x] = static_cast<Ipp8u>(std::max(s[x], value) - value);
}
// The body is always inlined, so this wrapper compiles the same loop for AVX2 while subRow's other
// branch keeps the baseline build.
[[gnu::target("avx2")]] void subRowAvx2(const Ipp8u* s, Ipp8u* d, Ipp8u value, int n) { subRowBody(s, d, value, n); }
void subRow(const Ipp8u* s, Ipp8u* d, Ipp8u value, int n) {
  if (vistrel::ipp::haveAvx2())
    subRowAvx2(s, d, value, n);
  else
    subRowBody(s, d, value, n);
}

template <bool kAdd>
IppStatus arithC(const Ipp8u* pSrc, int srcStep, Ipp8u value, Ipp8u* pDst, int dstStep,
                 IppiSize roi, int scaleFactor) {
  if (anyNull(pSrc, pDst)) return ippStsNullPtrErr;
  if (badSize(roi)) return ippStsSizeErr;
  // With scaling, every result depends only on the source byte: one table
  // for the region.
  Ipp8u table[256];
  // The table is filled, and later read, only for a nonzero scale factor.
  if (scaleFactor != 0) {
    for (int v = 0; v < 256; ++v) {
      const int raw = kAdd ? v + value : v - value;
      // Negative differences become 0 before scaling, and the upper clamp comes after it. Adding
      // 100 to 250 with scale 1 therefore gives 350 / 2 = 175, not a halved 255.
      table[v] = vistrel::ipp::clamp255(scaleValue(raw < 0 ? 0 : raw, scaleFactor));
    }
  }
  // Rows that follow one another without a gap are one long row.
  int rows = roi.height, width = roi.width;
  // Both steps must equal the width, or the merged row would run over padding. The product is
  // formed in 64 bits because the merged width must still fit an int.
  if (srcStep == width && dstStep == width && static_cast<long long>(width) * rows <= 0x7fffffff) {
    width *= rows;
    rows = 1;
  }
  for (int y = 0; y < rows; ++y) {
    const Ipp8u* s = pSrc + static_cast<std::ptrdiff_t>(y) * srcStep;
    Ipp8u* d = pDst + static_cast<std::ptrdiff_t>(y) * dstStep;
    if (scaleFactor == 0) {
      if (kAdd)
        addRow(s, d, value, width);
      else
        subRow(s, d, value, width);
    } else {
      for (int x = 0; x < width; ++x) d[x] = table[s[x]];
    }
  }
  return ippStsNoErr;
}

}  // namespace

extern "C" {

IppStatus ippiCopy_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi) {
  return copyRows(pSrc, srcStep, pDst, dstStep, roi, 1);
}
IppStatus ippiCopy_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi) {
  return copyRows(pSrc, srcStep, pDst, dstStep, roi, 3);
}
IppStatus ippiCopy_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi) {
  return copyRows(pSrc, srcStep, pDst, dstStep, roi, 4);
}

IppStatus ippiMirror_8u_C3IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roi, IppiAxis flip) {
  if (pSrcDst == nullptr) return ippStsNullPtrErr;
  if (badSize(roi)) return ippStsSizeErr;
  if (flip != ippAxsHorizontal && flip != ippAxsVertical && flip != ippAxsBoth)
    return ippStsBadArgErr;
  const std::size_t rowBytes = static_cast<std::size_t>(roi.width) * 3;
  // The horizontal axis exchanges top and bottom rows, the vertical one reverses each row; both
  // together turn the image by 180 degrees.
  if (flip == ippAxsHorizontal || flip == ippAxsBoth) {
    for (int a = 0, b = roi.height - 1; a < b; ++a, --b) {
      swapRows(pSrcDst + static_cast<std::ptrdiff_t>(a) * srcDstStep,
               pSrcDst + static_cast<std::ptrdiff_t>(b) * srcDstStep, rowBytes);
    }
  }
  if (flip == ippAxsVertical || flip == ippAxsBoth) {
    for (int y = 0; y < roi.height; ++y)
      reversePixels3(pSrcDst + static_cast<std::ptrdiff_t>(y) * srcDstStep, roi.width);
  }
  return ippStsNoErr;
}

IppStatus ippiAddC_8u_C1RSfs(const Ipp8u* pSrc, int srcStep, Ipp8u value, Ipp8u* pDst,
                             int dstStep, IppiSize roi, int scaleFactor) {
  return arithC<true>(pSrc, srcStep, value, pDst, dstStep, roi, scaleFactor);
}
IppStatus ippiSubC_8u_C1RSfs(const Ipp8u* pSrc, int srcStep, Ipp8u value, Ipp8u* pDst,
                             int dstStep, IppiSize roi, int scaleFactor) {
  return arithC<false>(pSrc, srcStep, value, pDst, dstStep, roi, scaleFactor);
}

IppStatus ippiMinMax_8u_C3R(const Ipp8u* pSrc, int srcStep, IppiSize roi, Ipp8u min[3],
                            Ipp8u max[3]) {
  if (anyNull(pSrc, min, max)) return ippStsNullPtrErr;
  if (badSize(roi)) return ippStsSizeErr;
  // Starting from the opposite extremes lets the first pixel set both bounds. The caller's arrays
  // are written only after the whole scan.
  Ipp8u lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  for (int y = 0; y < roi.height; ++y) {
    const Ipp8u* s = pSrc + static_cast<std::ptrdiff_t>(y) * srcStep;
    for (int x = 0; x < roi.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        lo[c] = std::min(lo[c], s[3 * x + c]);
        hi[c] = std::max(hi[c], s[3 * x + c]);
      }
    }
  }
  for (int c = 0; c < 3; ++c) {
    min[c] = lo[c];
    max[c] = hi[c];
  }
  return ippStsNoErr;
}

}  // extern "C"
