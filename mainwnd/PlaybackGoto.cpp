// Go-to requests, the day information and the recording dates.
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

// ---- Go-to requests and the day information --------------------------------------

LRESULT CVistrelDlg::OnGotoTime(WPARAM wParam, LPARAM lParam) { return m_playback->GotoTime(wParam, lParam); }

LRESULT CVistrelDlg::OnRecTimeInfoReady(WPARAM, LPARAM) { return m_playback->RecTimeInfoReady(); }

// ---- Recording dates ---------------------------------------------------------------

LRESULT CVistrelDlg::OnRecDatesReady(WPARAM, LPARAM) {
  ISearchCore& core = *g_pSearchCore;
  if (core.m_recDates.IsEmpty()) {
    ShowWorkingDialog(false, nullptr);
    CString text;
    text.LoadString(0x7d5);
    AfxMessageBox(text, MB_OK);
    const CTime now = CTime::GetCurrentTime();
    m_calendar.SetDate(now.GetMonth(), -1, now.GetYear());
    EnableControls(true, false);
    if (g_appVersion.m_bBookmarks) m_bookmark.Clear();
    m_timeTable.EnableWindow(FALSE);
    ResetMode();
    AbandonAtqStart();
  } else {
    const IDateTime newest(static_cast<__time32_t>(core.m_recDates.GetTail()));
    int month = -1, year = -1;
    SYSTEMTIME st{};
    if (newest.GetStatus() == COleDateTime::valid && newest.GetAsSystemTime(st)) {
      month = st.wMonth;
      year = st.wYear;
    }
    m_calendar.SetDate(month, -1, year);
    if (g_appVersion.m_bBookmarks) {
      const playback::SearchLimitSettings& limit = m_source.m_limit;
      m_bookmark.m_bSearchLimit = limit.on;
      m_bookmark.m_bLimitByDays = limit.byDays;
      m_bookmark.m_nLimitDays = limit.days;
      m_bookmark.m_nLimitFromDate = limit.fromDate;
      if (m_btnLocal.GetCheck()) {
        m_bookmark.Load(1, 0, nullptr, "");
      } else if (m_btnBackup.GetCheck() && !m_bRemoteBackup) {
        const char drive = m_searchSetup.BackupDrive.IsEmpty() ? 0 : m_searchSetup.BackupDrive[0];
        m_bookmark.Load(2, drive, nullptr, "");
      } else if (m_btnBackup.GetCheck()) {
        m_bookmark.Load(4, 0, nullptr, m_strRemoteBackupAddress);
      } else if (m_btnRemote.GetCheck()) {
        m_bookmark.Load(3, 0, &m_currentSite, "");
      } else if (m_nSourceCmd == 12 && m_nConnected != 0) {
        m_bookmark.Load(4, 0, nullptr, m_szNetworkAddress);
      }
    }
    if (m_nSourceCmd == 12 && m_remoteListDlg.m_hWnd) m_remoteListDlg.SetConnected(true);
    if (m_nConnected == 1) m_nConnected = 2;
  }
  if (g_appVersion.m_b32ChannelEdition || g_appVersion.m_bPellu32Edition) m_idWindow.SetText(m_szUserName);
  NotifyHostRecorderAddress(core.m_nSourceType == core.m_nRemoteType);
  // Banks left out for a damaged index: the user learns which, while the
  // other banks' days stay open and play.
  if (!core.m_recDates.IsEmpty() && !core.m_szDamagedBanks.IsEmpty()) {
    MessageBox(DamagedBanksText(core.m_szDamagedBanks), g_appVersion.m_bTezPlayback ? "TEZPlayback" : "Vistrel", MB_OK | MB_ICONWARNING);
  }
  return 1;
}

