// The host program protocol.
#include "mainwnd/VistrelDlg.h"

LRESULT CVistrelDlg::OnIgnoreMessage(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnIgnoreMessage23(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnHostRegister(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnHostGotoTime(WPARAM wParam, LPARAM lParam) { return 0; }
LRESULT CVistrelDlg::OnHostSelectCamera(WPARAM wParam, LPARAM lParam) { return 0; }
void CVistrelDlg::NotifyHostPlayState(int state, unsigned value) {}
void CVistrelDlg::NotifyHostImage(uint32_t time) {}
void CVistrelDlg::NotifyHostRecorderAddress(bool connected) {}
void CVistrelDlg::NotifyHostTextWindow(bool shown) {}
void CVistrelDlg::NotifyHostDateFormat() {}
void CVistrelDlg::NotifyHostOpenClient() {}
