// Small fixtures of the GDI tests: a memory DC over a 32-bpp top-down DIB
// section whose pixels the tests read directly.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "win32/gdi.h"

namespace vistrel::test {

inline BITMAPINFO dibInfo(int width, int height, int bpp) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = height;  // negative = top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = static_cast<WORD>(bpp);
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}

// 0x00RRGGBB of a COLORREF, the way 32-bpp pixels read as words.
constexpr std::uint32_t rgbWord(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

struct MemSurface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  std::uint32_t* bits = nullptr;
  int width, height;

  MemSurface(int w, int h, COLORREF fill = RGB(255, 255, 255)) : width(w), height(h) {
    BITMAPINFO bi = dibInfo(w, -h, 32);
    void* p = nullptr;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<std::uint32_t*>(p);
    old = SelectObject(dc, bitmap);
    this->fill(fill);
  }
  ~MemSurface() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  MemSurface(const MemSurface&) = delete;
  MemSurface& operator=(const MemSurface&) = delete;

  void fill(COLORREF c) {
    for (int i = 0; i < width * height; ++i) bits[i] = rgbWord(c);
  }
  // 0x00RRGGBB
  std::uint32_t px(int x, int y) const { return bits[y * width + x] & 0xFFFFFF; }
  bool is(int x, int y, COLORREF c) const { return px(x, y) == rgbWord(c); }
  int count(COLORREF c) const {
    int n = 0;
    for (int i = 0; i < width * height; ++i) n += (bits[i] & 0xFFFFFF) == rgbWord(c);
    return n;
  }
  // Bounding box of pixels that differ from `background`; empty when none.
  RECT inkBox(COLORREF background) const {
    RECT r{width, height, 0, 0};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (px(x, y) != rgbWord(background)) {
          if (x < r.left) r.left = x;
          if (y < r.top) r.top = y;
          if (x + 1 > r.right) r.right = x + 1;
          if (y + 1 > r.bottom) r.bottom = y + 1;
        }
    return r;
  }
};

}  // namespace vistrel::test
