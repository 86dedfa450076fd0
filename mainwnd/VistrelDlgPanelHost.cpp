// What the panels ask of the main window: the display's mode and tiles, the
// panoramic view, and the audio output they were given.
#include "display/AudioOut.h"
#include "mainwnd/VistrelDlg.h"

bool CVistrelDlg::HasImage() { return m_playback->m_bHasImage; }

int CVistrelDlg::ScreenMode() { return m_display.MultiView().m_nScreenMode; }

int CVistrelDlg::GetTileCameras(int cameras[36]) { return m_display.MultiView().GetTileCameras(cameras); }

bool CVistrelDlg::PanoramicView() { return m_bPanoramic; }

bool CVistrelDlg::AudioStopped(IAudioOut* audio) { return !audio || audio->m_bStopped.load(); }

void CVistrelDlg::StopAudio(IAudioOut* audio) {
  if (audio) audio->Stop();
}

void CVistrelDlg::ResumeAudio(IAudioOut* audio) {
  if (audio) audio->Resume();
}

void CVistrelDlg::SetAudioReader(IAudioOut* audio, ISearchCore::ReaderFrame* reader) {
  if (audio) audio->m_pReader = reader;
}
