// The remote clip copy against a plain copy of as many bytes: the core asks
// a recorder on the loopback network (served in this process, with a clip
// ready built) for a clip of kClipBytes, and every block it relays into the
// answer area is written at its offsets into a file made at the announced
// size, as the main window does; the anchor reads and writes the same
// number of bytes file to file in blocks of the area's size. The figure is
// clip bytes per second; remote over copy is the ratio.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "core_window.h"
#include "searchcore/ISearchCore.h"
#include "searchcore/net/clip_area.h"
#include "searchcore/net/connection.h"
#include "searchcore/net/recorder_link.h"
#include "searchcore/store/bank_store.h"
#include "test_home.h"
#include "win32/machine.h"
#include "pump_until.h"

using namespace searchcore;
namespace st = searchcore::store;

namespace {

constexpr std::size_t kClipBytes = 64u << 20;

class Window : public CoreWindow {
 public:
  Window() : CoreWindow("RemoteClipBenchMain", &Window::proc) {}
  // Handles messages until one of `messages` came, or 60 s; the one that came.
  UINT waitFor(std::initializer_list<UINT> messages) { return bench::PumpUntilOneOf(last_, messages); }

 private:
  static LRESULT CALLBACK proc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg >= WM_USER) {
      if (auto* self = objectOf<Window>(wnd)) self->last_ = msg;
      return 0;
    }
    return DefWindowProcA(wnd, msg, w, l);
  }
  UINT last_ = 0;
};

class ReadyClip : public net::ClipBuilder {
 public:
  ReadyClip() : file_(kClipBytes) {
    for (std::size_t i = 0; i < file_.size(); ++i) file_[i] = static_cast<std::uint8_t>(i * 31 + (i >> 12));
  }
  net::ClipPart Build(const st::BankStore&, const net::ClipJob&) override {
    net::ClipPart p;
    p.file = file_;
    return p;
  }

 private:
  std::vector<std::uint8_t> file_;
};

struct Fixture {
  vistrel::test::TempHome home;
  Window main;
  net::RecorderConfig config;
  net::Listener listener;
  std::atomic<bool> stop{false};
  std::thread recorder;
  std::unique_ptr<ISearchCore> core;
  std::vector<std::uint8_t> area = std::vector<std::uint8_t>(net::kClipAreaBytes);

  bool Open() {
    vistrel::win32::resetMachine();
    config.allowAnonymous = true;
    config.disk = st::BankStore::FromRecords(st::StoreKind::kRecorderDisk, {}, {});
    config.clips = std::make_shared<ReadyClip>();
    if (!listener.listenOn(0, true)) return false;
    recorder = std::thread([this] {
      std::vector<std::thread> sessions;
      while (!stop) {
        net::Connection c = listener.accept(100);
        if (c.isOpen())
          sessions.emplace_back([this, conn = std::move(c)]() mutable {
            net::ServeConnection(std::move(conn), config, 5000, 60000, stop, nullptr);
          });
      }
      for (std::thread& t : sessions) t.join();
    });
    core = std::make_unique<ISearchCore>(main.hwnd());
    core->BeginSearch(main.table(), main.staging(), 1);
    core->SetNetwork(true, "127.0.0.1", listener.port(), 0, 0);
    core->m_bLoginProtocol = 0;
    return core->ReqRecDates(kDatesNetwork, 0) && main.waitFor({kMsgDatesReady, kMsgError}) == kMsgDatesReady;
  }
  ~Fixture() {
    core.reset();
    stop = true;
    if (recorder.joinable()) recorder.join();
  }
};

void BM_PlainCopy(benchmark::State& state) {
  vistrel::test::TempHome home;
  const std::string from = home.path() + "/from.bin", to = home.path() + "/to.bin";
  {
    std::vector<char> bytes(kClipBytes, 7);
    std::ofstream(from, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<char> block(net::kClipAreaBytes);
  for (auto _ : state) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    std::FILE* out = std::fopen(to.c_str(), "wb");
    std::size_t n = 0;
    while ((n = std::fread(block.data(), 1, block.size(), in)) > 0) std::fwrite(block.data(), 1, n, out);
    std::fclose(out);
    std::fclose(in);
  }
  state.counters["clip bytes/s"] =
      benchmark::Counter(static_cast<double>(kClipBytes) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_RemoteClipCopy(benchmark::State& state) {
  Fixture f;
  if (!f.Open()) {
    state.SkipWithError("the remote source did not open");
    return;
  }
  const std::string out = f.home.path() + "/clip.exe";
  BYTE* a = f.area.data();
  for (auto _ : state) {
    f.core->ReqClipCopyScopeList(a, 1, 2, 1);
    if (f.main.waitFor({kMsgRemoteScope, kMsgError}) != kMsgRemoteScope) return state.SkipWithError("scope");
    f.core->ReqClipCopyMeasureSize(a, 1, 2, 0xFFFFFFFFu, 0);
    if (f.main.waitFor({kMsgRemoteAskSize, kMsgError}) != kMsgRemoteAskSize) return state.SkipWithError("measure");
    f.core->ReqClipCopySize(a);
    if (f.main.waitFor({kMsgRemoteSize, kMsgError}) != kMsgRemoteSize) return state.SkipWithError("size");
    std::uint8_t status = 0;
    std::uint32_t size = 0, next = 0;
    net::ReadClipSizeArea(a, &status, &size, &next);
    std::FILE* file = std::fopen(out.c_str(), "wb");
    std::filesystem::resize_file(out, size);
    for (BYTE first = 1;; first = 0) {
      f.core->ReqClipCopyData(a, first);
      if (f.main.waitFor({kMsgRemoteData, kMsgError}) != kMsgRemoteData) {
        std::fclose(file);
        return state.SkipWithError("data");
      }
      net::ClipBlock block;
      if (!net::ReadClipBlock(a, f.area.size(), false, &block)) break;
      for (const net::ClipPiece& p : block.pieces) {
        std::fseek(file, static_cast<long>(p.offset), SEEK_SET);
        std::fwrite(p.data, 1, p.length, file);
      }
      if (block.last) break;
    }
    std::fclose(file);
  }
  state.counters["clip bytes/s"] =
      benchmark::Counter(static_cast<double>(kClipBytes) * state.iterations(), benchmark::Counter::kIsRate);
}

// The same copy through the recorder link alone, without the core's
// worker and notices: what the network and the recorder's session cost.
void BM_RemoteClipLinkOnly(benchmark::State& state) {
  Fixture f;
  if (!f.Open()) {
    state.SkipWithError("the remote source did not open");
    return;
  }
  net::RecorderLink link;
  if (link.open("127.0.0.1", f.listener.port(), {}, 5000) != net::LinkError::kNone) {
    state.SkipWithError("no session");
    return;
  }
  for (auto _ : state) {
    net::ClipScopeReply scope;
    net::ClipSizeReply size;
    link.clipScope({0, 1, 2, 1}, &scope);
    link.clipMeasure({1, 2, 0xFFFFFFFFu, 0}, &size);
    link.clipSize(&size);
    std::size_t got = 0;
    for (bool first = true;; first = false) {
      net::ClipDataReply data;
      if (link.clipData(first, &data) != net::LinkError::kNone) return state.SkipWithError("data");
      net::ClipBlock block;
      if (!net::ReadClipBlock(data.block.data(), data.block.size(), true, &block)) break;
      for (const net::ClipPiece& p : block.pieces) got += p.length;
      if (block.last) break;
    }
    benchmark::DoNotOptimize(got);
  }
  state.counters["clip bytes/s"] =
      benchmark::Counter(static_cast<double>(kClipBytes) * state.iterations(), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_RemoteClipLinkOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RemoteClipCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

BENCHMARK_MAIN();
