// A clip copy's items through the core from a remote source that builds no
// clips, against the same items from the same store read locally, in the
// same run: every picture of a range (modes 12 and 8) and every audio half
// (16 and 15), one request and its notice at a time, as the main window asks
// for them. The figure is payload bytes handed over per second; remote over
// local is the ratio.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "core_window.h"
#include "loopback_recorder.h"
#include "pump_until.h"
#include "searchcore/ISearchCore.h"
#include "searchcore/store/bank_store.h"
#include "searchcore/store/store_writer.h"
#include "test_home.h"
#include "win32/machine.h"

using namespace searchcore;
namespace st = searchcore::store;

namespace {

constexpr std::int32_t kStart = 1'700'006'400 + 10 * 3600;
constexpr int kSeconds = 120, kCameras = 4, kFps = 5;

class Window : public CoreWindow {
 public:
  Window() : CoreWindow("ClipItemsBenchMain", &Window::proc) {}
  UINT waitFor(std::initializer_list<UINT> messages) { return bench::PumpUntilOneOf(last_, messages); }
  WPARAM w = 0;

 private:
  static LRESULT CALLBACK proc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg >= WM_USER && msg < WM_APP) {
      if (auto* self = objectOf<Window>(wnd)) {
        self->last_ = msg;
        self->w = w;
      }
      return 0;
    }
    return DefWindowProcA(wnd, msg, w, l);
  }
  UINT last_ = 0;
};

// Four cameras of CIF-sized pictures (a key picture a second) and a second
// of audio each a second.
void WriteStore() {
  std::minstd_rand rng(3);
  st::StoreWriter w;
  st::StoreTitles titles;
  w.Create("D:\\KTBANK", titles, 4);
  for (int s = 0; s < kSeconds; ++s) {
    for (int c = 0; c < kCameras; ++c) {
      std::vector<std::uint8_t> a(4000);
      for (auto& b : a) b = static_cast<std::uint8_t>(rng());
      IInxFrameFields f;
      f.SetCamera(c);
      f.kindByte = kFrameKindAudio;
      f.sizeCode = 14;
      w.Append(f, kStart + s, 0, a.data(), a.size());
    }
    for (int k = 0; k < kFps; ++k)
      for (int c = 0; c < kCameras; ++c) {
        std::vector<std::uint8_t> p(4 + (k == 0 ? 12000 : 3000));
        st::MakePictureHead(352, 288, p.data());
        for (std::size_t i = 4; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(rng());
        IInxFrameFields f;
        f.SetCamera(c);
        f.kindByte = k == 0 ? kFrameKindKey : kFrameKindDependent;
        f.sizeCode = 14;
        w.Append(f, kStart + s, static_cast<std::uint8_t>(k * 250 / kFps + c), p.data(), p.size());
      }
  }
  w.Finish();
}

struct Setup {
  vistrel::test::TempHome home;
  Window window;
  std::unique_ptr<LoopbackRecorder> recorder;
  Setup() {
    const auto disk = std::filesystem::path(home.path()) / "diskD";
    std::filesystem::create_directories(disk);
    setenv("VISTREL_DRIVE_D", disk.c_str(), 1);
    vistrel::win32::resetMachine();
    WriteStore();
    net::RecorderConfig config;
    config.allowAnonymous = true;
    st::BankStore::Open("D:\\KTBANK", &config.disk);
    recorder = std::make_unique<LoopbackRecorder>(std::move(config));
  }
};

Setup& Shared() {
  static Setup s;
  return s;
}

void CopyItems(benchmark::State& state, bool remote) {
  Setup& s = Shared();
  auto core = std::make_unique<ISearchCore>(s.window.hwnd());
  core->BeginSearch(s.window.table(), s.window.staging(), 1);
  if (remote) {
    core->SetNetwork(true, "127.0.0.1", s.recorder->port(), 0, 0);
    core->ReqRecDates(kDatesNetwork, 0);
  } else {
    core->SetLoadDrive("D", "E");
    core->ReqRecDates(kDatesLocal, 0);
  }
  if (s.window.waitFor({kMsgDatesReady, kMsgError}) != kMsgDatesReady) {
    state.SkipWithError("the source did not open");
    return;
  }
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    core->BeginClipCopy();
    if (!core->ReqBankSpace(kStart, kStart + kSeconds - 1) || s.window.waitFor({kMsgBankSpace}) != kMsgBankSpace) {
      state.SkipWithError("no bank space");
      break;
    }
    for (int mode = kModePlayFrom;; mode = kModeNext) {
      core->SetPlaybackMode(mode, kStart, 0, true);
      if (s.window.waitFor({kMsgClipVideo}) != kMsgClipVideo || s.window.w != 1) break;
      bytes += core->m_clipVideoPayload.size;
    }
    for (int mode = kModeExportSplit;; mode = kModeExportNext) {
      core->SetPlaybackMode(mode, kStart, 0, true);
      if (s.window.waitFor({kMsgClipAudio}) != kMsgClipAudio || s.window.w != 1) break;
      bytes += core->m_clipAudioPayload.size;
    }
    core->EndClipCopy();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  core->EndSearch();
}

void BM_ClipItemsLocal(benchmark::State& state) { CopyItems(state, false); }
void BM_ClipItemsRemote(benchmark::State& state) { CopyItems(state, true); }

}  // namespace

BENCHMARK(BM_ClipItemsLocal)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClipItemsRemote)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
