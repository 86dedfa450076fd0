// Sound blocks, the sound's routing and the export's sound blocks, handed to
// the playback session.
#include "mainwnd/VistrelDlg.h"

LRESULT CVistrelDlg::OnAudioData(WPARAM, LPARAM lParam) { return m_playback->AudioData(lParam); }

void CVistrelDlg::UpdateAudio() { m_playback->UpdateAudio(); }

LRESULT CVistrelDlg::OnSaveVideoFrame(WPARAM wParam, LPARAM) { return m_playback->SaveVideoFrame(wParam); }
