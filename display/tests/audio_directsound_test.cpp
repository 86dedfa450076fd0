// The DirectSound streaming buffer and its player over the headless sound
// device, on a clock that moves only by the sleeps of the code under test.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <limits>
#include <thread>
#include <vector>

#include "desktop/desktop.h"
#include "display/DirectSound.h"
#include "display/PlaySoundDS.h"
#include "display/SoundDevice.h"
#include "windows.h"

namespace audio_directsound_test {

namespace {

using vistrel::desktop::desktop;

// Fixture with one buffer object per test. Time and playback stand still unless the code sleeps or
// a test advances the device, so waits and cursor positions can be compared exactly.
struct DirectSoundTest : ::testing::Test {
  vistrel::win32::FakeClock clock;
  vistrel::win32::Clock* previous = nullptr;
  CDirectSound ds;

  void SetUp() override {
    previous = vistrel::win32::setClock(&clock);
    // In manual mode the device consumes bytes only when a test calls advance.
    desktop().sound().setManual(true);
    vistrel::win32::clearMessageBoxes();
  }
  void TearDown() override {
    ds.Close();
    // g_directSound is global and outlives the test, so it is closed here as well; both objects
    // are closed before the previous clock returns.
    g_directSound.Close();
    desktop().sound().setManual(false);
    vistrel::win32::setClock(previous);
  }
  // Rate and chunk are set before Open because the buffer's format and size are settled from them
  // there.
  void open(DWORD rate, DWORD chunk) {
    ds.SetSampleRate(rate);
    ds.SetChunkSize(chunk);
    ASSERT_EQ(ds.Open(), 0);
  }
  // The streaming buffer's bytes [from, from + n).
  std::vector<BYTE> bytes(DWORD from, DWORD n) {
    LPDIRECTSOUNDBUFFER b = ds.GetStreamBuffer();
    void *p1, *p2;
    DWORD n1, n2;
    EXPECT_EQ(b->Lock(from, n, &p1, &n1, &p2, &n2, 0), DS_OK);
    // Lock returns a second part when a range wraps, but only the first is copied, so callers must
    // ask for ranges that end within the buffer.
    std::vector<BYTE> out(static_cast<BYTE*>(p1), static_cast<BYTE*>(p1) + n1);
    b->Unlock(p1, n1, p2, n2);
    return out;
  }
  // Writes straight into the buffer, past the object under test, so none of its positions move.
  void poke(DWORD from, DWORD n, BYTE value) {
    LPDIRECTSOUNDBUFFER b = ds.GetStreamBuffer();
    void *p1, *p2;
    DWORD n1, n2;
    ASSERT_EQ(b->Lock(from, n, &p1, &n1, &p2, &n2, 0), DS_OK);
    std::memset(p1, value, n1);
    b->Unlock(p1, n1, p2, n2);
  }
  DWORD playCursor() {
    DWORD play = 0, write = 0;
    EXPECT_EQ(ds.GetStreamBuffer()->GetCurrentPosition(&play, &write), DS_OK);
    return play;
  }
  bool bufferPlays() {
    DWORD status = 0;
    EXPECT_EQ(ds.GetStreamBuffer()->GetStatus(&status), DS_OK);
    return (status & DSBSTATUS_PLAYING) != 0;
  }
  // Milliseconds the call slept.
  template <class F>
  ULONGLONG slept(F f) {
    // The tick count follows the fake clock, so the result is the exact sum of the sleeps and not
    // a measured time.
    const ULONGLONG before = GetTickCount64();
    f();
    return GetTickCount64() - before;
  }
};

// An audio slot together with the memory it points to. The slot holds a raw pointer into data, so
// the block must outlive every write that uses it.
struct Block {
  std::vector<BYTE> data;
  AudioSlot slot;
  // The write length is separate from the memory size so that a test can pass 0 and let WriteBlock
  // fill in one chunk.
  Block(DWORD bytes, BYTE value, DWORD writeLength) : data(bytes, value) {
    slot.pData = data.data();
    slot.dwLength = writeLength;
    slot.dwWriteLength = writeLength;
  }
};

TEST_F(DirectSoundTest, ChunkAndBufferFollowTheRateAndTheRequestedChunk) {
  // At 8000 samples a second a request of 1000 is raised to 2000, and 16001 comes out as 16000,
  // which is one second of 16-bit mono sound.
  const struct {
    DWORD rate, requested, chunk;
  } cases[] = {{8000, 16000, 16000}, {16000, 32000, 32000}, {8000, 1000, 2000}, {8000, 16001, 16000}};
  for (const auto& c : cases) {
    ds.SetSampleRate(c.rate);
    // The setter returns the request as given; the adjusted size is read from the state after
    // Open.
    EXPECT_EQ(ds.SetChunkSize(c.requested), c.requested);
    ASSERT_EQ(ds.Open(), 0);
    const CDirectSound::State s = ds.GetState();
    EXPECT_EQ(s.chunk, c.chunk) << c.rate << " " << c.requested;
    // With a chunk of 16000 bytes the buffer is 1024000 bytes, or 64 seconds at 8000 samples a
    // second.
    EXPECT_EQ(s.bufferSize, 64 * c.chunk);
    // The format record is byte-packed: its fields are compared as values,
    // not bound to the comparison's references at addresses they may not
    // be aligned to.
    EXPECT_EQ(DWORD{s.format.nAvgBytesPerSec}, 2 * c.rate);
    WAVEFORMATEX made{};
    ASSERT_EQ(ds.GetStreamBuffer()->GetFormat(&made, sizeof made, nullptr), DS_OK);
    EXPECT_EQ(DWORD{made.nSamplesPerSec}, c.rate);
    EXPECT_EQ(WORD{made.wBitsPerSample}, 16);
    EXPECT_EQ(WORD{made.nChannels}, 1);
    EXPECT_EQ(bytes(64 * c.chunk - 4, 4).size(), 4u) << "the buffer holds 64 chunks";
    ASSERT_EQ(ds.Close(), 0);
    EXPECT_EQ(ds.GetDevice(), nullptr);
    EXPECT_EQ(vistrel::dsound::testing::liveBuffers(), 0) << "Close releases every buffer";
  }
}

TEST_F(DirectSoundTest, StartSilencesTheBufferAndTheFirstWriteWaitsBeforePlaying) {
  open(8000, 16000);
  const DWORD chunk = 16000;
  ASSERT_EQ(ds.Start(), 0);
  EXPECT_FALSE(bufferPlays()) << "Start does not play";
  Block a(chunk, 0x11, 0);
  // The first write into a stopped buffer sleeps 200 ms and leaves it playing; the writes that
  // follow do not sleep.
  EXPECT_EQ(slept([&] { EXPECT_EQ(ds.WriteBlock(&a.slot), 0); }), 200u);
  EXPECT_EQ(a.slot.dwWriteLength, chunk) << "a length of 0 is one chunk";
  EXPECT_TRUE(bufferPlays());
  // The chunk after the newest audio is silenced even when it held sound.
  poke(2 * chunk, chunk, 0x55);
  Block b(chunk, 0x22, chunk);
  EXPECT_EQ(slept([&] { EXPECT_EQ(ds.WriteBlock(&b.slot), 0); }), 0u) << "no wait while playing";
  EXPECT_EQ(bytes(0, chunk), std::vector<BYTE>(chunk, 0x11));
  EXPECT_EQ(bytes(chunk, chunk), std::vector<BYTE>(chunk, 0x22));
  EXPECT_EQ(bytes(2 * chunk, chunk), std::vector<BYTE>(chunk, 0));
  EXPECT_EQ(ds.GetState().writePos, 2 * chunk);

  // A restart puts both positions on the chunk under the play cursor and the
  // play cursor with them; the old audio is gone.
  ASSERT_TRUE(desktop().sound().advance(static_cast<int>(chunk + chunk / 2)));
  ASSERT_EQ(ds.Stop(), 0);
  EXPECT_FALSE(bufferPlays());
  ASSERT_EQ(ds.Start(), 0);
  const CDirectSound::State s = ds.GetState();
  EXPECT_EQ(s.writePos, chunk);
  EXPECT_EQ(s.silencePos, chunk);
  EXPECT_EQ(playCursor(), chunk);
  EXPECT_EQ(bytes(0, 2 * chunk), std::vector<BYTE>(2 * chunk, 0));
  EXPECT_EQ(slept([&] { EXPECT_EQ(ds.WriteBlock(&b.slot), 0); }), 200u) << "a stopped buffer waits again";
}

TEST_F(DirectSoundTest, AfterARateChangeWritingStartsWhereTheNewBufferPlays) {
  open(8000, 16000);
  ASSERT_EQ(ds.Start(), 0);
  Block slow(16000, 0x11, 16000);
  // Five chunks leave the write position at 80000. Carried over to the new buffer, that would be
  // two and a half of its 32000-byte chunks of silence before any sound.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(ds.WriteBlock(&slow.slot), 0);
  ASSERT_EQ(ds.GetState().writePos, 5 * 16000u);
  // The audio message handler switches the kind while the output plays on.
  ds.Close();
  // Start is not called again: the playing flag outlasts the Close, so the next write is enough to
  // set the new buffer going.
  open(16000, 32000);
  EXPECT_EQ(ds.GetState().writePos, 0u);
  EXPECT_EQ(ds.GetState().silencePos, 0u);
  // Six is the largest depth at which the player still accepts a write.
  EXPECT_LE(ds.GetQueuedChunks(), 6u) << "the next write is taken";
  Block fast(32000, 0x22, 32000);
  ASSERT_EQ(ds.WriteBlock(&fast.slot), 0);
  // Plays exactly one new chunk; a write placed anywhere but at the start would bring silence into
  // the played copy.
  ASSERT_TRUE(desktop().sound().advance(32000));
  EXPECT_EQ(desktop().sound().playedCopy(), std::vector<BYTE>(32000, 0x22)) << "no silence before the new audio";
}

TEST_F(DirectSoundTest, AWriteThatWouldWrapIsRefusedAndWritesNothing) {
  open(8000, 2000);
  const DWORD chunk = 2000;
  ASSERT_EQ(ds.Start(), 0);
  Block one(chunk, 0x33, 0);
  // Fills 63 of the 64 chunks, so the write position is 126000 in a buffer of 128000 bytes.
  for (int i = 0; i < 63; ++i) ASSERT_EQ(ds.WriteBlock(&one.slot), 0) << i;
  EXPECT_EQ(ds.GetState().writePos, 63 * chunk);
  // Two chunks from 126000 would end at 130000, past the end of the buffer. The whole block is
  // refused, not cut to the one chunk that would fit.
  Block two(2 * chunk, 0x44, 2 * chunk);
  EXPECT_EQ(ds.WriteBlock(&two.slot), E_FAIL);
  EXPECT_EQ(ds.GetState().writePos, 63 * chunk);
  EXPECT_EQ(bytes(63 * chunk, chunk), std::vector<BYTE>(chunk, 0));
  EXPECT_EQ(bytes(0, chunk), std::vector<BYTE>(chunk, 0x33)) << "nothing wrapped to the start";
}

TEST_F(DirectSoundTest, QueueDepthCountsChunksAheadAndSilencesWhatWasPlayed) {
  open(8000, 16000);
  const DWORD chunk = 16000;
  EXPECT_EQ(ds.GetQueuedChunks(), 0u) << "before Start";
  ASSERT_EQ(ds.Start(), 0);
  Block a(chunk, 0x66, chunk);
  for (int i = 0; i < 6; ++i) ASSERT_EQ(ds.WriteBlock(&a.slot), 0);
  EXPECT_EQ(ds.GetQueuedChunks(), 6u);
  // Five of the six chunks are played, which leaves one ahead of the cursor.
  ASSERT_TRUE(desktop().sound().advance(static_cast<int>(5 * chunk)));
  ASSERT_EQ(playCursor(), 5 * chunk);
  // This query also does the silencing, so it has to come before the checks on the silence
  // position and the bytes.
  EXPECT_EQ(ds.GetQueuedChunks(), 1u);
  // Five chunks are played and the last two of them are kept, so chunks 0 to 2 are silenced and
  // the position is 48000.
  EXPECT_EQ(ds.GetState().silencePos, 3 * chunk) << "all but the last two played chunks";
  EXPECT_EQ(bytes(0, 3 * chunk), std::vector<BYTE>(3 * chunk, 0));
  EXPECT_EQ(bytes(3 * chunk, 3 * chunk), std::vector<BYTE>(3 * chunk, 0x66));
  ASSERT_EQ(ds.Stop(), 0);
  EXPECT_EQ(ds.GetQueuedChunks(), 0u) << "after Stop";
}

TEST_F(DirectSoundTest, ALostBufferIsRestoredAndTheBlockDropped) {
  open(8000, 16000);
  const DWORD chunk = 16000;
  ASSERT_EQ(ds.Start(), 0);
  Block a(chunk, 0x11, chunk);
  ASSERT_EQ(ds.WriteBlock(&a.slot), 0);
  // Waits go in steps of 10 ms but do not match the failures one for one: one failure costs 10 ms
  // and three cost 20 ms.
  const struct {
    int restoreFailures;
    ULONGLONG waited;
  } cases[] = {{0, 0}, {1, 10}, {3, 20}};
  for (const auto& c : cases) {
    vistrel::dsound::testing::loseBuffers(c.restoreFailures);
    const DWORD at = ds.GetState().writePos;
    Block lost(chunk, 0x77, chunk);
    // A dropped block still returns 0, so the caller cannot tell it from a written one; only the
    // unchanged write position shows it.
    EXPECT_EQ(slept([&] { EXPECT_EQ(ds.WriteBlock(&lost.slot), 0); }), c.waited) << c.restoreFailures;
    EXPECT_EQ(ds.GetState().writePos, at) << "the block is dropped";
    DWORD status = 0;
    ASSERT_EQ(ds.GetStreamBuffer()->GetStatus(&status), DS_OK);
    EXPECT_EQ(status & DSBSTATUS_BUFFERLOST, 0u);
    // RestoreBuffer answers 1 when there was nothing to restore, and also for a null buffer.
    EXPECT_EQ(ds.RestoreBuffer(ds.GetStreamBuffer()), 1) << "not lost any more";
    // The next block is written and plays again after the wait.
    EXPECT_EQ(slept([&] { EXPECT_EQ(ds.WriteBlock(&a.slot), 0); }), 200u);
    EXPECT_TRUE(bufferPlays());
  }
  EXPECT_EQ(ds.RestoreBuffer(nullptr), 1);
}

TEST_F(DirectSoundTest, ABufferThatStaysLostDoesNotHoldUpTheUiThread) {
  open(8000, 16000);
  ASSERT_EQ(ds.Start(), 0);
  Block a(16000, 0x11, 16000);
  ASSERT_EQ(ds.WriteBlock(&a.slot), 0);
  // With this many failures no restore succeeds during the test, so only the Close can end the
  // writer's loop.
  vistrel::dsound::testing::loseBuffers(std::numeric_limits<int>::max());
  // The audio thread keeps trying to restore; the UI thread still asks for
  // the depth, closes and re-opens, and the write then gives up.
  auto write = std::async(std::launch::async, [&] { return ds.WriteBlock(&a.slot); });
  // A real sleep, not one on the fake clock: it gives the other thread time to enter the loop.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // into its restore loop
  // A lost buffer counts as empty, and the query returns while the writer is still trying to
  // restore it.
  EXPECT_EQ(ds.GetQueuedChunks(), 0u);
  ds.Close();
  ASSERT_EQ(write.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const HRESULT given = write.get();
  EXPECT_TRUE(given == 0 || given == E_FAIL) << "dropped, or refused when the Close came first";
  // Open makes a new buffer that is not lost, so the same object works again without being
  // rebuilt.
  ASSERT_EQ(ds.Open(), 0);
  ASSERT_EQ(ds.Start(), 0);
  EXPECT_EQ(ds.WriteBlock(&a.slot), 0);
}

TEST_F(DirectSoundTest, WithoutABufferEveryWriteIsRefusedAndTheProblemShownOncePerOpen) {
  Block a(16000, 0x11, 0);
  // Before any Open.
  EXPECT_EQ(ds.WriteBlock(&a.slot), E_FAIL);
  DWORD at = 0;
  EXPECT_EQ(ds.WriteSilence(at), E_FAIL);
  EXPECT_EQ(ds.GetQueuedChunks(), 0u);
  // Start returns 0 even without a buffer; the problem is reported by a message box, and the
  // second call adds none.
  EXPECT_EQ(ds.Start(), 0);
  EXPECT_EQ(ds.Start(), 0);
  EXPECT_FALSE(ds.GetState().playing);
  // No sound device.
  vistrel::dsound::testing::failNextCreate(DSERR_NODRIVER);
  EXPECT_EQ(ds.Open(), DSERR_NODRIVER);
  EXPECT_EQ(ds.GetDevice(), nullptr);
  // The failed Open allows one more message; of these three calls only the first shows it.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ds.Start(), 0);
  EXPECT_EQ(ds.WriteBlock(&a.slot), E_FAIL);
  const auto boxes = vistrel::win32::messageBoxes();
  ASSERT_EQ(boxes.size(), 2u) << "one before the first Open, one after the failed Open";
  for (const auto& box : boxes) EXPECT_EQ(box.text, "Sound decive has problem.");
  // Writes after a Close are refused as well.
  ASSERT_EQ(ds.Open(), 0);
  ASSERT_EQ(ds.Start(), 0);
  ASSERT_EQ(ds.WriteBlock(&a.slot), 0);
  ASSERT_EQ(ds.Close(), 0);
  // The flag stays set so that a change of rate can go on playing without a new Start. The write
  // below is therefore refused for want of a buffer, not because playing has stopped.
  EXPECT_TRUE(ds.GetState().playing) << "Close keeps the playing flag";
  EXPECT_EQ(ds.WriteBlock(&a.slot), E_FAIL);
  EXPECT_EQ(ds.GetQueuedChunks(), 0u);
}

TEST_F(DirectSoundTest, ReopeningOnTheUiThreadNeverMeetsAWriteInProgress) {
  // The audio thread writes and asks for the depth while the UI thread
  // switches the rate back and forth: every call either lands on a whole
  // buffer or is refused.
  ds.SetSampleRate(8000);
  ds.SetChunkSize(16000);
  ASSERT_EQ(ds.Open(), 0);
  std::atomic<bool> done{false};
  // Counts unexpected results on the audio thread, to be checked on the main thread after the
  // join.
  std::atomic<int> other{0};
  std::thread audio([&] {
    // Holds 32000 bytes, the larger of the two chunk sizes, because a length of 0 takes whichever
    // chunk is in force when the write happens.
    Block a(32000, 0x5A, 0);
    while (!done) {
      ds.Start();
      for (int i = 0; i < 8 && !done; ++i) {
        // WriteBlock stores the length it used in the slot. Without the reset, a 32000 from the
        // fast rate would be carried into a buffer with 16000-byte chunks.
        a.slot.dwWriteLength = 0;
        const HRESULT hr = ds.WriteBlock(&a.slot);
        // Accepts success, a refusal without a buffer, and the invalid-parameter answer; anything
        // else is counted.
        if (hr != 0 && hr != E_FAIL && hr != DSERR_INVALIDPARAM) ++other;
        ds.GetQueuedChunks();
      }
    }
  });
  // Even passes open the fast format and odd ones the slow, so the last pass, 299, leaves 8000
  // samples a second with 16000-byte chunks for the final write.
  for (int i = 0; i < 300; ++i) {
    ds.Close();
    const bool fast = i % 2 == 0;
    ds.SetSampleRate(fast ? 16000 : 8000);
    ds.SetChunkSize(fast ? 32000 : 16000);
    ASSERT_EQ(ds.Open(), 0);
  }
  done = true;
  audio.join();
  EXPECT_EQ(other.load(), 0);
  // The object is whole afterwards.
  Block b(32000, 0x5B, 0);
  ASSERT_EQ(ds.Start(), 0);
  EXPECT_EQ(ds.WriteBlock(&b.slot), 0);
}

TEST_F(DirectSoundTest, PlayerRefusesAWriteWhileMoreThanSixChunksWait) {
  // The player has no buffer of its own and works on g_directSound, so that object is set up here
  // instead of the fixture's.
  g_directSound.SetSampleRate(8000);
  g_directSound.SetChunkSize(16000);
  ASSERT_EQ(g_directSound.Open(), 0);
  CPlaySoundDS player;
  EXPECT_TRUE(player.IsReady());
  EXPECT_TRUE(player.Start());
  Block a(16000, 0x21, 16000);
  // The seventh write is still taken because six chunks wait before it; the eighth would find
  // seven and is refused.
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(player.Write(&a.slot)) << i;
  // Flush returns the number of waiting chunks and does not discard them, as the refused write
  // after it shows.
  EXPECT_EQ(player.Flush(), 7u);
  EXPECT_FALSE(player.Write(&a.slot)) << "seven chunks wait";
  EXPECT_EQ(g_directSound.GetState().writePos, 7 * 16000u) << "nothing written";
  EXPECT_TRUE(player.Stop());
  EXPECT_EQ(player.Flush(), 0u);
  g_directSound.Close();
  EXPECT_FALSE(player.IsReady());
  EXPECT_FALSE(player.Write(&a.slot)) << "closed";
  EXPECT_TRUE(player.Start()) << "true whatever the buffer answered";
}

TEST_F(DirectSoundTest, SoundDeviceProbeAsksTheAudioPlayersDevice) {
  using vistrel::mmsystem::testing::WaveOutState;
  using vistrel::mmsystem::testing::setWaveOutState;
  // Leaves g_directSound without a device while the wave output is present, so the first answer
  // depends on the missing device alone.
  vistrel::dsound::testing::failNextCreate(DSERR_NODRIVER);
  EXPECT_NE(g_directSound.Open(), 0);
  setWaveOutState(WaveOutState::FromDesktop);
  EXPECT_FALSE(IsSoundDeviceAvailable(g_directSound.GetDevice())) << "no DirectSound device";
  ASSERT_EQ(g_directSound.Open(), 0);
  // With a device open the wave output decides: a busy one still counts as available, an absent
  // one does not.
  const struct {
    WaveOutState state;
    bool available;
  } cases[] = {{WaveOutState::FromDesktop, true}, {WaveOutState::Busy, true}, {WaveOutState::Absent, false}};
  for (const auto& c : cases) {
    setWaveOutState(c.state);
    EXPECT_EQ(IsSoundDeviceAvailable(g_directSound.GetDevice()), c.available) << static_cast<int>(c.state);
  }
  // The wave output state is global and TearDown does not reset it, so the test puts it back for
  // those that follow.
  setWaveOutState(WaveOutState::FromDesktop);
}

}  // namespace

}  // namespace audio_directsound_test
