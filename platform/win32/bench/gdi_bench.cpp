// GDI hot paths: a full-frame 32-bit BitBlt beside a plain copy of the same
// bytes, and a stretch from 1024x768 to the 1280x1024 desktop.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "win32/gdi.h"

namespace {

// Times whole-frame copies between memory DCs, with memcpy over the same number of bytes as the
// baseline for BitBlt. A Frame owns a DC with a 32-bit DIB section selected into it, and fills the
// pixels once so that the memory is touched before timing. Its destructor puts the old bitmap back
// first, because a bitmap cannot be deleted while it is selected into a DC.
struct Frame {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  void* bits = nullptr;
  Frame(int w, int h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    // A negative height makes the rows run top-down.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
    // Rows of 32-bit pixels need no padding, so 1024 x 768 takes exactly 3145728 bytes.
    std::memset(bits, 0x5A, static_cast<size_t>(w) * h * 4);
  }
  ~Frame() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

void BM_GdiBitBlt1024x768(benchmark::State& state) {
  Frame src(1024, 768), dst(1024, 768);
  for (auto _ : state) {
    BitBlt(dst.dc, 0, 0, 1024, 768, src.dc, 0, 0, SRCCOPY);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 1024LL * 768 * 4);
}
BENCHMARK(BM_GdiBitBlt1024x768);

void BM_GdiMemcpy1024x768(benchmark::State& state) {
  std::vector<char> src(1024 * 768 * 4, 0x5A), dst(1024 * 768 * 4);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long long>(src.size()));
}
BENCHMARK(BM_GdiMemcpy1024x768);

void BM_GdiStretchBlt1024x768To1280x1024(benchmark::State& state) {
  Frame src(1024, 768), dst(1280, 1024);
  SetStretchBltMode(dst.dc, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    StretchBlt(dst.dc, 0, 0, 1280, 1024, src.dc, 0, 0, 1024, 768, SRCCOPY);
    benchmark::ClobberMemory();
  }
  // Counts frames, not bytes, because source and destination differ in size: the scale is 1.25
  // across and about 1.33 down.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GdiStretchBlt1024x768To1280x1024)->Arg(COLORONCOLOR)->ArgName("mode");

}  // namespace
