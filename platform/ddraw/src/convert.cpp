// Written for the compiler's vectoriser: the inner loops are plain integer
// arithmetic on independent pixels, no tables and no branches but clamps.
// The YUV rows are also built for AVX2 (32-bit multiplies and min/max in
// eight lanes), chosen at load time where the processor has it; the 4:2:0
// row has a 16-bit AVX2 form of its own, which the vectoriser does not find.
#include "convert.h"

#include <algorithm>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace vistrel::ddraw {

namespace {

// BT.601 video range, 16.16 fixed point.
constexpr int kY = 76309;    // 1.164383 = 255 / 219
constexpr int kRV = 104597;  // 1.596027
constexpr int kGU = 25675;   // 0.391762
constexpr int kGV = 53279;   // 0.812968
constexpr int kBU = 132201;  // 2.017232
constexpr int kHalf = 1 << 15;

inline std::uint32_t clamp8(int v) { return static_cast<std::uint32_t>(std::clamp(v >> 16, 0, 255)); }

inline std::uint32_t pack(int luma, int rv, int guv, int bu) {
  return (clamp8(luma + rv) << 16) | (clamp8(luma - guv) << 8) | clamp8(luma + bu);
}

}  // namespace

std::uint32_t yuvToRgb(int y, int u, int v) {
  const int luma = (y - 16) * kY + kHalf;
  return pack(luma, (v - 128) * kRV, (u - 128) * kGU + (v - 128) * kGV, (u - 128) * kBU);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define VISTREL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VISTREL_VECTOR_CLONES
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// Sixteen pixels a step in 16-bit lanes: every term is a high-half multiply
// keeping four fractional bits (each within 1/16 of its exact value), so the
// sum rounds to within one step of the definition.
__attribute__((target("avx2"))) static int yuv420RowAvx2(const std::uint8_t* y, const std::uint8_t* u,
                                                         const std::uint8_t* v, std::uint32_t* out, int width) {
  const __m256i k16 = _mm256_set1_epi16(16), k128 = _mm256_set1_epi16(128), kRound = _mm256_set1_epi16(8);
  const __m256i cY = _mm256_set1_epi16(19077);   // 1.164383 * 2^14
  const __m256i cRV = _mm256_set1_epi16(26149);  // 1.596027 * 2^14
  const __m256i cGU = _mm256_set1_epi16(6419);   // 0.391762 * 2^14
  const __m256i cGV = _mm256_set1_epi16(13320);  // 0.812968 * 2^14
  const __m256i cBU = _mm256_set1_epi16(16525);  // 2.017232 * 2^13
  const __m128i zero = _mm_setzero_si128();
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m256i yy = _mm256_slli_epi16(
        _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x))), k16), 6);
    const __m128i u8 = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 2)));
    const __m128i v8 = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 2)));
    const __m256i uu = _mm256_sub_epi16(_mm256_set_m128i(_mm_unpackhi_epi16(u8, u8), _mm_unpacklo_epi16(u8, u8)), k128);
    const __m256i vv = _mm256_sub_epi16(_mm256_set_m128i(_mm_unpackhi_epi16(v8, v8), _mm_unpacklo_epi16(v8, v8)), k128);
    const __m256i l = _mm256_add_epi16(_mm256_mulhi_epi16(yy, cY), kRound);
    const __m256i u6 = _mm256_slli_epi16(uu, 6), v6 = _mm256_slli_epi16(vv, 6);
    const __m256i r = _mm256_srai_epi16(_mm256_add_epi16(l, _mm256_mulhi_epi16(v6, cRV)), 4);
    const __m256i g = _mm256_srai_epi16(
        _mm256_sub_epi16(_mm256_sub_epi16(l, _mm256_mulhi_epi16(u6, cGU)), _mm256_mulhi_epi16(v6, cGV)), 4);
    const __m256i b = _mm256_srai_epi16(_mm256_add_epi16(l, _mm256_mulhi_epi16(_mm256_slli_epi16(uu, 7), cBU)), 4);
    const __m128i b8 = _mm_packus_epi16(_mm256_castsi256_si128(b), _mm256_extracti128_si256(b, 1));
    const __m128i g8 = _mm_packus_epi16(_mm256_castsi256_si128(g), _mm256_extracti128_si256(g, 1));
    const __m128i r8 = _mm_packus_epi16(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1));
    const __m128i bgLo = _mm_unpacklo_epi8(b8, g8), bgHi = _mm_unpackhi_epi8(b8, g8);
    const __m128i r0Lo = _mm_unpacklo_epi8(r8, zero), r0Hi = _mm_unpackhi_epi8(r8, zero);
    auto* o = reinterpret_cast<__m128i*>(out + x);
    _mm_storeu_si128(o, _mm_unpacklo_epi16(bgLo, r0Lo));
    _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(bgLo, r0Lo));
    _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(bgHi, r0Hi));
    _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(bgHi, r0Hi));
  }
  return x;
}
static const bool kHaveAvx2 = __builtin_cpu_supports("avx2");
#endif

VISTREL_VECTOR_CLONES
static void yuv420RowPlain(const std::uint8_t* __restrict y, const std::uint8_t* __restrict u,
                           const std::uint8_t* __restrict v, std::uint32_t* __restrict out, int width) {
  const int pairs = width / 2;
  for (int i = 0; i < pairs; ++i) {
    const int cu = u[i] - 128, cv = v[i] - 128;
    const int rv = cv * kRV, guv = cu * kGU + cv * kGV, bu = cu * kBU;
    const int l0 = (y[2 * i] - 16) * kY + kHalf;
    const int l1 = (y[2 * i + 1] - 16) * kY + kHalf;
    out[2 * i] = pack(l0, rv, guv, bu);
    out[2 * i + 1] = pack(l1, rv, guv, bu);
  }
  if (width & 1) out[width - 1] = yuvToRgb(y[width - 1], u[pairs], v[pairs]);
}

void yuv420RowToRgb32(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, std::uint32_t* out,
                      int width) {
  int done = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  if (kHaveAvx2) done = yuv420RowAvx2(y, u, v, out, width);
#endif
  if (done < width) yuv420RowPlain(y + done, u + done / 2, v + done / 2, out + done, width - done);
}

VISTREL_VECTOR_CLONES
void yuy2RowToRgb32(const std::uint8_t* __restrict p, std::uint32_t* __restrict out, int width) {
  const int pairs = width / 2;
  for (int i = 0; i < pairs; ++i) {
    const int cu = p[4 * i + 1] - 128, cv = p[4 * i + 3] - 128;
    const int rv = cv * kRV, guv = cu * kGU + cv * kGV, bu = cu * kBU;
    const int l0 = (p[4 * i] - 16) * kY + kHalf;
    const int l1 = (p[4 * i + 2] - 16) * kY + kHalf;
    out[2 * i] = pack(l0, rv, guv, bu);
    out[2 * i + 1] = pack(l1, rv, guv, bu);
  }
  if (width & 1) out[width - 1] = yuvToRgb(p[4 * pairs], p[4 * pairs + 1], p[4 * pairs + 3]);
}

void rgb24RowToRgb32(const std::uint8_t* __restrict bgr, std::uint32_t* __restrict out, int width) {
  for (int x = 0; x < width; ++x)
    out[x] = static_cast<std::uint32_t>(bgr[3 * x]) | (static_cast<std::uint32_t>(bgr[3 * x + 1]) << 8) |
             (static_cast<std::uint32_t>(bgr[3 * x + 2]) << 16);
}

void rgb32RowToRgb24(const std::uint32_t* __restrict in, std::uint8_t* __restrict bgr, int width) {
  for (int x = 0; x < width; ++x) {
    bgr[3 * x] = static_cast<std::uint8_t>(in[x]);
    bgr[3 * x + 1] = static_cast<std::uint8_t>(in[x] >> 8);
    bgr[3 * x + 2] = static_cast<std::uint8_t>(in[x] >> 16);
  }
}

void yv12ToRgb32(const std::uint8_t* y, int yPitch, const std::uint8_t* v, const std::uint8_t* u, int cPitch,
                 std::uint8_t* dst, int dstPitch, int width, int height) {
  for (int row = 0; row < height; ++row) {
    const int c = row / 2;
    yuv420RowToRgb32(y + static_cast<std::ptrdiff_t>(row) * yPitch, u + static_cast<std::ptrdiff_t>(c) * cPitch,
                     v + static_cast<std::ptrdiff_t>(c) * cPitch,
                     reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(row) * dstPitch), width);
  }
}

}  // namespace vistrel::ddraw
