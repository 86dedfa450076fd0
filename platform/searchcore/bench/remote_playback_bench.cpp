// Remote playback against local playback of the same recording: the core
// plays a made day from the recorder disk, and the same day served by
// tools/recorderd (its own process) on the loopback network. Pacing runs on
// a clock that jumps, so each run plays as fast as reading and decoding
// allow. The figure is pictures per second; remote over local is the ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/play_clock.h"
#include "core_window.h"
#include "playback_stats.h"
#include "recorderd_process.h"
#include "searchcore/ISearchCore.h"
#include "sha256.h"
#include "test_home.h"
#include "win32/machine.h"
#include "pump_until.h"
#include "win32/user.h"

using namespace searchcore;
namespace eng = vistrel::searchcore::engine;

namespace {

constexpr std::int32_t kDay = 1'700'006'400;  // 2023-11-15 00:00 UTC
constexpr std::int32_t kClip = kDay + 10 * 3600;
constexpr int kSeconds = 60;

// The main window's side: counts pictures and notes the end of a run.
class Window : public CoreWindow {
 public:
  Window() : CoreWindow("RemoteBenchMain", &Window::proc) {}

  // Handles messages until one of `messages` came, or 60 s.
  bool waitFor(std::initializer_list<UINT> messages) { return bench::PumpUntilOneOf(last_, messages) != 0; }
  UINT last() const { return last_; }
  long pictures = 0;

 private:
  static LRESULT CALLBACK proc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
    auto* self = objectOf<Window>(wnd);
    if (!self || msg < WM_USER) return DefWindowProcA(wnd, msg, w, l);
    if (msg == kMsgImageReady) ++self->pictures;
    self->last_ = msg;
    return msg == kMsgAudioBlock ? 1 : 0;
  }
  UINT last_ = 0;
};

// One recording on drive D, played by a core from the disk or through the
// recorder; made once for both benchmarks.
struct Bench {
  vistrel::test::TempHome home;
  std::unique_ptr<vistrel::test::RecorderdProcess> recorder;
  bool ok = false;

  Bench() {
    const std::string disk = home.path() + "/diskD";
    std::filesystem::create_directories(disk);
    setenv("VISTREL_DRIVE_D", disk.c_str(), 1);
    vistrel::win32::resetMachine();
    const std::string make = std::string(VISTREL_BIN_DIR) + "/mkrecording --drive D --cameras 4 --clip " +
                             std::to_string(kClip) + "," + std::to_string(kSeconds) +
                             " --size 14 --fps 10 --gop 10 --audio on > /dev/null 2>&1";
    if (std::system(make.c_str()) != 0) return;
    if (!vistrel::test::RecorderdProcess::AddUser(std::string(VISTREL_BIN_DIR) + "/recorderd", home.path() + "/users",
                                                  "operator", "secret"))
      return;
    recorder = std::make_unique<vistrel::test::RecorderdProcess>(
        std::string(VISTREL_BIN_DIR) + "/recorderd", home.path(),
        std::vector<std::string>{"--users", home.path() + "/users", "--drive", "D"});
    ok = recorder->port() > 0;
  }
  static Bench& get() {
    static Bench bench;
    return bench;
  }
};

void PlayDay(benchmark::State& state, bool remote) {
  Bench& bench = Bench::get();
  if (!bench.ok) {
    state.SkipWithError("no recording or no recorder");
    return;
  }
  eng::ManualClock clock;
  SetPlaybackClock(&clock);
  Window window;
  {
    ISearchCore core(window.hwnd());
    core.BeginSearch(window.table(), window.staging(), 3);
    core.SetLoadDrive("D", "E");
    int kind = kDatesLocal;
    if (remote) {
      core.SetNetwork(true, "127.0.0.1", bench.recorder->port(), 0, 0);
      std::snprintf(core.m_szUserId, sizeof core.m_szUserId, "%s", "operator");
      std::snprintf(core.m_szPasswordDigest, sizeof core.m_szPasswordDigest, "%s",
                    vistrel::toHex(vistrel::sha256("secret")).c_str());
      core.m_bLoginProtocol = 1;
      kind = kDatesNetwork;
    }
    bool ready = core.ReqRecDates(kind, 0) && window.waitFor({kMsgDatesReady, kMsgError}) &&
                 window.last() == kMsgDatesReady && core.ReqRecTimeInfo(kDay + 3600) && window.waitFor({kMsgDayReady});
    if (!ready) state.SkipWithError("the day did not open");
    long pictures = 0;
    for (auto _ : state) {
      if (!ready) break;
      window.pictures = 0;
      core.SetPlaybackMode(kModePlayFrom, kClip, 0, true);
      if (!window.waitFor({kMsgPlaybackEnd})) {
        state.SkipWithError("playback did not end");
        break;
      }
      pictures += window.pictures;
    }
    state.counters["pictures/s"] = benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
    core.CancelLoading(true);
  }
  SetPlaybackClock(nullptr);
}

// The anchor: the same day read from the recorder disk.
void BM_PlayDayLocal(benchmark::State& state) { PlayDay(state, false); }
void BM_PlayDayRemote(benchmark::State& state) { PlayDay(state, true); }

}  // namespace

BENCHMARK(BM_PlayDayLocal)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PlayDayRemote)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

BENCHMARK_MAIN();
