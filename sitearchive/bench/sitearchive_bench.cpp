// Encoding a site into the shared buffer and decoding it back, the two
// calls hosts make whenever a site changes or is looked at.
#include <benchmark/benchmark.h>

#include <vector>

#include "orno_siteArchive.h"

namespace {

// Fields not named here stay zero from the value initialisation, so both benchmarks work on the
// same site.
SiteRecord pemSite() {
  SiteRecord r{};
  r.productLine = ORNO_SITE_LINE_PEM;
  r.cameraCount = 16;
  r.audioInCount = 4;
  r.alarmInCount = 8;
  r.oemCode = 1000;
  r.portW = 8080;
  return r;
}

void BM_Encode(benchmark::State& state) {
  std::vector<unsigned char> buffer(ORNO_SITEARCHIVE_BUFFER_SIZE);
  void* archive = orno_siteArchive_createObject();
  orno_siteArchive_setSharedBufferPtr(archive, buffer.data());
  const SiteRecord site = pemSite();
  for (auto _ : state) {
    // The object, buffer and site are made outside the loop, so only the encoding is timed.
    orno_siteArchive_setItem(archive, &site);
    benchmark::DoNotOptimize(buffer.data());
  }
  // The length word is little-endian and at most 4096, so its two low bytes suffice: 0x2C and 0x01
  // give 300.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (buffer[0] | buffer[1] << 8));
  orno_siteArchive_destroyObject(archive);
}
BENCHMARK(BM_Encode);

void BM_Decode(benchmark::State& state) {
  std::vector<unsigned char> buffer(ORNO_SITEARCHIVE_BUFFER_SIZE);
  void* archive = orno_siteArchive_createObject();
  orno_siteArchive_setSharedBufferPtr(archive, buffer.data());
  const SiteRecord site = pemSite();
  // One encode supplies the input that every pass decodes.
  orno_siteArchive_setItem(archive, &site);
  const uint32_t length = buffer[0] | buffer[1] << 8;
  for (auto _ : state) {
    // Each pass starts from a zeroed record, so clearing it is part of the timed work.
    SiteRecord out{};
    orno_siteArchive_parseObject(archive, buffer.data() + 4, length, &out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
  orno_siteArchive_destroyObject(archive);
}
BENCHMARK(BM_Decode);

}  // namespace

BENCHMARK_MAIN();
