// What the whole program costs while it shows pictures: the program started
// headless on a recording of 32 cameras at CIF and 30 pictures a second (the
// 32-channel edition, whose 6 x 6 layout shows every camera), and its CPU
// time per second of wall time over 10 s (VISTREL_BENCH_WINDOW_SECONDS sets
// another window: a smoke run that only checks the benchmark still runs
// takes one second):
//   - Still16, Still36: 16 or 36 tiles showing still pictures, nothing plays;
//   - Playing16, Playing36: 16 or 36 tiles while the recording plays.
// Each is printed beside its anchor, measured in the same run: the CPU time
// a plain copy of the pixels the view shows at 30 pictures a second takes
// for the same 10 s (the view's 800 x 600 pixels of 4 bytes, 300 times).
//
// VISTREL_BENCH_PROGRAM names another build of the program to measure (for
// a comparison with an earlier build); by default the build's own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "desk_program.h"
#include "program_desk.h"

namespace {

using program_test::Area;
using program_test::kLayout4x4;
using program_test::kLayout6x6;
using program_test::kSkin32;
using program_test::Player;
using program_test::Point;
using program_test::Recording;
// A point of the window's ground below the play panel: the mouse rests
// there while the program is measured, not on the button it pressed last.
constexpr Point kGround{970, 560};
constexpr int kViewWidth = 800, kViewHeight = 600, kPictureRate = 30;
std::chrono::seconds window() {
  static const std::chrono::seconds seconds = [] {
    const char* v = std::getenv("VISTREL_BENCH_WINDOW_SECONDS");
    const long n = v && *v ? std::strtol(v, nullptr, 10) : 10;
    return std::chrono::seconds(n > 0 ? n : 10);
  }();
  return seconds;
}

// CPU seconds the process's threads have run, from the scheduler's own
// account of each thread (in nanoseconds; the tick-based times of
// /proc/PID/stat miss or double the many short runs of a quiet program).
double processCpu(int pid) {
  namespace fs = std::filesystem;
  double seconds = 0;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "schedstat");
    unsigned long long ns = 0;
    if (in >> ns) seconds += static_cast<double>(ns) / 1e9;
  }
  return seconds;
}

// The program's CPU per second of wall time over the measuring window.
double cpuPerSecond(int pid) {
  const double before = processCpu(pid);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(window());
  const double used = processCpu(pid) - before;
  return used / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The anchor: CPU per second of wall time of a plain copy of the view's
// pixels at the picture rate, for as many pictures as the window holds.
double copyAnchor() {
  const std::size_t bytes = static_cast<std::size_t>(kViewWidth) * kViewHeight * 4;
  std::vector<unsigned char> from(bytes, 0x5A), to(bytes);
  const int pictures = kPictureRate * static_cast<int>(window().count());
  timespec a{}, b{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
  for (int i = 0; i < pictures; ++i) {
    from[static_cast<std::size_t>(i) % bytes] = static_cast<unsigned char>(i);
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
  const double cpu = (b.tv_sec - a.tv_sec) + (b.tv_nsec - a.tv_nsec) / 1e9;
  return cpu / static_cast<double>(window().count());
}

const Recording& recording() {
  static const Recording rec("--cameras 32 --clip 2026-12-07T09:00:30,150 --size 352x288 --fps 30 --gop 30");
  return rec;
}

// The program on the recording, the 32-channel edition, LOCAL pressed: the
// newest day's last pictures.
class Program {
 public:
  Program() {
    std::vector<std::string> env;
    if (const char* other = std::getenv("VISTREL_BENCH_PROGRAM"); other && *other) {
      installed_ = std::make_unique<program_test::EditionProgram>("ORNO32CH", other);
      player_ = std::make_unique<Player>(recording(), kSkin32, *installed_, env);
    } else {
      player_ = std::make_unique<Player>(recording(), kSkin32, "ORNO32CH");
    }
  }
  // Empty when the program shows the last pictures standing in an n x n
  // layout, else what went wrong.
  std::string still(int n) {
    Player& p = *player_;
    if (!p.openLocal()) return "LOCAL: " + p.err();
    if (!layout(n)) return "no " + std::to_string(n) + " x " + std::to_string(n);
    // The new tiles fill as the core decodes their pictures: the view stands
    // once a second passes without a change in it.
    const Area view = p.area(kSkin32.view);
    const bool stands = vistrel::test::eventually(
        [&] {
          const program_test::Moment a = p.now();
          std::this_thread::sleep_for(std::chrono::seconds(1));
          return p.now().shot.differences(a.shot, view.left, view.top, view.right, view.bottom) == 0;
        },
        std::chrono::seconds(60));
    if (!stands) return "the view does not stand";
    return p.click(kGround) ? std::string() : "no click on the ground";
  }
  // Empty once the tiles of an n x n layout play: a minute before the last
  // camera's last picture, then PLAY.
  std::string play(int n) {
    Player& p = *player_;
    if (!p.openLocal()) return "LOCAL: " + p.err();
    if (!p.pickMinute(3, 1, 31)) return "no minute picked: " + p.err();
    if (!layout(n)) return "no " + std::to_string(n) + " x " + std::to_string(n);
    const long shown = Player::stamp(p.now().shot, p.tile(n, 0));
    if (!p.click(kSkin32.play)) return "PLAY";
    if (!vistrel::test::eventually([&] { return Player::stamp(p.now().shot, p.tile(n, 0)) != shown; }))
      return "PLAY does not start";
    return p.click(kGround) ? std::string() : "no click on the ground";
  }
  int pid() { return player_->program().pid(); }
  bool running() { return player_->program().running(); }

 private:
  bool layout(int n) { return player_->layout(n, n == 4 ? kLayout4x4 : kLayout6x6); }

  std::unique_ptr<program_test::EditionProgram> installed_;
  std::unique_ptr<Player> player_;
};

void report(benchmark::State& state, double cpu) {
  const double anchor = copyAnchor();
  state.counters["cpu_per_s"] = cpu;
  state.counters["anchor_cpu_per_s"] = anchor;
  state.counters["ratio"] = anchor > 0 ? cpu / anchor : 0;
}

void run(benchmark::State& state, int n, bool playing) {
  if (!recording().error.empty()) {
    state.SkipWithError(("mkrecording: " + recording().error).c_str());
    return;
  }
  Program program;
  const std::string why = playing ? program.play(n) : program.still(n);
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  double cpu = 0;
  for (auto _ : state) cpu = cpuPerSecond(program.pid());
  if (!program.running()) {
    state.SkipWithError("the program ended while measured");
    return;
  }
  report(state, cpu);
}

void Still16(benchmark::State& state) { run(state, 4, false); }
void Still36(benchmark::State& state) { run(state, 6, false); }
void Playing16(benchmark::State& state) { run(state, 4, true); }
void Playing36(benchmark::State& state) { run(state, 6, true); }

BENCHMARK(Still16)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(Still36)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(Playing16)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(Playing36)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
