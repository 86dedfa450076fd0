// The sound device probe.
#include <gtest/gtest.h>

#include "display/SoundDevice.h"
#include "mmsystem.h"

namespace sound_device_test {

namespace {

using vistrel::mmsystem::testing::WaveOutState;

// Runs the probe under each wave-out state: a busy device still counts as present, an absent one
// doesn't.
TEST(SoundDevice, PresentBusyAbsentAndWithoutDirectSound) {
  LPDIRECTSOUND ds = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  const struct {
    WaveOutState state;
    bool available;
  } cases[] = {{WaveOutState::FromDesktop, true}, {WaveOutState::Busy, true}, {WaveOutState::Absent, false}};
  for (const auto& c : cases) {
    vistrel::mmsystem::testing::setWaveOutState(c.state);
    EXPECT_EQ(IsSoundDeviceAvailable(ds), c.available) << static_cast<int>(c.state);
    // Without a DirectSound object the answer is false whatever the wave-out state.
    EXPECT_FALSE(IsSoundDeviceAvailable(nullptr)) << "no DirectSound device";
  }
  // The state is set outside this test's own variables, so it is put back for later tests.
  vistrel::mmsystem::testing::setWaveOutState(WaveOutState::FromDesktop);
  ds->Release();
}

}  // namespace

}  // namespace sound_device_test
