// Screen layouts and full screen.
#include "mainwnd/VistrelDlg.h"
#include "display/Views.h"

void CVistrelDlg::OnFullScreen() {}
void CVistrelDlg::OnScreenMode() {}
void CVistrelDlg::OnScreenMode1x1() {}
void CVistrelDlg::OnScreenMode2x2() {}
void CVistrelDlg::OnScreenMode3x3() {}
void CVistrelDlg::OnScreenMode4x4() {}
void CVistrelDlg::OnScreenMode6x6() {}
LRESULT CVistrelDlg::OnSetScreenLayout(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnExitFullScreen(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnVisibleCamerasChanged(WPARAM wParam, LPARAM lParam) { return 0; }
void CVistrelDlg::SetScreenLayout(int layout, int camera, bool flag) {}
void CVistrelDlg::ShowControls(bool show) {}
void CVistrelDlg::UpdateVisibleCameras() {}
CMultiView* CVistrelDlg::MultiView() { return &m_display._multiView; }
