// The motion detector on a CIF frame pair against a plain copy of one frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "query/SensorMotion.h"

namespace {

constexpr int kW = 352, kH = 288;

// Two low-noise frames; a block moves between them.
std::vector<BYTE> Frame(int blockX) {
  std::vector<BYTE> p(kW * kH);
  // The background stays between 60 and 64: x = 1, y = 0 gives 7 % 5 = 2, so 62.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) p[y * kW + x] = static_cast<BYTE>(60 + ((x * 7 + y * 13) % 5));
  // The bright block is 60 by 60 pixels; blockX may be at most 292 to stay inside the row.
  for (int y = 100; y < 160; ++y)
    for (int x = blockX; x < blockX + 60; ++x) p[y * kW + x] = 220;
  return p;
}

void BM_CopyFrame(benchmark::State& state) {
  const std::vector<BYTE> a = Frame(100);
  std::vector<BYTE> out(a.size());
  for (auto _ : state) {
    std::memcpy(out.data(), a.data(), a.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyFrame);

void BM_DetectFramePair(benchmark::State& state) {
  const std::vector<BYTE> a = Frame(100), b = Frame(140);
  CORNO_SensorMotion d;
  // Shows the detector frame a before timing, so the first timed call already has a different
  // frame before it. The loop then alternates b and a, and the block jumps 40 columns each time.
  d.Detect(a.data(), kW, kH, true);
  bool hit = false;
  for (auto _ : state) {
    d.Detect(b.data(), kW, kH, true);
    d.Detect(a.data(), kW, kH, true);
    hit ^= d.IsDetected();
    benchmark::DoNotOptimize(hit);
  }
  // Each iteration detects two frames; kIsRate turns the total into frames per second.
  state.counters["frames"] = benchmark::Counter(2.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DetectFramePair);

}  // namespace

BENCHMARK_MAIN();
