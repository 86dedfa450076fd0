// Written for the compiler's vectoriser: the inner loops are plain integer
// arithmetic on independent pixels, no tables and no branches but clamps.
// The YUV rows are also built for AVX2 (32-bit multiplies and min/max in
// eight lanes), chosen at load time where the processor has it.
#include "convert.h"

#include <algorithm>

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

VISTREL_VECTOR_CLONES
void yuv420RowToRgb32(const std::uint8_t* __restrict y, const std::uint8_t* __restrict u,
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
