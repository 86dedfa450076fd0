// Go-to requests and the day information, handed to the playback session.
#include "mainwnd/VistrelDlg.h"

LRESULT CVistrelDlg::OnGotoTime(WPARAM wParam, LPARAM lParam) { return m_playback->GotoTime(wParam, lParam); }

LRESULT CVistrelDlg::OnRecTimeInfoReady(WPARAM, LPARAM) { return m_playback->RecTimeInfoReady(); }
