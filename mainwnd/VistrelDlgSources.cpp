// The recording sources.
#include "mainwnd/VistrelDlg.h"

void CVistrelDlg::OnBackup() {}
void CVistrelDlg::OnRemote() {}
void CVistrelDlg::OnSetup() {}
void CVistrelDlg::OnGoto() {}
LRESULT CVistrelDlg::OnConnectSite(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnDisconnectSite(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnNetworkLogin(WPARAM wParam, LPARAM lParam) { return 0; }
void CVistrelDlg::SelectCamera(int camera) {}
