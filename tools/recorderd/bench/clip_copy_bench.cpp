// A clip copy of a 16-camera CIF hour (a picture of each camera every two
// seconds, a key picture every ten) two ways in the same run, in clip bytes
// per second: remote, as the recorder builds the whole clip file from its
// store and sends it over the loopback network to a link that writes each
// piece at its offset into a file; local, as the program's clip writer
// measures the same pictures, makes the file at that size and writes them
// into it behind the player. Counter ratio = remote / local.
#include <benchmark/benchmark.h>

#include <afxwin.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WholeFile.h"
#include "date_time.h"
#include "export/SaveReelbox.h"
#include "orno/bank_pool.h"
#include "orno/file_pool.h"
#include "searchcore/net/clip_area.h"
#include "searchcore/net/connection.h"
#include "searchcore/net/recorder_link.h"
#include "searchcore/store/clip_items.h"
#include "searchcore/store/store_writer.h"
#include "store_clips.h"
#include "win32/machine.h"
#include "win32/paths.h"

namespace net = searchcore::net;
namespace st = searchcore::store;

namespace {

constexpr int kCameras = 16;
constexpr int kSeconds = 3600;
constexpr int kStep = 2;
constexpr std::size_t kPictureBytes = 4096;
constexpr std::int32_t kStart = 1714557600;

struct Setup {
  std::string home, player;
  std::shared_ptr<const st::BankStore> store;
  Setup() {
    home = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/recorderd_clip_bench_home";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home + "/drive_c");
    std::filesystem::create_directories(home + "/diskD");
    setenv("VISTREL_HOME", home.c_str(), 1);
    setenv("VISTREL_DRIVE_D", (home + "/diskD").c_str(), 1);
    vistrel::win32::resetMachine();
    st::StoreWriter w;
    st::StoreTitles titles;
    for (int c = 0; c < 32; ++c) titles.cameras[c] = "CIF camera";
    if (!w.Create("D:\\KTBANK", titles, kCameras)) std::abort();
    std::uint32_t seed = 7;
    std::vector<std::uint8_t> p(4 + kPictureBytes);
    st::MakePictureHead(352, 288, p.data());
    for (int s = 0; s < kSeconds; s += kStep)
      for (int c = 0; c < kCameras; ++c) {
        for (std::size_t i = 4; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
        IInxFrameFields f;
        f.SetCamera(c);
        f.kindByte = s % 10 == 0 ? kFrameKindKey : kFrameKindDependent;
        f.sizeCode = 15;
        if (!w.Append(f, kStart + s, static_cast<std::uint8_t>(c), p.data(), p.size())) std::abort();
      }
    if (!w.Finish()) std::abort();
    if (st::BankStore::OpenDrive('D', st::StoreKind::kRecorderDisk, &store) != st::StoreError::kOk) std::abort();
    if (!vistrel::win32::toWindowsPath(std::string(VISTREL_BIN_DIR) + "/Reelbox.exe", player)) std::abort();
    Orno::CreateStorageSync();
    Orno::CreateBufferPool();
  }
};

const Setup& setup() {
  static const Setup s;
  return s;
}

double g_localRate = 0;

void BM_LocalClipCopy(benchmark::State& state) {
  const Setup& s = setup();
  std::uint64_t size = 0;
  double seconds = 0;
  for (auto _ : state) {
    // The pictures are read from the store as the core reads them for a
    // copy, within the timing as the recorder's are.
    const auto t0 = std::chrono::steady_clock::now();
    st::ClipItems items(s.store);
    std::vector<IInxData> frames;
    std::vector<std::vector<std::uint8_t>> payloads;
    std::uint8_t shown[32] = {};
    for (int c = 0; c < kCameras; ++c) shown[c] = 1;
    for (IInxData* f = items.NextPicture(shown, true, kStart); f; f = items.NextPicture(shown, false, 0)) {
      frames.push_back(*f);
      payloads.push_back(items.PictureBytes());
    }
    CSaveReelbox w;
    w.m_strFileName = "C:\\local.exe";
    w.m_strPlayerPath = s.player.c_str();
    w.m_nPlayerSize = static_cast<std::uint32_t>(std::filesystem::file_size(std::string(VISTREL_BIN_DIR) + "/Reelbox.exe"));
    w.m_bBurn = true;  // the system drive's reserve does not apply
    w.m_tBegin = kStart;
    w.m_tEnd = kStart + kSeconds;
    for (int c = 0; c < kCameras; ++c) w.SetCameraTitle(static_cast<BYTE>(c), "CIF camera");
    const auto feed = [&] {
      for (std::size_t i = 0; i < frames.size(); ++i) {
        IInxData f = frames[i];
        ISearchCore::ClipPayload p;
        p.data = payloads[i].data();
        p.size = static_cast<DWORD>(payloads[i].size());
        if (!w.WriteFrame(f, p, true)) std::abort();
      }
    };
    if (!w.Begin()) std::abort();
    feed();
    const std::uint64_t total = w.FinishMeasuring();
    size = Orno::ClipCopyFileSizes::roundUp(total, 65536);
    // At its full size under the name the clip is written beside its own
    // until it is whole, as the pre-allocation leaves it.
    HANDLE file = ::CreateFileA(wholefile::TempName("C:\\local.exe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    static const BYTE zeros[65536] = {};
    for (std::uint64_t done = 0; done < size; done += sizeof zeros) {
      DWORD n = 0;
      ::WriteFile(file, zeros, sizeof zeros, &n, nullptr);
    }
    ::CloseHandle(file);
    if (!w.WriteClipHeader()) std::abort();
    feed();
    w.CopyPlayerProgram();
    w.Finish();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ::DeleteFileA("C:\\local.exe");
  }
  g_localRate = static_cast<double>(size) * static_cast<double>(state.iterations()) / seconds;
  state.counters["bytes_per_second"] = g_localRate;
}

void BM_RemoteClipCopy(benchmark::State& state) {
  const Setup& s = setup();
  net::RecorderConfig config;
  config.allowAnonymous = true;
  config.disk = s.store;
  config.clips = std::make_shared<StoreClipBuilder>(s.player, "C:\\Temp");
  net::Listener listener;
  if (!listener.listenOn(0, true)) std::abort();
  std::atomic<bool> stop{false};
  std::thread recorder([&] {
    while (!stop) {
      net::Connection c = listener.accept(100);
      if (c.isOpen()) net::ServeConnection(std::move(c), config, 5000, 60000, stop, nullptr);
    }
  });
  net::RecorderLink link;
  if (link.open("127.0.0.1", listener.port(), {}, 3000) != net::LinkError::kNone) std::abort();
  link.requestTimeoutMs = 120000;
  const std::string out = s.home + "/remote.exe";
  std::uint64_t size = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    net::ClipScopeReply scope;
    if (link.clipScope({net::kSourceDisk, PackedTime::Of(kStart).value, PackedTime::Of(kStart + kSeconds).value, 0xFFFF}, &scope) !=
        net::LinkError::kNone)
      std::abort();
    net::ClipSizeReply reply;
    if (link.clipMeasure({scope.begin, scope.end, 0xFFFFFFFFu, 0}, &reply) != net::LinkError::kNone) std::abort();
    // A build that takes longer than an ask waits is answered "measuring"
    // and asked again, as the program does.
    do {
      if (link.clipSize(&reply) != net::LinkError::kNone) std::abort();
    } while (reply.status == net::kClipMeasuring);
    if (reply.status != net::kClipReady) std::abort();
    size = reply.size;
    std::FILE* f = std::fopen(out.c_str(), "wb");
    for (bool first = true;; first = false) {
      net::ClipDataReply data;
      net::ClipBlock block;
      if (link.clipData(first, &data) != net::LinkError::kNone ||
          !net::ReadClipBlock(data.block.data(), data.block.size(), true, &block))
        std::abort();
      for (const net::ClipPiece& p : block.pieces) {
        std::fseek(f, static_cast<long>(p.offset), SEEK_SET);
        std::fwrite(p.data, 1, p.length, f);
      }
      if (block.last) break;
    }
    std::fclose(f);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  std::remove(out.c_str());
  link.close();
  stop = true;
  recorder.join();
  const double rate = static_cast<double>(size) * static_cast<double>(state.iterations()) / seconds;
  state.counters["bytes_per_second"] = rate;
  if (g_localRate > 0) state.counters["ratio"] = rate / g_localRate;
}

}  // namespace

BENCHMARK(BM_LocalClipCopy)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RemoteClipCopy)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
