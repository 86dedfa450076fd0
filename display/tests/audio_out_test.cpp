// The audio output thread from the staging buffer to the headless sound
// device. Time is a clock that the test steps: each sleep of the audio
// thread waits until the test lets it go, then moves the clock and the sound
// device on by its length, so every run plays out the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "desktop/desktop.h"
#include "display/AudioOut.h"
#include "display/DirectSound.h"
#include "searchcore/FakeSearchCore.h"
#include "windows.h"

namespace audio_out_test {

namespace {

using vistrel::desktop::desktop;
using namespace std::chrono_literals;

// Sleeps of threads other than the test's own are stepped by the test.
class StepClock : public vistrel::win32::Clock {
 public:
  std::uint64_t monotonicNs() override {
    std::lock_guard<std::mutex> hold(m_);
    return ns_;
  }
  std::int64_t unixNs() override { return 1'600'000'000'000'000'000LL + static_cast<std::int64_t>(monotonicNs()); }
  void sleep(DWORD ms) override {
    std::unique_lock<std::mutex> hold(m_);
    if (std::this_thread::get_id() != test_ && !free_) {
      parkedMs_ = ms;
      ++parks_;
      changed_.notify_all();
      changed_.wait(hold, [&] { return granted_ || free_; });
      granted_ = false;
      parkedMs_ = 0;
    }
    ns_ += std::uint64_t{ms} * 1'000'000;
    hold.unlock();
    // The device plays on while the thread sleeps.
    auto& device = desktop().sound();
    if (device.isOpen()) device.advance(device.bytesPerSecond() / 1000 * static_cast<int>(ms));
  }

  std::uint64_t nowMs() { return monotonicNs() / 1'000'000; }
  // Waits (real time, bounded) until the audio thread sleeps; the length of
  // that sleep, 0 when it did not come.
  DWORD waitParked(std::chrono::milliseconds limit = 5s) {
    std::unique_lock<std::mutex> hold(m_);
    changed_.wait_for(hold, limit, [&] { return parkedMs_ != 0; });
    return parkedMs_;
  }
  // Lets the parked sleep end and waits for the next; its length or 0.
  DWORD step(std::chrono::milliseconds limit = 5s) {
    {
      std::unique_lock<std::mutex> hold(m_);
      if (parkedMs_ == 0) changed_.wait_for(hold, limit, [&] { return parkedMs_ != 0; });
      const std::uint64_t seen = parks_;
      granted_ = true;
      changed_.notify_all();
      changed_.wait_for(hold, limit, [&] { return parks_ != seen && parkedMs_ != 0; });
      if (parks_ == seen) return 0;
    }
    return parkedMs_;
  }
  // Lets the audio thread go: the sleeps do not wait any more.
  void release() {
    std::lock_guard<std::mutex> hold(m_);
    free_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable changed_;
  const std::thread::id test_ = std::this_thread::get_id();
  std::uint64_t ns_ = 0, parks_ = 0;
  DWORD parkedMs_ = 0;
  bool granted_ = false, free_ = false;
};

// Block n of a run: bytes that differ from block to block and never zero.
std::vector<BYTE> numbered(int n, int bytes) {
  std::vector<BYTE> b(static_cast<size_t>(bytes));
  for (int i = 0; i < bytes; ++i) b[static_cast<size_t>(i)] = static_cast<BYTE>(1 + (n * 37 + i * 7 + i / 251) % 251);
  return b;
}

// Where `wanted` starts in `played`, or npos.
size_t find(const std::vector<BYTE>& played, const std::vector<BYTE>& wanted) {
  auto at = std::search(played.begin(), played.end(), wanted.begin(), wanted.end());
  return at == played.end() ? std::string::npos : static_cast<size_t>(at - played.begin());
}

struct AudioOutTest : ::testing::Test {
  StepClock clock;
  vistrel::win32::Clock* previous = nullptr;
  searchcore::FakeSearchCore core{nullptr};
  IAudioOut* audio = nullptr;
  ISearchCore::ReaderFrame reader;
  int block = 0;  // the last block number pushed
  int bytes = 16000;

  void SetUp() override {
    previous = vistrel::win32::setClock(&clock);
    desktop().sound().setManual(true);
    vistrel::win32::clearMessageBoxes();
    audio = new IAudioOut;
    core.BeginSearch(nullptr, audio->m_pStagingBuffer, 1);
  }
  void TearDown() override {
    clock.release();
    if (audio) {
      audio->Quit();
      audio->ThreadJoin(nullptr);
      delete audio;
    }
    g_directSound.Close();
    desktop().sound().setManual(false);
    vistrel::win32::setClock(previous);
  }
  // The main window's audio format choice.
  void format(int rate) {
    bytes = rate * 2;
    g_directSound.SetSampleRate(static_cast<DWORD>(rate));
    g_directSound.SetChunkSize(static_cast<DWORD>(bytes));
    ASSERT_TRUE(audio->SetBlockSize(bytes));
  }
  void start(int rate) {
    format(rate);
    ASSERT_EQ(g_directSound.Open(), 0);
    ASSERT_TRUE(audio->Run());
    audio->m_pReader = &reader;
    audio->Resume();
    ASSERT_EQ(clock.waitParked(), IAudioOut::kTurnMs) << "an empty turn";
  }
  // The core stages block n and the audio message handler queues it.
  void push(int n) {
    core.Deliver(searchcore::FakeSearchCore::Audio(numbered(n, bytes)));
    ASSERT_TRUE(audio->PushBlock());
    block = n;
  }
  // Steps the clock to `untilMs`, pushing the next block each `everyMs` up to
  // block `last`.
  void run(std::uint64_t untilMs, int last = 0, std::uint64_t everyMs = 1000) {
    std::uint64_t nextPush = clock.nowMs();
    while (clock.nowMs() < untilMs) {
      if (block < last && clock.nowMs() >= nextPush) {
        push(block + 1);
        nextPush += everyMs;
      }
      ASSERT_NE(clock.step(), 0u) << "the audio thread stopped sleeping at " << clock.nowMs();
    }
  }
  // Blocks first..last follow one another in what the device played.
  void expectPlayedInOrder(const std::vector<BYTE>& played, int first, int last) {
    std::vector<BYTE> run;
    for (int n = first; n <= last; ++n) {
      const auto b = numbered(n, bytes);
      run.insert(run.end(), b.begin(), b.end());
    }
    const size_t at = find(played, run);
    ASSERT_NE(at, std::string::npos) << "blocks " << first << ".." << last << " not played back to back";
    EXPECT_TRUE(std::all_of(played.begin(), played.begin() + static_cast<long>(at), [](BYTE b) { return b == 0; }))
        << "only silence before block " << first;
    EXPECT_TRUE(std::all_of(played.begin() + static_cast<long>(at + run.size()), played.end(),
                            [](BYTE b) { return b == 0; }))
        << "only silence after block " << last;
  }
};

TEST_F(AudioOutTest, FivePushesIntoFourSlotsDropTheOldest) {
  ASSERT_TRUE(audio->SetBlockSize(16000));
  for (int n = 1; n <= 5; ++n) push(n);
  ASSERT_EQ(audio->QueuedCount(), 4);
  for (int i = 0; i < 4; ++i) {
    const AudioSlot& slot = audio->Slot(audio->QueuedAt(i));
    EXPECT_TRUE(slot.bQueued);
    EXPECT_EQ(slot.dwWriteLength, 16000u);
    EXPECT_EQ(std::vector<BYTE>(slot.pData, slot.pData + 16000), numbered(i + 2, 16000)) << "queue position " << i;
  }
  audio->Stop();
  EXPECT_TRUE(audio->m_bStopped);
  EXPECT_EQ(audio->QueuedCount(), 0);
  for (int i = 0; i < IAudioOut::kSlots; ++i) EXPECT_FALSE(audio->Slot(i).bQueued);
  EXPECT_EQ(audio->GetFreeSlot(), 0);
  audio->Resume();
  EXPECT_FALSE(audio->m_bStopped);
}

TEST_F(AudioOutTest, DeletingARunningOutputEndsItsThreadFirst) {
  format(8000);
  ASSERT_EQ(g_directSound.Open(), 0);
  for (bool playing : {false, true}) {
    auto* running = new IAudioOut;
    ASSERT_TRUE(running->Run());
    if (playing) {
      running->Resume();
      ASSERT_EQ(clock.waitParked(), IAudioOut::kTurnMs);
      clock.release();  // its sleeps run free from here
    }
    delete running;  // neither quit nor joined
  }
}

TEST_F(AudioOutTest, BlockSizesAboveTheBuffersAreRefused) {
  const struct {
    int bytes;
    bool taken;
  } cases[] = {{16000, true}, {32000, true}, {32001, false}, {64000, false}, {0, false}, {-1, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(audio->SetBlockSize(c.bytes), c.taken) << c.bytes;
    EXPECT_LE(audio->GetBlockSize(), IAudioOut::kMaxBlockBytes);
  }
  EXPECT_EQ(audio->GetBlockSize(), 32000);
}

struct AudioOutRateTest : AudioOutTest, ::testing::WithParamInterface<int> {};

TEST_P(AudioOutRateTest, NumberedBlocksReachTheDeviceUnchangedInOrder) {
  const int rate = GetParam();
  start(rate);
  run(6500, 5);
  ASSERT_EQ(block, 5);
  EXPECT_EQ(desktop().sound().sampleRate(), rate);
  expectPlayedInOrder(desktop().sound().playedCopy(), 1, 5);
  EXPECT_EQ(reader.audioRestart, 0) << "no restart on a steady run";
}

INSTANTIATE_TEST_SUITE_P(BothKinds, AudioOutRateTest, ::testing::Values(8000, 16000));

TEST_F(AudioOutTest, ARateChangeMidRunPlaysBothKinds) {
  start(8000);
  run(3500, 3);
  const auto slow = desktop().sound().playedCopy();
  expectPlayedInOrder(slow, 1, 3);
  // The audio message handler on a change of kind, then a new run.
  g_directSound.Close();
  format(16000);
  ASSERT_EQ(g_directSound.Open(), 0);
  audio->Stop();
  clock.step(200ms);  // the loop sees the stop at the end of its turn
  ASSERT_TRUE(audio->WaitUntilNotWriting(5000)) << "the loop ends its writing after the stop";
  audio->Resume();
  ASSERT_EQ(clock.waitParked(), IAudioOut::kTurnMs);
  run(clock.nowMs() + 3500, 6);
  EXPECT_EQ(desktop().sound().sampleRate(), 16000);
  expectPlayedInOrder(desktop().sound().playedCopy(), 4, 6);
}

TEST_F(AudioOutTest, ALostBufferIsRestoredAndLaterBlocksPlay) {
  start(8000);
  run(1500, 2);
  vistrel::dsound::testing::loseBuffers(1);
  run(clock.nowMs() + 5000, 6);
  const auto played = desktop().sound().playedCopy();
  EXPECT_NE(find(played, numbered(1, bytes)), std::string::npos);
  EXPECT_EQ(find(played, numbered(3, bytes)), std::string::npos) << "the block that met the lost buffer";
  const size_t at = find(played, numbered(4, bytes));
  ASSERT_NE(at, std::string::npos);
  expectPlayedInOrder(std::vector<BYTE>(played.begin() + static_cast<long>(at), played.end()), 4, 6);
  DWORD status = 0;
  ASSERT_EQ(g_directSound.GetStreamBuffer()->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
}

TEST_F(AudioOutTest, ARefusedWriteFlushesTheQueueAndRestartsTheOutput) {
  start(8000);
  // Blocks far faster than they play, one every turn, until the player
  // refuses one.
  for (int turns = 0; reader.audioRestart == 0 && turns < 60; ++turns) {
    push(block + 1);
    ASSERT_NE(clock.step(), 0u);
  }
  ASSERT_EQ(reader.audioRestart, 1) << "the core is told to restart its run";
  EXPECT_GE(block, 8) << "seven chunks were taken before the refusal";
  for (int i = 0; i < 3; ++i) ASSERT_EQ(clock.step(), IAudioOut::kTurnMs);
  EXPECT_EQ(audio->QueuedCount(), 0);
  for (int i = 0; i < IAudioOut::kSlots; ++i) EXPECT_FALSE(audio->Slot(i).bQueued) << i;
  EXPECT_LE(g_directSound.GetQueuedChunks(), 1u) << "the buffer started over";
  EXPECT_TRUE(g_directSound.GetState().playing);
  // A steady run afterwards plays without another restart.
  reader.audioRestart = 0;
  const int next = block + 1;
  run(clock.nowMs() + 4000, block + 3);
  EXPECT_EQ(reader.audioRestart, 0);
  const auto played = desktop().sound().playedCopy();
  const size_t at = find(played, numbered(next, bytes));
  ASSERT_NE(at, std::string::npos);
  expectPlayedInOrder(std::vector<BYTE>(played.begin() + static_cast<long>(at), played.end()), next, next + 2);
}

TEST_F(AudioOutTest, TenSilentSecondsStopTheBufferAndTheNextBlockPrerolls) {
  start(8000);
  push(1);
  EXPECT_EQ(clock.step(), 200u) << "the first write waits before playing";
  EXPECT_EQ(clock.step(), IAudioOut::kTurnMs) << "the turn that wrote";
  int empty = 0;
  while (g_directSound.GetState().playing && empty < 300) {
    ASSERT_EQ(clock.step(), IAudioOut::kTurnMs);
    ++empty;
  }
  EXPECT_EQ(empty, 202) << "stopped on the 202nd empty turn";
  DWORD status = 0;
  ASSERT_EQ(g_directSound.GetStreamBuffer()->GetStatus(&status), DS_OK);
  EXPECT_EQ(status & DSBSTATUS_PLAYING, 0u);
  // The loop goes on; the next block starts the output with the wait again.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(clock.step(), IAudioOut::kTurnMs);
  push(2);
  EXPECT_EQ(clock.step(), 200u);
  EXPECT_TRUE(g_directSound.GetState().playing);
  push(3);
  EXPECT_EQ(clock.step(), IAudioOut::kTurnMs);
  EXPECT_EQ(clock.step(), IAudioOut::kTurnMs) << "no wait while the buffer plays";
  run(clock.nowMs() + 2500);
  const auto played = desktop().sound().playedCopy();
  expectPlayedInOrder(std::vector<BYTE>(played.end() - 6 * bytes, played.end()), 2, 3);
}

TEST_F(AudioOutTest, AResumeWhileTheLoopEndsIsNotLost) {
  start(8000);
  for (int round = 0; round < 5; ++round) {
    audio->Stop();
    clock.step(50ms);  // the loop ends; the resume may come before or after its wait
    audio->Resume();
    ASSERT_EQ(clock.waitParked(), IAudioOut::kTurnMs) << "round " << round;
  }
  push(1);
  run(clock.nowMs() + 2000);
  expectPlayedInOrder(desktop().sound().playedCopy(), 1, 1);
}

TEST_F(AudioOutTest, WithoutASoundDeviceTheProblemShowsOncePerOpenAndTheLoopIdles) {
  format(8000);
  vistrel::dsound::testing::failNextCreate(DSERR_NODRIVER);
  ASSERT_NE(g_directSound.Open(), 0);
  ASSERT_TRUE(audio->Run());
  audio->m_pReader = &reader;
  for (int restart = 0; restart < 3; ++restart) {
    audio->Resume();
    ASSERT_EQ(clock.waitParked(), IAudioOut::kTurnMs);
    for (int n = 0; n < 3; ++n) {
      push(block + 1);
      ASSERT_EQ(clock.step(), IAudioOut::kTurnMs);
    }
    EXPECT_EQ(audio->QueuedCount(), 0) << "blocks are dropped";
    audio->Stop();
    clock.step(50ms);
  }
  EXPECT_EQ(vistrel::win32::messageBoxes().size(), 1u);
  EXPECT_EQ(reader.audioRestart, 0) << "nothing to restart";
  // A device that comes with the next Open plays; a failed Open after it
  // shows the problem once more.
  ASSERT_EQ(g_directSound.Open(), 0);
  audio->Resume();
  ASSERT_EQ(clock.waitParked(), IAudioOut::kTurnMs);
  const int next = block + 1;
  run(clock.nowMs() + 3000, next);
  expectPlayedInOrder(desktop().sound().playedCopy(), next, next);
  g_directSound.Close();
  vistrel::dsound::testing::failNextCreate(DSERR_NODRIVER);
  ASSERT_NE(g_directSound.Open(), 0);
  run(clock.nowMs() + 500, block + 2, 100);
  EXPECT_EQ(vistrel::win32::messageBoxes().size(), 2u);
  for (const auto& box : vistrel::win32::messageBoxes()) EXPECT_EQ(box.text, "Sound decive has problem.");
}

}  // namespace

}  // namespace audio_out_test
