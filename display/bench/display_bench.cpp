// One 704x576 picture through the YV12 path to the composed screen, stage by
// stage (scaling into the backing image, the timer's copy and present, the
// desktop's composition), windowed (640x480) and full screen (1024x768
// stretched). Each stage's CPU time per picture times 30 gives core-seconds
// per second of video at 30 pictures a second. The anchor of the scaling
// stage is libyuv's I420Scale of the same picture, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "desktop/desktop.h"
#include "display/IDDraw.h"
#include "mmsystem.h"
#include "test_home.h"
#include "windows.h"
#ifdef VISTREL_HAVE_LIBYUV
#include <libyuv/scale.h>
#endif

namespace {

constexpr int kW = 704, kH = 576;

struct Pipeline {
  HWND hwnd = nullptr;
  CWnd owner;
  IDDraw dd;
  std::vector<BYTE> frame = std::vector<BYTE>(kW * kH * 3 / 2);
  vistrel::desktop::Surface shot;
  explicit Pipeline(bool fullScreen) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "DisplayBench";
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, "DisplayBench", "video", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr,
                           nullptr, nullptr);
    owner.Attach(hwnd);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<BYTE>(i * 7 + (i >> 9));
    const RECT view = fullScreen ? RECT{0, 0, 1024, 768} : RECT{0, 0, 640, 480};
    dd.Create(&owner, 4, false, false);
    dd.InitSurfaces(view, RECT{-1, -1, -1, -1});
    ReleaseBuffersTimer();
    dd.SetRects(view, RECT{-1, -1, -1, -1});
    dd.SetStretch(fullScreen);
    const RECT all{0, 0, 1024, 768};
    dd.FillRect(&all, 1);
  }
  // The timer would present on its own thread; the benchmark drives the
  // present itself.
  void ReleaseBuffersTimer() {
    CSingleLock lock(dd.GetLock(), TRUE);
    if (dd.m_nTimerId) timeKillEvent(dd.m_nTimerId);
    dd.m_nTimerId = 0;
  }
  void draw() {
    SIZE s{kW, kH};
    RECT src{0, 0, kW, kH};
    CSingleLock lock(dd.GetLock(), TRUE);
    dd.DrawImage(dd.m_pMain, frame.data(), &s, &src, false, false, true, RECT{0, 0, 640, 480}, 2);
  }
  ~Pipeline() {
    owner.Detach();
    DestroyWindow(hwnd);
  }
};

void stage(benchmark::State& state, bool fullScreen, int which) {
  Pipeline p(fullScreen);
  p.draw();
  p.dd.PresentYV12(true);
  for (auto _ : state) {
    if (which == 0) p.draw();
    if (which == 1) p.dd.PresentYV12(true);
    if (which == 2) vistrel::desktop::desktop().compose(p.shot);
  }
}

void BM_WindowedScale(benchmark::State& s) { stage(s, false, 0); }
void BM_WindowedPresent(benchmark::State& s) { stage(s, false, 1); }
void BM_WindowedCompose(benchmark::State& s) { stage(s, false, 2); }
void BM_FullScreenScale(benchmark::State& s) { stage(s, true, 0); }
void BM_FullScreenPresent(benchmark::State& s) { stage(s, true, 1); }
void BM_FullScreenCompose(benchmark::State& s) { stage(s, true, 2); }
BENCHMARK(BM_WindowedScale)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_WindowedPresent)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_WindowedCompose)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_FullScreenScale)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_FullScreenPresent)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_FullScreenCompose)->MeasureProcessCPUTime()->UseRealTime();

#ifdef VISTREL_HAVE_LIBYUV
void BM_AnchorI420Scale(benchmark::State& state) {
  std::vector<BYTE> src(kW * kH * 3 / 2, 90), dst(640 * 480 * 3 / 2);
  for (auto _ : state) {
    libyuv::I420Scale(src.data(), kW, src.data() + kW * kH, kW / 2, src.data() + kW * kH * 5 / 4, kW / 2, kW, kH,
                      dst.data(), 640, dst.data() + 640 * 480, 320, dst.data() + 640 * 480 * 5 / 4, 320, 640, 480,
                      libyuv::kFilterBilinear);
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK(BM_AnchorI420Scale);
#endif

}  // namespace

int main(int argc, char** argv) {
  setenv("VISTREL_DESKTOP", "headless", 0);
  vistrel::test::TempHome home;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
