// Screen drawing paths that also lead to printer devices (fills, lines,
// text): a memory DC over a 32-bit frame, as the controls and the OSD draw.
#include <benchmark/benchmark.h>

#include <cstring>

#include "win32/gdi.h"

namespace {

// Times small drawing calls on a 640 x 480 top-down 32-bit DIB section selected into a memory DC.
// Each benchmark builds its own Screen and creates its brush or font outside the timed loop, so
// only the drawing is measured.
struct Screen {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  Screen() {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 640;
    bi.bmiHeader.biHeight = -480;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  ~Screen() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

void BM_GdiFillRectSmall(benchmark::State& state) {
  Screen s;
  HBRUSH b = CreateSolidBrush(RGB(10, 20, 30));
  // Right and bottom edges are excluded, so the fill covers 32 x 16 pixels.
  RECT r{10, 10, 42, 26};
  for (auto _ : state) {
    FillRect(s.dc, &r, b);
    benchmark::ClobberMemory();
  }
  DeleteObject(b);
}
BENCHMARK(BM_GdiFillRectSmall);

void BM_GdiLineAndFrame(benchmark::State& state) {
  Screen s;
  HBRUSH b = CreateSolidBrush(RGB(192, 192, 192));
  RECT r{20, 20, 300, 200};
  for (auto _ : state) {
    // LineTo moves the current position to its end point, so without this reset the second
    // iteration would start at x = 639 and draw nothing.
    MoveToEx(s.dc, 0, 5, nullptr);
    LineTo(s.dc, 639, 5);
    FrameRect(s.dc, &r, b);
    benchmark::ClobberMemory();
  }
  DeleteObject(b);
}
BENCHMARK(BM_GdiLineAndFrame);

void BM_GdiDrawTextLine(benchmark::State& state) {
  Screen s;
  HFONT f = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_CHARACTER_PRECIS,
                        CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "MS Sans Serif");
  HGDIOBJ old = SelectObject(s.dc, f);
  // Only the glyphs are drawn, without a filled background behind them.
  SetBkMode(s.dc, TRANSPARENT);
  RECT r{0, 0, 400, 20};
  for (auto _ : state) {
    DrawTextA(s.dc, "Camera 12  2026-12-15 12:00:00", -1, &r, DT_SINGLELINE | DT_LEFT | DT_NOPREFIX);
    benchmark::ClobberMemory();
  }
  // The font has to leave the DC before it is deleted.
  SelectObject(s.dc, old);
  DeleteObject(f);
}
BENCHMARK(BM_GdiDrawTextLine);

}  // namespace
