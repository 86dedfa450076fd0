// Nearest-neighbour scaling of one 8-bit plane with the bytes libyuv's plane
// scaler gives without filtering, for the steps it runs in plain C there (a
// column loop of one byte at a time); the steps it has its own rows for are
// left to it.
//
// Arithmetic, in 16.16 fixed point: dx = (sw << 16) / dw, dy = (sh << 16) / dh;
// destination column i reads source column (dx / 2 + i * dx) >> 16 and
// destination row j source row (dy / 2 + j * dy) >> 16. The columns are
// worked out once per call, and with them runs of up to eight destination
// bytes whose source bytes lie in one 16-byte window; each row then takes
// its bytes a run at a time with one byte shuffle (SSSE3) where the processor
// has it. A window reads up to 15 bytes past a run's last source byte, so the
// shuffles run only on rows with a whole row of the image below them, in
// images at least 16 bytes wide; the last row of the image takes the plain
// loop. Rows that repeat a source row (enlarging) copy the row above.
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "checks.h"

namespace vistrel::ipp {

namespace {

int fixedDiv(int num, int div) { return static_cast<int>((static_cast<std::int64_t>(num) << 16) / div); }

void pointRowPlain(const Ipp8u* row, const int* cols, Ipp8u* out, int dw) {
  for (int i = 0; i < dw; ++i) out[i] = row[cols[i]];
}

#if defined(__x86_64__) && defined(__GNUC__)
// A run of up to eight destination bytes whose source bytes lie in one
// 16-byte window of the source row: one load, one byte shuffle, one store.
struct Block {
  int start = 0;  // the window's first source column
  int pos = 0;    // the first destination column
  int count = 0;  // destination bytes it gives
  alignas(16) std::uint8_t shuffle[16] = {};
};

// The runs of a row of dw destination bytes: a column table that goes
// forward (never back) makes every run's source bytes lie ahead of its start.
std::vector<Block> blocksOf(const int* cols, int dw) {
  std::vector<Block> blocks;
  for (int i = 0; i < dw;) {
    Block b;
    b.start = cols[i];
    b.pos = i;
    while (i + b.count < dw && b.count < 8 && cols[i + b.count] - b.start < 16 && cols[i + b.count] >= b.start) {
      b.shuffle[b.count] = static_cast<std::uint8_t>(cols[i + b.count] - b.start);
      ++b.count;
    }
    for (int k = b.count; k < 16; ++k) b.shuffle[k] = 0x80;
    i += b.count;
    blocks.push_back(b);
  }
  return blocks;
}

[[gnu::target("ssse3")]] void pointRowShuffle(const Ipp8u* row, const std::vector<Block>& blocks, const int* cols,
                                              Ipp8u* out, int dw) {
  for (const Block& b : blocks) {
    if (b.pos + 8 > dw) {
      // The row's last bytes: an eight-byte store would run past the row.
      pointRowPlain(row, cols + b.pos, out + b.pos, b.count);
      continue;
    }
    const __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + b.start));
    const __m128i picked = _mm_shuffle_epi8(window, _mm_load_si128(reinterpret_cast<const __m128i*>(b.shuffle)));
    // Bytes past `count` are zeros the next block writes over.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + b.pos), picked);
  }
}
#endif

}  // namespace

void gatherPlanePoint(const Ipp8u* src, int srcStep, int sw, const int* cols, int dw, const int* rows, int dh,
                      int rowsWithRowBelow, Ipp8u* dst, int dstStep) {
  if (dw <= 0 || dh <= 0) return;
#if defined(__x86_64__) && defined(__GNUC__)
  const bool shuffle = __builtin_cpu_supports("ssse3") && sw >= 16;
  const std::vector<Block> blocks = shuffle ? blocksOf(cols, dw) : std::vector<Block>{};
#endif
  int previous = -1;
  for (int j = 0; j < dh; ++j) {
    const int sy = rows[j];
    Ipp8u* out = dst + static_cast<std::ptrdiff_t>(j) * dstStep;
    if (sy == previous) {
      std::memcpy(out, out - dstStep, static_cast<std::size_t>(dw));
      continue;
    }
    previous = sy;
    const Ipp8u* row = src + static_cast<std::ptrdiff_t>(sy) * srcStep;
#if defined(__x86_64__) && defined(__GNUC__)
    if (shuffle && sy < rowsWithRowBelow) {
      pointRowShuffle(row, blocks, cols, out, dw);
      continue;
    }
#endif
    pointRowPlain(row, cols, out, dw);
  }
}

bool scalePlanePoint(const Ipp8u* src, int srcStep, int sw, int sh, int rowsWithRowBelow, Ipp8u* dst, int dstStep,
                     int dw, int dh) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return false;
  // libyuv's own rows: an unscaled width (copies and vertical scales) and
  // the reductions by 3/4, 1/2, 3/8 and 1/4 on both axes.
  if (dw == sw) return false;
  if (dw <= sw && dh <= sh &&
      ((4 * dw == 3 * sw && 4 * dh == 3 * sh) || (2 * dw == sw && 2 * dh == sh) ||
       (8 * dw == 3 * sw && 8 * dh == 3 * sh) || (4 * dw == sw && 4 * dh == sh)))
    return false;
  const int dx = fixedDiv(sw, dw), dy = fixedDiv(sh, dh);
  std::vector<int> cols(static_cast<std::size_t>(dw)), rows(static_cast<std::size_t>(dh));
  for (int i = 0, x = dx >> 1; i < dw; ++i, x += dx) cols[static_cast<std::size_t>(i)] = x >> 16;
  for (int j = 0, y = dy >> 1; j < dh; ++j, y += dy) rows[static_cast<std::size_t>(j)] = y >> 16;
  gatherPlanePoint(src, srcStep, sw, cols.data(), dw, rows.data(), dh, rowsWithRowBelow, dst, dstStep);
  return true;
}

}  // namespace vistrel::ipp
