// Row kernels of the colour conversions, shared by the image routines and
// the DirectDraw blitter (one kernel for every planar 4:2:0 to 3- and 4-byte
// conversion of the platform layer). Not part of the routines' interface:
// nothing above platform/ includes this header.
//
// Arithmetic: 16-bit lanes with five fraction bits. Each product is a
// multiply-high, (a << 8) * (coefficient * 2^13) >> 16 for chroma and
// (Y << 7 - offset) * (gain * 2^14) >> 16 for luma; the truncated terms of a
// channel stay within 0.1 of its exact value, so every result is within one
// of the rounded equation. The sums wrap in 16 bits exactly as the SIMD
// lanes do, and the plain and the AVX2 code give the same bytes.
#pragma once

#include <cstdint>

namespace vistrel::ipp {

// True when the processor runs AVX2, read once on the first call. The wide
// kernels of the layer are chosen by it on each call rather than by load-time
// resolvers, which run before a sanitizer's runtime is ready.
bool haveAvx2();

// The equations of one conversion, in the units above.
struct YuvMatrix {
  std::int16_t yOffset;  // 16 << 7 for studio-range luma, 0 for full range
  std::int16_t yGain;    // luma gain * 2^14
  std::int16_t bu, gu, gv, rv;
};

// BT.601 studio range: R = 1.164383(Y-16) + 1.596027(V-128),
// G = 1.164383(Y-16) - 0.391762(U-128) - 0.812968(V-128),
// B = 1.164383(Y-16) + 2.017232(U-128).
inline constexpr YuvMatrix kBt601Studio{16 << 7, 19077, 16525, 3209, 6660, 13075};
// Analogue YUV, full-range luma: R = Y + 1.140(V-128),
// G = Y - 0.394(U-128) - 0.581(V-128), B = Y + 2.032(U-128).
inline constexpr YuvMatrix kYuvFullRange{0, 16384, 16646, 3228, 4760, 9339};

// Converts `width` pixels of luma row `y` with chroma rows `u` and `v` (one
// sample per two pixels; an odd last pixel takes sample width / 2) into
// `dst`, `bytesPerPixel` 3 (B, G, R) or 4 (B, G, R, 0). `y1`/`dst1` may name
// a second luma row sharing the chroma (the other row of a 4:2:0 pair), or
// be null.
void yuv420ToPixelRows(const std::uint8_t* y0, const std::uint8_t* y1, const std::uint8_t* u,
                       const std::uint8_t* v, std::uint8_t* dst0, std::uint8_t* dst1, int width,
                       const YuvMatrix& m, int bytesPerPixel);

// `pairs` pixel pairs of B, G, R bytes into YUY2 order (Y0 Cb Y1 Cr), BT.601
// studio range: Y = 16 + 0.257R + 0.504G + 0.098B,
// Cb = 128 - 0.148R - 0.291G + 0.439B, Cr = 128 + 0.439R - 0.368G - 0.071B,
// the chroma of a pair from the mean of its two pixels.
void bgrToYuy2Row(const std::uint8_t* bgr, std::uint8_t* yuy2, int pairs);

// Two rows of `pairs` pixel pairs of B, G, R bytes straight into planar
// 4:2:0: the luma of each row, and one row of Cb (`u`) and Cr (`v`), each
// the rounded-up mean of the two rows' bytes from bgrToYuy2Row. The very
// bytes of that row kernel followed by the 4:2:2 to 4:2:0 step, in one pass.
void bgrToI420Rows(const std::uint8_t* bgr0, const std::uint8_t* bgr1, std::uint8_t* y0,
                   std::uint8_t* y1, std::uint8_t* u, std::uint8_t* v, int pairs);

}  // namespace vistrel::ipp
