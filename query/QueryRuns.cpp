// Search runs of the query dialog: starting, testing every picture or
// transaction the main window hands back, ending and stopping.
#include <ctime>

#include "program_base/AppHelpers.h"
#include "program_base/AppVersion.h"
#include "controls/WorkingDlg.h"
#include "query/QueryDlg.h"
#include "query/QueryStrings.h"

namespace {
// Holds the text now on the progress window, so ShowProgress can skip setting the same text for
// picture after picture.
CString& ShownText() {
  static CString text;  // one remembered text for the whole program
  return text;
}
}  // namespace

bool CQueryDlg::EarliestAllowed(time_t now, time_t& earliest) const {
  if (m_bLimitRelative) {
    // Local midnight of the day m_nLimitDays before today, by the calendar,
    // so a daylight-saving change between does not move it by an hour.
    std::tm today = *std::localtime(&now);
    // The day may drop to zero or below; mktime carries it into the earlier month. 3 March less 5
    // days is day -2, which becomes 26 February in a common year.
    today.tm_mday -= m_nLimitDays;
    today.tm_hour = today.tm_min = today.tm_sec = 0;
    today.tm_isdst = -1;
    earliest = std::mktime(&today);
    return earliest != static_cast<time_t>(-1);
  }
  // The date is packed as year, month, day: 20240315 splits into 2024, 3 and 15.
  const int year = m_nLimitDate / 10000, month = m_nLimitDate / 100 % 100, day = m_nLimitDate % 100;
  // Checked as a calendar date first, because mktime would quietly turn 31 February into a day in
  // March.
  const IDateTime date(year, month, day, 0, 0, 0);
  if (year < 1900 || date.GetStatus() != COleDateTime::valid) return false;
  std::tm tm = {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_isdst = -1;
  const time_t midnight = std::mktime(&tm);
  if (midnight == static_cast<time_t>(-1)) return false;
  // The fixed form yields the second before that day's midnight, whereas the relative form yields
  // midnight itself.
  earliest = midnight - 1;
  return true;
}

namespace {
CString TestPrefix(bool findAll, int camera) {
  CString text;
  text.Format(" [%s %d : ", static_cast<const char*>(QueryString(0x1037)), camera + 1);
  return QueryString(findAll ? 0x106a : 0x1069) + text;
}

CString TestWhen(time_t time) {
  const IDateTime at(static_cast<__time32_t>(time));
  return at.GetStatus() == COleDateTime::valid ? at.Format("%c") : CString();
}
}  // namespace

// The prefix is rebuilt only when the kind of run or the camera changes, the time part whenever
// the second changes. The returned reference is to the cached text, which the next call may
// overwrite.
const CString& CQueryDlg::CachedTestText(time_t time) {
  TestTextCache& c = m_testText;
  const bool findAll = m_bFindAll != 0;
  const bool sameRun = c.known && c.findAll == findAll && c.camera == m_nCamera;
  if (sameRun && c.time == time) return c.text;
  if (!sameRun) c.prefix = TestPrefix(findAll, m_nCamera);
  c.known = true;
  c.findAll = findAll;
  c.camera = m_nCamera;
  c.time = time;
  c.text = c.prefix + TestWhen(time) + "]...";
  return c.text;
}

// A request to show does nothing unless a run is active and the text is new. The window is created
// on first need and destroyed on hiding.
void CQueryDlg::ShowProgress(bool show, const CString& text) {
  if (show) {
    if (!m_bRunning || text == ShownText()) return;
    if (!m_pProgress) {
      m_pProgress = new CWorkingDlg;
      m_pProgress->Create(CWorkingDlg::IDD, this);
    }
    m_pProgress->ShowWindow(SW_SHOW);
    // Passed as an argument to "%s", so a percent sign in the text is not read as a format.
    m_pProgress->SetMessage("%s", static_cast<const char*>(text));
    ShownText() = text;
    return;
  }
  if (m_pProgress) {
    m_pProgress->EndDialog(IDCANCEL);
    m_pProgress->DestroyWindow();
    delete m_pProgress;
    m_pProgress = nullptr;
  }
  // Forgotten together with the window; otherwise a new run starting with the same text would be
  // taken as already shown.
  ShownText().Empty();
}

void CQueryDlg::OnStartQuery() { StartRun(false); }
void CQueryDlg::OnStartQueryAll() { StartRun(true); }

// Checks the conditions, settles where to start, then posts the request to the main window and
// returns; the pictures come back later through AddImageQueryHit or MatchTextInQuery. Each early
// return comes before m_bRunning is set and the controls are disabled.
void CQueryDlg::StartRun(bool findAll) {
  if (!ImageShown()) {
    if (g_appVersion.m_bTezPlayback) MessageBox("뱅크를 다시 읽어야합니다.", nullptr, MB_OK);
    return;
  }
  if (g_appVersion.m_bTextIn) m_textInPage.ReadSwitches();
  if (m_endTime < m_startTime) {
    MessageBox(QueryString(0x1231), nullptr, MB_ICONEXCLAMATION);
    return;
  }
  if (m_nPage == kMotionPage && m_motionPage.GetAreaCellCount() == 0) {
    MessageBox(QueryString(0x106d), nullptr, MB_ICONEXCLAMATION);
    return;
  }
  const bool referenceMode = m_nPage == kMotionPage && m_motionPage.m_nCompareMode == CMotionDlg::kReference;
  if (findAll && referenceMode) {
    const bool card = g_pSearchCore && g_pSearchCore->isTamsaCard();
    // On a card source whose reference has not been taken yet, the reference is left to
    // AddImageQueryHit, which takes it at the first picture delivered.
    if (!(card && !m_bReferenceTaken)) {
      m_bReferenceTaken = true;
      m_motionPage.SetReference();
    }
  }
  m_bStopRequested = false;
  m_bFindAll = findAll;
  m_testText.known = false;  // the run's texts are read afresh
  m_bShowTransaction = m_bShowPicture = false;
  if (m_nPage == kTextInPage) m_nHitKind = kTextInKind;

  if (m_bChanged) {
    m_eventPage.m_nLastMatch = -1;
    const int answer = MessageBox(QueryString(0x1068), nullptr, MB_YESNOCANCEL | MB_ICONQUESTION);
    // Cancelling leaves m_bChanged set, so the next start asks again. Yes searches from the start
    // of the period; No goes on from m_position, which a find-all run still raises to the start
    // time.
    if (answer == IDCANCEL) return;
    if (answer == IDYES) m_position = m_startTime;
    if (findAll && m_position < m_startTime) m_position = m_startTime;
    m_bChanged = m_bEnded = false;
    m_nStartMessage = WM_QUERY_START;
    CommitPage();
    if (!findAll && referenceMode) {
      m_bReferenceTaken = true;
      m_motionPage.SetReference();
    }
  } else if (m_bEnded) {
    // With the conditions unchanged, a search that reached its end is not repeated; it takes a
    // change to start over.
    MessageBox(QueryString(0x106b), nullptr, MB_ICONEXCLAMATION);
    return;
  }

  if (!findAll) {
    // Single searches gather their hits in one list, which is emptied only once it holds kMaxRows
    // rows.
    if (m_results.GetCount() >= kMaxRows) EmptyList();
  } else {
    UpdateData(TRUE);
    if (m_bClearBeforeAll) OnClearResults();
  }

  time_t t = m_position.GetTime();
  if (g_appVersion.m_bSearchTimeLimit && m_bLimitSearch) {
    time_t earliest = 0;
    if (!EarliestAllowed(std::time(nullptr), earliest)) {
      // A limit date that is no calendar date: no time to start from.
      MessageBox(QueryString(0x1231), nullptr, MB_ICONEXCLAMATION);
      return;
    }
    // Only the time sent is raised to the limit; m_position keeps its value.
    if (t < earliest) t = earliest;
  }

  // The controls stay disabled until OnQueryEnd or OnQueryStop enables them again.
  EnableQueryControls(false);
  ShowProgress(true, QueryString(findAll ? 0x106a : 0x1069) + "...");
  m_bRunning = true;
  if (m_nPage == kEventPage && g_pSearchCore) g_pSearchCore->setDecode(false);
  // Camera in the high word, page in the low: camera 2 on the event page gives 0x00020001.
  const WPARAM wParam = (static_cast<WPARAM>(m_nCamera & 0xFFFF) << 16) | static_cast<WPARAM>(m_nPage & 0xFFFF);
  if (CWnd* main = GetParent()) main->PostMessage(m_nStartMessage, wParam, static_cast<LPARAM>(static_cast<LONG>(t)));
  // Further starts with the same conditions continue the search. Changed conditions or OnQueryEnd
  // bring WM_QUERY_START back.
  m_nStartMessage = WM_QUERY_STEP;
}

// Tests one picture on the motion or event page and leaves the kind of hit in m_nHitKind, -1 for
// none. A picture of the same second as the last result row is refused, so one second yields one
// row. The text-in page never hits here; its transactions go through MatchTextInQuery.
bool CQueryDlg::AddImageQueryHit(time_t time, const BYTE* picture, int width, int height,
                                 const searchcore::OSDData* osd) {
  if (!m_bRunning) return false;
  if (!m_results.IsEmpty() && m_results.GetTail().time == static_cast<int32_t>(time)) return false;
  ShowProgress(true, CachedTestText(time));
  m_nHitKind = -1;
  switch (m_nPage) {
    case kMotionPage:
      if (m_motionPage.m_nCompareMode == CMotionDlg::kReference && g_pSearchCore && g_pSearchCore->isTamsaCard() &&
          !m_bReferenceTaken) {
        // This picture only supplies the reference and is not tested, so the call returns false.
        // The source is the view's own picture, not the `picture` argument.
        m_bReferenceTaken = true;
        m_motionPage.m_pReferenceImage = &m_view.m_picture;
        m_motionPage.SetReference();
      } else if (picture) {
        m_nHitKind = m_motionPage.Detect(picture, width, height);
      }
      break;
    case kEventPage:
      m_nHitKind = m_eventPage.MatchEvent(osd);
      break;
    default:
      break;
  }
  return m_nHitKind >= 0;
}

// The progress text is updated before the text-in switch is looked at, so it moves on even when
// nothing can match.
bool CQueryDlg::MatchTextInQuery(const searchcore::OSDData* osd) {
  if (!osd) return false;
  ShowProgress(true, CachedTestText(osd->time));
  if (!g_appVersion.m_bTextIn) return false;
  return textin::MatchTransaction(m_textInPage.m_conditions, *osd);
}

LRESULT CQueryDlg::OnQueryEnd(WPARAM wParam, LPARAM) {
  // Drops an end that arrives after OnQueryStop or a second time. Both flags are set before the
  // message box below, which keeps dispatching messages while it is open.
  if (m_bEnded || !m_bRunning) return 1;
  ShowProgress(false, CString());
  m_bEnded = true;
  m_bRunning = false;
  // A signed 32-bit time; -1 when nothing came.
  const auto at = static_cast<int32_t>(static_cast<uint32_t>(wParam));
  m_position = at > 0 ? IDateTime(static_cast<__time32_t>(at)) : m_endTime;
  // The rows list what the good banks hold; banks left out as damaged that
  // may have held part of the period are named, as opening names them.
  CString text = QueryString(0x106b);
  const CString damaged =
      g_pSearchCore ? g_pSearchCore->DamagedBanksBetween(static_cast<LONG>(m_startTime.GetTime()),
                                                         static_cast<LONG>(m_endTime.GetTime()))
                    : CString();
  if (!damaged.IsEmpty()) text += "\n" + DamagedBanksText(damaged);
  MessageBox(text, nullptr, MB_ICONEXCLAMATION);
  EnableQueryControls(true);
  m_nStartMessage = WM_QUERY_START;
  return 1;
}

// Unlike OnQueryEnd this leaves m_bEnded and m_nStartMessage alone, so a stopped search can be
// continued by the next start.
LRESULT CQueryDlg::OnQueryStop(WPARAM, LPARAM) {
  m_bStopRequested = true;
  m_bFindAll = false;
  m_bRunning = false;
  ShowProgress(false, CString());
  EnableQueryControls(true);
  // Without a picture of the current source there is nothing left to query, so the dialog closes.
  if (!ImageShown() && GetSafeHwnd()) EndDialog(IDCANCEL);
  return 1;
}
