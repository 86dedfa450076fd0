// Marking a still picture of 704 x 596 (a full frame with its band) against
// the anchor: the MD5 digests of the same bytes in the same row and column
// slices, without the mark's clearing, gathering and writing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "export/Watermark.h"
#include "md5.h"

namespace {

constexpr int kW = 704, kH = 596;

std::vector<uint8_t> Picture() {
  std::mt19937 gen(3);
  std::vector<uint8_t> p(static_cast<size_t>(kW) * kH * 3);
  for (auto& b : p) b = static_cast<uint8_t>(gen());
  return p;
}

void BM_Watermark(benchmark::State& state) {
  auto picture = Picture();
  for (auto _ : state) {
    CWatermark mark;
    mark.ClearMarkBits(picture.data(), kW, kH);
    mark.ComputeCodes();
    mark.EmbedCodes();
    benchmark::DoNotOptimize(picture.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(picture.size()) * 2);
}

void BM_DigestAnchor(benchmark::State& state) {
  const auto picture = Picture();
  std::vector<uint8_t> column(static_cast<size_t>(kH) * 3);
  unsigned char digest[16];
  for (auto _ : state) {
    for (int y = 0; y < kH; ++y) MD5Digest(&picture[static_cast<size_t>(y) * kW * 3], kW * 3, digest);
    for (int x = 0; x < kW; ++x) {
      for (int y = 0; y < kH; ++y) {
        const uint8_t* p = &picture[(static_cast<size_t>(y) * kW + x) * 3];
        column[y * 3] = p[0], column[y * 3 + 1] = p[1], column[y * 3 + 2] = p[2];
      }
      MD5Digest(column.data(), kH * 3, digest);
    }
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(picture.size()) * 2);
}

}  // namespace

BENCHMARK(BM_Watermark)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DigestAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
