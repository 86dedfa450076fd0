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

LRESULT CVistrelDlg::OnGotoTime(WPARAM wParam, LPARAM lParam) {
  ISearchCore& core = *g_pSearchCore;
  if (!playback::WaitForIdleCore(core)) {
    PostMessage(searchcore::kMsgError, 0, 0);
    return 1;
  }
  m_nRequestKind = static_cast<int>(LOWORD(wParam));
  m_nRequestArg = static_cast<int>(HIWORD(wParam));
  const playback::RequestKindRule& rule = playback::RuleOf(m_nRequestKind);

  IDateTime requested = m_timeTable.m_cursorTime;
  if (lParam != 0) requested = IDateTime(static_cast<__time32_t>(lParam));

  if (rule.selectsCalendarDay) {
    int year = -1, month = -1, day = -1;
    SYSTEMTIME st{};
    if (requested.GetStatus() == COleDateTime::valid && requested.GetAsSystemTime(st)) {
      year = st.wYear;
      month = st.wMonth;
      day = st.wDay;
    }
    m_calendar.SetDate(month, day, year);
  }
  if (rule.showsSingleLayout) ShowSingleLayoutButtons();

  const IDateTime cursor = m_timeTable.m_cursorTime;
  if (playback::IsSameDay(requested, cursor)) {
    PostMessage(searchcore::kMsgDayReady, 0, 0);
  } else {
    EnableControls(false, false);
    ResetDisplayAndClock();
    std::memset(core.m_dayMap, 0, sizeof core.m_dayMap);
    m_timeTable.Reset();
    const LONG newest = playback::NewestRecordedDay(core.m_recDates);
    if (playback::RefreshRuleApplies(wParam, requested, newest, m_bDayRequested)) {
      CWnd* refresh = GetDlgItem(14);
      PostMessage(WM_COMMAND, 14, reinterpret_cast<LPARAM>(refresh ? refresh->m_hWnd : nullptr));
      m_bDayRequested = false;
      return 1;
    }
    if (!core.ReqRecTimeInfo(static_cast<LONG>(lParam))) {
      m_nRequestKind = playback::kRequestNone;
      ShowWorkingDialog(false, nullptr);
      EnableControls(true, false);
      AbandonAtqStart();
    }
    m_bDayRequested = true;
  }
  NotifyHostPlayState(12, static_cast<unsigned>(lParam));
  return 1;
}

void CVistrelDlg::ShowSingleLayoutButtons() {
  if (g_appVersion.m_b32ChannelEdition) {
    m_btnScreenMode1x1.SetState(1);
    m_btnScreenMode2x2.SetState(0);
    m_btnScreenMode3x3.SetState(0);
    m_btnScreenMode4x4.SetState(0);
    m_btnScreenMode6x6.SetState(0);
  } else if (g_appVersion.m_bOem1012) {
    m_btnScreenMode2x2.SetState(0);
    m_btnScreenMode3x3.SetState(0);
    m_btnScreenMode4x4.SetState(0);
  }
}

void CVistrelDlg::UpdateQueryButtons() {
  const bool allowed = m_playPanel.m_hWnd && m_playPanel.IsWindowEnabled();
  m_playPanel.UpdateQueryButton(allowed);
  if (g_appVersion.m_b32ChannelEdition) m_panoramicPanel.UpdateQueryButton(allowed);
}

// A request of a kind that reads a selection which is no longer there plays
// nothing: the request ends as a refused one does.
void CVistrelDlg::EndRequestWithoutSelection() {
  ShowWorkingDialog(false, nullptr);
  EnableControls(true, false);
  m_nRequestKind = playback::kRequestNone;
}

LRESULT CVistrelDlg::OnRecTimeInfoReady(WPARAM, LPARAM) {
  ISearchCore& core = *g_pSearchCore;
  CString working;
  working.LoadString(0x804);
  if (!core.m_bQueryMode && m_pClipDlg == nullptr) ShowWorkingDialog(true, working);

  char title[searchcore::kTitleBytes];
  for (int camera = 0; camera < g_appVersion.m_nCameraCount; ++camera) {
    title[0] = '\0';
    core.GetCamLocation(camera, title);
    title[sizeof title - 1] = '\0';
    m_timeTable.m_camList.SetCameraName(camera, title);
  }
  m_timeTable.UpdateRecordedCameras();

  switch (playback::RuleOf(m_nRequestKind).onDayReady) {
    case playback::DayAction::PlayLastOfDay: {
      int position = 0;
      const int camera = m_nRefreshCamera >= 0 ? m_nRefreshCamera : core.FindLastRecCam(&position);
      if (camera >= 0) {
        SelectCamera(camera);
        SetPlaybackMode(searchcore::kModeLast, 0, 0, true);
        m_nRequestKind = playback::kRequestWaitLast;
      } else {
        ShowWorkingDialog(false, nullptr);
        if (g_appVersion.m_bOem1002) {
          m_timeTable.UpdateCursor(0);
        } else {
          m_timeTable.SetDate(IDateTime(static_cast<__time32_t>(core.m_loadedDay)));
        }
        m_timeTable.Invalidate(TRUE);
        m_nRequestKind = playback::kRequestNone;
        EnableControls(true, false);
        AbandonAtqStart();
      }
      break;
    }
    case playback::DayAction::Bookmark: {
      LONG time = -1;
      const int camera = m_bookmark.GetSelected(&time);
      if (camera < 0 || time <= 0) {
        EndRequestWithoutSelection();
        break;
      }
      m_display.SetScreenMode(0, -1);
      SelectCamera(camera);
      m_timeTable.SetDate(IDateTime(static_cast<__time32_t>(time)));
      m_timeTable.PlayFromCursor(searchcore::kModePlayFrom);
      UpdateQueryButtons();
      break;
    }
    case playback::DayAction::ExplicitTime:
      if (m_nGotoCamera == -1) m_nGotoCamera = 0;
      SelectCamera(m_nGotoCamera);
      m_timeTable.SetDate(m_gotoTime);
      m_timeTable.SetPlayArgument(m_nRequestArg);
      m_timeTable.PlayFromCursor(playback::ExplicitTimePlayMode(m_nRequestArg));
      break;
    case playback::DayAction::SourceRemoved: {
      int position = 0;
      if (core.FindLastRecCam(&position) >= 0) {
        SetPlaybackMode(searchcore::kModeLast, 0, 0, true);
      } else {
        ResetMode();
        m_nRequestKind = playback::kRequestNone;
      }
      break;
    }
    case playback::DayAction::QueryResult:
    case playback::DayAction::TextInResult: {
      const int camera = m_queryDlg.GetSelectedCamera();
      const LONG time = static_cast<LONG>(m_queryDlg.GetSelectedTime());
      if (camera < 0 || time <= 0) {
        EndRequestWithoutSelection();
        break;
      }
      SelectCamera(camera);
      m_timeTable.SetDate(IDateTime(static_cast<__time32_t>(time)));
      if (m_nRequestKind == playback::kRequestTextInResult) {
        m_timeTable.SetPlayArgument(m_nRequestArg);
        m_timeTable.PlayFromCursor(searchcore::kModeTextInResult);
      } else {
        m_timeTable.PlayFromCursor(searchcore::kModePlayFrom);
      }
      break;
    }
    case playback::DayAction::Retry:
      m_display.SetScreenMode(0, -1);
      SelectCamera(m_nRetryGotoCamera);
      m_timeTable.SetDate(IDateTime(static_cast<__time32_t>(m_nRetryGotoTime)));
      m_timeTable.PlayFromCursor(searchcore::kModePlayCursor);
      UpdateQueryButtons();
      break;
    case playback::DayAction::Close:
      ShowWorkingDialog(false, nullptr);
      break;
  }
  return 1;
}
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

