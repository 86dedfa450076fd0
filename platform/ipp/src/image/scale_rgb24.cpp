// Bilinear reduction of 3-byte pixels straight on the 3-byte rows, giving
// the bytes libyuv's 4-byte scaler gives for the same picture widened to four
// bytes (the result the rest of the layer and its callers keep).
//
// Arithmetic, in 16.16 fixed point: the steps are dx = (sw << 16) / dw and
// dy = (sh << 16) / dh; the first destination centre maps to dx / 2 - 0.5 and
// dy / 2 - 0.5 in the source. For each destination row at y the two source
// rows y >> 16 and the next are blended by libyuv's row interpolation with
// the 8-bit fraction (y >> 8) & 255 (the last row alone once y reaches it);
// each destination pixel at x then blends source pixels x >> 16 and the next
// with the 7-bit fraction f = (x >> 9) & 127:
//   (a * (127 ^ f) + b * f) >> 7   per byte.
// The steps that libyuv's scaler takes other roads for (whole-number steps on
// both axes, an unscaled width, enlargement, the filters it reduces for
// thirds, one-pixel images) are left to the caller.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <libyuv/planar_functions.h>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "checks.h"

namespace vistrel::ipp {

namespace {

// Source pixels one block of destination pixels may span: the block's bytes
// and their right-hand neighbours lie in a 128-byte window.
constexpr int kWindow = 128;
constexpr int kMaxBlockPixels = 21;  // 63 destination bytes

// One block of destination pixels of the horizontal pass: where its window
// starts in the source row, how many bytes it writes, and for each written
// byte the window positions of its two source bytes and their weights, as
// (a, b) pairs for a multiply-add of unsigned bytes by signed ones.
struct alignas(64) Block {
  std::uint8_t index[2][64];   // pairs for destination bytes 0..31 and 32..63
  std::int8_t weight[2][64];
  int start;                   // byte offset of the window in the row
  int bytes;                   // destination bytes of the block, 3..63
};

// Destination pixels of the whole row, grouped into blocks.
std::vector<Block> makeBlocks(int dw, int x0, int dx) {
  std::vector<Block> blocks;
  int i = 0;
  while (i < dw) {
    Block b{};
    const int first = (x0 + i * dx) >> 16;  // x0 >= 0 on these steps
    b.start = 3 * first;
    int n = 0;
    while (i + n < dw && n < kMaxBlockPixels) {
      const int x = x0 + (i + n) * dx;
      const int rel = 3 * ((x >> 16) - first);
      if (rel + 5 >= kWindow) break;
      const int f = (x >> 9) & 0x7f;
      for (int c = 0; c < 3; ++c) {
        const int j = 3 * n + c;  // destination byte in the block
        std::uint8_t* idx = b.index[j / 32] + 2 * (j % 32);
        std::int8_t* w = b.weight[j / 32] + 2 * (j % 32);
        idx[0] = static_cast<std::uint8_t>(rel + c);
        idx[1] = static_cast<std::uint8_t>(rel + c + 3);
        w[0] = static_cast<std::int8_t>(0x7f ^ f);
        w[1] = static_cast<std::int8_t>(f);
      }
      ++n;
    }
    b.bytes = 3 * n;
    blocks.push_back(b);
    i += n;
  }
  return blocks;
}

// The horizontal pass of one row in plain code.
void blendColumns(const std::uint8_t* row, std::uint8_t* dst, int dw, int x0, int dx) {
  int x = x0;
  for (int i = 0; i < dw; ++i, x += dx) {
    const std::uint8_t* p = row + 3 * (x >> 16);
    const int f = (x >> 9) & 0x7f, g = 0x7f ^ f;
    dst[3 * i] = static_cast<std::uint8_t>((p[0] * g + p[3] * f) >> 7);
    dst[3 * i + 1] = static_cast<std::uint8_t>((p[1] * g + p[4] * f) >> 7);
    dst[3 * i + 2] = static_cast<std::uint8_t>((p[2] * g + p[5] * f) >> 7);
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same with byte permutes: per block, two 64-byte loads of the window,
// two permutes into (a, b) pairs, two multiply-adds and shifts, and a permute
// gathering the low bytes of the sums.
// The row holds kWindow bytes past its last pixel.
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] void blendColumnsVbmi(const std::uint8_t* row,
                                                                     std::uint8_t* dst,
                                                                     const Block* blocks,
                                                                     std::size_t count) {
  // The low byte of every 16-bit sum, those of s0 then those of s1.
  alignas(64) std::uint8_t even[64];
  for (int i = 0; i < 64; ++i) even[i] = static_cast<std::uint8_t>(2 * i);
  const __m512i lowBytes = _mm512_load_si512(even);
  for (std::size_t k = 0; k < count; ++k) {
    const Block& b = blocks[k];
    const __m512i lo = _mm512_loadu_si512(row + b.start);
    const __m512i hi = _mm512_loadu_si512(row + b.start + 64);
    const __m512i p0 = _mm512_permutex2var_epi8(lo, _mm512_load_si512(b.index[0]), hi);
    const __m512i p1 = _mm512_permutex2var_epi8(lo, _mm512_load_si512(b.index[1]), hi);
    const __m512i s0 = _mm512_srli_epi16(_mm512_maddubs_epi16(p0, _mm512_load_si512(b.weight[0])), 7);
    const __m512i s1 = _mm512_srli_epi16(_mm512_maddubs_epi16(p1, _mm512_load_si512(b.weight[1])), 7);
    const __m512i out = _mm512_permutex2var_epi8(s0, lowBytes, s1);
    const __mmask64 mask = b.bytes >= 64 ? ~0ull : (1ull << b.bytes) - 1;
    _mm512_mask_storeu_epi8(dst, mask, out);
    dst += b.bytes;
  }
}
#endif

}  // namespace

bool scaleRgb24Bilinear(const Ipp8u* src, int srcStep, int sw, int sh, Ipp8u* dst, int dstStep,
                        int dw, int dh) {
  if (sw < 2 || sh < 2 || dw < 1 || dh < 1 || sw >= 32768 || sh >= 32768 || dw >= sw || dh > sh)
    return false;
  if (dw * 3 == sw || dh * 3 == sh) return false;
  const int dx = static_cast<int>((static_cast<std::int64_t>(sw) << 16) / dw);
  const int dy = static_cast<int>((static_cast<std::int64_t>(sh) << 16) / dh);
  if (((dx | dy) & 0xffff) == 0) return false;
  const int x0 = (dx >> 1) - 32768;
  std::int64_t y = (dy >> 1) - 32768;
  const std::int64_t maxY = static_cast<std::int64_t>(sh - 1) << 16;
  const int rowBytes = 3 * sw;
  // The blended source row, with room for the widest load past its end.
  Ipp8u* row = allocate(static_cast<std::size_t>(rowBytes) + kWindow);
  if (row == nullptr) return false;
  std::memset(row + rowBytes, 0, kWindow);
  std::vector<Block> blocks;
#if defined(__x86_64__) && defined(__GNUC__)
  const bool wide = haveAvx512vbmi();
  if (wide) blocks = makeBlocks(dw, x0, dx);
#else
  const bool wide = false;
#endif
  for (int j = 0; j < dh; ++j) {
    const int yi = static_cast<int>(y >> 16), yf = static_cast<int>((y >> 8) & 255);
    const Ipp8u* r = src + static_cast<std::ptrdiff_t>(yi) * srcStep;
    libyuv::InterpolatePlane(r, srcStep, yf != 0 ? r + srcStep : r, srcStep, row, rowBytes, rowBytes, 1,
                             yf);
    Ipp8u* d = dst + static_cast<std::ptrdiff_t>(j) * dstStep;
#if defined(__x86_64__) && defined(__GNUC__)
    if (wide)
      blendColumnsVbmi(row, d, blocks.data(), blocks.size());
    else
#endif
      blendColumns(row, d, dw, x0, dx);
    y = std::min(y + dy, maxY);
  }
  release(row);
  return true;
}

}  // namespace vistrel::ipp
