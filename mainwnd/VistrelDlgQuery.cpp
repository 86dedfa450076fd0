// Image query start and requests of the child windows.
#include "mainwnd/VistrelDlg.h"

void CVistrelDlg::OnQuery() {}
LRESULT CVistrelDlg::OnClipAuth(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnPlayQueryResult(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnCancelLoading(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnReportGoto(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnGotoRetry(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnExportFileStatus(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnAtqStart(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnAtqNext(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnTimeTableSync(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnLocalRecDates(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnPlayCameraAtTime(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnClipAuthChanged(WPARAM wParam, LPARAM lParam) { return 0; }
void CVistrelDlg::UpdateLocalDates() {}
bool CVistrelDlg::EmbedWatermark() { return false; }
bool CVistrelDlg::NeedsCameraSelection() { return false; }
