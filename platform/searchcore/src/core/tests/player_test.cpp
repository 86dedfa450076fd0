#include "player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <tuple>

#include "h264_decoder.h"
#include "h264_fixture.h"
#include "vox_g726.h"

namespace vistrel::searchcore::engine {
namespace {

using namespace std::chrono_literals;

// The most a test waits for the player to reach a state. Only a limit for a
// player that never gets there: a passing test goes on as soon as it does,
// and a build slowed as a whole (ThreadSanitizer's) takes several times as
// long as a plain one.
constexpr auto kStateWait = 60s;

std::uint64_t hashOf(const YuvPicture& p) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint8_t b : p.packed()) h = (h ^ b) * 1099511628211ull;
  return h ^ (static_cast<std::uint64_t>(p.width) << 32) ^ p.height;
}

struct Event {
  char kind;  // 'p' picture, 'a' audio, 't' text
  int camera;
  std::int64_t timeMs;
  std::int64_t clockMs;
  std::uint64_t hash;
  int step;
  std::vector<std::int16_t> pcm;
  bool newRun;
};

class RecordingOutput : public PlayOutput {
 public:
  PlayClock* clock = nullptr;
  std::chrono::milliseconds pictureDelay{0};

  bool picture(const IndexItem& item, const YuvPicture& pic, int step, Cancel& cancel) override {
    push({'p', item.camera, item.timeMs, clock->nowMs(), hashOf(pic), step, {}, false});
    return !cancel.cancelled();
  }
  bool audio(const IndexItem& item, const std::int16_t* pcm, std::size_t n, bool newRun, Cancel& cancel) override {
    push({'a', item.camera, item.timeMs, clock->nowMs(), 0, 0, {pcm, pcm + n}, newRun});
    return !cancel.cancelled();
  }
  bool textIn(const IndexItem& item, const std::vector<std::uint8_t>&, Cancel& cancel) override {
    push({'t', item.camera, item.timeMs, clock->nowMs(), 0, 0, {}, false});
    return !cancel.cancelled();
  }
  void ended(bool endForm, Cancel&) override {
    std::lock_guard lock(m);
    ends.push_back(endForm);
    cv.notify_all();
  }
  void aborted() override {
    std::lock_guard lock(m);
    ++aborts;
    cv.notify_all();
  }
  bool waitAborts(std::size_t n, std::chrono::milliseconds timeout = kStateWait) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, timeout, [&] { return aborts >= n; });
  }
  void push(Event e) {
    std::lock_guard lock(m);
    events.push_back(std::move(e));
    cv.notify_all();
  }
  bool waitEnds(std::size_t n, std::chrono::milliseconds timeout = kStateWait) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, timeout, [&] { return ends.size() >= n; });
  }
  std::vector<Event> pictures() {
    std::lock_guard lock(m);
    std::vector<Event> out;
    for (auto& e : events)
      if (e.kind == 'p') out.push_back(e);
    return out;
  }
  std::vector<Event> all() {
    std::lock_guard lock(m);
    return events;
  }
  void clear() {
    std::lock_guard lock(m);
    events.clear();
    ends.clear();
  }

  std::mutex m;
  std::condition_variable cv;
  std::vector<Event> events;
  std::vector<bool> ends;
  std::size_t aborts = 0;
};

// A slow main window: each picture takes `delay` of real time.
class SlowOutput : public RecordingOutput {
 public:
  bool picture(const IndexItem& item, const YuvPicture& pic, int step, Cancel& cancel) override {
    std::this_thread::sleep_for(pictureDelay);
    return RecordingOutput::picture(item, pic, 0 * step, cancel);
  }
};

constexpr std::int64_t kBase = 1'700'000'000'000;

// A recording: `cams` cameras of 176x144 at `fps`, `frames` pictures each,
// a key picture every `gop`, and optionally audio blocks (G.726 32 kbit/s,
// 250 ms each) on every camera.
struct Recording {
  std::vector<IndexItem> index;
  std::shared_ptr<testing::MemoryStore> store = std::make_shared<testing::MemoryStore>();
  std::vector<std::vector<std::uint64_t>> refHashes;  // per camera, per frame

  Recording(int cams, int frames, int gop, int fps, bool audio = false, int width = 176, int height = 144) {
    refHashes.resize(cams);
    for (int c = 0; c < cams; ++c) {
      auto units = testing::encodeStream(width, height, frames, gop, c + 1);
      H264Decoder dec;
      for (int n = 0; n < frames; ++n) {
        YuvPicture p;
        dec.decode(units[n].data(), units[n].size(), p);
        refHashes[c].push_back(hashOf(p));
        IndexItem it;
        it.timeMs = kBase + n * 1000 / fps + c;
        it.camera = static_cast<std::int16_t>(c);
        it.kind = n % gop == 0 ? ItemKind::KeyPicture : ItemKind::Picture;
        it.payloadSize = static_cast<std::uint32_t>(units[n].size());
        it.handle = store->add(std::move(units[n]));
        index.push_back(it);
      }
      if (audio) {
        std::minstd_rand rng(c);
        for (std::int64_t t = 0; t < frames * 1000 / fps; t += 250) {
          std::vector<std::uint8_t> block(1000);
          for (auto& b : block) b = static_cast<std::uint8_t>(rng());
          IndexItem it;
          it.timeMs = kBase + t + c;
          it.camera = static_cast<std::int16_t>(c);
          it.kind = ItemKind::Audio;
          it.audioRate = 2;
          it.handle = store->add(std::move(block));
          index.push_back(it);
        }
      }
    }
    Player::sortIndex(index);
  }
  // The reference hash of a delivered picture.
  std::uint64_t ref(const Event& e) const {
    const int n = static_cast<int>(std::lround((e.timeMs - kBase - e.camera) * 30 / 1000.0));
    return refHashes[e.camera][n];
  }
};

struct Rig {
  DecoderPool pool;
  ManualClock manual{1000};
  SteadyClock steady;
  std::atomic<std::int32_t> delay{1000};
  std::unique_ptr<RecordingOutput> out;
  std::unique_ptr<Player> player;

  explicit Rig(const Recording& rec, int threads = 2, bool realClock = false,
               std::unique_ptr<RecordingOutput> o = std::make_unique<RecordingOutput>())
      : pool(threads), out(std::move(o)) {
    PlayClock& clock = realClock ? static_cast<PlayClock&>(steady) : manual;
    out->clock = &clock;
    player = std::make_unique<Player>(pool, *out, clock);
    player->frameDelay = &delay;
    player->load(rec.index, rec.store);
  }
};

TEST(Player, PlayFromATimeDeliversVisibleCamerasInTimeOrderThenEnds) {
  Recording rec(4, 20, 5, 30);
  Rig rig(rec);
  rig.player->visible[2] = false;
  const std::int64_t from = kBase + 7 * 1000 / 30;  // inside a group: decoding starts at its key
  rig.player->request(12, from, 0);
  ASSERT_TRUE(rig.out->waitEnds(1));
  EXPECT_TRUE(rig.out->ends[0]);  // end form
  auto pics = rig.out->pictures();
  std::vector<std::int64_t> expected;
  for (auto& it : rec.index)
    if (isPicture(it.kind) && it.camera != 2 && it.timeMs >= from) expected.push_back(it.timeMs);
  ASSERT_EQ(pics.size(), expected.size());
  for (std::size_t i = 0; i < pics.size(); ++i) {
    EXPECT_EQ(pics[i].timeMs, expected[i]);
    EXPECT_NE(pics[i].camera, 2);
    EXPECT_EQ(pics[i].hash, rec.ref(pics[i])) << "picture " << i;
  }
  EXPECT_EQ(rig.player->stats.damaged, 0u);
}

TEST(Player, PaceFollowsRecordedTimesScaledByFrameDelay) {
  Recording rec(2, 12, 4, 30);
  struct Case {
    int mode, delay;
    bool allFrames;
    double scale;
  } cases[] = {{3, 1000, false, 1.0}, {4, 1000, true, 0.25}, {4, 500, true, 0.125}, {4, 0, true, 0.0},
               {4, 1000, false, 0.25}};
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " delay " + std::to_string(c.delay));
    Rig rig(rec);
    rig.delay = c.delay;
    rig.player->playAllFrames = c.allFrames;
    rig.player->request(c.mode, 0, 0);
    ASSERT_TRUE(rig.out->waitEnds(1));
    auto pics = rig.out->pictures();
    const std::size_t keys = 2 * 3, all = 24;
    // Fast forward without play-all-frames shows the key pictures only.
    ASSERT_EQ(pics.size(), c.mode == 4 && !c.allFrames ? keys : all);
    for (auto& p : pics) {
      const double want = (p.timeMs - pics[0].timeMs) * c.scale;
      EXPECT_NEAR(static_cast<double>(p.clockMs - pics[0].clockMs), want, 1.0);
    }
  }
}

TEST(Player, SkipAndDecodeOffThinOutOrStripThePictures) {
  Recording rec(2, 12, 4, 30);
  struct Case {
    int skip;
    bool decode;
    std::size_t pictures;
  } cases[] = {{0, true, 24}, {2, true, 8}, {10, true, 4}, {0, false, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE("skip " + std::to_string(c.skip));
    Rig rig(rec);
    rig.player->skip = c.skip;
    rig.player->decode = c.decode;
    rig.player->request(3, 0, 0);
    ASSERT_TRUE(rig.out->waitEnds(1));
    auto pics = rig.out->pictures();
    ASSERT_EQ(pics.size(), c.pictures);
    for (auto& p : pics) {
      // Without decoding the record comes without a picture.
      if (c.decode) {
        EXPECT_EQ(p.hash, rec.ref(p));
      } else {
        EXPECT_EQ(p.hash, hashOf(YuvPicture{}));
      }
      const int n = static_cast<int>(std::lround((p.timeMs - kBase - p.camera) * 30 / 1000.0));
      EXPECT_EQ(n % (c.skip + 1), 0);
    }
  }
}

TEST(Player, BackwardPlayGivesTheForwardPicturesInReverse) {
  Recording rec(3, 14, 5, 30);
  Rig fwd(rec), back(rec, 3);
  fwd.player->request(3, 0, 0);
  back.player->request(1, 0, 0);
  ASSERT_TRUE(fwd.out->waitEnds(1));
  ASSERT_TRUE(back.out->waitEnds(1));
  auto f = fwd.out->pictures(), b = back.out->pictures();
  ASSERT_EQ(f.size(), 42u);
  ASSERT_EQ(b.size(), f.size());
  for (std::size_t i = 0; i < f.size(); ++i) {
    const Event& r = b[b.size() - 1 - i];
    EXPECT_EQ(r.timeMs, f[i].timeMs);
    EXPECT_EQ(r.hash, f[i].hash);
  }
  // Backward pace runs the recorded gaps the other way.
  for (auto& p : b) EXPECT_NEAR(static_cast<double>(p.clockMs - b[0].clockMs), b[0].timeMs - p.timeMs, 1.0);
}

TEST(Player, BackwardPlayHoldsABoundedShareOfALongGroup) {
  // Two cameras, each one group of 60 pictures (176x144: 38,016 bytes each).
  Recording rec(2, 60, 60, 30);
  constexpr std::size_t kPic = 176 * 144 * 3 / 2;
  struct Case {
    std::size_t budget;
    std::size_t keptPerCamera;  // evenly spread from the group's last picture
  } cases[] = {{Player::kDefaultBackwardBudget, 60}, {10 * kPic, 5}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("budget " + std::to_string(c.budget));
    Rig rig(rec, 2);
    rig.player->backwardBudgetBytes = c.budget;
    rig.player->request(1, 0, 0);
    ASSERT_TRUE(rig.out->waitEnds(1));
    auto pics = rig.out->pictures();
    ASSERT_EQ(pics.size(), 2 * c.keptPerCamera);
    const std::size_t stride = (60 + c.keptPerCamera - 1) / c.keptPerCamera;
    std::map<int, std::vector<int>> frames;
    for (auto& p : pics) {
      const int n = static_cast<int>(std::lround((p.timeMs - kBase - p.camera) * 30 / 1000.0));
      frames[p.camera].push_back(n);
      EXPECT_EQ(p.hash, rec.ref(p));
    }
    for (auto& [cam, f] : frames) {
      ASSERT_EQ(f.size(), c.keptPerCamera);
      for (std::size_t k = 0; k < f.size(); ++k) EXPECT_EQ(f[k], 59 - static_cast<int>(k * stride)) << cam;
    }
    EXPECT_EQ(rig.player->stats.skippedMemory.load(), 2 * (60 - c.keptPerCamera));
    EXPECT_LE(rig.player->stats.heldPeakBytes.load(), std::max(c.budget, 2 * kPic));
    EXPECT_GT(rig.player->stats.heldPeakBytes.load(), 0u);
  }
}

TEST(Player, BackwardPlayOfLargestPicturesStaysInItsBudget) {
  Recording rec(1, 12, 12, 30, false, 1920, 1200);
  Rig rig(rec, 2);
  rig.player->backwardBudgetBytes = 3 * kMaxPictureBytes;
  rig.player->request(1, 0, 0);
  ASSERT_TRUE(rig.out->waitEnds(1));
  std::vector<int> frames;
  for (auto& p : rig.out->pictures()) {
    frames.push_back(static_cast<int>(std::lround((p.timeMs - kBase) * 30 / 1000.0)));
    EXPECT_EQ(p.hash, rec.ref(p));
  }
  EXPECT_EQ(frames, (std::vector<int>{11, 7, 3}));
  EXPECT_EQ(rig.player->stats.skippedMemory.load(), 9u);
  EXPECT_LE(rig.player->stats.heldPeakBytes.load(), 3 * kMaxPictureBytes);
}

// A store that can no longer be read after `okReads` reads (a disk gone).
class VanishingStore : public testing::MemoryStore {
 public:
  explicit VanishingStore(const testing::MemoryStore& s, int okReads) : MemoryStore(s), left_(okReads) {}
  bool read(const IndexItem& item, std::vector<std::uint8_t>& out) override {
    if (left_-- <= 0) {
      out.clear();
      return false;
    }
    return MemoryStore::read(item, out);
  }
  bool lastReadLost() const override { return left_ < 0; }

 private:
  std::atomic<int> left_;
};

TEST(Player, StoreLostUnderARunAbortsItInsteadOfEnding) {
  Recording rec(2, 30, 10, 30);
  for (int mode : {3, 1, 8, 9}) {
    SCOPED_TRACE(mode);
    Rig rig(rec);
    rig.player->load(rec.index, std::make_shared<VanishingStore>(*rec.store, mode >= 8 ? 0 : 12));
    rig.player->request(mode, 0, 0);
    ASSERT_TRUE(rig.out->waitAborts(1));
    rig.player->stop();
    EXPECT_TRUE(rig.out->ends.empty());
    EXPECT_EQ(rig.out->aborts, 1u);
    EXPECT_LT(rig.out->pictures().size(), 12u);
    EXPECT_EQ(rig.player->stats.damaged.load(), 0u);
    EXPECT_EQ(rig.player->stats.aborts.load(), 1u);
  }
}

TEST(Player, StepsMoveOnePictureEachWay) {
  Recording rec(2, 10, 4, 30);
  Rig rig(rec);
  rig.player->visible[1] = false;
  rig.player->request(5, 0, 0);  // first picture of camera 0
  auto waitCount = [&](std::size_t n) {
    for (int i = 0; i < 1000 && rig.out->pictures().size() < n; ++i) std::this_thread::sleep_for(2ms);
    return rig.out->pictures().size() == n;
  };
  ASSERT_TRUE(waitCount(1));
  struct Step {
    int mode, form;
    std::int64_t frame;
  } steps[] = {{8, 3, 1}, {8, 3, 2}, {8, 3, 3}, {8, 3, 4}, {6, 4, 3}, {6, 4, 2}};
  std::size_t n = 1;
  for (const Step& s : steps) {
    rig.player->request(s.mode, 0, 0);
    ASSERT_TRUE(waitCount(++n));
    const Event e = rig.out->pictures().back();
    EXPECT_EQ(e.step, s.form);
    EXPECT_EQ(e.camera, 0);
    EXPECT_EQ(e.timeMs, kBase + s.frame * 1000 / 30);
    EXPECT_EQ(e.hash, rec.refHashes[0][s.frame]);
  }
  // Nothing before the first picture: the stop form of the end notice.
  rig.player->request(5, 0, 0);
  ASSERT_TRUE(waitCount(++n));
  rig.player->request(6, 0, 0);
  ASSERT_TRUE(rig.out->waitEnds(1));
  EXPECT_FALSE(rig.out->ends[0]);
}

TEST(Player, AudioBlocksAreTheDecodedBlocksNoneLostOrRepeated) {
  Recording rec(2, 30, 10, 30, true);
  Rig rig(rec);
  rig.player->audioOn = true;
  rig.player->request(3, 0, 0);
  ASSERT_TRUE(rig.out->waitEnds(1));
  // Reference: every camera's blocks through its own decoder, in order.
  std::map<int, void*> dec;
  std::vector<Event> got;
  for (auto& e : rig.out->all())
    if (e.kind == 'a') got.push_back(e);
  std::size_t k = 0;
  for (auto& it : rec.index) {
    if (it.kind != ItemKind::Audio) continue;
    ASSERT_LT(k, got.size());
    const Event& e = got[k++];
    EXPECT_EQ(e.timeMs, it.timeMs);
    EXPECT_EQ(e.newRun, k == 1);
    if (!dec[it.camera]) {
      dec[it.camera] = vox_g726_CreateObject();
      vox_g726_DecoderInit(dec[it.camera], 2);
    }
    std::vector<std::uint8_t> codes;
    rec.store->read(it, codes);
    std::vector<std::int16_t> pcm(codes.size() * 2);
    int bytes = 0;
    vox_g726_convert2LinearPCM(dec[it.camera], codes.data(), pcm.data(), static_cast<int>(codes.size()), &bytes, 1,
                               false);
    pcm.resize(bytes / 2);
    EXPECT_EQ(e.pcm, pcm);
  }
  EXPECT_EQ(k, got.size());
  EXPECT_EQ(k, 2u * 4);
  for (auto& [c, o] : dec) vox_g726_DestroyObject(o);
}

TEST(Player, SlowMainWindowMakesPicturesSkippedNeverAudio) {
  Recording rec(4, 45, 15, 30, true);  // 1.5 s of recording
  auto slow = std::make_unique<SlowOutput>();
  slow->pictureDelay = 20ms;  // the recording brings a picture every ~8 ms
  Rig rig(rec, 2, true, std::move(slow));
  rig.player->audioOn = true;
  rig.player->request(3, 0, 0);
  ASSERT_TRUE(rig.out->waitEnds(1));
  const auto& st = rig.player->stats;
  EXPECT_GT(st.skippedLate.load(), 0u);
  EXPECT_EQ(st.delivered + st.skippedLate, 180u);
  std::size_t audio = 0;
  for (auto& it : rec.index) audio += it.kind == ItemKind::Audio;
  EXPECT_EQ(st.audioBlocks.load(), audio);
  // Delivered pictures still come in time order.
  auto pics = rig.out->pictures();
  for (std::size_t i = 1; i < pics.size(); ++i) EXPECT_LE(pics[i - 1].timeMs, pics[i].timeMs);
}

// Waits until `n` pictures came.
bool waitPictures(RecordingOutput& out, std::size_t n) {
  std::unique_lock lock(out.m);
  return out.cv.wait_for(lock, kStateWait, [&] {
    std::size_t k = 0;
    for (auto& e : out.events) k += e.kind == 'p';
    return k >= n;
  });
}

TEST(Player, NewRequestAndStopEndTheRunningOnePromptly) {
  Recording rec(2, 60, 10, 30);
  auto slow = std::make_unique<SlowOutput>();
  slow->pictureDelay = 5ms;
  Rig rig(rec, 2, true, std::move(slow));
  rig.player->request(3, 0, 0);
  EXPECT_TRUE(rig.player->playing());  // from the request on
  ASSERT_TRUE(waitPictures(*rig.out, 3));
  const std::int64_t from = kBase + 1500;
  rig.player->request(12, from, 0);  // replaces the first run, which posts no end
  {
    // Stopped while the second run plays.
    std::unique_lock lock(rig.out->m);
    ASSERT_TRUE(rig.out->cv.wait_for(lock, kStateWait, [&] {
      return std::any_of(rig.out->events.begin(), rig.out->events.end(),
                         [&](const Event& e) { return e.kind == 'p' && e.timeMs >= from; });
    }));
  }
  auto t0 = std::chrono::steady_clock::now();
  rig.player->stop();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
  EXPECT_FALSE(rig.player->playing());
  EXPECT_TRUE(rig.out->ends.empty());
  EXPECT_EQ(rig.out->aborts, 0u);  // replaced and stopped runs end silently
  auto pics = rig.out->pictures();
  ASSERT_FALSE(pics.empty());
  // Once the second run's first picture came, nothing earlier followed.
  auto first = std::find_if(pics.begin(), pics.end(), [&](const Event& e) { return e.timeMs >= from; });
  ASSERT_NE(first, pics.end());
  for (auto it = first; it != pics.end(); ++it) EXPECT_GE(it->timeMs, from);
}

// A main window that is stopped while a picture is on its way to it: the
// `held`-th picture waits for the run's cancel and never goes out, as a
// stop that comes between the pacing and the hand-over leaves it.
class StoppedBeforeHandOver : public RecordingOutput {
 public:
  std::size_t held = 5;
  bool heldPicture(const IndexItem& item, std::shared_ptr<const YuvPicture> pic, int step, Cancel& cancel,
                   bool& handedOver) override {
    {
      std::unique_lock lock(m);
      if (++seen != held) {
        lock.unlock();
        return RecordingOutput::heldPicture(item, std::move(pic), step, cancel, handedOver);
      }
      reached = true;
      cv.notify_all();
    }
    cancel.waitFor([] { return false; });
    handedOver = false;
    return false;
  }
  std::size_t seen = 0;
  bool reached = false;
};

TEST(Player, AStopBeforeAPictureWentOutLeavesTheStepsOnTheLastOneShown) {
  Recording rec(1, 20, 5, 30);
  auto frameOf = [](const Event& e) { return static_cast<int>(std::lround((e.timeMs - kBase) * 30 / 1000.0)); };
  struct Case {
    int play, step, move;  // the play mode, the step after the stop, and where it goes from the last shown
  } cases[] = {{3, 8, +1}, {3, 6, -1}, {1, 8, +1}, {1, 6, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("play " + std::to_string(c.play) + " then " + std::to_string(c.step));
    auto out = std::make_unique<StoppedBeforeHandOver>();
    StoppedBeforeHandOver& held = *out;
    Rig rig(rec, 2, false, std::move(out));
    rig.player->request(c.play, 0, 0);
    {
      std::unique_lock lock(held.m);
      ASSERT_TRUE(held.cv.wait_for(lock, kStateWait, [&] { return held.reached; }));
    }
    rig.player->stop();
    auto pics = rig.out->pictures();
    ASSERT_EQ(pics.size(), held.held - 1);
    const int last = frameOf(pics.back());
    EXPECT_EQ(rig.player->positionMs(), pics.back().timeMs);
    rig.player->request(c.step, 0, 0);
    ASSERT_TRUE(waitPictures(*rig.out, held.held));
    EXPECT_EQ(frameOf(rig.out->pictures().back()), last + c.move);
  }
}

// A main window busy with the first picture until the test lets it go.
class HeldFirstPicture : public RecordingOutput {
 public:
  bool heldPicture(const IndexItem& item, std::shared_ptr<const YuvPicture> pic, int step, Cancel& cancel,
                   bool& handedOver) override {
    {
      std::unique_lock lock(m);
      if (!busy) {
        busy = true;
        cv.notify_all();
        cv.wait(lock, [&] { return released; });
      }
    }
    return RecordingOutput::heldPicture(item, std::move(pic), step, cancel, handedOver);
  }
  void release() {
    std::lock_guard lock(m);
    released = true;
    cv.notify_all();
  }
  bool busy = false, released = false;
};

TEST(Player, AStepLooksWithTheCamerasShownWhenItWasAskedFor) {
  // The main window tells the core its cameras by switching every camera
  // off and the shown ones on again; a step asked for just before must not
  // see its camera hidden in between.
  Recording rec(2, 10, 5, 30);
  auto out = std::make_unique<HeldFirstPicture>();
  HeldFirstPicture& held = *out;
  Rig rig(rec, 2, false, std::move(out));
  rig.player->visible[1] = false;
  rig.player->request(5, 0, 0);  // camera 0's first picture, which the main window is busy with
  {
    std::unique_lock lock(held.m);
    ASSERT_TRUE(held.cv.wait_for(lock, kStateWait, [&] { return held.busy; }));
  }
  rig.player->request(8, 0, 0);  // NEXT, queued behind it
  rig.player->visible[0] = false;
  held.release();
  {
    // Its picture, or the end a step that found none posts.
    std::unique_lock lock(held.m);
    ASSERT_TRUE(held.cv.wait_for(lock, kStateWait, [&] { return held.events.size() >= 2 || !held.ends.empty(); }));
  }
  rig.player->visible[0] = true;
  EXPECT_TRUE(rig.out->ends.empty()) << "NEXT found no picture";
  const Event e = rig.out->pictures().back();
  EXPECT_EQ(e.camera, 0);
  EXPECT_EQ(e.timeMs, kBase + 1000 / 30);
}

TEST(Player, DamagedFramesAreSkippedCountedAndLaterFramesPlay) {
  Recording rec(1, 20, 5, 30, true);
  // Frame 2 cannot be read, frame 6 is junk, the key picture 10 is cut
  // short, one audio block has an odd length.
  std::vector<const IndexItem*> pics, audio;
  for (auto& it : rec.index) (isPicture(it.kind) ? pics : audio).push_back(&it);
  rec.store->drop(pics[2]->handle);
  rec.store->at(pics[6]->handle).assign(200, 0x11);
  rec.store->at(pics[10]->handle).resize(12);
  rec.store->at(audio[1]->handle).resize(999);
  Rig rig(rec);
  rig.player->audioOn = true;
  rig.player->request(3, 0, 0);
  ASSERT_TRUE(rig.out->waitEnds(1));
  EXPECT_GE(rig.player->stats.damaged.load(), 4u);
  auto got = rig.out->pictures();
  // Frames 0-1, 5 and the next intact group 15-19 play, each as recorded.
  std::set<int> frames;
  for (auto& e : got) {
    const int n = static_cast<int>(std::lround((e.timeMs - kBase) * 30 / 1000.0));
    frames.insert(n);
    if (n < 2 || n >= 15) {
      EXPECT_EQ(e.hash, rec.refHashes[0][n]);
    }
  }
  for (int n : {0, 1, 5, 15, 16, 17, 18, 19}) EXPECT_TRUE(frames.count(n)) << n;
  EXPECT_FALSE(frames.count(2));
  EXPECT_FALSE(frames.count(10));
}

// A main window that holds each picture until the test lets it go, taking
// no notice of a raised cancel flag.
class GateOutput : public RecordingOutput {
 public:
  bool picture(const IndexItem& item, const YuvPicture& pic, int step, Cancel& cancel) override {
    {
      std::unique_lock lock(gateMutex);
      ++waiting;
      gateCv.notify_all();
      gateCv.wait(lock, [&] { return open; });
    }
    return RecordingOutput::picture(item, pic, step, cancel);
  }
  void release() {
    std::lock_guard lock(gateMutex);
    open = true;
    gateCv.notify_all();
  }
  bool waitHeld(int n) {
    std::unique_lock lock(gateMutex);
    return gateCv.wait_for(lock, kStateWait, [&] { return waiting >= n; });
  }
  std::mutex gateMutex;
  std::condition_variable gateCv;
  bool open = false;
  int waiting = 0;
};

// Every visible camera's pictures at or after `from`, in the order query
// steps meet them.
std::vector<std::int64_t> visibleTimes(const Recording& rec, const std::set<int>& cams, std::int64_t from) {
  std::vector<std::int64_t> t;
  for (auto& it : rec.index)
    if (isPicture(it.kind) && cams.count(it.camera) && it.timeMs >= from) t.push_back(it.timeMs);
  return t;
}

// A span that starts inside a group of pictures (its earlier part left out,
// as a damaged bank is): FIRST shows each camera's first key picture, the
// first one that decodes.
TEST(Player, FirstOfASpanStartingInsideAGroupIsEachCamerasFirstKeyPicture) {
  Recording rec(2, 20, 8, 30);
  std::erase_if(rec.index, [](const IndexItem& it) { return it.timeMs - kBase - it.camera < 3 * 1000 / 30; });
  Rig rig(rec);
  rig.player->request(5, 0, 0);
  ASSERT_TRUE(waitPictures(*rig.out, 2));
  const auto got = rig.out->pictures();
  ASSERT_EQ(got.size(), 2u);
  for (const Event& e : got) {
    SCOPED_TRACE(e.camera);
    EXPECT_EQ(e.timeMs, kBase + 8 * 1000 / 30 + e.camera);
    EXPECT_EQ(e.hash, rec.refHashes[e.camera][8]);
  }
}

// An index read on demand that counts the items read and says which
// cameras have pictures.
class CountingSource : public ItemIndex::Source {
 public:
  CountingSource(std::vector<IndexItem> items, std::uint32_t cameras) : items_(std::move(items)), cameras_(cameras) {}
  std::size_t size() const override { return items_.size(); }
  IndexItem at(std::size_t i) const override {
    ++reads;
    return items_[i];
  }
  std::uint32_t pictureCameras() const override { return cameras_; }
  mutable std::atomic<std::size_t> reads{0};

 private:
  std::vector<IndexItem> items_;
  std::uint32_t cameras_;
};

// FIRST and LAST over a long span read the items near its start or end
// until every visible camera with pictures has its picture, not every
// item; a visible camera the index says has no pictures is not looked for.
TEST(Player, FirstAndLastReadOnlyTheItemsNearTheEndOfTheSpan) {
  Recording rec(2, 300, 10, 30);
  for (const int mode : {5, 9}) {
    SCOPED_TRACE(mode);
    Rig rig(rec);
    auto source = std::make_shared<CountingSource>(rec.index, 0b11u);
    rig.player->load(ItemIndex(source), rec.store);
    rig.player->visible[5] = true;  // shown, but recorded nothing
    rig.player->request(mode, 0, 0);
    ASSERT_TRUE(waitPictures(*rig.out, 2));
    rig.player->stop();
    const auto got = rig.out->pictures();
    ASSERT_EQ(got.size(), 2u);
    for (const Event& e : got) {
      SCOPED_TRACE(e.camera);
      const int frame = mode == 5 ? 0 : 299;
      EXPECT_EQ(e.timeMs, kBase + frame * 1000 / 30 + e.camera);
      EXPECT_EQ(e.hash, rec.refHashes[e.camera][frame]);
    }
    // The walk, and each picture's group of pictures found and decoded
    // (ten pictures a camera): a few score of the 600 items.
    EXPECT_LT(source->reads.load(), rec.index.size() / 4) << "of " << rec.index.size();
  }
}

TEST(Player, APictureSizeThatChangesMidStreamShowsRightPlayingBothWaysAndStepping) {
  // One camera whose recording changes size twice (176x144, 352x288,
  // 176x144; ten pictures each in groups of five): jobs that held pictures
  // of one size decode pictures of the other.
  Recording rec(0, 0, 5, 30);
  rec.refHashes.resize(1);
  std::vector<std::vector<std::uint8_t>> units;
  for (auto [w, h, seed] : {std::tuple{176, 144, 1}, {352, 288, 2}, {176, 144, 3}})
    for (auto& u : testing::encodeStream(w, h, 10, 5, seed)) units.push_back(std::move(u));
  H264Decoder dec;
  for (int n = 0; n < 30; ++n) {
    YuvPicture p;
    ASSERT_EQ(dec.decode(units[n].data(), units[n].size(), p), H264Decoder::Result::Picture);
    ASSERT_EQ(p.width, n / 10 == 1 ? 352 : 176);
    rec.refHashes[0].push_back(hashOf(p));
    IndexItem it;
    it.timeMs = kBase + n * 1000 / 30;
    it.kind = n % 5 == 0 ? ItemKind::KeyPicture : ItemKind::Picture;
    it.handle = rec.store->add(std::move(units[n]));
    rec.index.push_back(it);
  }
  auto frameOf = [](const Event& e) { return static_cast<int>(std::lround((e.timeMs - kBase) * 30 / 1000.0)); };
  for (int mode : {3, 1}) {
    SCOPED_TRACE(mode == 3 ? "forward" : "backward");
    Rig rig(rec, 3);
    rig.player->request(mode, 0, 0);
    ASSERT_TRUE(rig.out->waitEnds(1));
    const auto pics = rig.out->pictures();
    ASSERT_EQ(pics.size(), 30u);
    for (std::size_t k = 0; k < pics.size(); ++k) {
      EXPECT_EQ(frameOf(pics[k]), mode == 3 ? static_cast<int>(k) : 29 - static_cast<int>(k));
      EXPECT_EQ(pics[k].hash, rec.ref(pics[k])) << "picture " << k;
    }
  }
  // Every step forward from the first picture to the last, and back; in a
  // query the forward steps are decoded ahead.
  for (bool query : {false, true}) {
    SCOPED_TRACE(query ? "query steps" : "steps");
    Rig rig(rec, 3);
    rig.player->queryMode = query;
    rig.player->request(5, 0, 0);
    std::size_t n = 1;
    ASSERT_TRUE(waitPictures(*rig.out, n));
    for (int k = 0; k < 2 * 29; ++k) {
      rig.player->request(k < 29 ? 8 : 6, 0, 0);
      ASSERT_TRUE(waitPictures(*rig.out, ++n));
    }
    const auto steps = rig.out->pictures();
    ASSERT_EQ(steps.size(), n);
    for (std::size_t k = 0; k < steps.size(); ++k) {
      EXPECT_EQ(frameOf(steps[k]), k <= 29 ? static_cast<int>(k) : 58 - static_cast<int>(k));
      EXPECT_EQ(steps[k].hash, rec.ref(steps[k])) << "step " << k;
    }
  }
}

TEST(Player, QueryStepsDecodedAheadAreTheRecordedPictures) {
  // Two cameras, groups of 4, stepped as a find-all steps them, with turns
  // that make the pictures decoded ahead go unused.
  Recording rec(3, 16, 4, 30);
  struct Turn {
    int afterStep;  // after this many steps
    const char* what;
  };
  struct Case {
    const char* name;
    std::vector<Turn> turns;
  } cases[] = {
      {"straight", {}},
      {"camera hidden mid-pass", {{5, "hide1"}}},
      {"step back and on", {{6, "back"}, {9, "back"}}},
      {"jump ahead", {{3, "jump"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(rec, 2);
    rig.player->queryMode = true;
    rig.player->visible[2] = false;
    rig.player->request(12, kBase, 0);
    std::size_t n = 1;
    ASSERT_TRUE(waitPictures(*rig.out, n));
    std::set<int> cams{0, 1};
    for (int step = 1; step < 40; ++step) {
      int mode = 8;
      std::int64_t at = 0;
      for (const Turn& t : c.turns) {
        if (t.afterStep != step) continue;
        if (std::string(t.what) == "hide1") rig.player->visible[1] = false, cams.erase(1);
        if (std::string(t.what) == "back") mode = 6;
        if (std::string(t.what) == "jump") mode = 12, at = kBase + 9 * 1000 / 30;
      }
      const std::size_t ends = rig.out->ends.size();
      rig.player->request(mode, at, 0);
      // A step either brings a picture or, past the last one, the end.
      {
        std::unique_lock lock(rig.out->m);
        ASSERT_TRUE(rig.out->cv.wait_for(lock, kStateWait, [&] {
          std::size_t k = 0;
          for (auto& e : rig.out->events) k += e.kind == 'p';
          return k > n || rig.out->ends.size() > ends;
        }));
        if (rig.out->ends.size() > ends) break;
      }
      ++n;
      const Event e = rig.out->pictures().back();
      EXPECT_TRUE(cams.count(e.camera)) << "step " << step;
      EXPECT_EQ(e.hash, rec.ref(e)) << "step " << step << " mode " << mode;
    }
    // A straight pass meets every picture of both cameras once, in order.
    if (c.turns.empty()) {
      std::vector<std::int64_t> got;
      for (auto& e : rig.out->pictures()) got.push_back(e.timeMs);
      EXPECT_EQ(got, visibleTimes(rec, {0, 1}, kBase));
    }
    EXPECT_EQ(rig.player->stats.damaged.load(), 0u);
  }
}

TEST(Player, ARequestReplacesTheRunningOneWithoutWaitingAndStopWaits) {
  Recording rec(1, 12, 4, 30);
  auto gate = std::make_unique<GateOutput>();
  GateOutput& g = *gate;
  Rig rig(rec, 1, false, std::move(gate));
  rig.player->queryMode = true;
  rig.player->request(12, kBase, 0);
  ASSERT_TRUE(g.waitHeld(1));  // the main window holds the first picture
  // The next step is taken at once, though the first run still hands over.
  auto step = std::async(std::launch::async, [&] { rig.player->request(8, 0, 0); });
  const bool returned = step.wait_for(2s) == std::future_status::ready;
  EXPECT_TRUE(returned);
  // stop() waits for the run that still hands over.
  auto stopped = std::async(std::launch::async, [&] { rig.player->stop(); });
  EXPECT_EQ(stopped.wait_for(50ms), std::future_status::timeout);
  g.release();
  ASSERT_EQ(stopped.wait_for(kStateWait), std::future_status::ready);
  step.wait();
  // The held picture was the one shown; the dropped step brought nothing
  // and no run posted an end.
  auto pics = rig.out->pictures();
  ASSERT_EQ(pics.size(), 1u);
  EXPECT_EQ(pics[0].hash, rec.refHashes[0][0]);
  EXPECT_TRUE(rig.out->ends.empty());
  EXPECT_FALSE(rig.player->playing());

  // A step queued behind a held picture runs when the main window lets go.
  rig.out->clear();
  rig.player->request(12, kBase + 4 * 1000 / 30, 0);
  ASSERT_TRUE(waitPictures(*rig.out, 1));
  rig.player->request(8, 0, 0);
  ASSERT_TRUE(waitPictures(*rig.out, 2));
  auto two = rig.out->pictures();
  EXPECT_EQ(two[0].hash, rec.refHashes[0][4]);
  EXPECT_EQ(two[1].hash, rec.refHashes[0][5]);
}

TEST(Player, StopOrANewRequestDuringAQueryPassLeavesTheDecodersRight) {
  Recording rec(2, 30, 10, 30);
  struct Case {
    const char* name;
    int stopAfter;  // steps before the interruption
    int then;       // 2 stop, 3 play, 12 a query step from a time
  } cases[] = {{"stop", 4, 2}, {"stop at a group end", 9, 2}, {"play", 6, 3}, {"jump", 7, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(rec, 2);
    rig.player->queryMode = true;
    rig.player->visible[1] = false;
    rig.player->request(12, kBase, 0);
    ASSERT_TRUE(waitPictures(*rig.out, 1));
    for (int s = 1; s <= c.stopAfter; ++s) {
      rig.player->request(8, 0, 0);
      ASSERT_TRUE(waitPictures(*rig.out, static_cast<std::size_t>(s) + 1));
    }
    // The interruption comes while the next step is on its way.
    rig.player->request(8, 0, 0);
    if (c.then == 2) {
      rig.player->stop();
      const std::size_t after = rig.out->pictures().size();
      std::this_thread::sleep_for(20ms);
      EXPECT_EQ(rig.out->pictures().size(), after);
      EXPECT_LE(after, static_cast<std::size_t>(c.stopAfter) + 2);
      EXPECT_TRUE(rig.out->ends.empty());
      EXPECT_FALSE(rig.player->playing());
      // The pass starts again from a time.
      rig.out->clear();
      const std::int64_t from = kBase + 12 * 1000 / 30;
      rig.player->request(12, from, 0);
      ASSERT_TRUE(waitPictures(*rig.out, 1));
      rig.player->request(8, 0, 0);
      ASSERT_TRUE(waitPictures(*rig.out, 2));
    } else if (c.then == 3) {
      rig.player->queryMode = false;
      rig.out->clear();
      rig.player->request(3, 0, 0);
      ASSERT_TRUE(rig.out->waitEnds(1));
    } else {
      rig.out->clear();
      rig.player->request(12, kBase + 21 * 1000 / 30, 0);
      ASSERT_TRUE(waitPictures(*rig.out, 1));
      for (int s = 0; s < 3; ++s) {
        rig.player->request(8, 0, 0);
        ASSERT_TRUE(waitPictures(*rig.out, static_cast<std::size_t>(s) + 2));
      }
    }
    auto pics = rig.out->pictures();
    ASSERT_FALSE(pics.empty());
    for (auto& e : pics) EXPECT_EQ(e.hash, rec.ref(e)) << e.timeMs - kBase;
    EXPECT_EQ(rig.player->stats.damaged.load(), 0u);
  }
}

// With decoding off a query's next steps go out from the thread that asks
// for them while the worker is idle, every few steps from the worker; either
// way the pass gives every picture of the shown camera once, in order, and
// ends once behind the last.
TEST(Player, AQueryPassWithoutDecodingStepsOnTheAskingThreadAndMissesNoPicture) {
  class AtOnceOutput : public RecordingOutput {
   public:
    bool handsOverAtOnce() override { return true; }
    bool picture(const IndexItem& item, const YuvPicture& pic, int step, Cancel& cancel) override {
      {
        std::lock_guard lock(m);
        (std::this_thread::get_id() == asker ? here : worker)++;
      }
      return RecordingOutput::picture(item, pic, step, cancel);
    }
    std::thread::id asker = std::this_thread::get_id();
    int here = 0, worker = 0;
  };
  constexpr int kFrames = 100;
  Recording rec(2, kFrames, 10, 30);
  Rig rig(rec, 2, false, std::make_unique<AtOnceOutput>());
  auto& out = static_cast<AtOnceOutput&>(*rig.out);
  rig.player->queryMode = true;
  rig.player->decode = false;
  rig.player->visible[1] = false;
  rig.player->request(12, kBase, 0);
  ASSERT_TRUE(waitPictures(out, 1));
  for (int s = 1; s < kFrames; ++s) {
    rig.player->request(8, 0, 0);
    ASSERT_TRUE(waitPictures(out, static_cast<std::size_t>(s) + 1)) << s;
  }
  rig.player->request(8, 0, 0);
  ASSERT_TRUE(out.waitEnds(1));
  EXPECT_EQ(out.ends, std::vector<bool>{false});
  const auto pics = out.pictures();
  ASSERT_EQ(pics.size(), static_cast<std::size_t>(kFrames));
  for (int n = 0; n < kFrames; ++n) {
    EXPECT_EQ(pics[static_cast<std::size_t>(n)].camera, 0);
    EXPECT_EQ(pics[static_cast<std::size_t>(n)].timeMs, kBase + n * 1000 / 30) << n;
  }
  EXPECT_GT(out.here, kFrames / 2);
  EXPECT_GT(out.worker, 1);  // the first, and every few steps one
}

}  // namespace
}  // namespace vistrel::searchcore::engine
