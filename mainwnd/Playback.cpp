// Playback handlers whose neighbours have not landed yet, and the names the
// message table gives two of them.
#include "mainwnd/VistrelDlg.h"

#include "searchcore/ISearchCore.h"

LRESULT CVistrelDlg::OnAudioData(WPARAM wParam, LPARAM lParam) { return 1; }
LRESULT CVistrelDlg::OnSaveVideoFrame(WPARAM wParam, LPARAM lParam) { return 1; }
void CVistrelDlg::UpdateAudio() {
  if (g_pSearchCore) g_pSearchCore->SetAudioOn(false);
}

// +103 is the single-image answer, +991 the progress position.
LRESULT CVistrelDlg::OnImageFormat(WPARAM wParam, LPARAM lParam) { return OnSingleImage(wParam, lParam); }
LRESULT CVistrelDlg::OnCoreIdle(WPARAM wParam, LPARAM lParam) { return OnCoreProgress(wParam, lParam); }
void CVistrelDlg::RequestRecordingDates() { RequestRecordingDates(searchcore::kDatesLocal, 0); }
