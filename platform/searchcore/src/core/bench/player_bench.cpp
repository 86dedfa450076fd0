// Playback at full speed: 16 CIF cameras at 30 pictures/s (5 s each, or 60
// s for BM_ThreadScaling's second size; VISTREL_BENCH_ENGINE_SECONDS sets
// the 5), read, decoded, handed to an output
// that returns at once, against ffmpeg -threads 1 decoding the same H.264
// streams to nothing. Two kinds of
// pictures: "noisy" (camera noise in every picture) and "scene" (the
// recording maker's own scenes, as in the demo recording: each camera's
// colour, the moving bar and now and then a motion event's square,
// encoded by the maker's encoder).
//
// BM_ThreadScaling/<kind>/<seconds> measures, in every iteration, the anchor
// and then the whole day with 1, 2 and 4 decoder threads back to back, so a
// load that other programs put on the machine weighs on all of them alike.
// Run it with --benchmark_repetitions=N and read the median row of the 60-s
// streams. The anchor is ffmpeg's steady rate: its time on each whole
// stream less its time on the stream's first second alone, which leaves
// out what a start costs (opening the file and the decoder, the first
// picture's set-up) and would weigh on a short stream; ours counts all of
// its time. Counters:
//   speedup_N          time with 1 thread / time with N threads
//   per_thread_vs_ffmpeg_N  ffmpeg time / (time with N threads x N)
//   cpu_vs_ffmpeg_N    ffmpeg processor time / ours with N threads
//   vs_ffmpeg_side_by_side_N  the time of N ffmpeg -threads 1 processes
//                      running at once, each on its share of the streams,
//                      over ours with N threads: the same parallel work
//                      done by ffmpeg under the same load on the machine
//   wakeups_per_picture_N  times a thread of ours went to sleep and was
//                      woken (voluntary context switches) per picture
//   cpu_wait_share_N   share of our threads' busy time they spent ready
//                      to run but waiting for a processor: what a loaded
//                      machine, not the program, takes from the scaling
// BM_PlayOnly plays the day without the anchor (for strace or heaptrack
// runs, which would otherwise count ffmpeg too); news_per_picture counts the
// program's own allocations (operator new) during the play.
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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>

#include "content.h"
#include "h264_fixture.h"
#include "player.h"
#include "query_pass_fixture.h"
#include "searchcore/store/h264_encoder.h"

// Every allocation of the program's own code (libavcodec allocates through
// malloc and is not counted).
namespace {
std::atomic<std::uint64_t> gNews{0};
}  // namespace

void* operator new(std::size_t n) {
  gNews.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, std::align_val_t a) {
  gNews.fetch_add(1, std::memory_order_relaxed);
  const std::size_t al = static_cast<std::size_t>(a);
  if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
// g++ sees free() under operator delete as a mismatch once inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace eng = vistrel::searchcore::engine;

namespace {

constexpr int kCameras = 16, kGop = 30, kFps = 30;
// Each camera's seconds in the short streams: 5, or fewer for a smoke run
// (VISTREL_BENCH_ENGINE_SECONDS, at least 2: the anchor's steady rate
// leaves out the first second).
const int kShortSeconds = [] {
  const char* v = std::getenv("VISTREL_BENCH_ENGINE_SECONDS");
  return v && *v ? std::max(2, std::atoi(v)) : 5;
}();

enum class Pictures { Noisy, Scene };

// Camera `c`'s day of the recording maker's scenes: its colour and the
// moving bar, with a motion event's square one second in five.
std::vector<std::vector<std::uint8_t>> sceneStream(int c, int frames) {
  std::string error;
  auto enc = searchcore::store::H264Encoder::Create(352, 288, 30, kGop, &error);
  if (!enc) throw std::runtime_error(error);
  std::vector<std::vector<std::uint8_t>> units(frames);
  std::vector<std::uint8_t> picture;
  int motionStep = 0;
  for (int n = 0; n < frames; ++n) {
    const std::int64_t ms = 1'700'000'000'000 + n * 1000 / 30;
    const bool motion = (n / 30 + c) % 5 == 0;
    mkrec::DrawPicture(c, 352, 288, ms, motion ? motionStep++ : -1, &picture);
    bool key = false;
    if (!enc->Encode(picture.data(), &units[n], &key) || key != (n % kGop == 0))
      throw std::runtime_error("the scene's encoder failed");
  }
  return units;
}

struct Streams {
  const int frames;
  std::vector<eng::IndexItem> index;
  std::shared_ptr<eng::testing::MemoryStore> store = std::make_shared<eng::testing::MemoryStore>();
  eng::testing::TempDir dir;

  Streams(Pictures kind, int seconds) : frames(seconds * kFps) {
    for (int c = 0; c < kCameras; ++c) {
      auto units = kind == Pictures::Scene ? sceneStream(c, frames)
                                           : eng::testing::encodeStream(352, 288, frames, kGop, c + 1, 48);
      std::ofstream f(file(c, false), std::ios::binary);
      std::ofstream head(file(c, true), std::ios::binary);
      for (int n = 0; n < frames; ++n) {
        f.write(reinterpret_cast<const char*>(units[n].data()), units[n].size());
        if (n < kFps) head.write(reinterpret_cast<const char*>(units[n].data()), units[n].size());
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

  // Camera c's stream, or its first second alone (`head`).
  std::string file(int c, bool head) const {
    return (dir.path() / ("cam" + std::to_string(c) + (head ? "_head" : "") + ".h264")).string();
  }

  // ffmpeg's time for a whole stream at its steady rate, from the times it
  // reports itself for the stream and its first second (-benchmark:
  // "utime=...s stime=...s rtime=...s"): what the pictures after the first
  // second took, over as many pictures as the whole stream has.
  double steady(double whole, double head) const {
    return (whole - head) * frames / static_cast<double>(frames - kFps);
  }

  // The anchor: every stream through ffmpeg, one thread, to nothing, at its
  // steady rate. Wall seconds returned, processor seconds in *cpu.
  double ffmpegSeconds(double* cpu) const {
    double total = 0;
    *cpu = 0;
    for (int c = 0; c < kCameras; ++c) {
      double wall[2] = {}, used[2] = {};
      for (int head = 0; head < 2; ++head) {
        const std::string cmd = "ffmpeg -nostdin -benchmark -threads 1 -f h264 -i '" + file(c, head) + "' -f null - 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        char line[512];
        while (p && fgets(line, sizeof line, p)) {
          const char* r = std::strstr(line, "rtime=");
          if (r) wall[head] += std::atof(r + 6);
          for (const char* key : {"utime=", "stime="}) {
            const char* u = std::strstr(line, key);
            if (u && r) used[head] += std::atof(u + 6);
          }
        }
        if (p) pclose(p);
      }
      total += steady(wall[0], wall[1]);
      *cpu += steady(used[0], used[1]);
    }
    return total;
  }

  // The anchor for N threads: N ffmpeg -threads 1 processes at once, the
  // streams dealt out as the pool deals cameras to its threads (camera c to
  // process c % N). Each process decodes its streams one after the other;
  // the wall seconds are those of the slowest process's decoding at its
  // steady rate (each stream and then its first second, as above).
  double ffmpegSideBySideSeconds(int n) const {
    std::vector<FILE*> workers;
    for (int w = 0; w < n; ++w) {
      std::string cmd = "for f in";
      for (int c = w; c < kCameras; c += n) cmd += " '" + file(c, false) + "' '" + file(c, true) + "'";
      // Only the timing lines come back, so no worker waits on a full pipe.
      cmd += "; do ffmpeg -nostdin -benchmark -threads 1 -f h264 -i \"$f\" -f null - 2>&1 | grep -o 'rtime=[0-9.]*'; done";
      workers.push_back(popen(cmd.c_str(), "r"));
    }
    double slowest = 0;
    for (FILE* p : workers) {
      double total = 0, whole = 0;
      bool head = false;
      char line[512];
      while (p && fgets(line, sizeof line, p))
        if (const char* r = std::strstr(line, "rtime=")) {
          if (head) total += steady(whole, std::atof(r + 6));
          else whole = std::atof(r + 6);
          head = !head;
        }
      if (p) pclose(p);
      slowest = std::max(slowest, total);
    }
    return slowest;
  }
};

// Noisy pictures (a camera's grain of 48 levels) or the maker's scenes, of
// `seconds` each camera; made once.
Streams& streams(Pictures kind = Pictures::Noisy, int seconds = kShortSeconds) {
  static std::map<std::pair<Pictures, int>, std::unique_ptr<Streams>> made;
  auto& s = made[{kind, seconds}];
  if (!s) s = std::make_unique<Streams>(kind, seconds);
  return *s;
}
const char* labelOf(std::int64_t arg) { return arg == 0 ? "noisy" : "scene"; }

using NullOutput = eng::testing::NullPlayOutput;

double cpuSeconds() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// What the kernel counts for the process's threads alive now: nanoseconds
// run and nanoseconds spent ready to run but waiting for a processor
// (/proc/self/task/*/schedstat), and voluntary context switches.
struct ThreadTimes {
  double runNs = 0, waitNs = 0, sleeps = 0;
  static ThreadTimes now() {
    ThreadTimes t;
    if (DIR* d = opendir("/proc/self/task")) {
      while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const std::string task = std::string("/proc/self/task/") + e->d_name;
        if (FILE* f = std::fopen((task + "/schedstat").c_str(), "r")) {
          double run = 0, wait = 0;
          if (std::fscanf(f, "%lf %lf", &run, &wait) == 2) {
            t.runNs += run;
            t.waitNs += wait;
          }
          std::fclose(f);
        }
      }
      closedir(d);
    }
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    t.sleeps = static_cast<double>(r.ru_nvcsw);
    return t;
  }
  ThreadTimes operator-(const ThreadTimes& o) const { return {runNs - o.runNs, waitNs - o.waitNs, sleeps - o.sleeps}; }
  ThreadTimes& operator+=(const ThreadTimes& o) {
    runNs += o.runNs;
    waitNs += o.waitNs;
    sleeps += o.sleeps;
    return *this;
  }
};

// Plays the whole day once at maximum speed on `pool`; its wall time in
// seconds. `times`: what the pool's and the player's threads did meanwhile.
double playDay(Streams& s, eng::DecoderPool& pool, bool decode, double* cpu = nullptr, int mode = 4,
               ThreadTimes* times = nullptr) {
  eng::SteadyClock clock;
  NullOutput out;
  eng::Player player(pool, out, clock);
  std::atomic<std::int32_t> delay{0};  // as fast as the output takes pictures
  player.frameDelay = &delay;
  player.playAllFrames = true;
  player.decode = decode;
  player.load(s.index, s.store);
  const ThreadTimes before = times ? ThreadTimes::now() : ThreadTimes{};
  const double c0 = cpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  player.request(mode, 0, 0);
  {
    std::unique_lock lock(out.m);
    out.cv.wait(lock, [&] { return out.done; });
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (cpu) *cpu = cpuSeconds() - c0;
  if (times) *times = ThreadTimes::now() - before;
  return secs;
}

// The same on a pool of its own.
double playDay(Streams& s, int threads, bool decode, double* cpu = nullptr, ThreadTimes* times = nullptr) {
  eng::DecoderPool pool(threads);
  return playDay(s, pool, decode, cpu, 4, times);
}

constexpr int kThreads[] = {1, 2, 4};
constexpr int kMaxThreads = 4;

void BM_ThreadScaling(benchmark::State& state) {
  Streams& s = streams(static_cast<Pictures>(state.range(0)), static_cast<int>(state.range(1)));
  state.SetLabel(labelOf(state.range(0)));
  double anchor = 0, anchorCpu = 0, ours[kMaxThreads + 1] = {}, cpu[kMaxThreads + 1] = {};
  double sideBySide[kMaxThreads + 1] = {};
  ThreadTimes times[kMaxThreads + 1];
  for (auto _ : state) {
    double ac = 0;
    anchor += s.ffmpegSeconds(&ac);
    anchorCpu += ac;
    double first = 0;
    for (int t : kThreads) {
      double c = 0;
      ThreadTimes tt;
      const double secs = playDay(s, t, true, &c, &tt);
      if (t == 1) first = secs;
      ours[t] += secs;
      cpu[t] += c;
      times[t] += tt;
      sideBySide[t] += t == 1 ? 0 : s.ffmpegSideBySideSeconds(t);
    }
    sideBySide[1] = anchor;
    state.SetIterationTime(first);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ffmpeg_s"] = anchor / n;
  for (int t : kThreads) {
    const std::string k = std::to_string(t);
    state.counters["speedup_" + k] = ours[1] / ours[t];
    state.counters["per_thread_vs_ffmpeg_" + k] = anchor / (ours[t] * t);
    state.counters["cpus_busy_" + k] = cpu[t] / ours[t];  // processors the run kept busy
    // Processor time against ffmpeg's: the cost of a picture, which a
    // loaded machine distorts less than wall time.
    state.counters["cpu_vs_ffmpeg_" + k] = anchorCpu / cpu[t];
    state.counters["vs_ffmpeg_side_by_side_" + k] = sideBySide[t] / ours[t];
    state.counters["wakeups_per_picture_" + k] = times[t].sleeps / (n * kCameras * s.frames);
    state.counters["cpu_wait_share_" + k] = times[t].waitNs / std::max(times[t].runNs + times[t].waitNs, 1.0);
  }
  state.counters["pictures_per_s_1"] = kCameras * s.frames / (ours[1] / n);
}

void BM_PlayOnly(benchmark::State& state) {
  Streams& s = streams(static_cast<Pictures>(state.range(0)));
  const int threads = static_cast<int>(state.range(1));
  const int mode = static_cast<int>(state.range(2));
  state.SetLabel(std::string(labelOf(state.range(0))) + (mode == 0 ? " backward" : " forward"));
  eng::DecoderPool pool(threads);
  playDay(s, pool, true, nullptr, mode);  // the pool's stock and buffers grow once
  std::uint64_t news = 0;
  for (auto _ : state) {
    const std::uint64_t before = gNews.load();
    state.SetIterationTime(playDay(s, pool, true, nullptr, mode));
    news += gNews.load() - before;
  }
  const double pictures = static_cast<double>(kCameras) * s.frames * static_cast<double>(state.iterations());
  state.counters["news_per_picture"] = static_cast<double>(news) / pictures;
}

void BM_HandOverOnly(benchmark::State& state) {
  Streams& s = streams();
  double total = 0;
  for (auto _ : state) {
    const double secs = playDay(s, 1, false);
    state.SetIterationTime(secs);
    total += secs;
  }
  state.counters["pictures_per_s"] = kCameras * s.frames / (total / static_cast<double>(state.iterations()));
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
  std::uint64_t news = 0;
  for (auto _ : state) {
    anchor += s.decodeCamera();
    const double e = eng::testing::queryPass(s, false, &pictures);
    eventPass += e;
    const std::uint64_t before = gNews.load();
    picturePass += eng::testing::queryPass(s, true, &pictures);
    news += gNews.load() - before;
    state.SetIterationTime(e);
  }
  state.counters["pictures"] = pictures;
  // The picture pass's own allocations per step (its pool and player
  // included).
  state.counters["news_per_step"] = static_cast<double>(news) / (pictures * static_cast<double>(state.iterations()));
  state.counters["event_pass_speedup"] = anchor / eventPass;
  state.counters["picture_pass_vs_decoding"] = picturePass / anchor;
}

}  // namespace

BENCHMARK(BM_QueryPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ThreadScaling)
    ->ArgsProduct({{0, 1}, {kShortSeconds, 60}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// Fast forward (4) and rewind (0), every picture, as fast as the output takes them.
BENCHMARK(BM_PlayOnly)->ArgsProduct({{0, 1}, {1, 2, 4}, {4, 0}})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HandOverOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
