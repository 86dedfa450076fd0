// Clip copy, still-image export, video export and backup.
#include "mainwnd/VistrelDlg.h"

void CVistrelDlg::OnSave() {}
LRESULT CVistrelDlg::OnClipCopyVideo(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnClipCopyStart(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnClipCopyBurn(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnClipCopyAudio(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnClipCopyTextIn(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnClipCopySpace(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnClipCopyMeasured(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnClipCopyFileReady(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnSaveQueryImage(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnClipCopyMeasure(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnRemoteClipScope(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnRemoteClipSize(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnRemoteClipSizeRequest(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnRemoteClipData(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnRemoteClipDone(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnAbortRequest(WPARAM wParam, LPARAM lParam) { return 0; }
void CVistrelDlg::CancelClipCopy() {}
void CVistrelDlg::ShowClipCopyError(const char* reason) {}
void CVistrelDlg::ResetClipCopyItems() {}
void CVistrelDlg::TakeClipTextIn() {}
void CVistrelDlg::WriteClipCopyItem() {}
void CVistrelDlg::RequestRemoteClipScope() {}
void CVistrelDlg::WriteExportLog() {}
bool CVistrelDlg::BuildStampedBitmap() { return false; }
LRESULT CVistrelDlg::OnClipCopyStop(WPARAM wParam, LPARAM lParam) { return 0; }
