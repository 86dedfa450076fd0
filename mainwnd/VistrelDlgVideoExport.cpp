// The main window's side of the video export: the disc burner's status.
#include "export/VideoExportBurner.h"
#include "mainwnd/VistrelDlg.h"

LRESULT CVistrelDlg::OnExportFileStatus(WPARAM wParam, LPARAM lParam) {
  const int code = static_cast<int>(wParam);
  const int value = static_cast<int>(lParam);
  CString videoTitle, clipTitle;
  videoTitle.LoadString(0x11C8);
  clipTitle.LoadString(0x468);
  HWND video = videoTitle.IsEmpty() ? nullptr : ::FindWindowA(nullptr, videoTitle);
  if (video && video == m_saveVideoDlg.GetSafeHwnd()) {
    m_saveVideoDlg.RelayBurnerStatus(code, value);
    return 0;
  }
  // The clip copy's dialog takes the status itself.
  if (HWND clip = clipTitle.IsEmpty() ? nullptr : ::FindWindowA(nullptr, clipTitle))
    if (clip != m_hWnd) ::SendMessageA(clip, burner::kMsgStatus, wParam, lParam);
  return 0;
}
