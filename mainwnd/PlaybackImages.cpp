// Image notifications, their text-in step, the end of playback and the
// control lock.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "program_base/AppHelpers.h"
#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "playback/PlaybackRules.h"
#include "playback/PlaybackSource.h"
#include "playback/TextInStep.h"
#include "mainwnd/VistrelDlg.h"
#include "searchcore/IRegistry.h"
#include "searchcore/ISearchCore.h"

// ---- Images -----------------------------------------------------------------------------

// The picture notice runs under the image lock, as the clip copy's do.
LRESULT CVistrelDlg::OnImageReady(WPARAM wParam, LPARAM lParam) {
  CSingleLock lock(&m_csImage, TRUE);
  return m_playback->ImageReady(wParam, lParam);
}

LRESULT CVistrelDlg::OnPlaybackEnd(WPARAM wParam, LPARAM lParam) { return m_playback->PlaybackEnd(wParam, lParam); }

// ---- The control lock ---------------------------------------------------------------------

LRESULT CVistrelDlg::OnDisableControls(WPARAM, LPARAM) {
  if (m_queryDlg.m_hWnd && m_queryDlg.IsWindowVisible()) return 1;
  m_playPanel.EnableWindow(FALSE);
  if (g_appVersion.m_b32ChannelEdition) m_panoramicPanel.EnableWindow(FALSE);
  if (g_appVersion.m_bBookmarks) m_bookmark.EnableWindow(FALSE);
  m_calendar.EnableWindow(FALSE);
  EnableSourceButtons(false);
  EnableViewButtons(false);
  EnableFilterButtons(false);
  EnableExportButtons(false);
  if (g_appVersion.m_bFullScreenButton) m_btnFullScreen.EnableWindow(FALSE);
  return 1;
}
