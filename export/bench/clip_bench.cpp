// The clip writer over a 16-camera CIF hour (a picture of each camera every
// two seconds, a key picture every ten), per pass, in clip bytes per second:
// the measuring pass, and the writing pass into the file created at its
// measured size (the creation itself, with its deliberate pauses, is left
// out), against `cp` copying a file of as many bytes in the same run (the
// anchor). Counters: bytes_per_second of each, and ratio = pass / cp.
#include <benchmark/benchmark.h>

#include <afxwin.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "WholeFile.h"
#include "export/SaveReelbox.h"
#include "orno/bank_pool.h"
#include "orno/file_pool.h"
#include "win32/machine.h"
#include "win32/paths.h"

namespace {

constexpr int kCameras = 16;
constexpr int kSeconds = 3600;
constexpr int kStep = 2;
constexpr std::size_t kPictureBytes = 4096;
constexpr std::int32_t kStart = 1714557600;

std::string home() {
  static const std::string h = [] {
    std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/clip_bench_home";
    std::system(("mkdir -p '" + dir + "/drive_c'").c_str());
    setenv("VISTREL_HOME", dir.c_str(), 1);
    vistrel::win32::resetMachine();
    return dir;
  }();
  return h;
}

struct Item {
  IInxData frame;
  ISearchCore::ClipPayload payload;
};

struct Hour {
  std::vector<std::vector<BYTE>> bytes;
  std::vector<Item> items;
  Hour() {
    std::uint32_t seed = 7;
    for (int s = 0; s < kSeconds; s += kStep)
      for (int c = 0; c < kCameras; ++c) {
        std::vector<BYTE> b(kPictureBytes);
        for (auto& x : b) x = static_cast<BYTE>((seed = seed * 1103515245u + 12345u) >> 24);
        const BYTE head[] = {0x15, 0x1D, 0xFF, 0xFF, 8, 0, 0, 0, 'P', 'E', 'M', 'B', 0, 0, 0, 0, 0x60, 1, 0, 0, 0x20, 1, 0, 0};
        std::copy(std::begin(head), std::end(head), b.begin());
        bytes.push_back(std::move(b));
        Item it;
        it.frame.time = kStart + s;
        it.frame.kindByte = s % 10 == 0 ? 1 : 8;
        it.frame.sizeCode = 99;
        it.frame.SetCamera(c);
        it.frame.SetPayloadSize(static_cast<std::uint32_t>(kPictureBytes));
        items.push_back(it);
      }
    for (std::size_t i = 0; i < items.size(); ++i) {
      items[i].payload.data = bytes[i].data();
      items[i].payload.size = static_cast<DWORD>(bytes[i].size());
    }
  }
};

const Hour& hour() {
  static const Hour h;
  return h;
}

struct Pools {
  Pools() {
    Orno::g_filePool = new Orno::FilePool;
    Orno::g_bankPool = new Orno::BankPool;
  }
};

std::unique_ptr<CSaveReelbox> newWriter() {
  static Pools pools;
  auto w = std::make_unique<CSaveReelbox>();
  w->m_strFileName = "C:\\bench.exe";
  w->m_nPlayerSize = 3 * 1048576;
  w->m_bBurn = true;  // the free-space reserve of the system drive does not apply
  w->m_tBegin = kStart;
  w->m_tEnd = kStart + kSeconds;
  for (int c = 0; c < kCameras; ++c) w->SetCameraTitle(static_cast<BYTE>(c), "CIF camera");
  return w;
}

void feed(CSaveReelbox& w) {
  for (const Item& i : hour().items) {
    IInxData f = i.frame;
    if (!w.WriteFrame(f, i.payload, true)) std::abort();
  }
}

// Seconds of a `cp` of `bytes` bytes, the source read once beforehand.
double copySeconds(std::uint64_t bytes) {
  std::string from = home() + "/cp_from.bin", to = home() + "/cp_to.bin";
  std::system(("head -c " + std::to_string(bytes) + " /dev/urandom > '" + from + "'").c_str());
  std::system(("cat '" + from + "' > /dev/null").c_str());
  const auto t0 = std::chrono::steady_clock::now();
  std::system(("cp '" + from + "' '" + to + "' && sync '" + to + "'").c_str());
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::remove(from.c_str());
  std::remove(to.c_str());
  return s;
}

void BM_ClipMeasuringPass(benchmark::State& state) {
  home();
  hour();
  std::uint64_t total = 0;
  double seconds = 0;
  for (auto _ : state) {
    auto w = newWriter();
    const auto t0 = std::chrono::steady_clock::now();
    if (!w->Begin()) std::abort();
    feed(*w);
    total = w->FinishMeasuring();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double rate = static_cast<double>(total) * static_cast<double>(state.iterations()) / seconds;
  state.counters["bytes_per_second"] = rate;
  state.counters["cp_bytes_per_second"] = static_cast<double>(total) / copySeconds(total);
  state.counters["ratio"] = rate / state.counters["cp_bytes_per_second"];
}

void BM_ClipWritingPass(benchmark::State& state) {
  home();
  hour();
  std::uint64_t total = 0;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto w = newWriter();
    if (!w->Begin()) std::abort();
    feed(*w);
    total = w->FinishMeasuring();
    // The file at its full size, as the pre-allocation leaves it: under the
    // name the clip is written beside its own until it is whole.
    HANDLE f = ::CreateFileA(wholefile::TempName("C:\\bench.exe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                             nullptr);
    LARGE_INTEGER size;
    size.QuadPart = static_cast<LONGLONG>(Orno::ClipCopyFileSizes::roundUp(total, 65536));
    ::SetFilePointerEx(f, size, nullptr, FILE_BEGIN);
    ::SetEndOfFile(f);
    ::CloseHandle(f);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    if (!w->WriteClipHeader()) std::abort();
    feed(*w);
    w->WriteEventData();
    w->Finish();
    std::system(("sync '" + home() + "/drive_c/bench.exe'").c_str());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double rate = static_cast<double>(total) * static_cast<double>(state.iterations()) / seconds;
  state.counters["bytes_per_second"] = rate;
  state.counters["cp_bytes_per_second"] = static_cast<double>(total) / copySeconds(total);
  state.counters["ratio"] = rate / state.counters["cp_bytes_per_second"];
  ::DeleteFileA("C:\\bench.exe");
}

}  // namespace

BENCHMARK(BM_ClipMeasuringPass)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClipWritingPass)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
