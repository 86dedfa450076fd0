// 36 CIF (352x288) cameras at 30 pictures a second each, with on-screen data
// (title and time, the time changing every second), in the 36-tile layout
// full screen on the 1280x1024 desktop (composed at 1024x768) in the YV12
// mode. One iteration is one 1/30 s period of video:
// - BM_Period_DrawAndOSD: 36 tile draws, each with its OSD update;
// - BM_Period_OSD: the 36 OSD updates alone;
// - BM_Period_Present: the 33 ms timer's present of the backing image and
//   the desktop's composition of the screen.
// CPU time per iteration x 30 = core-seconds per second of video; draw =
// DrawAndOSD - OSD.
// DrawOSD of 36 tiles whose data did not change against the same 36 forced
// (every item redrawn), measured in the same run: the ratio says what the
// change tests save.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "program_base/AppVersion.h"
#include "desktop/desktop.h"
#include "display/IDisplay.h"
#include "display/Views.h"
#include "mmsystem.h"
#include "searchcore/ISearchCore.h"
#include "test_home.h"
#include "windows.h"
#include "display/tests/display_peer.h"

namespace {

constexpr int kW = 352, kH = 288;
constexpr LONG kTime = 1700000000;

// The core's records filled directly: 32 cameras, titles "Camera n".
class BenchCore : public ISearchCore {
 public:
  BenchCore() : ISearchCore(nullptr) {
    m_recDates.AddTail(kTime - 3600);
    for (int c = 0; c < searchcore::kMaxCameras; ++c) {
      m_osd[c].time = kTime;
      m_osd[c].resolution = 15;
      m_osdFilled[c] = true;
    }
  }
  void GetCamLocation(int camera, char text[searchcore::kTitleBytes]) override {
    std::snprintf(text, searchcore::kTitleBytes, "Camera %d", camera + 1);
  }
  void SetTime(LONG t) {
    for (auto& o : m_osd) o.time = t;
  }
};

struct Wall {
  vistrel::test::TempHome home;
  HWND hwnd = nullptr;
  CWnd owner;
  BenchCore core;
  std::unique_ptr<IDisplay> display;
  std::vector<BYTE> frame = std::vector<BYTE>(kW * kH * 3 / 2);
  vistrel::desktop::Surface shot;
  int period = 0;

  Wall() {
    g_appVersion.m_nCameraCount = 32;
    g_pSearchCore = &core;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "OsdBench";
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, "OsdBench", "video", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr, nullptr,
                           nullptr);
    owner.Attach(hwnd);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<BYTE>(i * 7 + (i >> 9));
    display = std::make_unique<IDisplay>();
    display->Create(&owner, RECT{0, 0, 640, 480}, RECT{-1, -1, -1, -1}, 4, false, DisplayEdition::Of(g_appVersion));
    // The benchmark presents itself, on the timer's schedule.
    {
      CSingleLock lock(display->Layer().GetLock(), TRUE);
      if (display->Layer().m_nTimerId) timeKillEvent(display->Layer().m_nTimerId);
      display->Layer().m_nTimerId = 0;
    }
    display->SetOsdOptions(0x09);
    IDisplayPeer::bigTileEnabled(*display) = false;
    display->SetScreenMode(4, 0);
    view().SetFullScreen(true);
    for (int t = 0; t < 36; ++t) drawTile(t);
  }
  ~Wall() {
    display.reset();
    g_pSearchCore = nullptr;
    owner.Detach();
    DestroyWindow(hwnd);
  }
  CMultiView& view() { return display->MultiView(); }
  void drawTile(int t) {
    SIZE s{kW, kH};
    const RECT src{0, 0, kW, kH};
    view().DrawTile(t, frame.data(), src, 0, IPPI_INTER_NN, false, s);
  }
  // The next 1/30 s: the time moves on every 30 periods.
  void nextPeriod() {
    if (++period % 30 == 0) core.SetTime(kTime + period / 30);
  }
};

Wall& wall() {
  static Wall w;
  return w;
}

void BM_Period_DrawAndOSD(benchmark::State& state) {
  Wall& w = wall();
  for (auto _ : state) {
    w.nextPeriod();
    for (int t = 0; t < 36; ++t) w.drawTile(t);
  }
}
void BM_Period_OSD(benchmark::State& state) {
  Wall& w = wall();
  for (auto _ : state) {
    w.nextPeriod();
    for (int t = 0; t < 36; ++t) w.view().DrawTileOSD(t);
  }
}
void BM_Period_Present(benchmark::State& state) {
  Wall& w = wall();
  for (auto _ : state) {
    w.display->Layer().PresentYV12(true);
    vistrel::desktop::desktop().compose(w.shot);
  }
}
void BM_DrawOSD_Unchanged(benchmark::State& state) {
  Wall& w = wall();
  for (auto _ : state)
    for (int t = 0; t < 36; ++t) benchmark::DoNotOptimize(w.view().DrawOSD(t, false));
}
void BM_DrawOSD_Forced(benchmark::State& state) {
  Wall& w = wall();
  for (auto _ : state)
    for (int t = 0; t < 36; ++t) benchmark::DoNotOptimize(w.view().DrawOSD(t, true));
}

}  // namespace

BENCHMARK(BM_Period_DrawAndOSD)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Period_OSD)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Period_Present)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_DrawOSD_Unchanged)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_DrawOSD_Forced)->MeasureProcessCPUTime()->UseRealTime();

BENCHMARK_MAIN();
