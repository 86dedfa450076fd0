// The frame preparation of a tile draw: the even field of a paused 704x576
// frame and the brightness of a 1920x1200 single-tile frame. The anchor is a
// plain memcpy of the same number of bytes, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "display/TileDraw.h"

namespace {

std::vector<BYTE> Frame(int w, int h) {
  std::vector<BYTE> f(static_cast<size_t>(w) * h * 3 / 2);
  for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<BYTE>(i * 7 + (i >> 9));
  return f;
}

void BM_FieldAnchor(benchmark::State& state) {
  const std::vector<BYTE> f = Frame(704, 576);
  std::vector<BYTE> out(f.size() / 2);
  for (auto _ : state) {
    std::memcpy(out.data(), f.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_FieldAnchor);

void BM_EvenField(benchmark::State& state) {
  const std::vector<BYTE> f = Frame(704, 576);
  std::vector<BYTE> out(f.size() / 2);
  for (auto _ : state) {
    ExtractEvenField(f.data(), 704, 576, out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_EvenField);

void BM_BrightnessAnchor(benchmark::State& state) {
  const std::vector<BYTE> f = Frame(1920, 1200);
  std::vector<BYTE> out(f.size());
  for (auto _ : state) {
    std::memcpy(out.data(), f.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_BrightnessAnchor);

void BM_Brightness(benchmark::State& state) {
  const std::vector<BYTE> f = Frame(1920, 1200);
  std::vector<BYTE> out(kTileWork1Bytes);
  for (auto _ : state) {
    ApplyBrightness(f.data(), 1920, 1200, 41, out.data(), kTileWork1Bytes);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Brightness);

}  // namespace

BENCHMARK_MAIN();
