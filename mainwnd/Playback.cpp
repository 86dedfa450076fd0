// The names the message table gives two playback handlers.
#include "mainwnd/VistrelDlg.h"

#include "searchcore/ISearchCore.h"


// +103 is the single-image answer, +991 the progress position.
LRESULT CVistrelDlg::OnImageFormat(WPARAM wParam, LPARAM lParam) { return OnSingleImage(wParam, lParam); }
LRESULT CVistrelDlg::OnCoreIdle(WPARAM wParam, LPARAM lParam) { return OnCoreProgress(wParam, lParam); }
