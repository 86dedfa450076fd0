// Opening a source: the shared steps, LOCAL and REFRESH.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "program_base/AppHelpers.h"
#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "mainwnd/PlaybackRules.h"
#include "mainwnd/PlaybackSource.h"
#include "mainwnd/PlaybackTextIn.h"
#include "mainwnd/VistrelDlg.h"
#include "searchcore/IRegistry.h"
#include "searchcore/ISearchCore.h"
#include "search_limit.h"

// ---- Opening a source: the shared steps, LOCAL and REFRESH --------------------------------------

void CVistrelDlg::ResetTextIn() {
  ISearchCore& core = *g_pSearchCore;
  if (g_appVersion.m_bTextIn) {
    std::memset(core.m_textInArea, 0, sizeof core.m_textInArea);
    // A due scheduled query (m_bAtqDue) turns the core's ordinary text-in query off, while any
    // other opening turns it on.
    core.m_bTextInQuery = m_bAtqDue ? 0 : 1;
    // Both bounds are needed: the edition's camera count may differ from kTextInCameras, the size
    // the loop must not pass.
    for (int camera = 0; camera < g_appVersion.m_nCameraCount && camera < kTextInCameras; ++camera) {
      g_textInTransactions[camera].clear();
      g_shownTransactions[camera].clear();
    }
  } else {
    core.m_bTextInQuery = 0;
  }
}

void CVistrelDlg::LoadPermittedCameras() {
  const int count = std::clamp(g_appVersion.m_nCameraCount, 0, searchcore::kMaxCameras);
  // Every slot is written, so cameras beyond the edition's count are refused rather than left from
  // an earlier load.
  for (int camera = 0; camera < searchcore::kMaxCameras; ++camera) m_permittedCameras[camera] = camera < count ? 1 : 0;
  if (!g_appVersion.m_bOem2001) {
    IRegistry registry(0, true);
    DWORD mask = 0;
    if (registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", false) && registry.Query("UserCamera", &mask)) {
      // Bit n of the mask stands for camera n: a mask of 5 permits cameras 0 and 2 only. If the
      // key or value cannot be read, the defaults above stay and all counted cameras are
      // permitted.
      for (int camera = 0; camera < count; ++camera) m_permittedCameras[camera] = (mask >> camera) & 1;
    }
    registry.Close();
  }
  g_pSearchCore->setAvailableCamera(m_permittedCameras);
  for (int camera = 0; camera < count; ++camera) m_bookmark.m_bCameraVisible[camera] = m_permittedCameras[camera] != 0;
}

void CVistrelDlg::ReadCurrentUser() {
  if (!g_appVersion.m_b32ChannelEdition && !g_appVersion.m_bPellu32Edition) return;
  // Without the shell's window the registry is not consulted, and the user id stays as the caller
  // left it. OnLocal empties it first for that reason.
  if (::FindWindowA(nullptr, "Corvel") == nullptr) return;
  char buffer[256] = {};
  IRegistry registry(0, true);
  if (registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", false)) {
    registry.Query("CurrentUser", buffer, 255);
    registry.Close();
  }
  std::memset(m_szUserId, 0, sizeof m_szUserId);
  std::strncpy(m_szUserId, buffer, 16);
}

void CVistrelDlg::RequestRecordingDates(int kind, long arg) {
  if (!playback::RequestRecordingDates(*g_pSearchCore, kind, static_cast<LONG>(arg))) ResetMode();
}

void CVistrelDlg::OnLocal() {
  m_bDayRequested = false;
  m_nNetworkState = 0;
  m_nGotoCamera = -1;
  ResetTextIn();
  LoadPermittedCameras();
  m_szUserId[0] = '\0';
  ReadCurrentUser();
  // This also records 11 as the current source, which is what lets OnRefresh open the local source
  // again later.
  PrepareSourceChange(11);
  const CString drive = m_searchSetup.LocalDrive;
  // The setting must be exactly one letter, such as "D"; an empty string or "D:" ends here with
  // the message and no request to the core.
  if (drive.GetLength() != 1 || !std::isalpha(static_cast<unsigned char>(drive[0]))) {
    CString text;
    text.LoadString(0x7d1);
    AfxMessageBox(text, MB_ICONHAND);
    ResetMode();
    OnClipAuth(0, 0);
    return;
  }
  if (g_appVersion.m_bOem1001or1002) {
    RequestRecordingDates(searchcore::kDatesLocal, 0);
    OnClipAuth(0, 0);
    return;
  }
  if (HWND guard = FindCompanionWindow()) ::PostMessageA(guard, WM_RECORDER_LOCAL_SEARCH, 0, 0);
  // A cutoff of 0 means no limit, and it is what the core receives when the edition or the
  // registry has none.
  LONG cutoff = 0;
  if (g_appVersion.m_bSearchTimeLimit) {
    playback::SearchLimitSettings limit;
    // The current values go in first because ReadSearchLimit leaves these two fields alone when
    // the registry gives no replacement.
    limit.byDays = m_bLimitByPeriod;
    limit.fromDate = m_nLimitFromDate;
    playback::ReadSearchLimit(limit);
    m_bSearchLimit = limit.on;
    m_bLimitByPeriod = limit.byDays;
    m_nLimitPeriodDays = limit.days;
    m_nLimitFromDate = limit.fromDate;
    m_bDeleteOld = limit.deleteOld;
    if (m_bSearchLimit) {
      cutoff = SearchLimitCutoff(m_bLimitByPeriod, m_nLimitPeriodDays, m_nLimitFromDate, _time64(nullptr));
      // Old recordings are deleted before the days are requested, so the request follows the
      // deletion.
      if (m_bDeleteOld) playback::DeleteRecordingsBefore(cutoff);
    }
  }
  RequestRecordingDates(searchcore::kDatesLocal, cutoff);
  OnClipAuth(0, 0);
}

void CVistrelDlg::OnRefresh() {
  if (m_nSourceCmd < 0) return;
  // The selected camera must be read before the source is reopened, because PrepareSourceChange
  // resets the time table. It is stored only after the handler has returned.
  const int row = m_timeTable.GetSelectedCamera();
  switch (m_nSourceCmd) {
    case 11: OnLocal(); break;
    case 12:
      if (m_remoteListDlg.m_hWnd) {
        m_bRefreshing = true;
        SendMessage(WM_CONNECT_SITE, m_remoteListDlg.m_bLanMode ? 1 : 0, m_remoteListDlg.m_nSelRow);
      } else {
        OnRemote();
      }
      break;
    case 13: OnBackup(); break;
    case 17:
      m_bRefreshing = true;
      OnBackup();
      break;
    default: break;
  }
  m_nRefreshCamera = row;
}

