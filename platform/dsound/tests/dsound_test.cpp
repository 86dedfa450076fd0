/*
 * Drives DirectSound buffers against the desktop's sound device and checks what the device pulled,
 * where the cursors stand and which error codes come back. The fixture puts the device in manual
 * mode, so playback moves when a test calls advance, whose argument counts bytes of the device
 * format, not of the stream's. Samples go through Lock and Unlock into the buffer, then through
 * Play and advance into playedCopy. The desktop's sound state outlives a single test, so the
 * fixture's destructor releases its objects and switches manual mode off.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "desktop/desktop.h"
#include "dsound.h"

namespace dsound_test {

namespace {

using vistrel::desktop::desktop;

// The two derived fields must agree with the others, or SetFormat and CreateSoundBuffer refuse the
// format. For pcm(16000, 2) a block is 2 * 16 / 8 = 4 bytes and a second is 64000 bytes.
WAVEFORMATEX pcm(DWORD rate, WORD channels = 1, WORD bits = 16) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = bits;
  f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

// The display's audio set-up: a device at priority level, its primary buffer
// in the stream's format and one looping streaming buffer.
struct DirectSoundFixture : ::testing::Test {
  LPDIRECTSOUND ds = nullptr;
  LPDIRECTSOUNDBUFFER primary = nullptr;
  LPDIRECTSOUNDBUFFER stream = nullptr;

  // Must run before a test touches the buffers. The default flags leave out volume control, so a
  // test that needs it creates its own buffer.
  void open(WAVEFORMATEX deviceFormat, WAVEFORMATEX streamFormat, DWORD bytes, DWORD flags = DSBCAPS_GLOBALFOCUS) {
    desktop().sound().setManual(true);
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    // Priority level comes first, because setting the primary buffer's format is refused at normal
    // level.
    ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    DSBUFFERDESC d{};
    d.dwSize = sizeof d;
    // The primary buffer is described without size or format; its format is set by the separate
    // call below.
    d.dwFlags = DSBCAPS_PRIMARYBUFFER;
    ASSERT_EQ(ds->CreateSoundBuffer(&d, &primary, nullptr), DS_OK);
    ASSERT_EQ(primary->SetFormat(&deviceFormat), DS_OK);
    // Clears the primary flag before the description is reused for the streaming buffer.
    d = {};
    d.dwSize = sizeof d;
    d.dwFlags = flags;
    d.dwBufferBytes = bytes;
    d.lpwfxFormat = &streamFormat;
    d.guid3DAlgorithm = GUID_NULL;
    ASSERT_EQ(ds->CreateSoundBuffer(&d, &stream, nullptr), DS_OK);
  }
  // Copies data into the buffer from byte offset at, wrapping to the start if it runs past the
  // end. Lock refuses empty data, data longer than the buffer and an offset at or beyond its end.
  void write(DWORD at, const std::vector<std::uint8_t>& data) {
    void *p1, *p2;
    DWORD n1, n2;
    ASSERT_EQ(stream->Lock(at, static_cast<DWORD>(data.size()), &p1, &n1, &p2, &n2, 0), DS_OK);
    std::memcpy(p1, data.data(), n1);
    // The second span exists only when the region wraps; it takes the bytes left after the first
    // n1.
    if (p2) std::memcpy(p2, data.data() + n1, n2);
    ASSERT_EQ(stream->Unlock(p1, n1, p2, n2), DS_OK);
  }
  DWORD playCursor() {
    DWORD play = 0, writeCursor = 0;
    EXPECT_EQ(stream->GetCurrentPosition(&play, &writeCursor), DS_OK);
    return play;
  }
  ~DirectSoundFixture() override {
    // The pointers may still be null when open stopped at a failed assertion. Buffers go before
    // the device object that created them.
    if (stream) stream->Release();
    if (primary) primary->Release();
    if (ds) ds->Release();
    desktop().sound().setManual(false);
  }
};

// Makes 16-bit mono samples, low byte first, with a peak of 12000. At 440 Hz and 8000 samples a
// second, sample 1 is 4065 (0x0FE1), stored as E1 0F.
std::vector<std::uint8_t> tone(int samples, double hz, int rate) {
  std::vector<std::uint8_t> out(static_cast<size_t>(samples) * 2);
  for (int i = 0; i < samples; ++i) {
    auto v = static_cast<std::int16_t>(std::lround(12000 * std::sin(2 * M_PI * hz * i / rate)));
    out[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
    out[2 * i + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  }
  return out;
}

TEST_F(DirectSoundFixture, AWrittenToneReachesTheDeviceUnchanged) {
  // Device and stream share one format, so no conversion can alter the bytes. The buffer holds
  // four seconds, so one second of tone does not wrap the cursor.
  open(pcm(8000), pcm(8000), 16000 * 4);
  auto t = tone(8000, 440, 8000);
  write(0, t);
  ASSERT_EQ(stream->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  DWORD status = 0;
  ASSERT_EQ(stream->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  ASSERT_TRUE(desktop().sound().advance(static_cast<int>(t.size())));
  auto played = desktop().sound().playedCopy();
  ASSERT_EQ(played.size(), t.size());
  EXPECT_EQ(played, t);
  EXPECT_EQ(playCursor(), t.size());
}

TEST_F(DirectSoundFixture, PlayCursorMovesAtTheBuffersRateAndWraps) {
  // Device at 16 kHz stereo, stream at 8 kHz mono: one second of the device
  // is one second (16000 bytes) of the stream.
  open(pcm(16000, 2), pcm(8000), 20000);
  ASSERT_EQ(stream->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // The device uses 64000 bytes a second, so this is a quarter second, or 4000 bytes of the
  // stream.
  ASSERT_TRUE(desktop().sound().advance(64000 / 4));
  EXPECT_EQ(playCursor(), 4000u);
  ASSERT_TRUE(desktop().sound().advance(64000));
  // 4000 + 16000 is exactly the buffer's size, so the cursor lands on 0.
  EXPECT_EQ(playCursor(), (4000u + 16000u) % 20000u);
  DWORD play = 0, writeCursor = 0;
  ASSERT_EQ(stream->GetCurrentPosition(&play, &writeCursor), DS_OK);
  // 10 ms of the stream at 16000 bytes a second is 160 bytes.
  EXPECT_EQ(writeCursor, (play + 160) % 20000) << "10 ms ahead";
  // A stopped buffer keeps its cursor and the device pulls silence.
  ASSERT_EQ(stream->Stop(), DS_OK);
  ASSERT_TRUE(desktop().sound().advance(6400));
  EXPECT_EQ(playCursor(), play);
  ASSERT_EQ(stream->SetCurrentPosition(1001), DS_OK);
  EXPECT_EQ(playCursor(), 1000u) << "rounded down to a whole sample";
}

TEST_F(DirectSoundFixture, PlayCursorFollowsTheRealTimeDevice) {
  open(pcm(16000), pcm(16000), 32000 * 4);
  // Hands the pace back to the running device; open had switched to manual mode.
  desktop().sound().setManual(false);
  ASSERT_EQ(stream->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  auto start = std::chrono::steady_clock::now();
  DWORD first = playCursor();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // Half a second is about 16000 of the buffer's 128000 bytes, so the cursor cannot wrap and the
  // plain difference holds.
  DWORD moved = playCursor() - first;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_NEAR(moved / 32000.0, seconds, 0.15);
}

TEST_F(DirectSoundFixture, LockOfAWrappingRegionGivesTwoSpans) {
  open(pcm(8000), pcm(8000), 1000);
  void *p1, *p2;
  DWORD n1, n2;
  // 900 + 300 passes the end at 1000, leaving 100 bytes before it and 200 from the start.
  ASSERT_EQ(stream->Lock(900, 300, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 100u);
  EXPECT_EQ(n2, 200u);
  void* whole;
  DWORD all, none;
  ASSERT_EQ(stream->Lock(0, 0, &whole, &all, nullptr, &none, DSBLOCK_ENTIREBUFFER), DS_OK);
  EXPECT_EQ(all, 1000u);
  EXPECT_EQ(static_cast<char*>(p1), static_cast<char*>(whole) + 900);
  EXPECT_EQ(p2, whole);
  EXPECT_EQ(stream->Unlock(p1, n1, p2, n2), DS_OK);
  // A caller that passes no second span gets the first only.
  ASSERT_EQ(stream->Lock(900, 300, &p1, &n1, nullptr, nullptr, 0), DS_OK);
  EXPECT_EQ(n1, 100u);
  // Three refusals: more bytes than the buffer holds, an offset equal to its size, and no bytes
  // without the entire-buffer flag.
  EXPECT_EQ(stream->Lock(0, 1001, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(stream->Lock(1000, 10, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(stream->Lock(0, 0, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  char outside[4];
  EXPECT_EQ(stream->Unlock(outside, 4, nullptr, 0), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundFixture, VolumeNeedsItsControlAndScalesTheOutput) {
  open(pcm(8000), pcm(8000), 8000);
  EXPECT_EQ(stream->SetVolume(-600), DSERR_CONTROLUNAVAIL);
  stream->Release();
  // Cleared so that the destructor does not release the old buffer again if the creation below
  // fails.
  stream = nullptr;
  WAVEFORMATEX f = pcm(8000);
  DSBUFFERDESC d{sizeof(DSBUFFERDESC), DSBCAPS_CTRLVOLUME, 8000, 0, &f, GUID_NULL};
  ASSERT_EQ(ds->CreateSoundBuffer(&d, &stream, nullptr), DS_OK);
  EXPECT_EQ(stream->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(stream->SetVolume(-10001), DSERR_INVALIDPARAM);
  std::vector<std::uint8_t> loud(8000);
  for (size_t i = 0; i < loud.size(); i += 2) loud[i + 1] = 0x40;  // 16384
  write(0, loud);
  // Volume is in hundredths of a decibel: -6.02 dB is a factor of about 0.5, so 16384 becomes
  // about 8192.
  ASSERT_EQ(stream->SetVolume(-602), DS_OK);  // about half the amplitude
  LONG v = 0;
  ASSERT_EQ(stream->GetVolume(&v), DS_OK);
  EXPECT_EQ(v, -602);
  ASSERT_EQ(stream->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // Each step pulls two samples, so samples 0 and 1 carry the first volume and samples 2 and 3 the
  // second.
  ASSERT_TRUE(desktop().sound().advance(4));
  ASSERT_EQ(stream->SetVolume(DSBVOLUME_MIN), DS_OK);
  ASSERT_TRUE(desktop().sound().advance(4));
  auto played = desktop().sound().playedCopy();
  ASSERT_EQ(played.size(), 8u);
  auto sample = [&](int i) { return static_cast<std::int16_t>(played[2 * i] | (played[2 * i + 1] << 8)); };
  EXPECT_NEAR(sample(0), 8192, 20);
  EXPECT_EQ(sample(2), 0);
}

TEST_F(DirectSoundFixture, NonLoopingBufferStopsAtItsEnd) {
  open(pcm(8000), pcm(8000), 400);
  ASSERT_EQ(stream->Play(0, 0, 0), DS_OK);
  // 1000 bytes run well past the 400-byte buffer, which without the looping flag must end
  // playback.
  ASSERT_TRUE(desktop().sound().advance(1000));
  // Starts non-zero so that the 0 expected below must come from GetStatus.
  DWORD status = 1;
  ASSERT_EQ(stream->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);
}

TEST_F(DirectSoundFixture, LostBufferReportsItselfUntilRestored) {
  open(pcm(8000), pcm(8000), 4000);
  // A non-zero pattern, so that the zero read after the restore shows the old contents are gone.
  write(0, std::vector<std::uint8_t>(4000, 0x55));
  ASSERT_EQ(stream->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  vistrel::dsound::testing::loseBuffers(1);
  DWORD status = 0;
  ASSERT_EQ(stream->GetStatus(&status), DS_OK);
  // Losing the buffer also drops the playing and looping flags.
  EXPECT_EQ(status, DSBSTATUS_BUFFERLOST);
  void *p1, *p2;
  DWORD n1, n2;
  EXPECT_EQ(stream->Lock(0, 10, &p1, &n1, &p2, &n2, 0), DSERR_BUFFERLOST);
  EXPECT_EQ(stream->Play(0, 0, DSBPLAY_LOOPING), DSERR_BUFFERLOST);
  // The argument 1 given to loseBuffers makes one Restore fail before the next succeeds.
  EXPECT_EQ(stream->Restore(), DSERR_BUFFERLOST);
  EXPECT_EQ(stream->Restore(), DS_OK);
  ASSERT_EQ(stream->GetStatus(&status), DS_OK);
  // Restoring does not resume playback; Play has to be called again.
  EXPECT_EQ(status, 0u);
  ASSERT_EQ(stream->Lock(0, 10, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(static_cast<std::uint8_t*>(p1)[0], 0) << "restored memory is silent";
}

TEST_F(DirectSoundFixture, FormatRulesOfPrimaryAndSecondaryBuffers) {
  open(pcm(8000), pcm(8000), 4000);
  WAVEFORMATEX f = pcm(16000);
  EXPECT_EQ(stream->SetFormat(&f), DSERR_INVALIDCALL);
  WAVEFORMATEX got{};
  DWORD written = 0;
  ASSERT_EQ(stream->GetFormat(&got, sizeof got, &written), DS_OK);
  EXPECT_EQ(written, 18u);
  EXPECT_EQ(got.nSamplesPerSec, 8000u);
  EXPECT_EQ(got.nBlockAlign, 2);
  ASSERT_EQ(primary->GetFormat(&got, sizeof got, &written), DS_OK);
  EXPECT_EQ(got.nSamplesPerSec, 8000u);
  WAVEFORMATEX bad = pcm(8000);
  // One 16-bit channel needs a block of 2 bytes, so 3 contradicts the other fields.
  bad.nBlockAlign = 3;
  EXPECT_EQ(primary->SetFormat(&bad), DSERR_BADFORMAT);
  ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
  // The format itself is valid here, so the refusal comes from the cooperative level alone.
  EXPECT_EQ(primary->SetFormat(&f), DSERR_PRIOLEVELNEEDED);
  DSBUFFERDESC d{sizeof(DSBUFFERDESC), 0, 4000, 0, &bad, GUID_NULL};
  LPDIRECTSOUNDBUFFER b = nullptr;
  EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_BADFORMAT);
  // With a good format in place, the wrong structure size is the one reason left to refuse.
  d.lpwfxFormat = &f;
  d.dwSize = 20;
  EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_INVALIDPARAM);
  EXPECT_EQ(b, nullptr);
}

TEST(DirectSound, CreateFailureCanBeInjected) {
  vistrel::dsound::testing::failNextCreate(DSERR_NODRIVER);
  // A non-null start value shows that a failed create sets the pointer to null.
  LPDIRECTSOUND ds = reinterpret_cast<LPDIRECTSOUND>(1);
  EXPECT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(ds, nullptr);
  // The injected failure applies to one call, so the next create succeeds.
  ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  EXPECT_EQ(ds->Release(), 0u);
  EXPECT_EQ(vistrel::dsound::testing::liveBuffers(), 0);
}

}  // namespace

}  // namespace dsound_test
