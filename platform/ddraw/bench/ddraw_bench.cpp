// The frame path's hot spots: YV12 to RGB32 presentation of a 1024x768
// frame (the conversion alone, beside libyuv's, and the whole blit through
// DirectDraw, plain and stretched), and a stretched RGB32 blit.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "convert.h"
#include "ddraw.h"
#ifdef VISTREL_HAVE_LIBYUV
#include <libyuv/convert_argb.h>
#include <libyuv/scale_argb.h>
#endif

namespace {

// Measures how fast a 1024x768 frame becomes RGB32, by the bare converters and by whole DirectDraw
// blits. The converter benchmarks work on the buffers of Planes, while the blit benchmarks pass a
// source format and a target size to blitLoop, which sets up Surfaces and repeats one Blt. Setup
// stays outside the timed loops, and rates count the bytes of the final RGB32 picture, so results
// for the same target size compare directly.
constexpr int kW = 1024, kH = 768;

// One 4:2:0 frame and room for its RGB32 result. The chroma planes have half the width and half
// the height, 512 x 384 = 196608 bytes each, a quarter of the luma plane.
struct Planes {
  std::vector<std::uint8_t> y = std::vector<std::uint8_t>(kW * kH), u = std::vector<std::uint8_t>(kW * kH / 4),
                            v = std::vector<std::uint8_t>(kW * kH / 4);
  std::vector<std::uint8_t> out = std::vector<std::uint8_t>(kW * kH * 4);
  Planes() {
    // The fixed seed gives each benchmark and each run the same picture.
    std::mt19937 rng(1);
    for (auto* p : {&y, &u, &v})
      for (auto& b : *p) b = static_cast<std::uint8_t>(rng());
  }
};

void BM_Yv12ToRgb32(benchmark::State& state) {
  Planes p;
  for (auto _ : state) {
    // V comes before U here, with one pitch for both; the libyuv call takes U first and a pitch
    // for each.
    vistrel::ddraw::yv12ToRgb32(p.y.data(), kW, p.v.data(), p.u.data(), kW / 2, p.out.data(), kW * 4, kW, kH);
    benchmark::DoNotOptimize(p.out.data());
  }
  // The 64-bit iteration count stands first, so the whole product is computed in 64 bits. One
  // iteration counts 1024 x 768 x 4 = 3145728 bytes.
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
BENCHMARK(BM_Yv12ToRgb32);

#ifdef VISTREL_HAVE_LIBYUV
void BM_LibyuvI420ToARGB(benchmark::State& state) {
  Planes p;
  for (auto _ : state) {
    libyuv::I420ToARGB(p.y.data(), kW, p.u.data(), kW / 2, p.v.data(), kW / 2, p.out.data(), kW * 4, kW, kH);
    benchmark::DoNotOptimize(p.out.data());
  }
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
BENCHMARK(BM_LibyuvI420ToARGB);
#endif

struct Surfaces {
  LPDIRECTDRAW7 dd = nullptr;
  LPDIRECTDRAWSURFACE7 src = nullptr, dst = nullptr;
  Surfaces(DWORD srcFourCC, int dstW, int dstH) {
    DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr);
    // DirectDraw wants a cooperative level before the first surface is created.
    dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    src = make(kW, kH, srcFourCC);
    dst = make(dstW, dstH, 0);
  }
  LPDIRECTDRAWSURFACE7 make(int w, int h, DWORD fourCC) {
    DDSURFACEDESC2 d;
    // Fields that are not set below stay zero, and dwFlags names those that count.
    std::memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.dwWidth = static_cast<DWORD>(w);
    d.dwHeight = static_cast<DWORD>(h);
    // System memory keeps the surfaces from being lost if the display mode changes during a run.
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    // A fourCC of 0 selects RGB32 with the top byte unused.
    if (fourCC) {
      d.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
      d.ddpfPixelFormat.dwFourCC = fourCC;
    } else {
      d.ddpfPixelFormat.dwFlags = DDPF_RGB;
      d.ddpfPixelFormat.dwRGBBitCount = 32;
      d.ddpfPixelFormat.dwRBitMask = 0xFF0000;
      d.ddpfPixelFormat.dwGBitMask = 0xFF00;
      d.ddpfPixelFormat.dwBBitMask = 0xFF;
    }
    LPDIRECTDRAWSURFACE7 s = nullptr;
    dd->CreateSurface(&d, &s, nullptr);
    return s;
  }
  ~Surfaces() {
    // The surfaces are given up before the object that made them.
    src->Release();
    dst->Release();
    dd->Release();
  }
};

void blitLoop(benchmark::State& state, DWORD srcFourCC, int dstW, int dstH) {
  Surfaces s(srcFourCC, dstW, dstH);
  // Null rectangles mean the whole surfaces, so a target of another size makes the blit stretch.
  for (auto _ : state) benchmark::DoNotOptimize(s.dst->Blt(nullptr, s.src, nullptr, DDBLT_WAIT, nullptr));
  state.SetBytesProcessed(state.iterations() * dstW * dstH * 4);
}

void BM_BltYv12ToRgb32(benchmark::State& state) { blitLoop(state, FOURCC_YV12, kW, kH); }
BENCHMARK(BM_BltYv12ToRgb32);
// Stretches by 1.25 across and 1.33 down, on top of the conversion.
void BM_BltYv12ToRgb32Stretched(benchmark::State& state) { blitLoop(state, FOURCC_YV12, 1280, 1024); }
BENCHMARK(BM_BltYv12ToRgb32Stretched);
// No conversion here, so this shows the cost of stretching alone.
void BM_BltRgb32Stretched(benchmark::State& state) { blitLoop(state, 0, 1280, 1024); }
BENCHMARK(BM_BltRgb32Stretched);
void BM_BltRgb32Copy(benchmark::State& state) { blitLoop(state, 0, kW, kH); }
BENCHMARK(BM_BltRgb32Copy);

#ifdef VISTREL_HAVE_LIBYUV
// The anchor of the stretched blit: libyuv's conversion, then its
// nearest-neighbour ARGB scaling to 1280x1024.
void BM_LibyuvI420ToARGBThenScale(benchmark::State& state) {
  Planes p;
  std::vector<std::uint8_t> big(1280 * 1024 * 4);
  for (auto _ : state) {
    libyuv::I420ToARGB(p.y.data(), kW, p.u.data(), kW / 2, p.v.data(), kW / 2, p.out.data(), kW * 4, kW, kH);
    libyuv::ARGBScale(p.out.data(), kW * 4, kW, kH, big.data(), 1280 * 4, 1280, 1024, libyuv::kFilterNone);
    benchmark::DoNotOptimize(big.data());
  }
  // Counts the scaled picture only, not the intermediate frame in p.out.
  state.SetBytesProcessed(state.iterations() * 1280 * 1024 * 4);
}
BENCHMARK(BM_LibyuvI420ToARGBThenScale);
#endif

}  // namespace

BENCHMARK_MAIN();
