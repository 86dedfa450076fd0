// Audio notifications and routing, and the export's audio blocks.
#include <atomic>

#include "program_base/AppHelpers.h"
#include "display/AudioOut.h"
#include "display/DirectSound.h"
#include "playback/PlaybackRules.h"
#include "mainwnd/VistrelDlg.h"
#include "searchcore/ISearchCore.h"

// ---- Audio ------------------------------------------------------------------------------------

// Stops the output and waits until its thread has left its play loop (two
// seconds at most: the loop turns every 50 ms).
void CVistrelDlg::StopAudioOutputAndWait() {
  m_pAudioOut->Stop();
  const DWORD start = ::GetTickCount();
  while (m_pAudioOut->m_bWriting.load() && ::GetTickCount() - start < 2000) ::Sleep(0);
}

LRESULT CVistrelDlg::OnAudioData(WPARAM, LPARAM lParam) {
  ISearchCore& core = *g_pSearchCore;
  if (m_pAudioOut == nullptr) return 1;
  if (IsIconic() && !m_bAtqPending) return 1;
  if (core.GetPlaybackMode() != searchcore::kModePlay) return 1;
  const int mode = playback::AudioRateModeOf(core.m_pCurReader);
  const bool restart = playback::AudioBlockRestarts(lParam);
  if (mode != static_cast<int>(m_bAudio16k)) {
    // Blocks queued at the old rate are dropped, so none plays at the new
    // size and rate; the player's lock keeps the re-open apart from the
    // output thread's writes.
    m_pAudioOut->Reset();
    const playback::AudioDeviceSettings settings = playback::AudioSettingsFor(mode);
    g_directSound.Close();
    g_directSound.SetSampleRate(settings.sampleRate);
    g_directSound.SetChunkSize(settings.chunkBytes);
    m_pAudioOut->SetBlockSize(settings.blockBytes);
    g_directSound.Open();
    m_bAudio16k = static_cast<uint32_t>(mode);
  }
  if (restart) {
    StopAudioOutputAndWait();
    m_pAudioOut->Resume();
  }
  m_pAudioOut->PushBlock();
  return 1;
}

void CVistrelDlg::UpdateAudio() {
  ISearchCore& core = *g_pSearchCore;
  if (m_pAudioOut != nullptr && !m_pAudioOut->m_bStopped.load()) {
    m_pAudioOut->Stop();
    ::Sleep(100);
  }
  bool wanted = false;
  if (CMultiView* view = (&m_display.MultiView()); view != nullptr && m_bAudioEnabled && view->m_nScreenMode == 0) {
    int cameras[36];
    wanted = view->GetTileCameras(cameras) >= 1 && cameras[0] >= 0;
  }
  if (wanted) {
    if (core.IsPlaying() && m_pAudioOut != nullptr) m_pAudioOut->Resume();
    core.SetAudioOn(true);
    if (core.m_pCurReader != nullptr) std::atomic_ref<BYTE>(core.m_pCurReader->audioRestart).store(1);
  } else {
    core.SetAudioOn(false);
  }
}

LRESULT CVistrelDlg::OnSaveVideoFrame(WPARAM wParam, LPARAM) {
  if (!m_bSavingVideo || m_pAudioOut == nullptr) return 1;
  if (wParam == 1) {
    if (m_saveVideoDlg.m_bStopped) return 1;
    m_saveVideoDlg.OnAudioFrame(m_pAudioOut->m_pStagingBuffer, true);
    SetPlaybackMode(m_saveVideoDlg.GetAudioSyncFlag() ? searchcore::kModeExportNext : searchcore::kModeNext, 0, 0, true);
  } else {
    m_saveVideoDlg.OnAudioFrame(m_pAudioOut->m_pStagingBuffer, false);
    SetPlaybackMode(searchcore::kModeNext, 0, 0, true);
  }
  return 1;
}

