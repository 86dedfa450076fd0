// MD5 throughput: our digest over an N MiB buffer beside md5sum over a file
// of the same bytes (both as bytes per second, so they can be compared).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <fstream>
#include <string>
#include <vector>

#include "md5.h"

namespace {

std::vector<unsigned char> pattern(std::size_t size) {
  std::vector<unsigned char> data(size);
  std::uint64_t x = 0x2545F4914F6CDD1Dull;
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::memcpy(&data[i], &x, 8);
  }
  return data;
}

std::size_t sizeOf(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)) << 20; }

void BM_Md5Digest(benchmark::State& state) {
  const std::vector<unsigned char> data = pattern(sizeOf(state));
  unsigned char digest[16];
  for (auto _ : state) {
    MD5Digest(data.data(), static_cast<unsigned>(data.size()), digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
}

void digestWithObject(benchmark::State& state, const std::vector<unsigned char>& data) {
  unsigned char digest[16];
  for (auto _ : state) {
    CMD5 md5;
    md5.Init();
    md5.Update(data.data(), static_cast<int>(data.size()));
    md5.Final(digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
}

void BM_CMD5(benchmark::State& state) { digestWithObject(state, pattern(sizeOf(state))); }

// Small records, as the storage library digests them.
void BM_CMD5Record(benchmark::State& state) {
  digestWithObject(state, pattern(static_cast<std::size_t>(state.range(0))));
}

// md5sum reading a file of the same bytes (from the page cache after the
// first run); wall-clock time, since the work happens in the child.
void BM_Md5sumProgram(benchmark::State& state) {
  const std::vector<unsigned char> data = pattern(sizeOf(state));
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("vistrel_md5_bench_" + std::to_string(std::random_device{}()) + ".bin"))
                               .string();
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  const std::string command = "md5sum '" + path + "'";
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
      state.SkipWithError("md5sum could not be started");
      break;
    }
    char line[256];
    if (!std::fgets(line, sizeof line, pipe)) state.SkipWithError("md5sum gave no output");
    pclose(pipe);
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
}

}  // namespace

BENCHMARK(BM_Md5Digest)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CMD5)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5sumProgram)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CMD5Record)->Arg(64)->Arg(1024)->Arg(16384);

BENCHMARK_MAIN();
