// The headless sound device: a byte clock moved by hand or in real time, and
// the record of what it pulled.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "desktop/desktop.h"
#include "sound.h"

namespace vistrel::desktop {
namespace {

using detail::HeadlessSound;

// A pull that numbers its bytes, so gaps and repeats show.
struct Counter {
  // The number runs on across reopens of a device, so a pulled byte is expected to equal its index
  // in everything this Counter has given out, modulo 256.
  std::atomic<std::uint32_t> next{0};
  // Atomic because in real time the pull runs while the test thread is sleeping or reading the
  // counts.
  std::atomic<int> calls{0};
  SoundDevice::Pull pull() {
    return [this](std::uint8_t* out, int bytes) {
      ++calls;
      for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(next++);
    };
  }
};

TEST(DesktopSound, ManualClockPullsWholeFramesAndRecordsThem) {
  HeadlessSound dev;
  dev.setManual(true);
  Counter c;
  ASSERT_TRUE(dev.open(8000, 2, 16, c.pull()));
  EXPECT_TRUE(dev.isOpen());
  EXPECT_EQ(dev.bytesPerSecond(), 32000);
  EXPECT_EQ(dev.bytesPlayed(), 0u);
  // The frame size comes from 2 channels of 16 bits. 10 bytes are cut down to 8, and the call
  // still counts as a success.
  EXPECT_TRUE(dev.advance(10));  // 2 frames of 4 bytes
  EXPECT_EQ(dev.bytesPlayed(), 8u);
  // The remainder is dropped, not saved up: the 2 bytes cut off above plus these 3 would make
  // another frame, yet the count stays at 8.
  EXPECT_TRUE(dev.advance(3));   // less than a frame
  EXPECT_EQ(dev.bytesPlayed(), 8u);
  EXPECT_TRUE(dev.advance(200000));  // more than one internal chunk
  EXPECT_EQ(dev.bytesPlayed(), 200008u);
  const auto& played = dev.played();
  ASSERT_EQ(played.size(), 200008u);
  // Both the Counter and the record began at 0, so index and number agree modulo 256 across the
  // three advances and the chunk boundaries inside them.
  for (std::size_t i = 0; i < played.size(); ++i)
    if (played[i] != static_cast<std::uint8_t>(i)) FAIL() << "byte " << i;
  EXPECT_EQ(dev.playedCopy(), played);

  // Reopening starts a new count and a new record.
  ASSERT_TRUE(dev.open(16000, 1, 16, c.pull()));
  EXPECT_EQ(dev.bytesPlayed(), 0u);
  EXPECT_TRUE(dev.played().empty());
  dev.close();
  EXPECT_FALSE(dev.isOpen());
  // A closed device reports failure from advance, unlike the advance of less than a frame above.
  EXPECT_FALSE(dev.advance(100));
}

TEST(DesktopSound, RefusesFormatsItCannotPlay) {
  HeadlessSound dev;
  Counter c;
  struct Case {
    // Each case has one bad value: 24 bits, 3 or 0 channels, then a rate just below and one above
    // the accepted range.
    int rate, channels, bits;
  } bad[] = {{8000, 1, 24}, {8000, 3, 16}, {8000, 0, 16}, {999, 1, 16}, {200000, 1, 8}};
  for (const Case& f : bad) EXPECT_FALSE(dev.open(f.rate, f.channels, f.bits, c.pull())) << f.rate << "/" << f.channels << "/" << f.bits;
  EXPECT_FALSE(dev.open(8000, 1, 16, nullptr));
  EXPECT_FALSE(dev.isOpen());
  EXPECT_TRUE(dev.open(8000, 1, 8, c.pull()));
}

TEST(DesktopSound, RecordStopsAtItsLimitWhileTheCountGoesOn) {
  HeadlessSound dev;
  dev.setManual(true);
  Counter c;
  ASSERT_TRUE(dev.open(48000, 2, 16, c.pull()));
  // One call crosses the limit, so the device has to cut the record in the middle of an advance
  // and still count all the bytes.
  ASSERT_TRUE(dev.advance(static_cast<int>(HeadlessSound::kRecordLimit) + 4096));
  EXPECT_EQ(dev.played().size(), HeadlessSound::kRecordLimit);
  EXPECT_EQ(dev.bytesPlayed(), HeadlessSound::kRecordLimit + 4096);
}

TEST(DesktopSound, RealTimeClockRunsAtTheDeviceRateAndStopsOnClose) {
  HeadlessSound dev;
  Counter c;
  ASSERT_FALSE(dev.manual()) << "real time by default";
  ASSERT_TRUE(dev.open(16000, 1, 16, c.pull()));  // 32000 bytes a second
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  // Measured, not taken as 400 ms, because a sleep may last longer on a busy machine. At exactly
  // 0.4 s the nominal count is 12800 bytes and the bounds below are 6400 and 16360.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double played = static_cast<double>(dev.bytesPlayed());
  EXPECT_GT(played, 0.5 * 32000 * seconds);
  EXPECT_LT(played, 1.2 * 32000 * seconds + 1000);
  EXPECT_EQ(dev.bytesPlayed() % 2, 0u);

  // Manual mode stops the clock; advance still works.
  dev.setManual(true);
  // Read after setManual has returned, so this also checks that no pull is still under way then. A
  // clock left running would add about 1600 bytes in the 50 ms below.
  const std::uint64_t stopped = dev.bytesPlayed();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(dev.bytesPlayed(), stopped);
  dev.advance(100);
  EXPECT_EQ(dev.bytesPlayed(), stopped + 100);
  // Back to real time before closing, so that close() has a running clock to stop.
  dev.setManual(false);

  dev.close();
  const int calls = c.calls;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(c.calls, calls) << "no pull after close() returned";
  // The record spans real time, manual and real time again; a byte lost or repeated at a switch
  // would shift all the numbers after it.
  const auto record = dev.playedCopy();
  for (std::size_t i = 0; i < record.size(); ++i)
    if (record[i] != static_cast<std::uint8_t>(i)) FAIL() << "byte " << i;
}

TEST(DesktopSound, ClosingFromInsideThePullDoesNotHang) {
  HeadlessSound dev;
  std::atomic<int> calls{0};
  // The pull closes the device that is calling it, so close() must not wait here for the running
  // pull to end: that wait would never finish.
  ASSERT_TRUE(dev.open(8000, 1, 8, [&](std::uint8_t* out, int bytes) {
    std::fill(out, out + bytes, 0x80);
    if (++calls == 1) dev.close();
  }));
  // Waits up to a second (100 times 10 ms), so a slow start of the clock doesn't fail the test.
  for (int i = 0; i < 100 && dev.isOpen(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(dev.isOpen());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(calls, 1);
}

TEST(DesktopSound, CaptureKeepsWhatWasPulledSinceTheMarkInOneFormat) {
  HeadlessSound dev;
  dev.setManual(true);
  SoundDevice::Capture c;
  EXPECT_FALSE(dev.captured(c));  // no mark yet
  Counter counter;
  ASSERT_TRUE(dev.open(8000, 1, 16, counter.pull()));
  ASSERT_TRUE(dev.advance(100));
  // The 100 bytes pulled so far lie before the mark, so the first captured byte will be number
  // 100.
  dev.mark();
  ASSERT_TRUE(dev.captured(c));
  EXPECT_TRUE(c.pcm.empty());
  ASSERT_TRUE(dev.advance(300));
  dev.close();
  // Reopened in the same format, the capture goes on.
  ASSERT_TRUE(dev.open(8000, 1, 16, counter.pull()));
  ASSERT_TRUE(dev.advance(200));
  ASSERT_TRUE(dev.captured(c));
  EXPECT_EQ(c.sampleRate, 8000);
  EXPECT_EQ(c.channels, 1);
  EXPECT_EQ(c.bits, 16);
  // 300 bytes before the close and 200 after the reopening; the 100 from before the mark are left
  // out.
  ASSERT_EQ(c.pcm.size(), 500u);
  for (std::size_t i = 0; i < c.pcm.size(); ++i)
    if (c.pcm[i] != static_cast<std::uint8_t>(100 + i)) FAIL() << "byte " << i;
  // Another format: only its bytes are kept, all are counted.
  ASSERT_TRUE(dev.open(22050, 2, 8, counter.pull()));
  ASSERT_TRUE(dev.advance(64));
  ASSERT_TRUE(dev.captured(c));
  EXPECT_EQ(c.sampleRate, 22050);
  EXPECT_EQ(c.channels, 2);
  EXPECT_EQ(c.bits, 8);
  EXPECT_EQ(c.pcm.size(), 64u);
  // 100 + 300 + 200 bytes were pulled in the old format, so the first one in the new format is
  // number 600, which is 88 as a byte.
  EXPECT_EQ(c.pcm[0], static_cast<std::uint8_t>(600));
  // 500 bytes in the old format and 64 in the new one.
  EXPECT_EQ(c.bytesSinceMark, 564u);
  // A new mark starts empty.
  dev.mark();
  ASSERT_TRUE(dev.captured(c));
  EXPECT_TRUE(c.pcm.empty());
  EXPECT_EQ(c.bytesSinceMark, 0u);
}

TEST(DesktopSound, TheDesktopsDeviceIsTheHeadlessOne) {
  // This device is shared by the whole process, so the test closes it and puts it back to real
  // time at the end.
  SoundDevice& dev = desktop().sound();
  dev.setManual(true);
  Counter c;
  ASSERT_TRUE(dev.open(8000, 1, 16, c.pull()));
  EXPECT_TRUE(dev.advance(1600));
  EXPECT_EQ(dev.played().size(), 1600u);
  dev.close();
  dev.setManual(false);
}

}  // namespace
}  // namespace vistrel::desktop
