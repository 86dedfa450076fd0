// G.726 decoding at every rate: the library (unpacking and decoding through
// its C interface) beside libspandsp's decoder, on the same packed stream.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "reference.h"
#include "vox_g726.h"

namespace {

// A multiple of 8, so the codes fill whole groups at every rate: 1000 groups, or 2000 bytes at 2
// bits and 5000 at 5 bits.
constexpr int kSamples = 8000;  // one second at 8 kHz

// Encodes to one code per byte, then packs them in the bit order that codec 1 reads. Both
// benchmarks call it before their timed loop, so encoding isn't measured.
std::vector<std::uint8_t> packedStream(int bits) {
  const std::vector<std::uint8_t> codes =
      vox::test::referenceEncode(bits, vox::test::testSignal(kSamples));
  return vox::test::packLsbFirst(codes, bits);
}

void BM_VoxG726(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const std::vector<std::uint8_t> in = packedStream(2 + rate);
  std::vector<short> out(kSamples);
  void* obj = vox_g726_CreateObject();
  // Initialised once, so the adaptive state runs on from one iteration into the next, as it does
  // in the other benchmark.
  vox_g726_DecoderInit(obj, rate);
  for (auto _ : state) {
    int outBytes = 0;
    vox_g726_convert2LinearPCM(obj, in.data(), out.data(), static_cast<int>(in.size()), &outBytes, 1,
                               false);
    // These two calls keep the compiler from dropping decoded samples that nothing reads.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  vox_g726_DestroyObject(obj);
  state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_SpandspG726(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const std::vector<std::uint8_t> in = packedStream(2 + rate);
  std::vector<std::int16_t> out(kSamples + 8);
  // Takes bits per second: rate 3 gives 5 * 8000 = 40000. The packing must match packLsbFirst.
  g726_state_t* s = g726_init(nullptr, (2 + rate) * 8000, G726_ENCODING_LINEAR, G726_PACKING_RIGHT);
  for (auto _ : state) {
    benchmark::DoNotOptimize(g726_decode(s, out.data(), in.data(), static_cast<int>(in.size())));
    benchmark::ClobberMemory();
  }
  g726_free(s);
  state.SetItemsProcessed(state.iterations() * kSamples);
}

// Arguments: rate 0..3 for 16, 24, 32 and 40 kbit/s.
BENCHMARK(BM_VoxG726)->DenseRange(0, 3);
BENCHMARK(BM_SpandspG726)->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
