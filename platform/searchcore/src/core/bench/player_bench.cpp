// Playback at full speed: 16 CIF cameras at 30 pictures/s (5 s each, camera
// noise in every picture), read, decoded, handed to an output that returns
// at once, against ffmpeg -threads 1 decoding the same H.264 streams to
// nothing.
//
// BM_ThreadScaling measures, in every iteration, the anchor and then the
// whole day with 1, 2, 3 and 4 decoder threads back to back, so a load that
// other programs put on the machine weighs on all of them alike. Run it with
// --benchmark_repetitions=N and read the median row. Counters:
//   speedup_N          time with 1 thread / time with N threads
//   per_thread_vs_ffmpeg_N  ffmpeg time / (time with N threads x N)
//   cpu_vs_ffmpeg_N    ffmpeg processor time / ours with N threads
// BM_HandOverOnly plays without decoding: the cost of reading and handing
// over alone.
// BM_QueryPass runs a query's find-all over one camera of the 16 as the
// main window drives it (mode 12, then mode 8 after every picture), with
// decoding off (an event-kind pass) and on (a picture pass), against
// decoding that camera's frames alone with one decoder, in the same
// iteration. Counters:
//   event_pass_speedup    decoding time / event-kind pass time
//   picture_pass_vs_decoding  picture pass time / decoding time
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
#include "query_pass_fixture.h"

namespace eng = vistrel::searchcore::engine;

namespace {

constexpr int kCameras = 16, kFrames = 150, kGop = 30;

struct Streams {
  std::vector<eng::IndexItem> index;
  std::shared_ptr<eng::testing::MemoryStore> store = std::make_shared<eng::testing::MemoryStore>();
  eng::testing::TempDir dir;

  explicit Streams(int noise) {
    for (int c = 0; c < kCameras; ++c) {
      auto units = eng::testing::encodeStream(352, 288, kFrames, kGop, c + 1, noise);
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
  }

  // The anchor: every stream through ffmpeg, one thread, to nothing; the
  // decoding time ffmpeg reports itself (-benchmark: "utime=...s
  // stime=...s rtime=...s"), so process start-up is not counted. Wall
  // seconds returned, processor seconds in *cpu.
  double ffmpegSeconds(double* cpu) const {
    double total = 0;
    *cpu = 0;
    for (int c = 0; c < kCameras; ++c) {
      const std::string cmd = "ffmpeg -nostdin -benchmark -threads 1 -f h264 -i '" +
                              (dir.path() / ("cam" + std::to_string(c) + ".h264")).string() + "' -f null - 2>&1";
      FILE* p = popen(cmd.c_str(), "r");
      char line[512];
      while (p && fgets(line, sizeof line, p)) {
        const char* r = std::strstr(line, "rtime=");
        if (r) total += std::atof(r + 6);
        for (const char* key : {"utime=", "stime="}) {
          const char* u = std::strstr(line, key);
          if (u && r) *cpu += std::atof(u + 6);
        }
      }
      if (p) pclose(p);
    }
    return total;
  }
};

// Noisy pictures (a camera's grain of 48 levels) or, with `noise` 1, the
// clean pictures of a quiet scene.
Streams& streams(int noise = 48) {
  static Streams noisy(48);
  static Streams clean(1);
  return noise > 1 ? noisy : clean;
}

using NullOutput = eng::testing::NullPlayOutput;

double cpuSeconds() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Plays the whole day once at maximum speed; its wall time in seconds.
double playDay(Streams& s, int threads, bool decode, double* cpu = nullptr) {
  eng::DecoderPool pool(threads);
  eng::SteadyClock clock;
  NullOutput out;
  eng::Player player(pool, out, clock);
  std::atomic<std::int32_t> delay{0};  // as fast as the output takes pictures
  player.frameDelay = &delay;
  player.playAllFrames = true;
  player.decode = decode;
  player.load(s.index, s.store);
  const double c0 = cpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  player.request(4, 0, 0);
  {
    std::unique_lock lock(out.m);
    out.cv.wait(lock, [&] { return out.done; });
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (cpu) *cpu = cpuSeconds() - c0;
  return secs;
}

constexpr int kMaxThreads = 4;

void BM_ThreadScaling(benchmark::State& state) {
  Streams& s = streams(static_cast<int>(state.range(0)));
  state.SetLabel(state.range(0) > 1 ? "noisy" : "clean");
  double anchor = 0, anchorCpu = 0, ours[kMaxThreads + 1] = {}, cpu[kMaxThreads + 1] = {};
  for (auto _ : state) {
    double ac = 0;
    anchor += s.ffmpegSeconds(&ac);
    anchorCpu += ac;
    double first = 0;
    for (int t = 1; t <= kMaxThreads; ++t) {
      double c = 0;
      const double secs = playDay(s, t, true, &c);
      if (t == 1) first = secs;
      ours[t] += secs;
      cpu[t] += c;
    }
    state.SetIterationTime(first);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ffmpeg_s"] = anchor / n;
  for (int t = 1; t <= kMaxThreads; ++t) {
    const std::string k = std::to_string(t);
    state.counters["speedup_" + k] = ours[1] / ours[t];
    state.counters["per_thread_vs_ffmpeg_" + k] = anchor / (ours[t] * t);
    state.counters["cpus_busy_" + k] = cpu[t] / ours[t];  // processors the run kept busy
    // Processor time against ffmpeg's: the cost of a picture, which a
    // loaded machine distorts less than wall time.
    state.counters["cpu_vs_ffmpeg_" + k] = anchorCpu / cpu[t];
  }
  state.counters["pictures_per_s_1"] = kCameras * kFrames / (ours[1] / n);
}

void BM_HandOverOnly(benchmark::State& state) {
  Streams& s = streams();
  double total = 0;
  for (auto _ : state) {
    const double secs = playDay(s, 1, false);
    state.SetIterationTime(secs);
    total += secs;
  }
  state.counters["pictures_per_s"] = kCameras * kFrames / (total / static_cast<double>(state.iterations()));
}

// The query's pass and its anchor over the query fixture's streams.
eng::testing::QueryStreams& queryStreams() {
  static eng::testing::QueryStreams s;
  return s;
}

void BM_QueryPass(benchmark::State& state) {
  auto& s = queryStreams();
  double anchor = 0, eventPass = 0, picturePass = 0;
  int pictures = 0;
  for (auto _ : state) {
    anchor += s.decodeCamera();
    const double e = eng::testing::queryPass(s, false, &pictures);
    eventPass += e;
    picturePass += eng::testing::queryPass(s, true, &pictures);
    state.SetIterationTime(e);
  }
  state.counters["pictures"] = pictures;
  state.counters["event_pass_speedup"] = anchor / eventPass;
  state.counters["picture_pass_vs_decoding"] = picturePass / anchor;
}

}  // namespace

BENCHMARK(BM_QueryPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ThreadScaling)->Arg(48)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HandOverOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
