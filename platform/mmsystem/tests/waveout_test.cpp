/*
 * Checks the wave output calls used to probe for a sound device: opening and closing, refused
 * arguments, and the answers for a busy or absent device. pcm builds consistent formats that the
 * tests then spoil one field at a time, and setWaveOutState forces the device state. The fixture
 * resets that state after each test.
 */
#include <gtest/gtest.h>

#include "mmsystem.h"

namespace waveout_test {

namespace {

using vistrel::mmsystem::testing::WaveOutState;
using vistrel::mmsystem::testing::setWaveOutState;

// Block align is in whole bytes: 16-bit mono gives 2, while 12 bits gives 12 / 8 = 1 by integer
// division.
WAVEFORMATEX pcm(DWORD rate, WORD bits, WORD channels = 1) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = bits;
  f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

struct WaveOut : ::testing::Test {
  // The forced state outlives a single call, so it is reset here, which also happens when an
  // ASSERT ended the test early.
  ~WaveOut() override { setWaveOutState(WaveOutState::FromDesktop); }
};

TEST_F(WaveOut, TheProbeOpensAndClosesTheDefaultDevice) {
  EXPECT_EQ(waveOutGetNumDevs(), 1u);
  WAVEFORMATEX f = pcm(8000, 16);
  HWAVEOUT wave = nullptr;
  ASSERT_EQ(waveOutOpen(&wave, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(waveOutClose(wave), MMSYSERR_NOERROR);
  // The first close ended the handle's life, so the same value is now refused.
  EXPECT_EQ(waveOutClose(wave), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveOut, RefusesFormatsDevicesAndCallbacksItCannotServe) {
  HWAVEOUT wave = nullptr;
  WAVEFORMATEX f = pcm(8000, 16);
  WAVEFORMATEX badBits = pcm(8000, 12);
  WAVEFORMATEX badAlign = pcm(8000, 16);
  // 16-bit mono needs 2; only this field is wrong.
  badAlign.nBlockAlign = 4;
  WAVEFORMATEX notPcm = pcm(8000, 16);
  notPcm.wFormatTag = 2;
  EXPECT_EQ(waveOutOpen(&wave, WAVE_MAPPER, &badBits, 0, 0, 0), WAVERR_BADFORMAT);
  EXPECT_EQ(waveOutOpen(&wave, WAVE_MAPPER, &badAlign, 0, 0, 0), WAVERR_BADFORMAT);
  EXPECT_EQ(waveOutOpen(&wave, WAVE_MAPPER, &notPcm, 0, 0, 0), WAVERR_BADFORMAT);
  EXPECT_EQ(waveOutOpen(&wave, 3, &f, 0, 0, 0), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(waveOutOpen(&wave, WAVE_MAPPER, &f, 0, 0, 0x00030000), MMSYSERR_INVALFLAG);
  // A query only asks whether the format would be accepted, so no handle is opened and the pointer
  // may be null.
  EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &f, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
}

TEST_F(WaveOut, BusyAndMissingDevicesAnswerAsThePresenceTestExpects) {
  WAVEFORMATEX f = pcm(8000, 16);
  HWAVEOUT wave = nullptr;
  setWaveOutState(WaveOutState::Busy);
  EXPECT_EQ(waveOutOpen(&wave, WAVE_MAPPER, &f, 0, 0, 0), MMSYSERR_ALLOCATED);
  // A busy device still counts as present; only Absent brings the number to 0.
  EXPECT_EQ(waveOutGetNumDevs(), 1u);
  setWaveOutState(WaveOutState::Absent);
  EXPECT_EQ(waveOutOpen(&wave, WAVE_MAPPER, &f, 0, 0, 0), MMSYSERR_NODRIVER);
  EXPECT_EQ(waveOutGetNumDevs(), 0u);
}

}  // namespace

}  // namespace waveout_test
