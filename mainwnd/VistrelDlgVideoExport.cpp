// The main window's side of the video export: the disc burner's status.
#include "export/VideoExportBurner.h"
#include "mainwnd/VistrelDlg.h"

// The status goes only to this program's own open export dialog, found by its
// title: the video export's first, else the clip copy's. A burned file is
// deleted only when the burn succeeded (status 2 with value 0); after a
// failed burn the user keeps the export.
LRESULT CVistrelDlg::OnExportFileStatus(WPARAM wParam, LPARAM lParam) {
  const int code = static_cast<int>(wParam);
  const int value = static_cast<int>(lParam);
  const bool ended = code == burner::kStatusCompleted || code == burner::kStatusFailed;
  const bool burned = code == burner::kStatusCompleted && value == 0;
  CString videoTitle, clipTitle;
  videoTitle.LoadString(0x11C8);
  clipTitle.LoadString(0x468);
  HWND video = videoTitle.IsEmpty() ? nullptr : ::FindWindowA(nullptr, videoTitle);
  if (video && video == m_saveVideoDlg.GetSafeHwnd()) {
    if (ended && !burned) m_saveVideoDlg.m_strHandedFile.Empty();
    m_saveVideoDlg.RelayBurnerStatus(code, value);
    return 0;
  }
  HWND clip = clipTitle.IsEmpty() ? nullptr : ::FindWindowA(nullptr, clipTitle);
  if (!clip || !m_pClipDlg || clip != m_pClipDlg->GetSafeHwnd()) return 0;
  // A failure reported after the burn has completed is stale; whether it
  // has completed is the writer's to know (it decides on the next part).
  if (code == burner::kStatusFailed && m_pClipWriter && m_pClipWriter->m_bBurnDone) return 0;
  m_pClipDlg->OnBurnerStatus(code, value);
  if (m_pClipWriter) m_pClipWriter->NoteBurnerStatus(code, value);
  if (burned && m_pClipWriter) {
    const CString file = m_pClipWriter->GetFileName();
    if (!file.IsEmpty()) ::DeleteFileA(file);
  }
  return 0;
}

LRESULT CVistrelDlg::OnSaveVideoProgress(WPARAM wParam, LPARAM) {
  if (!m_bSavingVideo) return 1;
  const int value = static_cast<int>(wParam);
  if (value <= 100) {
    m_saveVideoDlg.SetProgress(value);
  } else {
    m_saveVideoDlg.FinishExport();
  }
  return 1;
}
