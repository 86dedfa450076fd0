// Painting, window placement, drive removal and exit.
#include "mainwnd/VistrelDlg.h"

void CVistrelDlg::OnPaint() { CPaintDC dc(this); }
void CVistrelDlg::OnLButtonDown(UINT nFlags, CPoint point) {}
void CVistrelDlg::OnMouseMove(UINT nFlags, CPoint point) {}
void CVistrelDlg::OnLButtonUp(UINT nFlags, CPoint point) {}
void CVistrelDlg::OnPower() {}
void CVistrelDlg::OnMove(int x, int y) {}
LRESULT CVistrelDlg::OnDriveRemoved(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnDriveRemovalReset(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnResetOverlay(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnHostCommand(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnYieldToRecorder(WPARAM wParam, LPARAM lParam) { return 0; }
void CVistrelDlg::OnDisplayChange(UINT bitsPerPixel, int width, int height) {}
bool CVistrelDlg::IsRemovedDrive(char letter) { return false; }
