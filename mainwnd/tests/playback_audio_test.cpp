// Audio notifications on the fake core: blocks queued only while playing,
// the rate switch that drops what was queued at the old rate, the restart
// above 1000, and the routing of the core's audio to a single shown camera.
#include "playback_support.h"

#include "display/AudioOut.h"
#include "display/DirectSound.h"

namespace playback_audio_test {

using namespace playback_test;
using searchcore::FakeSearchCore;

namespace {

class AudioRoad : public PlaybackTest {
 protected:
  void SetUp() override {
    PlaybackTest::SetUp();
    audio = std::make_unique<IAudioOut>();
    dlg->m_pAudioOut = audio.get();
    dlg->OpenPlaybackSession();
    core->m_pCurReader = &reader;
    core->SetMode(searchcore::kModePlay);
  }
  void TearDown() override {
    dlg->m_pAudioOut = nullptr;
    dlg->OpenPlaybackSession();
    core->m_pCurReader = nullptr;
    audio.reset();
    PlaybackTest::TearDown();
  }
  std::unique_ptr<IAudioOut> audio;
  ISearchCore::ReaderFrame reader;
};

}  // namespace

TEST_F(AudioRoad, BlocksAreQueuedOnlyWhilePlaying) {
  dlg->OnAudioData(0, 0);
  EXPECT_EQ(audio->QueuedCount(), 1);
  for (int mode : {searchcore::kModeFastForward, searchcore::kModeRewind, searchcore::kModeStop}) {
    core->SetMode(mode);
    dlg->OnAudioData(0, 0);
  }
  EXPECT_EQ(audio->QueuedCount(), 1);
  core->SetMode(searchcore::kModePlay);
  dlg->ShowWindow(SW_MINIMIZE);
  reader.kind = 13;
  dlg->OnAudioData(0, 0);  // minimised: neither queued nor used to switch the rate
  EXPECT_EQ(audio->QueuedCount(), 1);
  EXPECT_EQ(dlg->m_playback->m_bAudio16k, 0u);
}

TEST_F(AudioRoad, TheRateSwitchDropsBlocksQueuedAtTheOldRate) {
  dlg->OnAudioData(0, 0);
  dlg->OnAudioData(0, 0);
  ASSERT_EQ(audio->QueuedCount(), 2);
  EXPECT_EQ(audio->GetBlockSize(), 32000);  // as constructed

  reader.kind = 13;  // a 16 kHz block
  dlg->OnAudioData(0, 0);
  EXPECT_EQ(dlg->m_playback->m_bAudio16k, 1u);
  EXPECT_EQ(audio->GetBlockSize(), 32000);
  EXPECT_EQ(audio->QueuedCount(), 1) << "only the new block waits";

  const BYTE tagged[12] = {0x15, 0x1d, 0xff, 0xff, 0, 0, 0, 0, 'P', 'E', 'M', 'B'};
  reader.kind = 2;
  reader.data = tagged;
  reader.size = sizeof tagged;
  dlg->OnAudioData(0, 0);  // same rate: no switch, queued behind
  EXPECT_EQ(audio->QueuedCount(), 2);

  reader.data = nullptr;
  reader.size = 0;
  dlg->OnAudioData(0, 0);  // back to 8 kHz
  EXPECT_EQ(dlg->m_playback->m_bAudio16k, 0u);
  EXPECT_EQ(audio->GetBlockSize(), 16000);
  EXPECT_EQ(audio->QueuedCount(), 1);
}

TEST_F(AudioRoad, ARunAbove1000RestartsTheOutput) {
  audio->m_bStopped = true;
  dlg->OnAudioData(0, 1000);
  EXPECT_TRUE(audio->m_bStopped.load());
  dlg->OnAudioData(0, 1001);
  EXPECT_FALSE(audio->m_bStopped.load());
  EXPECT_EQ(audio->QueuedCount(), 1);  // the restart dropped the earlier one
}

TEST_F(AudioRoad, CoreAudioOnlyForOneShownCamera) {
  dlg->m_bAudioEnabled = true;
  dlg->m_display.MultiView().m_nScreenMode = 1;
  dlg->UpdateAudio();
  EXPECT_FALSE(core->audioOn());
  EXPECT_TRUE(audio->m_bStopped.load());

  dlg->m_bAudioEnabled = false;
  dlg->m_display.MultiView().m_nScreenMode = 0;
  dlg->UpdateAudio();
  EXPECT_FALSE(core->audioOn());
}

}  // namespace playback_audio_test
