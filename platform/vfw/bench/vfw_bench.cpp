// DrawDib against the StretchDIBits call it is built on, and reading raw
// AVI frames against reading the same bytes with ReadFile (the anchors).
#include <benchmark/benchmark.h>

#include <vfw.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "avi_writer.h"
#include "win32/machine.h"
#include "win32/paths.h"

namespace t = vistrel::test;

namespace {

struct Picture {
  std::vector<BYTE> bits;
  BITMAPINFO info{};
  Picture(int w, int h) : bits(t::dibRowBytes(w, 24) * h) {
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>(i * 7);
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
  }
};

struct Target {
  HDC dc;
  HBITMAP bitmap;
  Target(int w, int h) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader = {40, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    SelectObject(dc, bitmap);
  }
  ~Target() {
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

// 352 x 240 (a recorder's CIF picture) stretched to 704 x 480.
void BM_DrawDibDraw(benchmark::State& state) {
  Picture pic(352, 240);
  Target target(704, 480);
  HDRAWDIB hdd = DrawDibOpen();
  for (auto _ : state)
    DrawDibDraw(hdd, target.dc, 0, 0, 704, 480, &pic.info.bmiHeader, pic.bits.data(), 0, 0, 352, 240, 0);
  DrawDibClose(hdd);
}
BENCHMARK(BM_DrawDibDraw);

void BM_StretchDIBitsAnchor(benchmark::State& state) {
  Picture pic(352, 240);
  Target target(704, 480);
  SetStretchBltMode(target.dc, COLORONCOLOR);
  for (auto _ : state)
    StretchDIBits(target.dc, 0, 0, 704, 480, 0, 0, 352, 240, pic.bits.data(), &pic.info, DIB_RGB_COLORS, SRCCOPY);
}
BENCHMARK(BM_StretchDIBitsAnchor);

constexpr int kFrames = 50;

const char* clip() {
  static const bool made = [] {
    std::string home = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/vfw_bench_home";
    setenv("VISTREL_HOME", home.c_str(), 1);
    vistrel::win32::resetMachine();
    std::string host;
    vistrel::win32::toHostPath("C:\\bench.avi", host);
    return t::writeAviFile(host, t::countingAvi(640, 480, kFrames, 25));
  }();
  return made ? "C:\\bench.avi" : nullptr;
}

void BM_GetFrameRaw(benchmark::State& state) {
  PAVISTREAM s = nullptr;
  if (!clip() || AVIStreamOpenFromFileA(&s, clip(), streamtypeVIDEO, 0, 0, nullptr) != AVIERR_OK) {
    state.SkipWithError("no clip");
    return;
  }
  PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
  int n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(AVIStreamGetFrame(g, n++ % kFrames));
  state.SetBytesProcessed(state.iterations() * 640 * 480 * 3);
  AVIStreamGetFrameClose(g);
  AVIStreamRelease(s);
}
BENCHMARK(BM_GetFrameRaw);

void BM_ReadFileAnchor(benchmark::State& state) {
  if (!clip()) {
    state.SkipWithError("no clip");
    return;
  }
  HANDLE h = CreateFileA(clip(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  std::vector<BYTE> buffer(640 * 480 * 3 + 40);
  int n = 0;
  for (auto _ : state) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(4096 + (n++ % kFrames) * (buffer.size() + 8));
    DWORD got = 0;
    ReadFile(h, buffer.data(), static_cast<DWORD>(buffer.size()), &got, &at);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * 640 * 480 * 3);
  CloseHandle(h);
}
BENCHMARK(BM_ReadFileAnchor);

}  // namespace

BENCHMARK_MAIN();
