// Pixel conversions of the blitter (internal to platform/ddraw). Output
// pixels are 32-bit words 0x00RRGGBB (bytes B, G, R, X in memory), the
// layout of an RGB32 surface and of the desktop's surfaces.
//
// YUV -> RGB follows BT.601 with video-range levels (Y 16..235, chroma
// 16..240 around 128), rounded and clamped: the 4:2:0 forms through the image
// routines' row kernel (16-bit lanes, within one of the equations), the
// 4:2:2 row in 16.16 fixed point.
#pragma once

#include <cstdint>

namespace vistrel::ddraw {

// One row of `width` pixels from 4:2:0 planes (`u`, `v` at half width) or,
// for the 4:2:2 forms, from packed bytes. `width` may be odd.
void yuv420RowToRgb32(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, std::uint32_t* out,
                      int width);
void yuy2RowToRgb32(const std::uint8_t* yuy2, std::uint32_t* out, int width);
void rgb24RowToRgb32(const std::uint8_t* bgr, std::uint32_t* out, int width);
void rgb32RowToRgb24(const std::uint32_t* in, std::uint8_t* bgr, int width);
// A keyed row: each pixel of `in` whose colour (the low 24 bits) lies
// outside [low, high] replaces the pixel of `out`; key pixels leave it.
void keyedRowRgb32(const std::uint32_t* in, std::uint32_t* out, int width, std::uint32_t low, std::uint32_t high);

// A whole YV12 picture into 32-bit pixels: planes Y (yPitch), V and U
// (cPitch), output rows dstPitch bytes apart.
void yv12ToRgb32(const std::uint8_t* y, int yPitch, const std::uint8_t* v, const std::uint8_t* u, int cPitch,
                 std::uint8_t* dst, int dstPitch, int width, int height);

// One pixel through the 4:2:0 kernel (values outside 0..255 are clamped).
std::uint32_t yuvToRgb(int y, int u, int v);

}  // namespace vistrel::ddraw
