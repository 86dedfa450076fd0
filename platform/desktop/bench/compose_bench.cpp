// Composing a full 1280x1024 desktop: a main window covering the screen,
// three dialogs above it, and (second case) a 1024x768 video overlay keyed
// into the main window's video area.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "desktop/desktop.h"

using namespace vistrel::desktop;

namespace {

constexpr std::uint32_t kKey = 0x000100;

struct Scene {
  Surface main{1280, 1024}, dialogA{640, 480}, dialogB{500, 400}, toolbar{1280, 64}, video{1024, 768};
  std::vector<SceneItem> items;
  Scene() {
    main.fill(0xC0C0C0);
    main.fillRect(64, 96, 1024, 768, kKey);  // where the video shows through
    dialogA.fill(0xECE9D8);
    dialogB.fill(0xFFFFFF);
    toolbar.fill(0x203040);
    for (int y = 0; y < video.height(); ++y)
      for (int x = 0; x < video.width(); ++x) video.row(y)[x] = static_cast<std::uint32_t>(x * 7 + y * 13) & 0xFFFFFF;
    items = {{&main, 0, 0, true}, {&toolbar, 0, 0, true}, {&dialogA, 320, 272, true}, {&dialogB, 700, 500, true}};
  }
};

Desktop& headless() {
  setenv("VISTREL_DESKTOP", "headless", 0);
  Desktop& d = desktop();
  d.setMode(1280, 1024, 32);
  return d;
}

void BM_ComposeDesktop(benchmark::State& state) {
  Desktop& d = headless();
  Scene scene;
  d.setSceneProvider([&](std::vector<SceneItem>& out) { out = scene.items; });
  const bool overlay = state.range(0) != 0;
  // Without the full-screen main window the background shows between dialogs.
  if (state.range(1) == 0) scene.items.erase(scene.items.begin());
  d.setOverlay(&scene.video, 64, 96, 1024, 768, kKey, overlay);
  Surface screen(1280, 1024);
  for (auto _ : state) {
    d.compose(screen);
    benchmark::DoNotOptimize(screen.bits());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1280 * 1024 * 4);
  d.setSceneProvider(nullptr);
  d.setOverlay(nullptr, 0, 0, 0, 0, 0, false);
}
BENCHMARK(BM_ComposeDesktop)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"overlay", "mainWindow"})
    ->Unit(benchmark::kMicrosecond);

// The floor: copying one screen's bytes once.
void BM_CopyOneScreen(benchmark::State& state) {
  std::vector<std::uint8_t> a(1280 * 1024 * 4, 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(a.size()));
}
BENCHMARK(BM_CopyOneScreen)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
