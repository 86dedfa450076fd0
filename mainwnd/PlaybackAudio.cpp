// Audio notifications and routing, and the export's audio blocks.
#include <atomic>

#include "program_base/AppHelpers.h"
#include "display/AudioOut.h"
#include "display/DirectSound.h"
#include "playback/PlaybackRules.h"
#include "mainwnd/VistrelDlg.h"
#include "searchcore/ISearchCore.h"

// ---- Audio ------------------------------------------------------------------------------------

LRESULT CVistrelDlg::OnAudioData(WPARAM, LPARAM lParam) { return m_playback->AudioData(lParam); }

void CVistrelDlg::UpdateAudio() { m_playback->UpdateAudio(); }

LRESULT CVistrelDlg::OnSaveVideoFrame(WPARAM wParam, LPARAM) { return m_playback->SaveVideoFrame(wParam); }
