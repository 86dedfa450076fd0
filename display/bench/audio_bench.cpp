// CPU of the audio output on the real clock: the thread waiting for a
// resume, its play loop with nothing queued, and one-second blocks played
// at both rates; the anchor is the sound device playing a looping buffer on
// its own. Every case reports process CPU time over real time. They run in
// the display's benchmark program.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "display/AudioOut.h"
#include "display/DirectSound.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kSpan = 3s;

struct Output {
  IAudioOut audio;
  explicit Output(int rate) {
    g_directSound.SetSampleRate(static_cast<DWORD>(rate));
    g_directSound.SetChunkSize(static_cast<DWORD>(2 * rate));
    audio.SetBlockSize(2 * rate);
    g_directSound.Open();
    audio.Run();
  }
  ~Output() {
    audio.Quit();
    audio.ThreadJoin(nullptr);
    g_directSound.Close();
  }
};

void report(benchmark::State& state, std::chrono::steady_clock::time_point since, std::clock_t cpuSince) {
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  const double cpu = static_cast<double>(std::clock() - cpuSince) / CLOCKS_PER_SEC;
  state.counters["cpu_per_s"] = cpu / wall;
}

// The span passes with nothing done by the benchmark's own thread.
void quietSpans(benchmark::State& state) {
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::clock_t c0 = std::clock();
    std::this_thread::sleep_for(kSpan);
    report(state, t0, c0);
  }
}

void BM_AudioWaitingForResume(benchmark::State& state) {
  Output out(8000);
  quietSpans(state);
}

void BM_AudioLoopIdle(benchmark::State& state) {
  Output out(8000);
  out.audio.Resume();
  quietSpans(state);
}

void BM_AudioPlaying(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  Output out(rate);
  out.audio.Resume();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::clock_t c0 = std::clock();
    for (int n = 0; std::chrono::steady_clock::now() - t0 < kSpan; ++n) {
      std::memset(out.audio.m_pStagingBuffer, 1 + n % 200, static_cast<size_t>(2 * rate));
      out.audio.PushBlock();
      std::this_thread::sleep_until(t0 + (n + 1) * 1s);
    }
    report(state, t0, c0);
  }
}

// The anchor: one looping buffer played by the device, nothing written.
void BM_AnchorDeviceLooping(benchmark::State& state) {
  g_directSound.SetSampleRate(8000);
  g_directSound.SetChunkSize(16000);
  g_directSound.Open();
  AudioSlot slot;
  BYTE data[16000] = {};
  slot.pData = data;
  g_directSound.Start();
  g_directSound.WriteBlock(&slot);
  quietSpans(state);
  g_directSound.Stop();
  g_directSound.Close();
}

BENCHMARK(BM_AnchorDeviceLooping)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AudioWaitingForResume)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AudioLoopIdle)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AudioPlaying)->Arg(8000)->Arg(16000)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime()->Unit(
    benchmark::kMillisecond);

}  // namespace
