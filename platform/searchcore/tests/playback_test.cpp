// The core's playback side on real bank stores: sources and dates, the day
// map, play from a time, hidden cameras, audio, text-in, the hand-over under
// a slow main window, the backup store, damaged stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "core/h264_decoder.h"
#include "core/player.h"
#include "core_window.h"
#include "h264_fixture.h"
#include "playback_stats.h"
#include "searchcore/IBankDB.h"
#include "searchcore/ISearchCore.h"
#include "searchcore/store/bank_store.h"
#include "searchcore/store/manifest.h"
#include "searchcore/store/store_layout.h"
#include "searchcore/store/store_writer.h"
#include "recorderd_process.h"
#include "sha256.h"
#include "test_home.h"
#include "textin_block.h"
#include "vox_g726.h"
#include "win32/files.h"
#include "win32/kernel.h"
#include "win32/machine.h"
#include "win32/user.h"

namespace playback_test {

using namespace searchcore;
namespace eng = vistrel::searchcore::engine;
using namespace std::chrono_literals;

namespace {

// A day start in local time (the tests run with TZ=UTC).
constexpr std::int32_t kDay1 = 1'700'006'400;  // 2023-11-15 00:00 UTC
constexpr std::int32_t kDay3 = kDay1 + 2 * 86400;

std::uint64_t hashBytes(const BYTE* p, std::size_t n) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// What one camera records: a clip of pictures at `fps` from `start`, and
// optionally one G.726 block a second and text-in transactions.
struct ClipSpec {
  int camera;
  std::int32_t start;
  int frames;
  int fps = 10;
  int gop = 5;
  bool audio = false;
  int width = 176, height = 144, sizeCode = 14;
};

struct Made {
  std::map<int, std::vector<std::uint64_t>> hashes;  // per camera: decoded pictures in order
  std::map<int, std::vector<std::int64_t>> times;    // per camera: picture times (ms)
  std::map<int, std::vector<std::vector<std::uint8_t>>> audio;  // per camera: G.726 blocks
  std::map<int, std::vector<std::int32_t>> audioTimes;
  std::vector<std::pair<std::int32_t, int>> textIn;  // time, camera
};

// Writes the store "<drive>:\KTBANK" with the given clips; returns what a
// correct player must deliver.
Made writeStore(const std::string& folder, const std::vector<ClipSpec>& clips, int textIns = 0) {
  struct F {
    std::int64_t ms;
    IInxFrameFields fields;
    std::vector<std::uint8_t> payload;
  };
  std::vector<F> all;
  Made made;
  for (const ClipSpec& c : clips) {
    auto units = eng::testing::encodeStream(c.width, c.height, c.frames, c.gop, c.camera + 1);
    eng::H264Decoder dec;
    for (int n = 0; n < c.frames; ++n) {
      eng::YuvPicture p;
      dec.decode(units[n].data(), units[n].size(), p);
      const std::vector<std::uint8_t> pixels = p.packed();
      made.hashes[c.camera].push_back(hashBytes(pixels.data(), pixels.size()));
      const std::int64_t ms = static_cast<std::int64_t>(c.start) * 1000 + n * 1000 / c.fps;
      made.times[c.camera].push_back(ms / 4 * 4);
      F f;
      f.ms = ms;
      f.fields.SetCamera(c.camera);
      f.fields.kindByte = n % c.gop == 0 ? kFrameKindKey : kFrameKindDependent;
      f.fields.sizeCode = static_cast<std::uint8_t>(c.sizeCode);
      f.payload.resize(4);
      store::MakePictureHead(c.width, c.height, f.payload.data());
      f.payload.insert(f.payload.end(), units[n].begin(), units[n].end());
      all.push_back(std::move(f));
    }
    if (c.audio) {
      std::minstd_rand rng(c.camera);
      for (int s = 0; s < c.frames / c.fps; ++s) {
        F f;
        f.ms = (static_cast<std::int64_t>(c.start) + s) * 1000;
        f.fields.SetCamera(c.camera);
        f.fields.kindByte = kFrameKindAudio;
        f.payload.resize(4000);
        for (auto& b : f.payload) b = static_cast<std::uint8_t>(rng());
        made.audio[c.camera].push_back(f.payload);
        made.audioTimes[c.camera].push_back(c.start + s);
        all.push_back(std::move(f));
      }
    }
    for (int t = 0; t < textIns; ++t) {
      F f;
      const std::int32_t time = c.start + 1 + t;
      f.ms = static_cast<std::int64_t>(time) * 1000 + 500;
      f.fields.SetCamera(c.camera);
      f.fields.kindByte = kFrameKindText;
      f.payload = textInBlock(time, "TOTAL 12.34");
      made.textIn.emplace_back(time, c.camera);
      all.push_back(std::move(f));
    }
  }
  std::stable_sort(all.begin(), all.end(), [](const F& a, const F& b) { return a.ms < b.ms; });
  store::StoreWriter w;
  store::StoreTitles titles;
  titles.site = "Test site";
  for (int c = 0; c < 32; ++c) titles.cameras[c] = "Camera " + std::to_string(c + 1);
  titles.sensors[0] = "Front door";
  EXPECT_TRUE(w.Create(folder, titles, 16));
  for (const F& f : all)
    EXPECT_TRUE(w.Append(f.fields, static_cast<std::int32_t>(f.ms / 1000), static_cast<std::uint8_t>(f.ms % 1000 / 4),
                         f.payload.data(), f.payload.size()));
  EXPECT_TRUE(w.Finish());
  return made;
}

// A main window on the test thread: records the core's notices and what
// they announced, as the program's handlers would read it.
struct Notice {
  UINT message = 0;
  WPARAM w = 0;
  LPARAM l = 0;
  int camera = -1;
  LONG time = 0;
  int ms = 0;
  std::int64_t clockMs = 0;  // the pacing clock when handled
  std::uint64_t hash = 0;
  std::vector<std::int16_t> pcm;
  bool textIn = false;
  BYTE status = 0;
  DWORD flags = 0;
  std::vector<std::string> lines;  // a transaction notice: the events' texts
};

class MainWindow : public CoreWindow {
 public:
  MainWindow() : CoreWindow("PlaybackTestMain", &MainWindow::proc) {}

  ISearchCore* core = nullptr;
  std::function<const eng::PlayStats*()> stats;  // the running core's
  eng::PlayClock* clock = nullptr;
  std::chrono::milliseconds handlerDelay{0};
  bool overwrittenEarly = false;
  // The most pictures the player had handed over beyond the one handled,
  // while one was handled with handlerDelay.
  std::uint64_t mostBehind = 0;
  std::uint64_t picturesHandled = 0;
  std::vector<Notice> notices;
  std::function<void(const Notice&)> onPicture;  // runs inside the picture handler
  std::function<void(const Notice&)> onNotice;   // runs after every notice is recorded
  BYTE* entry0() { return table_[0]; }

  // Handles messages until `done` holds or `timeout` passes.
  bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      MSG m;
      if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&m);
      } else {
        std::this_thread::sleep_for(1ms);
      }
    }
    return true;
  }
  std::size_t count(UINT message) const {
    std::size_t n = 0;
    for (auto& x : notices) n += x.message == message;
    return n;
  }
  std::vector<Notice> of(UINT message) const {
    std::vector<Notice> out;
    for (auto& x : notices)
      if (x.message == message) out.push_back(x);
    return out;
  }

 private:
  static LRESULT CALLBACK proc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
    auto* self = objectOf<MainWindow>(wnd);
    if (!self || msg < WM_USER) return DefWindowProcA(wnd, msg, w, l);
    Notice n;
    n.message = msg;
    n.w = w;
    n.l = l;
    if (self->clock) n.clockMs = self->clock->nowMs();
    const bool picture = msg == kMsgImageReady || (msg == kMsgSingleImage && w == 1);
    if (msg == kMsgTextInItem && w == 1 && self->core) {
      // The transaction as a query reads it from the camera's record.
      if (const OSDData* o = self->core->GetOSDData(static_cast<int>(l))) {
        n.camera = o->textInCameraIndex();
        n.time = o->textInTime;
        n.ms = o->textInSubSecond * 4;
        n.textIn = o->hasTextIn();
        Transaction t;
        o->textIn.LoadInto(t);
        for (int i = 0; i < t.m_nEventCount; ++i)
          n.lines.emplace_back(t.eventData(i), t.eventDataHeader(i)->length);
      }
    } else if (picture && self->core) {
      const OSDData* o = self->core->GetOSDData(static_cast<int>(l));
      if (o) {
        n.camera = o->cameraIndex();
        n.time = o->time;
        n.ms = o->subSecond * 4;
        n.textIn = o->hasTextIn();
        n.status = o->status;
        n.flags = o->flags;
        int wd = 0, ht = 0;
        o->pictureSize(wd, ht);
        const std::size_t bytes = static_cast<std::size_t>(wd) * ht * 3 / 2;
        n.hash = hashBytes(self->table_[0], bytes);
        if (self->handlerDelay.count()) {
          std::this_thread::sleep_for(self->handlerDelay);
          if (hashBytes(self->table_[0], bytes) != n.hash) self->overwrittenEarly = true;
          const eng::PlayStats* st = self->stats ? self->stats() : nullptr;
          const std::uint64_t handed = st ? st->delivered.load() : 0;
          self->mostBehind = std::max(self->mostBehind, handed - std::min(handed, self->picturesHandled + 1));
        }
      }
    } else if (msg == kMsgAudioBlock) {
      const auto* s = reinterpret_cast<const std::int16_t*>(self->staging_);
      n.pcm.assign(s, s + 8000);
      if (self->handlerDelay.count()) {
        std::this_thread::sleep_for(self->handlerDelay);
        if (std::memcmp(s, n.pcm.data(), 16000) != 0) self->overwrittenEarly = true;
      }
    }
    if (picture) ++self->picturesHandled;
    if (msg == kMsgImageReady && self->onPicture) self->onPicture(n);
    self->notices.push_back(n);
    if (self->onNotice) self->onNotice(n);
    return msg == kMsgAudioBlock ? 1 : 0;
  }

};

class TestCore : public ISearchCore {
 public:
  using ISearchCore::ISearchCore;
  const eng::PlayStats* stats() const { return searchcore::PlaybackStats(m_pEngine); }
};

class Playback : public ::testing::Test {
 protected:
  void SetUp() override {
    diskD = std::filesystem::path(home.path()) / "diskD";
    diskE = std::filesystem::path(home.path()) / "diskE";
    std::filesystem::create_directories(diskD);
    std::filesystem::create_directories(diskE);
    setenv("VISTREL_DRIVE_D", diskD.c_str(), 1);
    setenv("VISTREL_DRIVE_E", diskE.c_str(), 1);
    vistrel::win32::resetMachine();
  }
  void TearDown() override {
    core.reset();
    SetPlaybackClock(nullptr);
    unsetenv("VISTREL_DRIVE_D");
    unsetenv("VISTREL_DRIVE_E");
    vistrel::win32::resetMachine();
  }
  // Starts the core on drive D (local) and E (backup); pacing on a clock
  // that jumps unless `realClock`.
  TestCore& start(int threads = 2, bool realClock = false) {
    SetPlaybackClock(realClock ? nullptr : &manual);
    core = std::make_unique<TestCore>(main.hwnd());
    main.core = core.get();
    main.stats = [this] { return core->stats(); };
    main.clock = realClock ? nullptr : &manual;
    core->BeginSearch(main.table(), main.staging(), threads);
    core->SetLoadDrive("D", "E");
    return *core;
  }
  bool openDay(int kind, std::int32_t day) {
    main.notices.clear();
    if (!core->ReqRecDates(kind, 0)) return false;
    if (!main.pumpUntil([&] { return main.count(kMsgDatesReady) + main.count(kMsgError) > 0; })) return false;
    if (main.count(kMsgError)) return false;
    if (!core->ReqRecTimeInfo(day + 3600)) return false;
    return main.pumpUntil([&] { return main.count(kMsgDayReady) > 0; });
  }
  bool playToEnd(int mode, std::int32_t time) {
    main.notices.clear();
    core->SetPlaybackMode(mode, time, 0, true);
    return main.pumpUntil([&] { return main.count(kMsgPlaybackEnd) > 0; });
  }

  eng::ManualClock manual;
  vistrel::test::TempHome home;
  std::filesystem::path diskD, diskE;
  MainWindow main;
  std::unique_ptr<TestCore> core;
};

std::vector<LONG> datesOf(ISearchCore& core) {
  std::vector<LONG> out;
  for (POSITION p = core.m_recDates.GetHeadPosition(); p;) out.push_back(core.m_recDates.GetNext(p));
  return out;
}

TEST_F(Playback, DatesDayMapTitlesAndPlayFromATime) {
  // Day 1: cameras 0 and 1 at 10:00 for 3 s, camera 1 again at 10:05 with
  // audio; day 3: camera 2. Day 2 has nothing.
  const std::int32_t t0 = kDay1 + 10 * 3600;
  Made made = writeStore((diskD / "KTBANK").string(),
                         {{0, t0, 30}, {1, t0, 30}, {1, t0 + 300, 20, 10, 5, true}, {2, kDay3 + 60, 10}});
  start();
  // The store opens behind the request: busy meanwhile, a second request
  // refused, progress in two steps, then the dates.
  ASSERT_TRUE(core->ReqRecDates(kDatesLocal, 0));
  EXPECT_TRUE(core->IsBusy());
  EXPECT_FALSE(core->ReqRecDates(kDatesLocal, 0));
  EXPECT_FALSE(core->ReqRecTimeInfo(kDay1));
  ASSERT_TRUE(main.pumpUntil([&] { return main.count(kMsgDatesReady) > 0; }));
  EXPECT_FALSE(core->IsBusy());
  std::vector<std::pair<UINT, WPARAM>> order;
  for (auto& n : main.notices) order.emplace_back(n.message, n.w);
  EXPECT_EQ(order, (std::vector<std::pair<UINT, WPARAM>>{{kMsgBusy, 2},
                                                           {kMsgStatus, kStatusReadingSource},
                                                           {kMsgProgress, 1},
                                                           {kMsgProgress, 2},
                                                           {kMsgDatesReady, 0}}));
  ASSERT_TRUE(openDay(kDatesLocal, kDay1));
  // Loading the day announces itself before its answer.
  ASSERT_GE(main.notices.size(), 2u);
  EXPECT_EQ(main.notices[main.notices.size() - 2].message, kMsgStatus);
  EXPECT_EQ(main.notices[main.notices.size() - 2].w, kStatusLoadingDay);
  EXPECT_EQ(main.notices.back().message, kMsgDayReady);
  EXPECT_EQ(datesOf(*core), (std::vector<LONG>{kDay1, kDay3}));
  EXPECT_EQ(core->m_loadedDay, kDay1);
  // The day map marks exactly the recorded minutes.
  for (int cam = 0; cam < 3; ++cam)
    for (int minute = 0; minute < 1440; ++minute) {
      const bool want = (cam == 0 && minute == 600) || (cam == 1 && (minute == 600 || minute == 605));
      EXPECT_EQ(core->m_dayMap[cam * 1440 + minute] != 0, want) << cam << " " << minute;
    }
  for (int minute = 0; minute < 1440; ++minute)
    EXPECT_EQ(core->m_dayMap[kDayMapAudioRow * 1440 + minute] != 0, minute == 605) << minute;
  char text[kTitleBytes];
  core->GetCamLocation(1, text);
  EXPECT_STREQ(text, "Camera 2");
  core->GetTitle(text);
  EXPECT_STREQ(text, "Test site");
  core->GetSensorLocation(0, text);
  EXPECT_STREQ(text, "Front door");
  int pos = -1;
  EXPECT_EQ(core->FindLastRecCam(&pos), 1);
  EXPECT_EQ(core->GetLastRecTime(), t0 + 301);
  LONG a = 0, b = 0;
  core->GetRecordingPeriod(&a, &b, 2);
  EXPECT_EQ(a, kDay3 + 60);
  // A camera the user may not see keeps its real period (its bookmarks
  // survive a load) but is never delivered.
  const LONG periodEnd = b;
  BYTE permitted[kMaxCameras];
  std::memset(permitted, 1, sizeof permitted);
  permitted[2] = 0;
  core->setAvailableCamera(permitted);
  a = b = 0;
  core->GetRecordingPeriod(&a, &b, 2);
  EXPECT_EQ(a, kDay3 + 60);
  EXPECT_EQ(b, periodEnd);
  core->VisibleOnCam(2);
  CList<LONG, LONG> local;
  core->GetLocalRecDates(local);
  EXPECT_EQ(local.GetCount(), 2);

  // Play from 10:00:01: every picture from then on, in time order, each as
  // the independent decode of its stream gives it; camera 1 hidden.
  core->VisibleOffCam(1);
  ASSERT_TRUE(playToEnd(kModePlayFrom, t0 + 1));
  EXPECT_EQ(main.of(kMsgPlaybackEnd)[0].w, 1u);  // play ran out: the stop form
  // The search for the starting pictures is announced first; nothing aborts.
  ASSERT_FALSE(main.notices.empty());
  EXPECT_EQ(main.notices[0].message, kMsgStatus);
  EXPECT_EQ(main.notices[0].w, kStatusSearching);
  EXPECT_EQ(main.count(kMsgStatus), 1u);
  EXPECT_EQ(main.count(kMsgAbort), 0u);
  auto pics = main.of(kMsgImageReady);
  ASSERT_EQ(pics.size(), 20u);
  for (std::size_t i = 0; i < pics.size(); ++i) {
    EXPECT_EQ(pics[i].camera, 0);
    EXPECT_EQ(static_cast<std::int64_t>(pics[i].time) * 1000 + pics[i].ms, made.times[0][10 + i]);
    EXPECT_EQ(pics[i].hash, made.hashes[0][10 + i]) << i;
  }
  EXPECT_EQ(core->m_nCurrentCamera, 0);

  // A cut-off leaves out the days before it.
  main.notices.clear();
  ASSERT_TRUE(core->ReqRecDates(kDatesLocal, kDay1 + 86400));
  ASSERT_TRUE(main.pumpUntil([&] { return main.count(kMsgDatesReady) > 0; }));
  EXPECT_EQ(datesOf(*core), (std::vector<LONG>{kDay3}));
}

TEST_F(Playback, AudioBlocksAreTheDecodedSecondsNoneLostOrRepeated) {
  const std::int32_t t0 = kDay1 + 3600;
  Made made = writeStore((diskD / "KTBANK").string(), {{3, t0, 40, 10, 10, true}});
  start();
  ASSERT_TRUE(openDay(kDatesLocal, kDay1));
  core->m_nFrameDelay = 0;
  core->SetAudioOn(true);
  ASSERT_TRUE(playToEnd(kModePlayFrom, t0));
  auto blocks = main.of(kMsgAudioBlock);
  ASSERT_EQ(blocks.size(), made.audio[3].size());
  void* dec = vox_g726_CreateObject();
  vox_g726_DecoderInit(dec, 2);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    std::vector<std::int16_t> pcm(8000);
    int bytes = 0;
    vox_g726_convert2LinearPCM(dec, made.audio[3][i].data(), pcm.data(), 4000, &bytes, 1, false);
    EXPECT_EQ(bytes, 16000);
    EXPECT_EQ(blocks[i].pcm, pcm) << "block " << i;
    EXPECT_EQ(blocks[i].l > 1000, i == 0);  // the first block starts a run
  }
  vox_g726_DestroyObject(dec);
}

TEST_F(Playback, VideoSaveAnswersSingleImagesAndStagedAudioSeconds) {
  const std::int32_t t0 = kDay1 + 3600;
  Made made = writeStore((diskD / "KTBANK").string(), {{3, t0, 40, 10, 10, true}, {1, t0, 40, 10, 10, true}});
  start();
  ASSERT_TRUE(openDay(kDatesLocal, kDay1));
  for (int c = 0; c < kMaxCameras; ++c)
    if (c != 3) core->VisibleOffCam(c);
  // Outside a save the audio modes are not served.
  main.notices.clear();
  core->SetPlaybackMode(kModeExportNext, 0, 0, true);
  ASSERT_TRUE(main.pumpUntil([&] { return main.count(kMsgError) > 0; }));
  EXPECT_EQ(main.count(kMsgExportAudio), 0u);

  core->BeginSaveVideo();
  core->BeginQuery();
  // What one audio request answers: w, the staged second and its time.
  struct Answer {
    WPARAM w;
    std::vector<std::int16_t> pcm;
    std::int32_t time;
  };
  auto ask = [&](int mode, LONG time) {
    main.notices.clear();
    core->SetPlaybackMode(mode, time, 0, true);
    EXPECT_TRUE(main.pumpUntil([&] { return main.count(kMsgExportAudio) > 0; }));
    const auto* s = reinterpret_cast<const std::int16_t*>(main.staging());
    Answer a{main.of(kMsgExportAudio).at(0).w, std::vector<std::int16_t>(s, s + 8000),
             core->m_pCurIndex ? core->m_pCurIndex->time : -1};
    EXPECT_EQ(core->m_pCurIndex ? core->m_pCurIndex->GetCamID() : -1, 3);
    return a;
  };
  auto decoded = [&](int from, int count) {
    std::vector<std::vector<std::int16_t>> out;
    void* dec = vox_g726_CreateObject();
    vox_g726_DecoderInit(dec, 2);
    for (int i = from; i < from + count; ++i) {
      std::vector<std::int16_t> pcm(8000);
      int bytes = 0;
      vox_g726_convert2LinearPCM(dec, made.audio[3][i].data(), pcm.data(), 4000, &bytes, 1, false);
      out.push_back(pcm);
    }
    vox_g726_DestroyObject(dec);
    return out;
  };

  // Mode 12 from a time: one single image of the shown camera, its record
  // and entry 0 filled.
  main.notices.clear();
  core->SetPlaybackMode(kModePlayFrom, t0 + 1, 0, true);
  ASSERT_TRUE(main.pumpUntil([&] { return main.count(kMsgSingleImage) > 0; }));
  auto single = main.of(kMsgSingleImage).at(0);
  EXPECT_EQ(single.w, 1u);
  EXPECT_EQ(single.camera, 3);
  EXPECT_EQ(single.time, t0 + 1);
  EXPECT_EQ(single.hash, made.hashes[3][10]);
  EXPECT_EQ(main.count(kMsgImageReady), 0u);

  // The first audio request of the save starts at that picture; the blocks
  // then follow one second at a time, one stream, until none is left.
  const auto want = decoded(1, 3);
  for (int i = 0; i < 3; ++i) {
    const Answer a = ask(kModeExportNext, 0);
    EXPECT_EQ(a.w, 1u) << i;
    EXPECT_EQ(a.time, made.audioTimes[3][1 + i]) << i;
    EXPECT_TRUE(a.pcm == want[i]) << i;
  }
  EXPECT_NE(ask(kModeExportNext, 0).w, 1u);
  // A split starts again at its time, with a new stream.
  const Answer split = ask(kModeExportSplit, t0 + 2);
  EXPECT_EQ(split.w, 1u);
  EXPECT_EQ(split.time, t0 + 2);
  EXPECT_TRUE(split.pcm == decoded(2, 1)[0]);
  // Past the recorded audio: nothing.
  EXPECT_NE(ask(kModeExportSplit, t0 + 10).w, 1u);

  core->EndQuery(t0);
  core->EndSaveVideo();
  EXPECT_FALSE(core->m_bQueryMode);
  EXPECT_EQ(core->m_pCurIndex, nullptr);
}

// The index entries of bank 0 of the store on D:.
std::vector<IInxEntry> bankEntries(const std::filesystem::path& folder) {
  std::ifstream in(folder / "00000.iix", std::ios::binary);
  std::vector<std::uint8_t> b(store::kIndexFileSize);
  in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
  std::vector<IInxEntry> out;
  const std::uint32_t n = store::GetLe32(b.data() + 4);
  for (std::uint32_t i = 0; i < n && i < store::kMaxIndexEntries; ++i)
    out.push_back(IInxEntry::Decode(b.data() + store::kIndexHeadSize + 16 * i));
  return out;
}

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Playback, SectionDeletionTakesTheCamerasRangeOutOfTheBank) {
  const std::int32_t t0 = kDay1 + 3600;
  writeStore((diskD / "KTBANK").string(), {{3, t0, 40, 10, 10, true}, {1, t0, 40, 10, 10, true}});
  const auto folder = diskD / "KTBANK";
  start();
  const auto before = bankEntries(folder);
  auto doomed = [&](const IInxEntry& e) { return e.GetCamID() == 3 && e.time >= t0 + 1 && e.time <= t0 + 2; };
  BYTE flags[kMaxCameras] = {};
  flags[3] = 1;

  // Refusals change nothing.
  const auto indexBefore = fileBytes(folder / "00000.iix");
  BYTE none[kMaxCameras] = {};
  const struct {
    const char* what;
    const BYTE* flags;
    LONG from, to;
  } refused[] = {
      {"no flags", nullptr, t0, t0 + 1},
      {"no camera", none, t0, t0 + 1},
      {"reversed", flags, t0 + 2, t0 + 1},
      {"over an hour", flags, t0, t0 + 3601},
  };
  for (const auto& r : refused) EXPECT_NE(core->deleteSection(r.flags, r.from, r.to), 1) << r.what;
  EXPECT_TRUE(fileBytes(folder / "00000.iix") == indexBefore);

  // A bank the recorder holds open for writing stays as it is.
  {
    HANDLE held = CreateFileA("D:\\KTBANK\\00000.iix", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_NE(core->deleteSection(flags, t0 + 1, t0 + 2), 1);
    CloseHandle(held);
    EXPECT_TRUE(fileBytes(folder / "00000.iix") == indexBefore);
  }

  // The store open for play does not hold it.
  ASSERT_TRUE(openDay(kDatesLocal, kDay1));
  ASSERT_EQ(core->deleteSection(flags, t0 + 1, t0 + 2), 1);
  const auto after = bankEntries(folder);
  std::vector<IInxEntry> want;
  for (const auto& e : before)
    if (!doomed(e)) want.push_back(e);
  ASSERT_EQ(after.size(), want.size());
  ASSERT_LT(after.size(), before.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(after[i].Encoded(), want[i].Encoded()) << i;
  EXPECT_EQ(std::filesystem::file_size(folder / "00000.iix"), store::kIndexFileSize);
  EXPECT_FALSE(std::filesystem::exists(folder / "00000.iix.new"));
  const auto data = fileBytes(folder / "00000.idt");
  for (const auto& e : before) {
    const bool zero = std::all_of(data.begin() + e.dataOffset, data.begin() + e.dataOffset + e.PayloadSize(),
                                  [](std::uint8_t b) { return b == 0; });
    EXPECT_EQ(zero, doomed(e)) << e.time << " " << int(e.GetCamID());
  }
  // The store opens again and plays the rest.
  ASSERT_TRUE(openDay(kDatesLocal, kDay1));
  ASSERT_TRUE(playToEnd(kModePlayFrom, t0));
  std::map<int, int> pictures;
  for (const auto& n : main.of(kMsgImageReady)) {
    ++pictures[n.camera];
    EXPECT_FALSE(n.camera == 3 && n.time >= t0 + 1 && n.time <= t0 + 2) << n.time;
  }
  EXPECT_EQ(pictures[1], 40);
  EXPECT_EQ(pictures[3], 20);
  EXPECT_EQ(core->stats()->damaged.load(), 0u);

  // Deleting everything left empties the bank: it leaves the table.
  flags[1] = 1;
  ASSERT_EQ(core->deleteSection(flags, t0, t0 + 10), 1);
  EXPECT_FALSE(std::filesystem::exists(folder / "00000.iix"));
  const auto table = fileBytes(folder / "diskinfo");
  EXPECT_EQ(store::GetLe32(table.data() + store::kDiskInfoCountOffset), 0u);
}

TEST_F(Playback, TextInRidesOnTheCamerasRecord) {
  const std::int32_t t0 = kDay1 + 7200;
  Made made = writeStore((diskD / "KTBANK").string(), {{0, t0, 40}}, 2);
  start();
  ASSERT_TRUE(openDay(kDatesLocal, kDay1));
  ASSERT_TRUE(playToEnd(kModePlayFrom, t0));
  EXPECT_EQ(main.count(kMsgTextInRedraw), 2u);
  // Pictures after the first transaction carry it.
  bool sawText = false;
  for (auto& n : main.of(kMsgImageReady))
    if (n.time >= made.textIn[0].first + 1) sawText |= n.textIn;
  EXPECT_TRUE(sawText);
  const OSDData* o = core->GetOSDData(0);
  ASSERT_NE(o, nullptr);
  Transaction t;
  o->textIn.LoadInto(t);
  EXPECT_NE(t.isDisplayReady(made.textIn[1].first), 0);
}

TEST_F(Playback, SlowMainWindowSeesNothingOverwrittenAndPicturesSkipped) {
  const std::int32_t t0 = kDay1 + 3600;
  writeStore((diskD / "KTBANK").string(), {{0, t0, 60, 30, 10, true}, {1, t0, 60, 30, 10}, {2, t0, 60, 30, 10}});
  start(2, true);
  ASSERT_TRUE(openDay(kDatesLocal, kDay1));
  core->SetAudioOn(true);
  main.handlerDelay = 25ms;  // the recording brings a picture every 11 ms
  ASSERT_TRUE(playToEnd(kModePlayFrom, t0));
  EXPECT_FALSE(main.overwrittenEarly);
  // Never a growing queue: behind a picture wait at most the other
  // cameras' pictures of its moment.
  EXPECT_LE(main.mostBehind, 2u);
  const eng::PlayStats* st = core->stats();
  ASSERT_NE(st, nullptr);
  EXPECT_GT(st->skippedLate.load(), 0u);
  EXPECT_EQ(st->delivered + st->skippedLate, 180u);
  EXPECT_EQ(main.count(kMsgImageReady), st->delivered.load());
  EXPECT_EQ(main.count(kMsgAudioBlock), 2u);  // never skipped

  // A run in progress: EndSearch ends it instead of waiting for its end, and
  // nothing follows. The run is paced by the recording's two seconds, so it
  // cannot have handed all its pictures over by the time EndSearch returns
  // unless EndSearch waited for it (a time bound could not tell the two
  // apart on a busy machine).
  main.notices.clear();
  const std::uint64_t handedBefore = st->delivered + st->skippedLate;
  core->SetPlaybackMode(kModePlayFrom, t0, 0, true);
  main.pumpUntil([&] { return main.count(kMsgImageReady) >= 3; });
  core->EndSearch();
  EXPECT_LT(st->delivered + st->skippedLate - handedBefore, 180u);
  main.notices.clear();
  main.pumpUntil([] { return false; }, 50ms);
  EXPECT_LE(main.count(kMsgImageReady), 3u);  // at most those of the moment posted before
  EXPECT_EQ(main.count(kMsgPlaybackEnd), 0u);
  EXPECT_EQ(main.count(kMsgAbort), 0u);
}

// Between two notices the core shows the last one's: the camera's record,
// the current camera, the picture time and the picture in entry 0 stay as
// the notice's handler saw them until the next notice comes up, however far
// the player thread has gone on meanwhile (the main window redraws, captures
// and exports from them at any time, not only inside the handler). Each
// look waits, after the handler, until the player has posted what follows.
TEST_F(Playback, WhatANoticeShowsHoldsUntilTheNextNotice) {
  const std::int32_t t0 = kDay1 + 3600;
  writeStore((diskD / "KTBANK").string(), {{0, t0, 30, 10, 5}, {1, t0, 30, 10, 5}}, 2);
  start();
  ASSERT_TRUE(openDay(kDatesLocal, kDay1));
  struct Shown {
    LONG camera = -1;
    LONG imageTime[2] = {};
    OSDData record[2];
    std::uint64_t picture = 0, text[2] = {};
    bool operator==(const Shown& o) const {
      auto same = [](const OSDData& a, const OSDData& b) {
        return a.time == b.time && a.subSecond == b.subSecond && a.flags == b.flags && a.camera == b.camera &&
               a.width == b.width && a.height == b.height && a.textInTime == b.textInTime &&
               a.textInFlags == b.textInFlags && a.textIn.bytes == b.textIn.bytes && a.textIn.size == b.textIn.size;
      };
      return camera == o.camera && picture == o.picture && std::equal(imageTime, imageTime + 2, o.imageTime) &&
             std::equal(text, text + 2, o.text) && same(record[0], o.record[0]) && same(record[1], o.record[1]);
    }
  };
  auto shown = [&] {
    Shown s;
    s.camera = core->m_nCurrentCamera;
    for (int c = 0; c < 2; ++c) {
      s.imageTime[c] = core->m_camImageTime[c];
      if (const OSDData* o = core->GetOSDData(c)) {
        s.record[c] = *o;
        if (o->textIn.valid()) s.text[c] = hashBytes(o->textIn.bytes, o->textIn.size);
      }
    }
    s.picture = hashBytes(main.entry0(), 176 * 144 * 3 / 2);
    return s;
  };
  constexpr UINT kLook = WM_USER + 900;
  Shown seen;
  int looks = 0, changed = 0, lost = 0;
  bool ended = false;
  main.onNotice = [&](const Notice& n) {
    if (n.message == kMsgImageReady || n.message == kMsgTextInRedraw) {
      seen = shown();
      PostMessageA(main.hwnd(), kLook, 0, 0);  // behind the notice's receipt
    } else if (n.message == kMsgPlaybackEnd) {
      ended = true;
    } else if (n.message == kLook) {
      // The receipt has let the player go on: wait until it posted its next
      // notice or the end (later notices may have come up meanwhile: seen is
      // the last one's).
      MSG q;
      const auto limit = std::chrono::steady_clock::now() + 20s;
      while (!ended && !PeekMessageA(&q, main.hwnd(), kMsgImageReady, kMsgTextInRedraw, PM_NOREMOVE)) {
        if (std::chrono::steady_clock::now() > limit) {
          ++lost;
          return;
        }
        std::this_thread::yield();
      }
      ++looks;
      if (!(shown() == seen)) ++changed;
    }
  };
  ASSERT_TRUE(playToEnd(kModePlayFrom, t0));
  EXPECT_EQ(main.count(kMsgImageReady), 60u);
  EXPECT_EQ(main.count(kMsgTextInRedraw), 4u);
  ASSERT_TRUE(main.pumpUntil([&] { return looks + lost == 64; }));  // the looks behind the last notices
  EXPECT_EQ(looks, 64);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(changed, 0) << "of " << looks << " looks, the core's shown state changed before the next notice";
}

// The program opens LOCAL by itself at start, and a press on LOCAL right
// behind it cancels that opening and asks again: the new opening begins at
// once, and only its answer comes. So does a second press, and one on a
// source whose first opening had already ended.
TEST_F(Playback, AnOpeningCancelledInFlightGivesWayToTheNextRequest) {
  writeStore((diskD / "KTBANK").string(), {{0, kDay1 + 3600, 10}});
  start();
  ASSERT_TRUE(core->ReqRecDates(kDatesLocal, 0));
  core->CancelLoading(true);
  EXPECT_FALSE(core->IsBusy());
  ASSERT_TRUE(core->ReqRecDates(kDatesLocal, 0));
  EXPECT_TRUE(core->IsBusy());
  EXPECT_FALSE(core->ReqRecDates(kDatesLocal, 0)) << "an opening not cancelled is still refused";
  core->CancelLoading(true);
  ASSERT_TRUE(core->ReqRecDates(kDatesLocal, 0));
  ASSERT_TRUE(main.pumpUntil([&] { return main.count(kMsgDatesReady) > 0; }));
  main.pumpUntil([] { return false; }, 50ms);  // the dropped answers' notices, had there been any
  EXPECT_EQ(main.count(kMsgDatesReady), 1u);
  EXPECT_EQ(main.count(kMsgError), 0u);
  EXPECT_FALSE(core->IsBusy());
  EXPECT_EQ(datesOf(*core), (std::vector<LONG>{kDay1}));
  ASSERT_TRUE(openDay(kDatesLocal, kDay1));
}

TEST_F(Playback, NewRequestReplacesTheRunningOne) {
  const std::int32_t t0 = kDay1 + 3600;
  Made made = writeStore((diskD / "KTBANK").string(), {{0, t0, 100, 10, 10}});
  start();
  ASSERT_TRUE(openDay(kDatesLocal, kDay1));
  main.handlerDelay = 5ms;
  core->SetPlaybackMode(kModePlayFrom, t0, 0, true);
  main.pumpUntil([&] { return main.count(kMsgImageReady) >= 2; });
  ASSERT_TRUE(playToEnd(kModePlayFrom, t0 + 8));
  EXPECT_FALSE(main.overwrittenEarly);
  auto pics = main.of(kMsgImageReady);
  // At most the one notice already posted by the older run, then only the
  // new run's pictures from its time.
  std::size_t old = 0;
  while (old < pics.size() && pics[old].time < t0 + 8) ++old;
  EXPECT_LE(old, 1u);
  EXPECT_EQ(pics.size() - old, 20u);
  EXPECT_EQ(main.count(kMsgPlaybackEnd), 1u);
  EXPECT_EQ(main.count(kMsgAbort), 0u);  // the program replaced it: no abort
  // Nor does stopping, ResetAgent or CancelLoading abort a run.
  for (auto end : std::vector<std::function<void()>>{[&] { core->SetPlaybackMode(kModeStop, 0, 0, true); },
                                                      [&] { core->ResetAgent(false); },
                                                      [&] { core->CancelLoading(true); }}) {
    main.notices.clear();
    core->SetPlaybackMode(kModePlayFrom, t0, 0, true);
    main.pumpUntil([&] { return main.count(kMsgImageReady) >= 2; });
    end();
    main.pumpUntil([] { return false; }, 30ms);
    EXPECT_EQ(main.count(kMsgAbort), 0u);
    EXPECT_EQ(main.count(kMsgPlaybackEnd), 0u);
  }
}

// A request that ran out at once (the camera row's play from the cursor at
// the day's last image) has posted its end before the program, not yet
// having read it, asks for a play from another time (the user's pick): that
// end belongs to the replaced request and must not reach the main window,
// whose end handler would put the play panel back to STOP under the new
// play. A stop drops it the same way.
TEST_F(Playback, AnEndNoticeOfAReplacedRequestNeverReachesTheMainWindow) {
  const std::int32_t t0 = kDay1 + 3600;
  writeStore((diskD / "KTBANK").string(), {{0, t0, 100, 10, 10}});
  start();
  ASSERT_TRUE(openDay(kDatesLocal, kDay1));
  for (bool replacedByPlay : {true, false}) {
    SCOPED_TRACE(replacedByPlay ? "replaced by a play" : "stopped");
    main.notices.clear();
    core->SetPlaybackMode(kModePlayCursor, t0 + 60, 0, true);  // past the last picture
    // The run ends on its own thread; the main window reads nothing meanwhile.
    const auto limit = std::chrono::steady_clock::now() + 20s;
    while (core->IsPlaying() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(1ms);
    ASSERT_FALSE(core->IsPlaying());
    if (replacedByPlay) {
      core->SetPlaybackMode(kModePlayCursor, t0 + 2, 0, true);
      ASSERT_TRUE(main.pumpUntil([&] { return main.count(kMsgImageReady) >= 3; }));
      for (const Notice& n : main.of(kMsgImageReady)) EXPECT_GE(n.time, t0 + 2);
      core->SetPlaybackMode(kModeStop, 0, 0, true);
    } else {
      core->SetPlaybackMode(kModeStop, 0, 0, true);
    }
    main.pumpUntil([] { return false; }, 50ms);
    EXPECT_EQ(main.count(kMsgPlaybackEnd), 0u);
  }
}

// The main window stops play to tell the visible cameras and then asks the
// running mode again without a time: a play from a time goes on from where it
// stood, not from the store's first picture, and keeps its mode.
TEST_F(Playback, APlayFromATimeAskedAgainWithoutATimeGoesOnFromWhereItStood) {
  const std::int32_t t0 = kDay1 + 3600;
  writeStore((diskD / "KTBANK").string(), {{0, t0, 100, 10, 10}});
  start();
  ASSERT_TRUE(openDay(kDatesLocal, kDay1));
  for (int mode : {kModePlayCursor, kModePlayFrom, kModeExplicitTime}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    main.notices.clear();
    core->SetPlaybackMode(mode, t0 + 5, 0, true);
    ASSERT_TRUE(main.pumpUntil([&] { return main.count(kMsgImageReady) >= 3; }));
    core->SetPlaybackMode(kModeStop, 0, 0, true);
    main.pumpUntil([] { return false; }, 30ms);
    const auto before = main.of(kMsgImageReady);
    const std::int64_t stood = static_cast<std::int64_t>(before.back().time) * 1000 + before.back().ms;
    main.notices.clear();
    core->SetPlaybackMode(mode, 0, 0, true);
    EXPECT_EQ(core->GetPlaybackMode(), mode);
    ASSERT_TRUE(main.pumpUntil([&] { return main.count(kMsgImageReady) >= 2; }));
    const auto after = main.of(kMsgImageReady);
    EXPECT_GT(static_cast<std::int64_t>(after.front().time) * 1000 + after.front().ms, stood);
    EXPECT_LT(static_cast<std::int64_t>(after.front().time) * 1000 + after.front().ms, stood + 1000);
    core->SetPlaybackMode(kModeStop, 0, 0, true);
    main.pumpUntil([] { return false; }, 30ms);
  }
}

TEST_F(Playback, BackupStorePlaysAsTheDiskItWasMadeFrom) {
  const std::int32_t t0 = kDay1 + 3600;
  writeStore((diskD / "KTBANK").string(), {{0, t0, 20}, {5, t0, 20}});
  std::vector<std::string> files;
  ASSERT_TRUE(store::WriteBackupBankFiles("D:\\KTBANK", 'E', "site", &files));
  ASSERT_TRUE(store::RestoreBankFiles(files, "E:\\KUBANK"));
  start();
  ASSERT_TRUE(openDay(kDatesLocal, kDay1));
  ASSERT_TRUE(playToEnd(kModePlayFrom, t0));
  auto disk = main.of(kMsgImageReady);
  ASSERT_TRUE(openDay(kDatesBackup, kDay1));
  EXPECT_EQ(core->m_nSourceType, kSourceBackup);
  ASSERT_TRUE(playToEnd(kModePlayFrom, t0));
  auto backup = main.of(kMsgImageReady);
  ASSERT_EQ(disk.size(), 40u);
  ASSERT_EQ(backup.size(), disk.size());
  for (std::size_t i = 0; i < disk.size(); ++i) {
    EXPECT_EQ(backup[i].camera, disk[i].camera);
    EXPECT_EQ(backup[i].time, disk[i].time);
    EXPECT_EQ(backup[i].hash, disk[i].hash);
  }
}

TEST_F(Playback, MissingOrDamagedStoresGiveTheirErrorNotice) {
  start();
  struct Case {
    const char* what;
    std::function<void()> make;
    LONG code;
  } cases[] = {
      {"no store", [] {}, kErrStoreMissing},
      {"zeroed diskinfo",
       [&] {
         writeStore((diskD / "KTBANK").string(), {{0, kDay1 + 60, 5}});
         const auto p = diskD / "KTBANK" / "diskinfo";
         const auto n = std::filesystem::file_size(p);
         std::filesystem::resize_file(p, 0);
         std::filesystem::resize_file(p, n);
       },
       kErrStoreDamaged},
      {"truncated diskinfo",
       [&] {
         writeStore((diskD / "KTBANK").string(), {{0, kDay1 + 60, 5}});
         std::filesystem::resize_file(diskD / "KTBANK" / "diskinfo", 7);
       },
       kErrStoreDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(diskD / "KTBANK");
    c.make();
    main.notices.clear();
    ASSERT_TRUE(core->ReqRecDates(kDatesLocal, 0));
    ASSERT_TRUE(main.pumpUntil([&] { return main.count(kMsgError) + main.count(kMsgDatesReady) > 0; }));
    ASSERT_EQ(main.count(kMsgError), 1u);
    EXPECT_EQ(main.of(kMsgError)[0].l, c.code);
    EXPECT_FALSE(core->ReqRecTimeInfo(kDay1));  // no source: refused
  }
  // Playback before a day is loaded.
  main.notices.clear();
  core->SetPlaybackMode(kModePlay, 0, 0, true);
  ASSERT_TRUE(main.pumpUntil([&] { return !main.notices.empty(); }));
  EXPECT_EQ(main.notices[0].l, kErrNotReady);
}

// A restored backup store of two banks, one day each, with the first bank
// damaged: what is damaged is skipped and counted, the other bank plays
// whole, and nothing in the store is written.
TEST_F(Playback, DamagedBankOfABackupStoreIsSkippedAndTheRestPlays) {
  namespace fs = std::filesystem;
  const std::int32_t t1 = kDay1 + 3600, t3 = kDay3 + 7200;
  const fs::path store = diskE / "KUBANK";
  auto make = [&] {
    fs::remove_all(store);
    std::vector<std::string> files;
    for (auto [name, t] : {std::pair{"one", t1}, std::pair{"two", t3}}) {
      fs::remove_all(diskD / name);
      fs::create_directories(diskD / name);
      const std::string folder = std::string("D:\\") + name + "\\KTBANK";
      writeStore(folder, {{0, t, 20}});
      std::vector<std::string> f;
      ASSERT_TRUE(store::WriteBackupBankFiles(folder, 'D', name, &f));
      files.insert(files.end(), f.begin(), f.end());
    }
    ASSERT_TRUE(store::RestoreBankFiles(files, "E:\\KUBANK"));
  };
  auto patch = [&](const char* name, std::size_t at, const std::vector<std::uint8_t>& bytes) {
    std::fstream f(store / name, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(at));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  auto le32 = [](std::uint32_t v) {
    return std::vector<std::uint8_t>{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                     static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  };
  auto entryOffset = [&](std::size_t i) {
    std::ifstream f(store / "00000.iix", std::ios::binary);
    f.seekg(static_cast<std::streamoff>(store::kIndexHeadSize + 16 * i + 4));
    std::uint8_t b[4] = {};
    f.read(reinterpret_cast<char*>(b), 4);
    return static_cast<std::uint32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24);
  };
  const std::size_t countAt = store::kDiskInfoHeaderSize + store::kRecACount;  // bank 0's entry count
  struct Case {
    const char* what;
    std::function<void()> damage;
    bool firstDayListed;
  } cases[] = {
      {"an entry count past the index file's entries", [&] { fs::resize_file(store / "00000.iix", store::kIndexHeadSize + 16 * 3); },
       true},
      {"more entries than an index holds", [&] { patch("diskinfo", countAt, le32(store::kMaxIndexEntries + 1)); }, false},
      {"offsets outside the data file",
       [&] {
         for (std::size_t i = 0; i < 20; ++i) patch("00000.iix", store::kIndexHeadSize + 16 * i + 4, le32(0x7FFFFF00u));
       },
       false},
      {"frame heads unlike their entries",
       [&] {
         for (std::size_t i = 0; i < 20; ++i) patch("00000.idt", entryOffset(i) + 1, {0x5A});
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make();
    c.damage();
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> before;
    for (const auto& e : fs::directory_iterator(store)) before[e.path().filename()] = {e.file_size(), e.last_write_time()};
    std::ifstream tableIn(store / "diskinfo", std::ios::binary);
    const std::string table((std::istreambuf_iterator<char>(tableIn)), {});

    start();
    main.notices.clear();
    ASSERT_TRUE(core->ReqRecDates(kDatesBackup, 0));
    ASSERT_TRUE(main.pumpUntil([&] { return main.count(kMsgDatesReady) + main.count(kMsgError) > 0; }));
    ASSERT_EQ(main.count(kMsgError), 0u);
    const std::vector<LONG> dates = datesOf(*core);
    EXPECT_EQ(dates, c.firstDayListed ? (std::vector<LONG>{kDay1, kDay3}) : (std::vector<LONG>{kDay3}));
    // The sound bank plays all its pictures.
    ASSERT_TRUE(core->ReqRecTimeInfo(kDay3 + 3600));
    ASSERT_TRUE(main.pumpUntil([&] { return main.count(kMsgDayReady) > 0; }));
    ASSERT_TRUE(playToEnd(kModePlayFrom, t3));
    EXPECT_EQ(main.of(kMsgImageReady).size(), 20u);
    // The damaged bank shows nothing it cannot vouch for.
    if (c.firstDayListed) {
      main.notices.clear();
      ASSERT_TRUE(core->ReqRecTimeInfo(kDay1 + 3600));
      ASSERT_TRUE(main.pumpUntil([&] { return main.count(kMsgDayReady) + main.count(kMsgError) > 0; }));
      if (main.count(kMsgDayReady)) {
        ASSERT_TRUE(playToEnd(kModePlayFrom, t1));
        EXPECT_LT(main.of(kMsgImageReady).size(), 20u);
      }
    }
    // The reader tells what it skipped.
    std::shared_ptr<const store::BankStore> reread;
    ASSERT_EQ(store::BankStore::Open("E:\\KUBANK", &reread), store::StoreError::kOk);
    std::uint64_t damaged = reread->skippedBanks() + reread->skippedEntries();
    store::FrameReader reader(reread);
    for (const IInxData& r : reread->frames()) {
      store::Frame f;
      damaged += reader.Read(r, &f) != store::StoreError::kOk;
    }
    EXPECT_GT(damaged, 0u);
    core.reset();

    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> after;
    for (const auto& e : fs::directory_iterator(store)) after[e.path().filename()] = {e.file_size(), e.last_write_time()};
    EXPECT_EQ(after, before);
    std::ifstream tableOut(store / "diskinfo", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(tableOut)), {}), table);
  }
}

// Damaged frames are skipped and counted; the frames after them still play.
TEST_F(Playback, DamagedFramesAreSkippedAndLaterFramesPlay) {
  const std::int32_t t0 = kDay1 + 3600;
  auto units = eng::testing::encodeStream(176, 144, 30, 5, 7);
  store::StoreWriter w;
  store::StoreTitles titles;
  ASSERT_TRUE(w.Create("D:\\KTBANK", titles, 4));
  auto append = [&](std::uint8_t kind, std::int32_t time, int ticks, std::vector<std::uint8_t> payload) {
    IInxFrameFields f;
    f.SetCamera(0);
    f.kindByte = kind;
    f.sizeCode = 14;
    ASSERT_TRUE(w.Append(f, time, static_cast<std::uint8_t>(ticks), payload.data(), payload.size()));
  };
  for (int n = 0; n < 30; ++n) {
    std::vector<std::uint8_t> p(4);
    store::MakePictureHead(n == 10 ? 1922 : 176, n == 10 ? 1200 : 144, p.data());  // 10: beyond the table
    if (n == 5)
      p.resize(400, 0x3c);  // 5: a key picture that does not decode
    else
      p.insert(p.end(), units[n].begin(), units[n].end());
    append(n % 5 == 0 ? kFrameKindKey : kFrameKindDependent, t0 + n / 10, (n % 10) * 25, p);
    if (n == 12) {
      append(kFrameKindAudio, t0 + 1, 60, std::vector<std::uint8_t>(3999, 1));  // odd length
      auto text = textInBlock(t0 + 1, "TOTAL 1.00");
      text[40] = 0xFF;  // the event's length runs past the block
      append(kFrameKindText, t0 + 1, 61, text);
    }
  }
  ASSERT_TRUE(w.Finish());
  start();
  ASSERT_TRUE(openDay(kDatesLocal, kDay1));
  core->SetAudioOn(true);
  ASSERT_TRUE(playToEnd(kModePlayFrom, t0));
  EXPECT_EQ(main.count(kMsgError), 0u);
  EXPECT_EQ(main.count(kMsgTextInRedraw), 0u);
  EXPECT_EQ(main.count(kMsgAudioBlock), 0u);
  EXPECT_GE(core->stats()->damaged.load(), 4u);
  // Frames 0-4 and every group from 15 on play, as recorded.
  std::set<int> shown;
  for (auto& n : main.of(kMsgImageReady)) shown.insert((n.time - t0) * 10 + n.ms / 100);
  for (int n : {0, 1, 2, 3, 4, 15, 20, 25, 29}) EXPECT_TRUE(shown.count(n)) << n;
  for (int n : {5, 6, 10, 11}) EXPECT_FALSE(shown.count(n)) << n;
}

// A bank file cut short after the store was opened: the running request
// cannot go on and ends with the abort notice, then the end notice, which
// the main window reports once; nothing else follows.
TEST_F(Playback, StoreCutUnderARunningRequestAbortsIt) {
  const std::int32_t t0 = kDay1 + 3600;
  writeStore((diskD / "KTBANK").string(), {{0, t0, 30}, {1, t0, 30}});
  start();
  ASSERT_TRUE(openDay(kDatesLocal, kDay1));
  std::filesystem::resize_file(diskD / "KTBANK" / "00000.idt", 0);
  for (int mode : {kModePlayFrom, kModeBack, kModeLast}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(playToEnd(mode, t0));
    main.pumpUntil([] { return false; }, 30ms);
    std::vector<std::pair<UINT, LPARAM>> tail;
    for (auto& n : main.notices)
      if (n.message != kMsgStatus) tail.emplace_back(n.message, n.l);
    EXPECT_EQ(tail, (std::vector<std::pair<UINT, LPARAM>>{{kMsgAbort, 0}, {kMsgPlaybackEnd, 0}}));
    EXPECT_EQ(main.of(kMsgPlaybackEnd)[0].w, 0u);
  }
  EXPECT_EQ(core->stats()->damaged.load(), 0u);  // lost, not damaged
}

// The program writes the frame delay while fast forward runs (the player
// thread reads it as it goes): the new pace holds from the next picture.
TEST_F(Playback, FrameDelayWrittenDuringFastForwardTakesEffectAtTheNextPicture) {
  const std::int32_t t0 = kDay1 + 3600;
  writeStore((diskD / "KTBANK").string(), {{0, t0, 40}, {1, t0, 40}});
  start();
  ASSERT_TRUE(openDay(kDatesLocal, kDay1));
  core->setPlayAllFrame(true);
  core->m_nFrameDelay = 1000;
  std::size_t seen = 0;
  main.onPicture = [&](const Notice&) {
    if (++seen == 20) core->m_nFrameDelay = 0;  // as fast as the main window takes them
  };
  ASSERT_TRUE(playToEnd(kModeFastForward, 0));
  auto pics = main.of(kMsgImageReady);
  ASSERT_EQ(pics.size(), 80u);
  auto recMs = [](const Notice& n) { return static_cast<std::int64_t>(n.time) * 1000 + n.ms; };
  for (std::size_t i = 1; i < 20; ++i)
    EXPECT_NEAR(static_cast<double>(pics[i].clockMs - pics[0].clockMs), (recMs(pics[i]) - recMs(pics[0])) * 0.25, 1.0);
  for (std::size_t i = 20; i < pics.size(); ++i) EXPECT_EQ(pics[i].clockMs, pics[19].clockMs) << i;
  const LONG d = core->m_nFrameDelay;
  EXPECT_EQ(d, 0);
}

// Deleting recordings older than a time takes whole banks that ended before
// it; the store then opens without them.
TEST_F(Playback, BankDatabaseDeletesTheBanksOlderThanATime) {
  std::vector<std::string> files;
  for (auto [name, day] : {std::pair{"one", kDay1}, std::pair{"two", kDay3}}) {
    std::filesystem::create_directories(diskE / name);
    const std::string folder = std::string("E:\\") + name + "\\KTBANK";
    writeStore(folder, {{0, day + 600, 10}});
    std::vector<std::string> f;
    ASSERT_TRUE(store::WriteBackupBankFiles(folder, 'E', name, &f));
    files.insert(files.end(), f.begin(), f.end());
  }
  ASSERT_EQ(files.size(), 2u);
  ASSERT_TRUE(store::RestoreBankFiles(files, "D:\\KTBANK"));
  ASSERT_TRUE(std::filesystem::exists(diskD / "KTBANK" / "00000.idt"));

  IBankDB db(1, false);
  ASSERT_NE(db.OpenWrite("D"), 0);
  ASSERT_NE(db.GetTBankMgr(), nullptr);
  EXPECT_TRUE(db.GetTBankMgr()->DeleteBefore(kDay1));  // nothing that old
  EXPECT_TRUE(std::filesystem::exists(diskD / "KTBANK" / "00000.idt"));
  EXPECT_TRUE(db.GetTBankMgr()->DeleteBefore(kDay3));
  EXPECT_FALSE(std::filesystem::exists(diskD / "KTBANK" / "00000.idt"));
  EXPECT_FALSE(std::filesystem::exists(diskD / "KTBANK" / "00000.iix"));
  EXPECT_TRUE(std::filesystem::exists(diskD / "KTBANK" / "00001.idt"));
  start();
  ASSERT_TRUE(openDay(kDatesLocal, kDay3));
  EXPECT_EQ(datesOf(*core), (std::vector<LONG>{kDay3}));

  // A damaged table is left as it is.
  std::filesystem::resize_file(diskD / "KTBANK" / "diskinfo", 7);
  EXPECT_FALSE(db.GetTBankMgr()->DeleteBefore(kDay3 + 86400));
  EXPECT_TRUE(std::filesystem::exists(diskD / "KTBANK" / "00001.idt"));
}

// ---- A day of 16 cameras from the recording maker ------------------------------------

class MadeDay : public Playback {
 protected:
  store::Manifest manifest;
  std::int32_t clip1 = kDay1 + 10 * 3600 + 30, clip2 = kDay1 + 10 * 3600 + 420;
  // One camera's pictures of the third clip, on a later day: a search pass
  // reaches them after the first day's, whichever day is loaded.
  static constexpr std::size_t kLaterDay = 2 * 5;

  void make(const std::string& size, int cameras = 16, const std::string& extra = "") {
    const std::string m = (std::filesystem::path(home.path()) / "manifest.txt").string();
    const std::string cmd = std::string(VISTREL_BIN_DIR) + "/mkrecording --drive D --cameras " + std::to_string(cameras) +
                            " --clip " + std::to_string(clip1) + ",6 --clip " + std::to_string(clip2) + ",4 --clip " +
                            std::to_string(kDay3 + 8 * 3600) + ",2 --size " + size +
                            " --fps 5 --gop 5 --audio on --textin 2 --motion 1 --site Site " + extra + " --manifest '" + m +
                            "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(m);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    ASSERT_TRUE(store::Manifest::Parse(text.str(), &manifest, &error)) << error;
  }
  std::vector<Notice> pictures() const { return main.of(kMsgImageReady); }
  // The picture times of one camera over the first day's two clips.
  std::vector<std::int64_t> recordedTimes() const {
    std::vector<std::int64_t> want;
    for (std::int32_t start : {clip1, clip2})
      for (int k = 0; k < (start == clip1 ? 30 : 20); ++k) want.push_back(static_cast<std::int64_t>(start) * 1000 + k * 200);
    return want;
  }
};

TEST_F(MadeDay, DatesDayMapAndPlayInTimeOrderWithTheRecordedTimes) {
  make("14");
  start(3);
  ASSERT_TRUE(openDay(kDatesLocal, kDay1));
  std::vector<LONG> days(manifest.days.begin(), manifest.days.end());
  EXPECT_EQ(datesOf(*core), days);
  // Exactly the minutes the clips cover, on every camera; audio likewise.
  auto covered = [&](int minute) {
    for (const auto& c : manifest.clips)
      if (c.start < kDay1 + (minute + 1) * 60 && c.end > kDay1 + minute * 60) return true;
    return false;
  };
  for (int cam = 0; cam < 32; ++cam)
    for (int minute = 0; minute < 1440; ++minute)
      ASSERT_EQ(core->m_dayMap[cam * 1440 + minute] != 0, cam < 16 && covered(minute)) << cam << " " << minute;
  for (int minute = 0; minute < 1440; ++minute)
    ASSERT_EQ(core->m_dayMap[kDayMapAudioRow * 1440 + minute] != 0, covered(minute)) << minute;

  core->VisibleOffCam(3);
  ASSERT_TRUE(playToEnd(kModePlayFrom, clip1));
  auto pics = pictures();
  // Every picture of the day's clips but camera 3's, in time order, with
  // the times the recording maker gave them (5 per second).
  std::map<int, std::vector<std::int64_t>> got;
  std::int64_t last = 0;
  for (auto& p : pics) {
    const std::int64_t ms = static_cast<std::int64_t>(p.time) * 1000 + p.ms;
    EXPECT_GE(ms, last);
    last = ms;
    got[p.camera].push_back(ms);
  }
  EXPECT_EQ(got.count(3), 0u);
  ASSERT_EQ(got.size(), 15u);
  for (auto& [cam, times] : got) EXPECT_EQ(times, recordedTimes()) << "camera " << cam;
  EXPECT_EQ(main.of(kMsgPlaybackEnd).size(), 1u);
  EXPECT_EQ(main.of(kMsgPlaybackEnd)[0].w, 1u);  // play ran out: the stop form
  // Pictures inside a motion event carry "M", the others not.
  for (auto& p : pics) {
    bool motion = false;
    for (const auto& m : manifest.motion) motion |= m.camera == p.camera && p.time >= m.start && p.time < m.end;
    EXPECT_EQ((p.status & kOsdStatusM) != 0, motion) << p.camera << " " << p.time;
  }
}

// Entry 0 holds what ffmpeg makes of the camera's recorded H.264 payloads.
TEST_F(MadeDay, PicturesEqualFfmpegsDecodeOfTheRecordedPayloads) {
  for (const char* size : {"15", "17", "2"}) {
    SCOPED_TRACE(size);
    std::filesystem::remove_all(diskD / "KTBANK");
    manifest = {};
    make(size, 2);
    std::shared_ptr<const store::BankStore> bank;
    ASSERT_EQ(store::BankStore::Open("D:\\KTBANK", &bank), store::StoreError::kOk);
    store::FrameReader reader(bank);
    const auto h264 = std::filesystem::path(home.path()) / "cam1.h264";
    const auto yuv = std::filesystem::path(home.path()) / "cam1.yuv";
    int w = 0, h = 0, n = 0;
    {
      std::ofstream out(h264, std::ios::binary);
      for (const IInxData& r : bank->frames()) {
        if (r.GetCamID() != 1 || !IsPictureKind(r.Kind()) || r.time >= clip2) continue;
        store::Frame f;
        ASSERT_EQ(reader.Read(r, &f), store::StoreError::kOk);
        w = f.width, h = f.height;
        out.write(reinterpret_cast<const char*>(f.data), static_cast<std::streamsize>(f.size));
        ++n;
      }
    }
    ASSERT_EQ(n, 30);
    ASSERT_EQ(eng::testing::run("ffmpeg -nostdin -loglevel error -y -f h264 -i '" + h264.string() +
                                "' -f rawvideo -pix_fmt yuv420p '" + yuv.string() + "'"),
              0);
    const auto ref = eng::testing::readFile(yuv);
    const std::size_t y = static_cast<std::size_t>(w) * h, pic = y * 3 / 2;
    ASSERT_EQ(ref.size(), pic * 30);
    if (!core) start();
    ASSERT_TRUE(openDay(kDatesLocal, kDay1));
    for (int c = 0; c < 32; ++c) c == 1 ? core->VisibleOnCam(c) : core->VisibleOffCam(c);
    ASSERT_TRUE(playToEnd(kModePlayFrom, clip1));
    auto pics = pictures();
    ASSERT_GE(pics.size(), 30u);
    for (int k = 0; k < 30; k += 7) {
      // I420 from ffmpeg into YV12 plane order.
      std::vector<BYTE> yv12(pic);
      const BYTE* src = ref.data() + pic * k;
      std::memcpy(yv12.data(), src, y);
      std::memcpy(yv12.data() + y, src + y + y / 4, y / 4);
      std::memcpy(yv12.data() + y + y / 4, src + y, y / 4);
      EXPECT_EQ(pics[k].hash, hashBytes(yv12.data(), pic)) << "picture " << k;
    }
  }
}

TEST_F(MadeDay, PaceReverseAndSteps) {
  make("14", 4);
  start();
  ASSERT_TRUE(openDay(kDatesLocal, kDay1));
  core->setPlayAllFrame(true);
  core->m_nFrameDelay = 500;  // fast forward at 8 times the recorded pace
  ASSERT_TRUE(playToEnd(kModeFastForward, 0));
  auto fwd = pictures();
  ASSERT_EQ(fwd.size(), 4u * 50);
  for (auto& p : fwd) {
    const double rec = (static_cast<std::int64_t>(p.time) * 1000 + p.ms) - (static_cast<std::int64_t>(fwd[0].time) * 1000 + fwd[0].ms);
    EXPECT_NEAR(static_cast<double>(p.clockMs - fwd[0].clockMs), rec * 0.125, 1.0);
    EXPECT_EQ(p.w, 3u);  // moving play: each picture into its camera's tile
  }
  // Back from the end: the same pictures the other way.
  ASSERT_TRUE(playToEnd(kModeBack, 0));
  auto back = pictures();
  ASSERT_EQ(back.size(), fwd.size());
  for (std::size_t i = 0; i < fwd.size(); ++i) {
    const Notice& b = back[back.size() - 1 - i];
    EXPECT_EQ(b.camera, fwd[i].camera);
    EXPECT_EQ(static_cast<std::int64_t>(b.time) * 1000 + b.ms, static_cast<std::int64_t>(fwd[i].time) * 1000 + fwd[i].ms);
    EXPECT_EQ(b.hash, fwd[i].hash) << i;
    EXPECT_EQ(b.w, 4u);
  }
  // Steps from the first pictures: one picture each, forward then back.
  for (int c = 1; c < 4; ++c) core->VisibleOffCam(c);
  main.notices.clear();
  core->SetPlaybackMode(kModeFirst, 0, 0, true);
  ASSERT_TRUE(main.pumpUntil([&] { return main.count(kMsgImageReady) == 1; }));
  const std::vector<std::pair<int, int>> steps = {{kModeNext, 1}, {kModeNext, 2}, {kModePrevious, 1}};
  for (auto [mode, k] : steps) {
    main.notices.clear();
    core->SetPlaybackMode(mode, 0, 0, true);
    ASSERT_TRUE(main.pumpUntil([&] { return main.count(kMsgImageReady) == 1; }));
    const Notice n = pictures()[0];
    EXPECT_EQ(n.w, mode == kModeNext ? 3u : 4u);
    EXPECT_EQ(n.camera, 0);
    EXPECT_EQ(static_cast<std::int64_t>(n.time) * 1000 + n.ms, static_cast<std::int64_t>(clip1) * 1000 + k * 200);
    EXPECT_EQ(n.hash, fwd[static_cast<std::size_t>(k) * 4].hash);
  }
}


// ---- The remote source: the same made day served by tools/recorderd ----------------------

std::string DigestText(const std::string& password) { return vistrel::toHex(vistrel::sha256(password)); }

class RemoteDay : public MadeDay {
 protected:
  void serve() {
    ASSERT_TRUE(vistrel::test::RecorderdProcess::AddUser(std::string(VISTREL_BIN_DIR) + "/recorderd",
                                                        home.path() + "/users", "operator", "secret"));
    recorder = std::make_unique<vistrel::test::RecorderdProcess>(
        std::string(VISTREL_BIN_DIR) + "/recorderd", home.path(),
        std::vector<std::string>{"--users", home.path() + "/users", "--drive", "D"});
    ASSERT_GT(recorder->port(), 0) << recorder->log();
  }
  // Sets the next connection's address and login as the main window does.
  void login(const char* id, const std::string& digest, BYTE protocol = 1, int port = 0) {
    core->SetNetwork(true, "127.0.0.1", port ? port : recorder->port(), 0, 0);
    std::snprintf(core->m_szUserId, sizeof core->m_szUserId, "%s", id);
    std::snprintf(core->m_szPasswordDigest, sizeof core->m_szPasswordDigest, "%s", digest.c_str());
    core->m_bLoginProtocol = protocol;
  }
  // Asks for the recorder's dates; the error code, or 0 when they came.
  LONG connect() {
    main.notices.clear();
    if (!core->ReqRecDates(kDatesNetwork, 0)) return -1;
    if (!main.pumpUntil([&] { return main.count(kMsgDatesReady) + main.count(kMsgError) > 0; })) return -2;
    return main.count(kMsgError) ? static_cast<LONG>(main.of(kMsgError)[0].l) : 0;
  }
  std::unique_ptr<vistrel::test::RecorderdProcess> recorder;
};

TEST_F(RemoteDay, PlaysAsTheLocalDiskDoes) {
  make("14", 4);
  serve();
  start(3);
  login("operator", DigestText("secret"));
  ASSERT_EQ(connect(), 0);
  // Connecting, then waiting for the recorder, before the dates.
  std::vector<WPARAM> statuses;
  for (const auto& n : main.of(kMsgStatus)) statuses.push_back(n.w);
  EXPECT_EQ(statuses, (std::vector<WPARAM>{kStatusConnecting, kStatusWaitingRecorder}));
  EXPECT_EQ(datesOf(*core), std::vector<LONG>(manifest.days.begin(), manifest.days.end()));
  ASSERT_NE(core->m_pCurReader, nullptr);
  EXPECT_EQ(core->m_pCurReader, core->m_pNetworkReader);  // "connected"
  EXPECT_EQ(core->m_nSourceType, core->m_nRemoteType);
  char title[kTitleBytes] = {};
  core->GetTitle(title);
  EXPECT_STREQ(title, "Site");
  LONG first = 0, last = 0;
  core->GetRecordingPeriod(&first, &last, 2);
  EXPECT_EQ(first, clip1);
  EXPECT_GE(last, kDay3 + 8 * 3600);

  main.notices.clear();
  ASSERT_TRUE(core->ReqRecTimeInfo(kDay1 + 3600));
  ASSERT_TRUE(main.pumpUntil([&] { return main.count(kMsgDayReady) > 0; }));
  for (int minute : {0, 600, 607}) {
    const bool covered = minute == 600 || minute == 607;
    EXPECT_EQ(core->m_dayMap[1 * 1440 + minute] != 0, covered) << minute;
    EXPECT_EQ(core->m_dayMap[kDayMapAudioRow * 1440 + minute] != 0, covered) << minute;
  }
  core->SetAudioOn(true);
  ASSERT_TRUE(playToEnd(kModePlayFrom, clip1));
  std::map<int, std::vector<std::int64_t>> got;
  for (auto& p : pictures()) got[p.camera].push_back(static_cast<std::int64_t>(p.time) * 1000 + p.ms);
  ASSERT_EQ(got.size(), 4u);
  for (auto& [cam, times] : got) EXPECT_EQ(times, recordedTimes()) << "camera " << cam;
  EXPECT_GT(main.count(kMsgAudioBlock), 0u);

  // Going back to idle ends the session.
  core->CancelLoading(true);
  EXPECT_EQ(core->m_pCurReader, nullptr);
  EXPECT_NE(core->m_nSourceType, core->m_nRemoteType);
  EXPECT_FALSE(core->ReqRecTimeInfo(kDay1 + 3600));
  // No secret in what the recorder logged.
  EXPECT_EQ(recorder->log().find(DigestText("secret")), std::string::npos);
}

TEST_F(RemoteDay, FailuresGiveDistinctCodes) {
  make("14", 1);
  serve();
  start(1);
  struct Case {
    const char* what;
    const char* id;
    std::string digest;
    BYTE protocol;
    bool deadPort;
    LONG code;
  } cases[] = {
      {"wrong password", "operator", DigestText("wrong"), 1, false, kErrRemoteLoginRefused},
      {"unknown id", "nobody", DigestText("secret"), 1, false, kErrRemoteLoginRefused},
      {"no login", "", "", 0, false, kErrRemoteAnonymous},
      {"nothing listening", "operator", DigestText("secret"), 1, true, kErrRemoteUnreachable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    login(c.id, c.digest, c.protocol, c.deadPort ? 1 : 0);
    EXPECT_EQ(connect(), c.code);
    EXPECT_EQ(core->m_pCurReader, nullptr);
  }
  // The modem form is not served.
  core->SetNetwork(false, "5551234", 9763, 1, 0);
  EXPECT_EQ(connect(), kErrRemoteModem);
  // The login fields set the next connection only: right ones connect now.
  login("operator", DigestText("secret"));
  EXPECT_EQ(connect(), 0);
}

TEST_F(RemoteDay, RecorderGoneDuringPlayAbortsTheRequest) {
  make("14", 2);
  serve();
  start(2, true);
  login("operator", DigestText("secret"));
  ASSERT_EQ(connect(), 0);
  main.notices.clear();
  ASSERT_TRUE(core->ReqRecTimeInfo(kDay1 + 3600));
  ASSERT_TRUE(main.pumpUntil([&] { return main.count(kMsgDayReady) > 0; }));
  main.notices.clear();
  core->SetPlaybackMode(kModePlayFrom, clip1, 0, true);
  ASSERT_TRUE(main.pumpUntil([&] { return main.count(kMsgImageReady) >= 2; }));
  recorder->stop(true);
  ASSERT_TRUE(main.pumpUntil([&] { return main.count(kMsgPlaybackEnd) > 0; }, 15s));
  EXPECT_EQ(main.count(kMsgAbort), 1u);
}

}  // namespace

// ---- The query side ------------------------------------------------------------------

class QueryDay : public MadeDay {
 protected:
  // Only `cams` shown, as the query's single-picture layout does.
  void showOnly(std::initializer_list<int> cams) {
    for (int c = 0; c < kMaxCameras; ++c) core->VisibleOffCam(c);
    for (int c : cams) core->VisibleOnCam(c);
  }
  // A find-all pass as the main window runs it: `first` from `from`, then
  // `step` after every answer (`message` with w 1) until the end notice
  // (w 0). Picture passes are modes 12 and 8 with single images, text-in
  // passes modes 20 and 18 with transaction notices.
  // `inspect` sees every answer while entry 0 and the records hold it.
  std::vector<Notice> pass(int first, int step, UINT message, std::int32_t from,
                           const std::function<void(const Notice&)>& inspect = nullptr) {
    main.notices.clear();
    main.onNotice = [&](const Notice& n) {
      if (n.message != message || n.w != 1) return;
      if (inspect) inspect(n);
      core->SetPlaybackMode(step, 0, 0, true);
    };
    core->SetPlaybackMode(first, from, 0, true);
    EXPECT_TRUE(main.pumpUntil([&] { return passEnded(message); }, 60s));
    main.onNotice = nullptr;
    return main.of(message);
  }
  std::vector<Notice> picturePass(std::int32_t from, const std::function<void(const Notice&)>& inspect = nullptr) {
    return pass(kModePlayFrom, kModeNext, kMsgSingleImage, from, inspect);
  }
  std::vector<Notice> textPass(std::int32_t from) {
    return pass(kModeTextInQuery, kModeTextInNext, kMsgTextInItem, from);
  }
  bool passEnded(UINT message) const {
    for (const auto& n : main.notices)
      if ((n.message == message && n.w == 0) || n.message == kMsgError) return true;
    return false;
  }
  // What ordinary play delivers of the shown cameras from `from`.
  std::vector<Notice> played(std::int32_t from) {
    EXPECT_TRUE(playToEnd(kModePlayFrom, from));
    return pictures();
  }
};

TEST_F(QueryDay, PicturePassStepsThroughTheShownCamerasAsSingleImages) {
  make("14", 4);
  start(2);
  ASSERT_TRUE(openDay(kDatesLocal, kDay1));
  showOnly({2});
  const std::vector<Notice> want = played(clip1);
  ASSERT_EQ(want.size(), recordedTimes().size());

  core->BeginQuery();
  EXPECT_TRUE(core->m_bQueryMode);
  std::vector<Notice> got = picturePass(clip1);
  // Every picture once, each a single image whose entry 0 and record were
  // filled before the notice, then one end notice; nothing of ordinary play.
  // The pass goes on past the loaded day into the source's later day (its
  // 2 s clip), as a search of a period over several days must.
  ASSERT_EQ(got.size(), want.size() + kLaterDay + 1);
  EXPECT_EQ(got.back().w, 0u);
  got.pop_back();
  for (std::size_t i = want.size(); i < got.size(); ++i) {
    EXPECT_EQ(got[i].camera, 2);
    EXPECT_EQ(got[i].time / 86400, kDay3 / 86400) << i;
  }
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].l, 2);
    EXPECT_EQ(got[i].camera, 2);
    EXPECT_EQ(std::make_pair(got[i].time, got[i].ms), std::make_pair(want[i].time, want[i].ms)) << i;
    EXPECT_EQ(got[i].hash, want[i].hash) << i;
    EXPECT_EQ(got[i].status, want[i].status) << i;
  }
  EXPECT_EQ(main.count(kMsgImageReady), 0u);
  EXPECT_EQ(main.count(kMsgPlaybackEnd), 0u);
  EXPECT_EQ(main.notices.back().message, kMsgSingleImage);
  EXPECT_EQ(core->stats()->damaged.load(), 0u);

  // A pass from the middle of the second clip starts there; one from a
  // time before the source's first day finds the first day's pictures.
  got = picturePass(clip2 + 2);
  ASSERT_EQ(got.size(), 10u + kLaterDay + 1);
  EXPECT_EQ(got[0].time, clip2 + 2);
  got = picturePass(kDay1 - 30 * 86400);
  ASSERT_EQ(got.size(), want.size() + kLaterDay + 1);
  EXPECT_EQ(got[0].time, clip1);

  // Out of query mode the same request plays on as before, in the loaded
  // day alone.
  core->EndQuery(clip1);
  EXPECT_FALSE(core->m_bQueryMode);
  EXPECT_EQ(played(clip2 + 2).size(), 10u);
}

TEST_F(QueryDay, DecodeOffDeliversTheRecordsAndLeavesEntryZero) {
  make("14", 4);
  start(2);
  ASSERT_TRUE(openDay(kDatesLocal, kDay1));
  showOnly({1});
  core->BeginQuery();
  core->setDecode(false);
  std::memset(main.entry0(), 0xA5, 176 * 144 * 3 / 2);
  std::vector<Notice> got = picturePass(clip1);
  ASSERT_FALSE(got.empty());
  got.pop_back();
  ASSERT_EQ(got.size(), recordedTimes().size() + kLaterDay);
  for (std::size_t i = 0; i < recordedTimes().size(); ++i) {
    EXPECT_EQ(static_cast<std::int64_t>(got[i].time) * 1000 + got[i].ms, recordedTimes()[i]);
    // The event marks are there for an event-kind match.
    bool motion = false;
    for (const auto& m : manifest.motion) motion |= m.camera == 1 && got[i].time >= m.start && got[i].time < m.end;
    EXPECT_EQ((got[i].status & kOsdStatusM) != 0, motion) << got[i].time;
  }
  for (std::size_t i = 0; i < 176 * 144 * 3 / 2; ++i) ASSERT_EQ(main.entry0()[i], 0xA5) << i;
  // Decoding on again: pictures land in entry 0.
  core->setDecode(true);
  got = picturePass(clip2);
  ASSERT_EQ(got.size(), 20u + kLaterDay + 1);
  EXPECT_NE(main.entry0()[0], 0xA5);
}

TEST_F(QueryDay, StopDuringAPictureStepEndsThePassAndTheNextPassIsWhole) {
  make("14", 4);
  start(2);
  ASSERT_TRUE(openDay(kDatesLocal, kDay1));
  showOnly({2});
  const std::vector<Notice> want = played(clip1);
  ASSERT_GT(want.size(), 8u);
  core->BeginQuery();
  // The stop comes in the main window's handler of the fifth picture,
  // instead of the next step or right behind it.
  for (bool stepFirst : {false, true}) {
    SCOPED_TRACE(stepFirst ? "step, then stop" : "stop instead of the step");
    main.notices.clear();
    int answers = 0;
    main.onNotice = [&](const Notice& n) {
      if (n.message != kMsgSingleImage || n.w != 1) return;
      if (++answers < 5) {
        core->SetPlaybackMode(kModeNext, 0, 0, true);
        return;
      }
      if (stepFirst) core->SetPlaybackMode(kModeNext, 0, 0, true);
      core->SetPlaybackMode(kModeStop, 0, 0, true);
    };
    core->SetPlaybackMode(kModePlayFrom, clip1, 0, true);
    ASSERT_TRUE(main.pumpUntil([&] { return answers >= 5; }));
    main.pumpUntil([] { return false; }, 150ms);  // nothing more comes
    main.onNotice = nullptr;
    EXPECT_EQ(main.count(kMsgSingleImage), 5u);
    EXPECT_FALSE(core->IsPlaying());
    // A new pass meets every picture again, each as played.
    std::vector<Notice> got = picturePass(clip1);
    ASSERT_EQ(got.size(), want.size() + kLaterDay + 1);
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i].hash, want[i].hash) << i;
  }
  EXPECT_EQ(core->stats()->damaged.load(), 0u);
}

TEST_F(QueryDay, WithheldCameraIsNeverShownPlayedOrSearched) {
  make("14", 4);
  start(2);
  ASSERT_TRUE(openDay(kDatesLocal, kDay1));
  BYTE permitted[kMaxCameras];
  std::memset(permitted, 1, sizeof permitted);
  permitted[1] = 0;
  core->setAvailableCamera(permitted);
  showOnly({0, 1, 2});
  const BYTE* shown = core->GetVisibleCam();
  EXPECT_EQ(std::vector<BYTE>(shown, shown + 4), (std::vector<BYTE>{1, 0, 1, 0}));
  std::set<int> cams;
  for (const auto& n : played(clip2)) cams.insert(n.camera);
  EXPECT_EQ(cams, (std::set<int>{0, 2}));
  core->BeginQuery();
  cams.clear();
  for (const auto& n : picturePass(clip2))
    if (n.w == 1) cams.insert(n.camera);
  EXPECT_EQ(cams, (std::set<int>{0, 2}));
  core->m_bTextInQuery = 1;
  for (const auto& n : textPass(clip1)) EXPECT_NE(n.l, 1);
  // Permission given back: the camera asked for shows again.
  std::memset(permitted, 1, sizeof permitted);
  core->setAvailableCamera(permitted);
  EXPECT_EQ(core->GetVisibleCam()[1], 1);
}

TEST_F(QueryDay, TextInPassFindsEveryTransactionWithItsRecord) {
  make("14", 4);
  start(2);
  ASSERT_TRUE(openDay(kDatesLocal, kDay1));
  showOnly({0, 1, 2, 3});
  core->BeginQuery();
  // Without the text-in switch there is no text-in search.
  main.notices.clear();
  core->SetPlaybackMode(kModeTextInQuery, clip1, 0, true);
  ASSERT_TRUE(main.pumpUntil([&] { return main.count(kMsgError) > 0; }));
  EXPECT_EQ(main.count(kMsgTextInItem), 0u);

  core->m_bTextInQuery = 1;
  std::vector<Notice> got = textPass(clip1);
  // Every transaction from the time on, the later day's too.
  std::vector<store::Manifest::TextIn> want;
  for (const auto& t : manifest.textIn)
    if (t.time >= clip1) want.push_back(t);
  ASSERT_EQ(want.size(), 6u);  // two a clip
  ASSERT_EQ(got.size(), want.size() + 1);
  EXPECT_EQ(got.back().w, 0u);
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].w, 1u);
    EXPECT_EQ(got[i].l, want[i].camera);
    EXPECT_EQ(got[i].camera, want[i].camera);
    EXPECT_EQ(got[i].time, want[i].time);
    EXPECT_EQ(got[i].ms, 0);
    ASSERT_EQ(static_cast<int>(got[i].lines.size()), want[i].lines);
    char total[32];
    std::snprintf(total, sizeof total, "TOTAL  %lld.%02lld", static_cast<long long>(want[i].totalCents / 100),
                  static_cast<long long>(want[i].totalCents % 100));
    EXPECT_EQ(got[i].lines.back(), total);
    // The camera's record keeps its last transaction's time.
    bool last = true;
    for (std::size_t j = i + 1; j < want.size(); ++j) last = last && want[j].camera != want[i].camera;
    if (last) EXPECT_EQ(core->GetOSDData(want[i].camera)->textInTime, want[i].time);
  }
  EXPECT_EQ(main.count(kMsgImageReady) + main.count(kMsgSingleImage) + main.count(kMsgTextInRedraw), 0u);
  // A pass from after the last transaction ends at once.
  got = textPass(want.back().time + 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].w, 0u);
}

// Two cameras with a transaction in the same second at the same frame value:
// the sequence picks between them.
TEST_F(Playback, ResultRowPlaysTheChosenTransaction) {
  const std::int32_t t0 = kDay1 + 5 * 3600;
  writeStore((diskD / "KTBANK").string(), {{0, t0, 30}, {1, t0, 30}}, 1);  // both at t0 + 1, ms 500
  start();
  ASSERT_TRUE(openDay(kDatesLocal, kDay1));
  core->BeginQuery();
  struct Case {
    int sequence;
    int camera;  // -1: no such transaction
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, -1}}) {
    SCOPED_TRACE(c.sequence);
    main.notices.clear();
    core->SetPlaybackMode(kModeTextInResult, t0 + 1, (c.sequence << 11) + 500, true);
    const std::size_t want = c.camera < 0 ? 1 : 2;
    ASSERT_TRUE(main.pumpUntil([&] { return main.count(kMsgSingleImage) + main.count(kMsgTextInItem) >= want; }));
    main.pumpUntil([] { return false; }, 100ms);  // nothing else follows
    std::vector<std::pair<UINT, WPARAM>> order;
    for (const auto& n : main.notices)
      if (n.message != kMsgStatus) order.emplace_back(n.message, n.w);
    if (c.camera < 0) {
      // No such transaction: the picture at the time alone.
      EXPECT_EQ(order, (std::vector<std::pair<UINT, WPARAM>>{{kMsgSingleImage, 1}}));
      continue;
    }
    // The camera's picture first (the row's image), then its transaction.
    ASSERT_EQ(order, (std::vector<std::pair<UINT, WPARAM>>{{kMsgSingleImage, 1}, {kMsgTextInItem, 1}}));
    EXPECT_EQ(main.notices.back().l, c.camera);
    EXPECT_EQ(main.of(kMsgSingleImage)[0].camera, c.camera);
    EXPECT_GE(static_cast<std::int64_t>(main.of(kMsgSingleImage)[0].time) * 1000 + main.of(kMsgSingleImage)[0].ms,
              (static_cast<std::int64_t>(t0) + 1) * 1000 + 500);
    const OSDData* o = core->GetOSDData(c.camera);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->textInTime, t0 + 1);
    EXPECT_EQ(o->textInSubSecond * 4, 500);
  }
  // Out of query mode the row plays on from its transaction, which is the
  // first one redrawn.
  core->EndQuery(t0);
  main.notices.clear();
  core->SetPlaybackMode(kModeTextInResult, t0 + 1, (1 << 11) + 500, true);
  ASSERT_TRUE(main.pumpUntil([&] { return main.count(kMsgPlaybackEnd) > 0; }));
  ASSERT_FALSE(main.of(kMsgTextInRedraw).empty());
  EXPECT_EQ(main.of(kMsgTextInRedraw)[0].l, 1);
  EXPECT_EQ(main.count(kMsgTextInRedraw), 1u);
}

TEST_F(Playback, ImageRequestMakesTheNextPictureASingleImage) {
  const std::int32_t t0 = kDay1 + 6 * 3600;
  Made made = writeStore((diskD / "KTBANK").string(), {{0, t0, 30}});
  start();
  ASSERT_TRUE(openDay(kDatesLocal, kDay1));
  // Explicit time with its millisecond: play starts at t0 + 1.5 s, the
  // first picture answering the image request, the rest ordinary.
  main.notices.clear();
  core->BeginQueryImage();
  core->SetPlaybackMode(kModeExplicitTime, t0 + 1, 500, true);
  ASSERT_TRUE(main.pumpUntil([&] { return main.count(kMsgPlaybackEnd) > 0; }));
  const auto single = main.of(kMsgSingleImage);
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].w, 1u);
  EXPECT_EQ(static_cast<std::int64_t>(single[0].time) * 1000 + single[0].ms, made.times[0][15]);
  EXPECT_EQ(single[0].hash, made.hashes[0][15]);
  EXPECT_EQ(main.count(kMsgImageReady), 14u);
  // Taken back before a picture came: ordinary play.
  main.notices.clear();
  core->BeginQueryImage();
  core->EndQueryImage();
  core->SetPlaybackMode(kModeExplicitTime, t0 + 1, 500, true);
  ASSERT_TRUE(main.pumpUntil([&] { return main.count(kMsgPlaybackEnd) > 0; }));
  EXPECT_EQ(main.count(kMsgSingleImage), 0u);
}

// The block scene: the decoded pictures show the block inside its rectangle
// exactly in the manifest's block spans, the records carry the flag spans,
// and the receipts read back line for line, Korean ones too.
TEST_F(QueryDay, BlockSceneMatchesItsManifest) {
  make("14", 2, "--scene blocks");
  ASSERT_FALSE(manifest.blocks.empty());
  start(2);
  ASSERT_TRUE(openDay(kDatesLocal, kDay1));
  core->BeginQuery();
  for (int cam : {0, 1}) {
    SCOPED_TRACE(cam);
    showOnly({cam});
    const store::Manifest::Block* rect = nullptr;
    for (const auto& b : manifest.blocks)
      if (b.camera == cam) rect = &b;
    ASSERT_NE(rect, nullptr);
    int checked = 0;
    picturePass(clip1, [&](const Notice& n) {
      ASSERT_EQ(n.camera, cam);
      const BYTE* y = main.entry0();
      int inside = 0, outside = 0;
      for (int r = 0; r < 144; ++r)
        for (int c = 0; c < 176; ++c) {
          if (y[r * 176 + c] < 180) continue;
          (c >= rect->left && c < rect->right && r >= rect->top && r < rect->bottom ? inside : outside)++;
        }
      bool want = false;
      for (const auto& b : manifest.blocks) want |= b.camera == cam && n.time >= b.start && n.time < b.end;
      EXPECT_EQ(inside > 0, want) << n.time;
      EXPECT_EQ(outside, 0) << n.time;
      std::map<char, bool> flag;
      for (const auto& e : manifest.events)
        if (e.camera == cam && n.time >= e.start && n.time < e.end) flag[e.kind] = true;
      EXPECT_EQ((n.status & kOsdStatusM) != 0, flag['M']) << n.time;
      EXPECT_EQ((n.status & kOsdStatusS) != 0, flag['S']) << n.time;
      EXPECT_EQ((n.flags & kOsdMarkO) != 0, flag['O']) << n.time;
      EXPECT_EQ((n.flags & kOsdMarkV1) != 0, flag['V']) << n.time;
      EXPECT_EQ((n.flags & kOsdMarkI) != 0, flag['I']) << n.time;
      // Analytics marks come with the analytics bit, or no query counts them.
      EXPECT_EQ((n.flags & kOsdMarkV3) != 0, flag['V'] || flag['I']) << n.time;
      ++checked;
    });
    EXPECT_EQ(checked, 50 + static_cast<int>(kLaterDay));
  }
  showOnly({0, 1});
  core->m_bTextInQuery = 1;
  bool korean = false;
  int receipts = 0;
  for (const Notice& n : textPass(clip1)) {
    if (n.w != 1) continue;
    ++receipts;
    std::vector<std::string> want;
    for (const auto& l : manifest.textLines)
      if (l.camera == n.camera && l.time == n.time) want.push_back(l.text);
    EXPECT_EQ(n.lines, want) << n.time;
    for (const auto& l : n.lines) korean |= l.find("영수증") != std::string::npos;
  }
  EXPECT_EQ(receipts, static_cast<int>(manifest.textIn.size()));
  EXPECT_TRUE(korean);
}

// A text-in search is not bounded by the loaded day: it starts on any day
// of the recording and steps on across midnight, and a chosen row moves the
// place the next step goes on from.
TEST_F(QueryDay, TextInSearchGoesAcrossTheDaysWhicheverIsLoaded) {
  make("14", 4);
  start(2);
  ASSERT_TRUE(openDay(kDatesLocal, kDay3));
  showOnly({0, 1, 2, 3});
  core->BeginQuery();
  core->m_bTextInQuery = 1;
  auto timesOf = [](const std::vector<Notice>& got) {
    std::vector<std::pair<LONG, int>> out;
    for (const Notice& n : got)
      if (n.w == 1) out.emplace_back(n.time, n.camera);
    return out;
  };
  auto recorded = [&](std::int32_t from) {
    std::vector<std::pair<LONG, int>> out;
    for (const auto& t : manifest.textIn)
      if (t.time >= from) out.emplace_back(t.time, t.camera);
    return out;
  };
  ASSERT_EQ(recorded(kDay3).size(), 2u);
  struct Case {
    const char* what;
    std::int32_t from;
  };
  for (const Case c : {Case{"from an earlier day", kDay1}, Case{"from a day without recording", kDay1 + 86400},
                       Case{"from within the loaded day", kDay3}}) {
    SCOPED_TRACE(c.what);
    const std::vector<Notice> got = textPass(c.from);
    EXPECT_EQ(timesOf(got), recorded(c.from));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().w, 0u);
  }

  // With the first day loaded, a row of its second clip plays (the
  // transaction's picture, then the transaction); the next step is the
  // transaction after it, and the steps go on into the later day.
  main.notices.clear();
  ASSERT_TRUE(core->ReqRecTimeInfo(kDay1 + 3600));
  ASSERT_TRUE(main.pumpUntil([&] { return main.count(kMsgDayReady) > 0; }));
  const std::vector<std::pair<LONG, int>> all = recorded(clip1);
  ASSERT_EQ(all.size(), 6u);
  const auto& row = manifest.textIn[2];
  ASSERT_EQ(std::make_pair(static_cast<LONG>(row.time), row.camera), all[2]);
  main.notices.clear();
  core->SetPlaybackMode(kModeTextInResult, row.time, 0, true);
  ASSERT_TRUE(main.pumpUntil([&] { return main.count(kMsgTextInItem) > 0; }));
  EXPECT_EQ(main.of(kMsgTextInItem)[0].time, row.time);
  std::vector<Notice> got = pass(kModeTextInNext, kModeTextInNext, kMsgTextInItem, 0);
  const std::vector<std::pair<LONG, int>> after(all.begin() + 3, all.end());
  EXPECT_EQ(timesOf(got), after);
}

}  // namespace playback_test
