// Playback control and the search core's notifications.
#include "mainwnd/VistrelDlg.h"

void CVistrelDlg::OnActivateApp(BOOL bActive, DWORD dwThreadID) {}
void CVistrelDlg::OnTimer(UINT_PTR nIDEvent) {}
void CVistrelDlg::OnEvent() {}
LRESULT CVistrelDlg::OnRecDatesReady(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnRecTimeInfoReady(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnDisableControls(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnImageReady(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnAudioData(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnPlaybackEnd(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnRedrawImage(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnGotoTimeCamera(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnStepImage(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnImageFormat(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnSaveVideoFrame(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnTextInEvent(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnSaveVideoProgress(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnCoreStatus(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnCoreError(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnCoreBusy(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnCoreIdle(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnGotoTime(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnAddBookmark(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnShowCamera(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnEventTitle(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnRemoteKey(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnRefreshClock(WPARAM wParam, LPARAM lParam) { return 0; }
void CVistrelDlg::UpdateAudio() {}
void CVistrelDlg::PrepareSourceChange(int sourceCmd) {}
LRESULT CVistrelDlg::OnSingleImage(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnCoreProgress(WPARAM wParam, LPARAM lParam) { return 0; }
void CVistrelDlg::OnLocal() {}
void CVistrelDlg::OnRefresh() {}
void CVistrelDlg::LoadPermittedCameras() {}
void CVistrelDlg::ReadCurrentUser() {}
void CVistrelDlg::RequestRecordingDates() {}
void CVistrelDlg::ResetTextIn() {}
