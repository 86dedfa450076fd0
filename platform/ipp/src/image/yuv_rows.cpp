// The colour conversions' row kernels (see ipp/yuv_rows.h): a plain form,
// which also finishes the rows, and a hand-written AVX2 form taking thirty-two
// pixels a step, chosen at run time where the processor has it.
#include "ipp/yuv_rows.h"

#include "checks.h"

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VISTREL_IPP_AVX2 1
#endif

namespace vistrel::ipp {

namespace {

using u8 = std::uint8_t;
using i16 = std::int16_t;

inline i16 mulhi(i16 a, i16 b) { return static_cast<i16>((static_cast<std::int32_t>(a) * b) >> 16); }
inline i16 add16(i16 a, i16 b) { return static_cast<i16>(a + b); }
inline i16 sub16(i16 a, i16 b) { return static_cast<i16>(a - b); }
// Five fraction bits (the rounding half already added) to a clamped byte.
inline u8 byte5(i16 v) {
  const auto r = static_cast<i16>(v >> 5);
  return static_cast<u8>(r < 0 ? 0 : (r > 255 ? 255 : r));
}

// Luma in five fraction bits with the rounding half.
inline i16 luma5(u8 y, const YuvMatrix& m) {
  return add16(mulhi(sub16(static_cast<i16>(y << 7), m.yOffset), m.yGain), 16);
}

struct Chroma {
  i16 b, g, r;  // g is subtracted
};
inline Chroma chroma5(u8 u, u8 v, const YuvMatrix& m) {
  const auto uu = static_cast<i16>((u - 128) << 8);
  const auto vv = static_cast<i16>((v - 128) << 8);
  return {mulhi(uu, m.bu), add16(mulhi(uu, m.gu), mulhi(vv, m.gv)), mulhi(vv, m.rv)};
}

inline void pixel(u8 y, const Chroma& c, const YuvMatrix& m, u8* d, int bpp) {
  const i16 l = luma5(y, m);
  d[0] = byte5(add16(l, c.b));
  d[1] = byte5(sub16(l, c.g));
  d[2] = byte5(add16(l, c.r));
  if (bpp == 4) d[3] = 0;
}

// Pixels [x0, width) of one or two rows.
void yuvRowsPlain(const u8* y0, const u8* y1, const u8* u, const u8* v, u8* d0, u8* d1, int x0,
                  int width, const YuvMatrix& m, int bpp) {
  for (int x = x0; x < width; ++x) {
    const Chroma c = chroma5(u[x / 2], v[x / 2], m);
    pixel(y0[x], c, m, d0 + static_cast<std::ptrdiff_t>(x) * bpp, bpp);
    if (y1) pixel(y1[x], c, m, d1 + static_cast<std::ptrdiff_t>(x) * bpp, bpp);
  }
}

// One pair of pixels to Y0 Cb Y1 Cr.
inline void bgrPair(const u8* s, u8* d) {
  for (int k = 0; k < 2; ++k) {
    // 0.257, 0.504, 0.098 times 2^13, on the bytes << 8 (unsigned).
    const auto hi = [&](int c, int k2) { return static_cast<i16>(((s[3 * k + c] << 8) * k2) >> 16); };
    const i16 t = add16(add16(hi(2, 2105), hi(1, 4129)), hi(0, 803));
    d[2 * k] = byte5(add16((16 << 5) + 16, t));
  }
  // Sums of the pair (up to 510) << 6 stay inside 16 bits; the coefficients
  // carry the halving.
  const auto bs = static_cast<i16>((s[0] + s[3]) << 6);
  const auto gs = static_cast<i16>((s[1] + s[4]) << 6);
  const auto rs = static_cast<i16>((s[2] + s[5]) << 6);
  constexpr i16 kMid = (128 << 5) + 16;
  d[1] = byte5(add16(sub16(sub16(kMid, mulhi(rs, 2425)), mulhi(gs, 4768)), mulhi(bs, 7193)));
  d[3] = byte5(sub16(sub16(add16(kMid, mulhi(rs, 7193)), mulhi(gs, 6029)), mulhi(bs, 1163)));
}

#ifdef VISTREL_IPP_AVX2

// Thirty-two pixels of one row. The terms come as two registers of doubled
// samples in the order the byte unpacks of the luma give: `lo` holds pixels
// 0-7 and 16-23, `hi` pixels 8-15 and 24-31; the packs put them back in order.
template <int kBpp>
__attribute__((target("avx2"))) inline void yuvStep32(const u8* y, u8* d, __m256i yOffset,
                                                     __m256i yGain, const __m256i tb[2],
                                                     const __m256i tg[2], const __m256i tr[2]) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ys = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y));
  __m256i c[3][2];  // B, G, R of the two halves
  for (int h = 0; h < 2; ++h) {
    __m256i l = _mm256_slli_epi16(h == 0 ? _mm256_unpacklo_epi8(ys, zero) : _mm256_unpackhi_epi8(ys, zero), 7);
    l = _mm256_add_epi16(_mm256_mulhi_epi16(_mm256_sub_epi16(l, yOffset), yGain), _mm256_set1_epi16(16));
    c[0][h] = _mm256_srai_epi16(_mm256_add_epi16(l, tb[h]), 5);
    c[1][h] = _mm256_srai_epi16(_mm256_sub_epi16(l, tg[h]), 5);
    c[2][h] = _mm256_srai_epi16(_mm256_add_epi16(l, tr[h]), 5);
  }
  const __m256i b8 = _mm256_packus_epi16(c[0][0], c[0][1]);
  const __m256i g8 = _mm256_packus_epi16(c[1][0], c[1][1]);
  const __m256i r8 = _mm256_packus_epi16(c[2][0], c[2][1]);
  const __m256i bgLo = _mm256_unpacklo_epi8(b8, g8), bgHi = _mm256_unpackhi_epi8(b8, g8);
  const __m256i r0Lo = _mm256_unpacklo_epi8(r8, zero), r0Hi = _mm256_unpackhi_epi8(r8, zero);
  // Four pixels per lane: q0 pixels 0-3 | 16-19, q1 4-7 | 20-23,
  // q2 8-11 | 24-27, q3 12-15 | 28-31.
  __m256i q[4] = {_mm256_unpacklo_epi16(bgLo, r0Lo), _mm256_unpackhi_epi16(bgLo, r0Lo),
                  _mm256_unpacklo_epi16(bgHi, r0Hi), _mm256_unpackhi_epi16(bgHi, r0Hi)};
  auto* o = reinterpret_cast<__m256i*>(d);
  if constexpr (kBpp == 4) {
    _mm256_storeu_si256(o, _mm256_permute2x128_si256(q[0], q[1], 0x20));
    _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(q[2], q[3], 0x20));
    _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(q[0], q[1], 0x31));
    _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(q[2], q[3], 0x31));
  } else {
    // Each group of four B, G, R, 0 pixels to its twelve bytes, then, lane
    // by lane, four groups into three registers of 16 bytes: lane 0 holds
    // bytes 0-47 and lane 1 bytes 48-95.
    const __m256i pack3 = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                           0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    for (auto& g4 : q) g4 = _mm256_shuffle_epi8(g4, pack3);
    const __m256i o0 = _mm256_or_si256(q[0], _mm256_slli_si256(q[1], 12));
    const __m256i o1 = _mm256_or_si256(_mm256_srli_si256(q[1], 4), _mm256_slli_si256(q[2], 8));
    const __m256i o2 = _mm256_or_si256(_mm256_srli_si256(q[2], 8), _mm256_slli_si256(q[3], 4));
    _mm256_storeu_si256(o, _mm256_permute2x128_si256(o0, o1, 0x20));
    _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(o2, o0, 0x30));
    _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(o1, o2, 0x31));
  }
}

template <int kBpp>
__attribute__((target("avx2"))) int yuvRowsAvx2(const u8* y0, const u8* y1, const u8* u,
                                               const u8* v, u8* d0, u8* d1, int width,
                                               const YuvMatrix& m) {
  const __m256i yOffset = _mm256_set1_epi16(m.yOffset), yGain = _mm256_set1_epi16(m.yGain);
  const __m256i cbu = _mm256_set1_epi16(m.bu), cgu = _mm256_set1_epi16(m.gu);
  const __m256i cgv = _mm256_set1_epi16(m.gv), crv = _mm256_set1_epi16(m.rv);
  const __m256i flip = _mm256_set1_epi16(static_cast<i16>(0x8000));
  int x = 0;
  for (; x + 32 <= width; x += 32) {
    // Sixteen samples as (s - 128) << 8, their terms doubled for the pixel
    // pairs in the order yuvStep32 takes.
    const __m256i uu = _mm256_xor_si256(
        _mm256_slli_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + x / 2))), 8), flip);
    const __m256i vv = _mm256_xor_si256(
        _mm256_slli_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x / 2))), 8), flip);
    // Sample order 0-7 | 8-15 across the lanes; the doubled pixels must be
    // 0-3 | 8-11 (pixels 0-7 | 16-23) and 4-7 | 12-15.
    const __m256i b = _mm256_mulhi_epi16(uu, cbu);
    const __m256i g = _mm256_add_epi16(_mm256_mulhi_epi16(uu, cgu), _mm256_mulhi_epi16(vv, cgv));
    const __m256i r = _mm256_mulhi_epi16(vv, crv);
    const __m256i tb[2] = {_mm256_unpacklo_epi16(b, b), _mm256_unpackhi_epi16(b, b)};
    const __m256i tg[2] = {_mm256_unpacklo_epi16(g, g), _mm256_unpackhi_epi16(g, g)};
    const __m256i tr[2] = {_mm256_unpacklo_epi16(r, r), _mm256_unpackhi_epi16(r, r)};
    yuvStep32<kBpp>(y0 + x, d0 + kBpp * x, yOffset, yGain, tb, tg, tr);
    if (y1) yuvStep32<kBpp>(y1 + x, d1 + kBpp * x, yOffset, yGain, tb, tg, tr);
  }
  return x;
}

// Thirty-two pixels of B, G, R: their luma bytes in order, and the 16-bit
// Cb and Cr (five fraction bits taken off, not yet clamped) of their sixteen
// pairs, lane 0 holding pairs 0-7 and lane 1 pairs 8-15. Each lane gathers
// sixteen pixels from four loads of four pixels (the last load of a lane
// starts four bytes early, so nothing past the 96 bytes is read), and the
// shuffles, unpacks and packs keep every lane's pixels in order.
struct BgrStep {
  __m256i y8, cb, cr;
};
__attribute__((target("avx2"))) inline BgrStep bgrStep32(const u8* p) {
  const __m256i split = _mm256_setr_epi8(0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1,
                                         0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1);
  const __m256i splitLate = _mm256_setr_epi8(4, 7, 10, 13, 5, 8, 11, 14, 6, 9, 12, 15, -1, -1, -1, -1,
                                             4, 7, 10, 13, 5, 8, 11, 14, 6, 9, 12, 15, -1, -1, -1, -1);
  const __m256i sums = _mm256_set1_epi8(64);  // pair sums << 6
  const __m256i zero = _mm256_setzero_si256();
  const __m256i cyr = _mm256_set1_epi16(2105), cyg = _mm256_set1_epi16(4129), cyb = _mm256_set1_epi16(803);
  const __m256i base = _mm256_set1_epi16((16 << 5) + 16), mid = _mm256_set1_epi16((128 << 5) + 16);
  __m256i q[4];
  for (int k = 0; k < 4; ++k) {
    const int at = k < 3 ? 12 * k : 32;
    const __m256i raw = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48 + at)), 1);
    q[k] = _mm256_shuffle_epi8(raw, k < 3 ? split : splitLate);
  }
  const __m256i t0 = _mm256_unpacklo_epi32(q[0], q[1]), t1 = _mm256_unpackhi_epi32(q[0], q[1]);
  const __m256i t2 = _mm256_unpacklo_epi32(q[2], q[3]), t3 = _mm256_unpackhi_epi32(q[2], q[3]);
  const __m256i b = _mm256_unpacklo_epi64(t0, t2), g = _mm256_unpackhi_epi64(t0, t2);
  const __m256i r = _mm256_unpacklo_epi64(t1, t3);
  // Luma: bytes << 8 times the coefficients * 2^13, in two halves.
  __m256i y[2];
  for (int h = 0; h < 2; ++h) {
    const __m256i bb = h ? _mm256_unpackhi_epi8(zero, b) : _mm256_unpacklo_epi8(zero, b);
    const __m256i gg = h ? _mm256_unpackhi_epi8(zero, g) : _mm256_unpacklo_epi8(zero, g);
    const __m256i rr = h ? _mm256_unpackhi_epi8(zero, r) : _mm256_unpacklo_epi8(zero, r);
    const __m256i t = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mulhi_epu16(rr, cyr), _mm256_mulhi_epu16(gg, cyg)), _mm256_mulhi_epu16(bb, cyb));
    y[h] = _mm256_srai_epi16(_mm256_add_epi16(base, t), 5);
  }
  const __m256i bs = _mm256_maddubs_epi16(b, sums);
  const __m256i gs = _mm256_maddubs_epi16(g, sums);
  const __m256i rs = _mm256_maddubs_epi16(r, sums);
  BgrStep out;
  out.y8 = _mm256_packus_epi16(y[0], y[1]);
  out.cb = _mm256_srai_epi16(
      _mm256_add_epi16(_mm256_sub_epi16(_mm256_sub_epi16(mid, _mm256_mulhi_epi16(rs, _mm256_set1_epi16(2425))),
                                        _mm256_mulhi_epi16(gs, _mm256_set1_epi16(4768))),
                       _mm256_mulhi_epi16(bs, _mm256_set1_epi16(7193))),
      5);
  out.cr = _mm256_srai_epi16(
      _mm256_sub_epi16(_mm256_sub_epi16(_mm256_add_epi16(mid, _mm256_mulhi_epi16(rs, _mm256_set1_epi16(7193))),
                                        _mm256_mulhi_epi16(gs, _mm256_set1_epi16(6029))),
                       _mm256_mulhi_epi16(bs, _mm256_set1_epi16(1163))),
      5);
  return out;
}

__attribute__((target("avx2"))) int bgrToYuy2Avx2(const u8* s, u8* d, int pairs) {
  int c = 0;
  for (; c + 16 <= pairs; c += 16) {
    const BgrStep t = bgrStep32(s + 6 * c);
    const __m256i uv = _mm256_unpacklo_epi8(_mm256_packus_epi16(t.cb, t.cb), _mm256_packus_epi16(t.cr, t.cr));
    const __m256i lo = _mm256_unpacklo_epi8(t.y8, uv), hi = _mm256_unpackhi_epi8(t.y8, uv);
    auto* o = reinterpret_cast<__m256i*>(d + 4 * c);
    _mm256_storeu_si256(o, _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(lo, hi, 0x31));
  }
  return c;
}

// Two rows at once: both luma rows, and each chroma byte the rounded-up mean
// of the two rows' clamped bytes.
__attribute__((target("avx2"))) int bgrToI420Avx2(const u8* s0, const u8* s1, u8* y0, u8* y1, u8* u,
                                                 u8* v, int pairs) {
  int c = 0;
  for (; c + 16 <= pairs; c += 16) {
    const BgrStep a = bgrStep32(s0 + 6 * c);
    const BgrStep b = bgrStep32(s1 + 6 * c);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y0 + 2 * c), a.y8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y1 + 2 * c), b.y8);
    // Per lane: Cb of its eight pairs, then their Cr; the permute puts the
    // sixteen Cb in the low half and the sixteen Cr in the high half.
    const __m256i mean = _mm256_avg_epu8(_mm256_packus_epi16(a.cb, a.cr), _mm256_packus_epi16(b.cb, b.cr));
    const __m256i ordered = _mm256_permute4x64_epi64(mean, 0xD8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + c), _mm256_castsi256_si128(ordered));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + c), _mm256_extracti128_si256(ordered, 1));
  }
  return c;
}

#endif  // VISTREL_IPP_AVX2

}  // namespace

void yuv420ToPixelRows(const std::uint8_t* y0, const std::uint8_t* y1, const std::uint8_t* u,
                       const std::uint8_t* v, std::uint8_t* dst0, std::uint8_t* dst1, int width,
                       const YuvMatrix& m, int bytesPerPixel) {
  const int bpp = bytesPerPixel == 3 ? 3 : 4;
  if (!y1) dst1 = nullptr;
  int done = 0;
#ifdef VISTREL_IPP_AVX2
  if (haveAvx2())
    done = bpp == 3 ? yuvRowsAvx2<3>(y0, y1, u, v, dst0, dst1, width, m)
                    : yuvRowsAvx2<4>(y0, y1, u, v, dst0, dst1, width, m);
#endif
  yuvRowsPlain(y0, y1, u, v, dst0, dst1, done, width, m, bpp);
}

void bgrToYuy2Row(const std::uint8_t* bgr, std::uint8_t* yuy2, int pairs) {
  int done = 0;
#ifdef VISTREL_IPP_AVX2
  if (haveAvx2()) done = bgrToYuy2Avx2(bgr, yuy2, pairs);
#endif
  for (int c = done; c < pairs; ++c) bgrPair(bgr + 6 * c, yuy2 + 4 * c);
}

void bgrToI420Rows(const std::uint8_t* bgr0, const std::uint8_t* bgr1, std::uint8_t* y0,
                   std::uint8_t* y1, std::uint8_t* u, std::uint8_t* v, int pairs) {
  int done = 0;
#ifdef VISTREL_IPP_AVX2
  if (haveAvx2()) done = bgrToI420Avx2(bgr0, bgr1, y0, y1, u, v, pairs);
#endif
  for (int c = done; c < pairs; ++c) {
    u8 a[4], b[4];
    bgrPair(bgr0 + 6 * c, a);
    bgrPair(bgr1 + 6 * c, b);
    y0[2 * c] = a[0];
    y0[2 * c + 1] = a[2];
    y1[2 * c] = b[0];
    y1[2 * c + 1] = b[2];
    u[c] = static_cast<u8>((a[1] + b[1] + 1) >> 1);
    v[c] = static_cast<u8>((a[3] + b[3] + 1) >> 1);
  }
}

}  // namespace vistrel::ipp
