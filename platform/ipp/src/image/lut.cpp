// Per-channel table lookup of 3-byte images. The plain loop is bound by its
// two loads a byte; with AVX-512 VBMI the four 64-byte quarters of each table
// sit in registers and every 64 bytes of a row take six two-table byte
// permutes (the low and the high half of each channel's table) and a few
// blends, whatever the tables hold.
#include <cstddef>
#include <cstdint>

#include "checks.h"
#include "ipp/ippi_extra.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VISTREL_IPP_VBMI 1
#endif

using vistrel::ipp::anyNull;
using vistrel::ipp::badSize;

namespace {

void lutRowPlain(const Ipp8u* s, Ipp8u* d, int pixels, const Ipp8u* const t[3]) {
  for (int x = 0; x < pixels; ++x) {
    d[3 * x] = t[0][s[3 * x]];
    d[3 * x + 1] = t[1][s[3 * x + 1]];
    d[3 * x + 2] = t[2][s[3 * x + 2]];
  }
}

#ifdef VISTREL_IPP_VBMI

struct WideTables {
  __m512i q[3][4];  // channel, quarter
  // Byte masks of each channel for the three phases a 64-byte block can start
  // at (64 = 1 mod 3: block k of a row starts at phase k mod 3).
  __mmask64 channel[3][3];
};

__attribute__((target("avx512bw,avx512vbmi"))) void loadTables(WideTables& w, const Ipp8u* const t[3]) {
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 4; ++k) w.q[c][k] = _mm512_loadu_si512(t[c] + 64 * k);
  for (int phase = 0; phase < 3; ++phase)
    for (int c = 0; c < 3; ++c) {
      std::uint64_t m = 0;
      for (int i = 0; i < 64; ++i)
        if ((phase + i) % 3 == c) m |= std::uint64_t{1} << i;
      w.channel[phase][c] = m;
    }
}

__attribute__((target("avx512bw,avx512vbmi"))) inline __m512i lookup(const WideTables& w, __m512i idx,
                                                                    int phase) {
  // Bit 7 of each index picks the high half of the table.
  const __mmask64 high = _mm512_movepi8_mask(idx);
  __m512i out[3];
  for (int c = 0; c < 3; ++c) {
    const __m512i lo = _mm512_permutex2var_epi8(w.q[c][0], idx, w.q[c][1]);
    const __m512i hi = _mm512_permutex2var_epi8(w.q[c][2], idx, w.q[c][3]);
    out[c] = _mm512_mask_blend_epi8(high, lo, hi);
  }
  __m512i r = _mm512_mask_blend_epi8(w.channel[phase][1], out[0], out[1]);
  return _mm512_mask_blend_epi8(w.channel[phase][2], r, out[2]);
}

__attribute__((target("avx512bw,avx512vbmi"))) void lutRowVbmi(const Ipp8u* s, Ipp8u* d, int bytes,
                                                              const WideTables& w) {
  int x = 0, phase = 0;
  for (; x + 64 <= bytes; x += 64, phase = phase == 2 ? 0 : phase + 1)
    _mm512_storeu_si512(d + x, lookup(w, _mm512_loadu_si512(s + x), phase));
  if (x < bytes) {
    const __mmask64 rest = (std::uint64_t{1} << (bytes - x)) - 1;
    _mm512_mask_storeu_epi8(d + x, rest, lookup(w, _mm512_maskz_loadu_epi8(rest, s + x), phase));
  }
}

#endif  // VISTREL_IPP_VBMI

}  // namespace

extern "C" {

IppStatus ippiLUTPalette_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                IppiSize roi, const Ipp8u* const pTable[3], int nBitSize) {
  if (anyNull(pSrc, pDst, pTable) || anyNull(pTable[0], pTable[1], pTable[2])) return ippStsNullPtrErr;
  if (badSize(roi)) return ippStsSizeErr;
  if (nBitSize != 8) return ippStsBadArgErr;
#ifdef VISTREL_IPP_VBMI
  if (vistrel::ipp::haveAvx512vbmi() && static_cast<long long>(roi.width) * 3 <= 0x7fffffff) {
    WideTables w;
    loadTables(w, pTable);
    for (int y = 0; y < roi.height; ++y)
      lutRowVbmi(pSrc + static_cast<std::ptrdiff_t>(y) * srcStep, pDst + static_cast<std::ptrdiff_t>(y) * dstStep,
                 3 * roi.width, w);
    return ippStsNoErr;
  }
#endif
  for (int y = 0; y < roi.height; ++y)
    lutRowPlain(pSrc + static_cast<std::ptrdiff_t>(y) * srcStep, pDst + static_cast<std::ptrdiff_t>(y) * dstStep,
                roi.width, pTable);
  return ippStsNoErr;
}

}  // extern "C"
