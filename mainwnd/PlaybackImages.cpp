// Picture notices, the end of playback and bookmarks at the picture, handed
// to the playback session.
#include "mainwnd/VistrelDlg.h"

// The picture notice runs under the image lock, as the clip copy's do.
LRESULT CVistrelDlg::OnImageReady(WPARAM wParam, LPARAM lParam) {
  CSingleLock lock(&m_csImage, TRUE);
  return m_playback->ImageReady(wParam, lParam);
}

LRESULT CVistrelDlg::OnPlaybackEnd(WPARAM wParam, LPARAM lParam) { return m_playback->PlaybackEnd(wParam, lParam); }

LRESULT CVistrelDlg::OnAddBookmark(WPARAM wParam, LPARAM) { return m_playback->AddBookmark(wParam); }

void CVistrelDlg::AbandonAtqStart() { m_playback->AbandonAtqStart(); }
