// Bitmap files made to order for the controls' skins in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "win32/gdi.h"

namespace controls_test {

// A 24-bit bitmap file whose pixel (x, y) is colour(x, y) (a COLORREF).
inline std::vector<unsigned char> BitmapFile(int w, int h, const std::function<COLORREF(int, int)>& colour) {
  const int stride = (w * 3 + 3) & ~3;
  const std::uint32_t dataSize = static_cast<std::uint32_t>(stride * h);
  std::vector<unsigned char> out(54 + dataSize, 0);
  auto u32 = [&](size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  u32(2, 54 + dataSize);
  u32(10, 54);
  u32(14, 40);
  u32(18, static_cast<std::uint32_t>(w));
  u32(22, static_cast<std::uint32_t>(h));
  out[26] = 1;
  out[28] = 24;
  for (int y = 0; y < h; ++y) {
    unsigned char* row = out.data() + 54 + static_cast<size_t>(h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      const COLORREF c = colour(x, y);
      row[3 * x] = GetBValue(c);
      row[3 * x + 1] = GetGValue(c);
      row[3 * x + 2] = GetRValue(c);
    }
  }
  return out;
}

inline std::vector<unsigned char> SolidBitmap(int w, int h, COLORREF c) {
  return BitmapFile(w, h, [c](int, int) { return c; });
}

}  // namespace controls_test
