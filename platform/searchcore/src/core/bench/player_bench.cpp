// Playback at full speed: 16 CIF cameras at 30 pictures/s (5 s each, camera
// noise in every picture), read, decoded,
// handed to an output that returns at once, against ffmpeg -threads 1
// decoding the same H.264 streams to nothing. Counters:
//   per_thread_vs_ffmpeg = ffmpeg time / (our time x decoder threads)
//   speedup = our time with 1 thread / our time with N threads
// decode:0 plays without decoding: the cost of reading and handing over.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include <sys/resource.h>

#include "h264_fixture.h"
#include "player.h"

namespace eng = vistrel::searchcore::engine;

namespace {

constexpr int kCameras = 16, kFrames = 150, kGop = 30;

struct Streams {
  std::vector<eng::IndexItem> index;
  std::shared_ptr<eng::testing::MemoryStore> store = std::make_shared<eng::testing::MemoryStore>();
  eng::testing::TempDir dir;
  double ffmpegSeconds = 0;

  Streams() {
    for (int c = 0; c < kCameras; ++c) {
      auto units = eng::testing::encodeStream(352, 288, kFrames, kGop, c + 1, 48);
      std::ofstream f(dir.path() / ("cam" + std::to_string(c) + ".h264"), std::ios::binary);
      for (int n = 0; n < kFrames; ++n) {
        f.write(reinterpret_cast<const char*>(units[n].data()), units[n].size());
        eng::IndexItem it;
        it.timeMs = 1'700'000'000'000 + n * 1000 / 30 + c;
        it.camera = static_cast<std::int16_t>(c);
        it.kind = n % kGop == 0 ? eng::ItemKind::KeyPicture : eng::ItemKind::Picture;
        it.handle = store->add(std::move(units[n]));
        index.push_back(it);
      }
    }
    eng::Player::sortIndex(index);
    // The anchor: every stream through ffmpeg, one thread, to nothing; the
    // decoding time ffmpeg reports itself (-benchmark: "rtime=...s"), so
    // process start-up is not counted.
    for (int c = 0; c < kCameras; ++c) {
      const std::string cmd = "ffmpeg -nostdin -benchmark -threads 1 -f h264 -i '" +
                              (dir.path() / ("cam" + std::to_string(c) + ".h264")).string() + "' -f null - 2>&1";
      FILE* p = popen(cmd.c_str(), "r");
      char line[512];
      while (p && fgets(line, sizeof line, p)) {
        const char* r = std::strstr(line, "rtime=");
        if (r) ffmpegSeconds += std::atof(r + 6);
      }
      if (p) pclose(p);
    }
  }
};

Streams& streams() {
  static Streams s;
  return s;
}

class NullOutput : public eng::PlayOutput {
 public:
  bool picture(const eng::IndexItem&, const eng::YuvPicture&, int, eng::Cancel&) override { return true; }
  bool audio(const eng::IndexItem&, const std::int16_t*, std::size_t, bool, eng::Cancel&) override { return true; }
  bool textIn(const eng::IndexItem&, const std::vector<std::uint8_t>&, eng::Cancel&) override { return true; }
  void aborted() override { finish(); }
  void ended(bool, eng::Cancel&) override { finish(); }
  void finish() {
    std::lock_guard lock(m);
    done = true;
    cv.notify_all();
  }
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
};

double oneThreadSeconds = 0;

void BM_PlayAllCameras(benchmark::State& state) {
  Streams& s = streams();
  const int threads = static_cast<int>(state.range(0));
  const bool decode = state.range(1) != 0;
  eng::DecoderPool pool(threads);
  eng::SteadyClock clock;
  NullOutput out;
  eng::Player player(pool, out, clock);
  std::atomic<std::int32_t> delay{0};  // as fast as the output takes pictures
  player.frameDelay = &delay;
  player.playAllFrames = true;
  player.decode = decode;
  double total = 0, cpu = 0;
  auto cpuSeconds = [] {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
  };
  for (auto _ : state) {
    const double c0 = cpuSeconds();
    player.load(s.index, s.store);
    out.done = false;
    const auto t0 = std::chrono::steady_clock::now();
    player.request(4, 0, 0);
    {
      std::unique_lock lock(out.m);
      out.cv.wait(lock, [&] { return out.done; });
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(secs);
    total += secs;
    cpu += cpuSeconds() - c0;
  }
  const double mean = total / static_cast<double>(state.iterations());
  state.counters["pictures_per_s"] = kCameras * kFrames / mean;
  state.counters["cpus_busy"] = cpu / total;  // processors the run kept busy
  if (!decode) return;  // the reading and hand-over path alone
  if (threads == 1) oneThreadSeconds = mean;
  state.counters["per_thread_vs_ffmpeg"] = s.ffmpegSeconds / (mean * threads);
  if (oneThreadSeconds > 0) state.counters["speedup"] = oneThreadSeconds / mean;
}

}  // namespace

BENCHMARK(BM_PlayAllCameras)
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({3, 1})
    ->Args({4, 1})
    ->Args({1, 0})
    ->ArgNames({"threads", "decode"})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
