// The recording sources.
#include "mainwnd/VistrelDlg.h"

void CVistrelDlg::OnBackup() {}
void CVistrelDlg::OnRemote() {}
void CVistrelDlg::OnSetup() {}
void CVistrelDlg::OnGoto() {}
LRESULT CVistrelDlg::OnConnectSite(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnDisconnectSite(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnNetworkLogin(WPARAM wParam, LPARAM lParam) { return 0; }
// One camera becomes the current one: its row in the time table, the page
// of tiles that holds it, and the cameras the core is to deliver.
void CVistrelDlg::SelectCamera(int camera) {
  m_timeTable.SetCurSel(camera);
  m_display.ShowCameraPage(camera);
  UpdateVisibleCameras();
}
