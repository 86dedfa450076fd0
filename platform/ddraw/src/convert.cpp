// The 4:2:0 rows are the image routines' row kernel (ipp/yuv_rows.h), the
// one the display's frame conversions use. The packed rows are written for
// the compiler's vectoriser: plain integer arithmetic on independent pixels,
// no tables and no branches but clamps; the YUY2 row is also built for AVX2
// (32-bit multiplies and min/max in eight lanes) and chosen at run time.
#include "convert.h"

#include <algorithm>

#include "ipp/yuv_rows.h"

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

// One pixel of a packed row.
std::uint32_t packedPixel(int y, int u, int v) {
  const int luma = (y - 16) * kY + kHalf;
  return pack(luma, (v - 128) * kRV, (u - 128) * kGU + (v - 128) * kGV, (u - 128) * kBU);
}

}  // namespace

std::uint32_t yuvToRgb(int y, int u, int v) {
  const auto b = [](int c) { return static_cast<std::uint8_t>(std::clamp(c, 0, 255)); };
  const std::uint8_t ys = b(y), us = b(u), vs = b(v);
  std::uint32_t out = 0;
  yuv420RowToRgb32(&ys, &us, &vs, &out, 1);
  return out;
}

void yuv420RowToRgb32(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, std::uint32_t* out,
                      int width) {
  vistrel::ipp::yuv420ToPixelRows(y, nullptr, u, v, reinterpret_cast<std::uint8_t*>(out), nullptr, width,
                                  vistrel::ipp::kBt601Studio, 4);
}

namespace {

[[gnu::always_inline]] inline void yuy2RowBody(const std::uint8_t* __restrict p, std::uint32_t* __restrict out,
                                               int width) {
  const int pairs = width / 2;
  for (int i = 0; i < pairs; ++i) {
    const int cu = p[4 * i + 1] - 128, cv = p[4 * i + 3] - 128;
    const int rv = cv * kRV, guv = cu * kGU + cv * kGV, bu = cu * kBU;
    const int l0 = (p[4 * i] - 16) * kY + kHalf;
    const int l1 = (p[4 * i + 2] - 16) * kY + kHalf;
    out[2 * i] = pack(l0, rv, guv, bu);
    out[2 * i + 1] = pack(l1, rv, guv, bu);
  }
  if (width & 1) out[width - 1] = packedPixel(p[4 * pairs], p[4 * pairs + 1], p[4 * pairs + 3]);
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] void yuy2RowAvx2(const std::uint8_t* p, std::uint32_t* out, int width) {
  yuy2RowBody(p, out, width);
}
#endif

}  // namespace

// The packed row is built for AVX2 and the baseline and chosen on each call
// (not by a load-time resolver, which runs before a sanitizer's runtime).
void yuy2RowToRgb32(const std::uint8_t* p, std::uint32_t* out, int width) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (vistrel::ipp::haveAvx2()) return yuy2RowAvx2(p, out, width);
#endif
  yuy2RowBody(p, out, width);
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

namespace {

[[gnu::always_inline]] inline void keyedRowBody(const std::uint32_t* __restrict in, std::uint32_t* __restrict out,
                                                int width, std::uint32_t low, std::uint32_t span) {
  for (int x = 0; x < width; ++x) {
    const std::uint32_t p = in[x];
    const bool key = ((p & 0xFFFFFFu) - low) <= span;
    out[x] = key ? out[x] : p;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] void keyedRowAvx2(const std::uint32_t* in, std::uint32_t* out, int width, std::uint32_t low,
                                          std::uint32_t span) {
  keyedRowBody(in, out, width, low, span);
}
#endif

}  // namespace

void keyedRowRgb32(const std::uint32_t* __restrict in, std::uint32_t* __restrict out, int width, std::uint32_t low,
                   std::uint32_t high) {
  // Every pixel is read and written, so the loop has no branch and the
  // vectoriser makes it compares and blends (eight lanes where the
  // processor has AVX2, chosen on each call as the packed row is).
  if (low > high) {
    for (int x = 0; x < width; ++x) out[x] = in[x];
    return;
  }
#if defined(__x86_64__) && defined(__GNUC__)
  if (vistrel::ipp::haveAvx2()) return keyedRowAvx2(in, out, width, low, high - low);
#endif
  keyedRowBody(in, out, width, low, high - low);
}

void yv12ToRgb32(const std::uint8_t* y, int yPitch, const std::uint8_t* v, const std::uint8_t* u, int cPitch,
                 std::uint8_t* dst, int dstPitch, int width, int height) {
  // Two rows share a chroma row: one kernel call each pair.
  for (int row = 0; row < height; row += 2) {
    const std::uint8_t* y0 = y + static_cast<std::ptrdiff_t>(row) * yPitch;
    std::uint8_t* d0 = dst + static_cast<std::ptrdiff_t>(row) * dstPitch;
    const bool pair = row + 1 < height;
    vistrel::ipp::yuv420ToPixelRows(y0, pair ? y0 + yPitch : nullptr, u + static_cast<std::ptrdiff_t>(row / 2) * cPitch,
                                    v + static_cast<std::ptrdiff_t>(row / 2) * cPitch, d0, pair ? d0 + dstPitch : nullptr,
                                    width, vistrel::ipp::kBt601Studio, 4);
  }
}

}  // namespace vistrel::ddraw
