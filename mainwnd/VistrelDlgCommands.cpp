// View, image-filter, text and panel commands.
#include "mainwnd/VistrelDlg.h"

void CVistrelDlg::OnSelector() {}
void CVistrelDlg::OnZoomIn() {}
void CVistrelDlg::OnZoomOut() {}
void CVistrelDlg::OnPanoramic() {}
void CVistrelDlg::OnBright() {}
void CVistrelDlg::OnDefaultBright() {}
void CVistrelDlg::OnDark() {}
void CVistrelDlg::OnEqualize() {}
void CVistrelDlg::OnStretch() {}
void CVistrelDlg::OnInterpolate() {}
void CVistrelDlg::OnBlur() {}
void CVistrelDlg::OnSharp() {}
void CVistrelDlg::OnUndo() {}
void CVistrelDlg::OnRevert() {}
void CVistrelDlg::OnOsd() {}
void CVistrelDlg::OnText() {}
void CVistrelDlg::OnPlayMode() {}
void CVistrelDlg::OnToolMode() {}
void CVistrelDlg::OnPanoramicMode() {}
LRESULT CVistrelDlg::OnTextInDisplay(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnPlayModeChanged(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnShowFloatingPlayPanel(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnTextOverlay(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnSelectorButton(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnViewCommand(WPARAM wParam, LPARAM lParam) { return 0; }
