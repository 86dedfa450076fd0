// The keyed composition the logo (each frame) and the keyed slider thumb
// (each move) draw with, against an opaque copy of the same picture: the
// copy is the anchor; the ratio of the two is what matters.
#include <benchmark/benchmark.h>

#include <afxwin.h>

#include "controls/Skin.h"

namespace {

struct Scene {
  CDC screen, picture, target;
  CBitmap pictureBits, targetBits;
  CBitmap *oldPicture = nullptr, *oldTarget = nullptr;
  Scene(int w, int h) {
    screen.CreateCompatibleDC(nullptr);
    picture.CreateCompatibleDC(&screen);
    target.CreateCompatibleDC(&screen);
    // 32-bit pictures, as the screen's compatible bitmaps are.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    pictureBits.Attach(CreateDIBSection(screen.GetSafeHdc(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    auto* px = static_cast<std::uint32_t*>(bits);
    for (int i = 0; i < w * h; ++i) px[i] = (i % 3 == 0) ? 0x00FF00u : 0x204080u + static_cast<std::uint32_t>(i);
    targetBits.Attach(CreateDIBSection(screen.GetSafeHdc(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    oldPicture = picture.SelectObject(&pictureBits);
    oldTarget = target.SelectObject(&targetBits);
  }
  ~Scene() {
    picture.SelectObject(oldPicture);
    target.SelectObject(oldTarget);
  }
};

void BM_OpaqueCopy(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Scene s(w, h);
  for (auto _ : state) {
    s.target.BitBlt(0, 0, w, h, &s.picture, 0, 0, SRCCOPY);
    benchmark::ClobberMemory();
  }
}

void BM_KeyedComposition(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Scene s(w, h);
  for (auto _ : state) {
    skin::DrawKeyed(s.target, 0, 0, w, h, s.picture, 0, 0, RGB(0, 255, 0));
    benchmark::ClobberMemory();
  }
}

}  // namespace

// A logo frame (80 x 60), a larger logo (320 x 240) and a slider thumb.
BENCHMARK(BM_OpaqueCopy)->Args({80, 60})->Args({320, 240})->Args({12, 19});
BENCHMARK(BM_KeyedComposition)->Args({80, 60})->Args({320, 240})->Args({12, 19});
BENCHMARK_MAIN();
