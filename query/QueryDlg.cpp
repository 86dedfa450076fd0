/*
 * Runs the recorded-video search dialog: the user picks a period and a page of conditions, hits
 * arrive as rows, and selecting a row asks the main window for its picture or transaction. The
 * rows live in m_results, and the list control mirrors them index for index, so m_nSelected serves
 * both. A selection raises m_bImageRequest and posts a message to the parent; SetQueryImage or
 * EndImageQuery later lowers the flag and ends the image query. Period, page and row edits set
 * m_bChanged. Many methods test for a window first, because rows and times can be set while the
 * dialog is closed.
 */
#include "query/QueryDlg.h"
#include "query/QueryStrings.h"

#include <string>

#include "ITime.h"
#include "program_base/AppHelpers.h"
#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "controls/TextCut.h"
#include "controls/WorkingDlg.h"
#include "searchcore/Transaction.h"

namespace {

// The message map repeats these four picker ids as decimal literals, so a change here must be made
// there too.
constexpr int kStartDate = 4702, kStartClock = 4105, kEndDate = 4703, kEndClock = 4108;
constexpr int kCaption = 0x100f, kCountLabel = 0x1010, kCameraLabel = 0x1004, kCameraText = 0x1005;
// These equal 2262, 2263 and 2266 in the message map, which spells them in decimal.
constexpr int kTextInSave = 0x8d6, kTextInLoad = 0x8d7, kSaveImage = 0x8da;
constexpr int kViewId = 100;
constexpr int kEventTextLimit = 1023;


CString DateTimeText(time_t t) {
  ITime time(t);
  CString date, clock;
  time.PrintDate(date, -1);
  time.PrintTime(clock, -1);
  return date + " " + clock;
}

// Local midnight of y-m-d plus `days` days, through the C library so that
// daylight-saving days come out right.
time_t LocalMidnight(int year, int month, int day, int days = 0) {
  // mktime normalises an out-of-range day, so day 2 with days = -3 becomes day -1 and lands two
  // days before the last day of the previous month's successor count: for 2 March in a common year
  // that is 27 February. The -1 in tm_isdst lets the library decide whether summer time applies on
  // that date.
  std::tm tm = {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day + days;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Takes the calendar day from a local midnight and sets the clock fields directly instead of
// adding seconds, so a 23 or 25 hour day still gives the requested hour. The result of localtime
// is copied at once because the library reuses its buffer.
IDateTime DayAt(time_t midnight, int hour, int minute, int second) {
  const time_t t = midnight;
  const std::tm tm = *std::localtime(&t);
  return IDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, hour, minute, second);
}

}  // namespace

BEGIN_MESSAGE_MAP(CQueryDlg, CDialog)
ON_BN_CLICKED(4110, OnStartQuery)
ON_BN_CLICKED(4109, OnStartQueryAll)
ON_BN_CLICKED(4114, OnClearResults)
ON_BN_CLICKED(2266, OnSaveImage)
ON_COMMAND_RANGE(2250, 2254, OnRangePreset)
ON_BN_CLICKED(2262, OnSaveTextInQuery)
ON_BN_CLICKED(2263, OnLoadTextInQuery)
ON_NOTIFY(DTN_DATETIMECHANGE, 4105, OnStartTimeChange)
ON_NOTIFY(DTN_DATETIMECHANGE, 4702, OnStartTimeChange)
ON_NOTIFY(DTN_DATETIMECHANGE, 4108, OnEndTimeChange)
ON_NOTIFY(DTN_DATETIMECHANGE, 4703, OnEndTimeChange)
ON_NOTIFY(TCN_SELCHANGE, 4115, OnTabChange)
ON_NOTIFY(LVN_ITEMCHANGED, 4113, OnResultSelected)
ON_MESSAGE(WM_QUERY_PAGE_CHANGED, OnPageChanged)
ON_MESSAGE(WM_QUERY_END, OnQueryEnd)
ON_MESSAGE(WM_WORKING_CANCEL, OnQueryStop)
ON_WM_PAINT()
END_MESSAGE_MAP()

CQueryDlg::CQueryDlg() : CDialog(IDD, nullptr) {
  // CreatePointFont counts in tenths of a point, so 85 means 8.5 points. For other languages size
  // stays 0 and m_font has no handle, which OnInitDialog tests before it changes any control's
  // font.
  int size = 0;
  switch (g_languageId) {
    case 5: size = 85; break;
    case 4:
    case 6: size = 95; break;
    case 7: size = 84; break;
    default: break;
  }
  if (size) m_font.CreatePointFont(size, "Arial");
}

CQueryDlg::~CQueryDlg() {
  // The dialog owns the progress window. Its window is destroyed before the object is deleted, so
  // no message can reach a freed object.
  if (m_pProgress) {
    m_pProgress->DestroyWindow();
    delete m_pProgress;
    m_pProgress = nullptr;
  }
}

void CQueryDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, 0x1013, m_tab);
  DDX_Control(pDX, 0x1011, m_list);
  // The radio group starts at 0x8ca (2250), so the buttons 2250 to 2254 in the message map give
  // presets 0 to 4 by position. Reordering the buttons would change what ApplyRangePreset does for
  // each.
  DDX_Radio(pDX, 0x8ca, m_nRangePreset);
  DDX_Check(pDX, 0x8d4, m_bClearBeforeAll);
}

// ---- data the main window sets and reads -------------------------------------------

void CQueryDlg::SetTimes(time_t start, time_t time) {
  // The second argument serves both as the end of the period and as the reference day from which
  // the presets are counted.
  m_startTime = IDateTime(static_cast<__time32_t>(start));
  m_endTime = IDateTime(static_cast<__time32_t>(time));
  m_referenceDay = IDateTime(static_cast<__time32_t>(time));
}

// Converts a bound to seconds and remembers the result, since IsInRange may ask for the same two
// bounds again and again. The cached time is reused while the date value is unchanged; an invalid
// date is not marked as known, so it is converted again on each call.
__time32_t CQueryDlg::BoundTime(const IDateTime& value, PeriodBound& bound) {
  const DATE now = value;
  const bool valid = value.GetStatus() == COleDateTime::valid;
  if (!bound.known || bound.value != now || !valid) {
    bound.time = value.GetTime();
    bound.value = now;
    bound.known = valid;
  }
  return bound.time;
}

// Both ends are included: a hit at exactly the start or the end second is in range.
bool CQueryDlg::IsInRange(time_t t) const {
  return BoundTime(m_startTime, m_startBound) <= t && t <= BoundTime(m_endTime, m_endBound);
}

void CQueryDlg::ClearImageQueryFlag() {
  CSingleLock lock(&m_lock, TRUE);
  m_bImageRequest = false;
}

namespace {
// Walks the list from its head, so the cost grows with the index. A negative index, such as the -1
// of an empty selection, and one past the end give null. The pointer refers to the element inside
// the list and holds only until that row is removed.
const CQueryDlg::QueryData* RowAt(const CList<CQueryDlg::QueryData, const CQueryDlg::QueryData&>& rows, int index) {
  if (index < 0) return nullptr;
  int i = 0;
  for (POSITION pos = rows.GetHeadPosition(); pos; ++i) {
    const CQueryDlg::QueryData& row = rows.GetNext(pos);
    if (i == index) return &row;
  }
  return nullptr;
}
}  // namespace

// With no selected row, camera, time and kind read as -1, while frame and extra read as 0; callers
// have to tell a missing row by one of the first three.
int32_t CQueryDlg::GetSelectedCamera() const {
  const QueryData* row = RowAt(m_results, m_nSelected);
  return row ? row->camera : -1;
}
int32_t CQueryDlg::GetSelectedTime() const {
  const QueryData* row = RowAt(m_results, m_nSelected);
  return row ? row->time : -1;
}
int32_t CQueryDlg::GetSelectedKind() const {
  const QueryData* row = RowAt(m_results, m_nSelected);
  return row ? row->kind : -1;
}
int32_t CQueryDlg::GetSelectedFrame() const {
  const QueryData* row = RowAt(m_results, m_nSelected);
  return row ? static_cast<int32_t>(row->frame) : 0;
}
int32_t CQueryDlg::GetSelectedExtra() const {
  const QueryData* row = RowAt(m_results, m_nSelected);
  return row ? row->extra : 0;
}

// ---- opening -----------------------------------------------------------------------

BOOL CQueryDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_bReferenceTaken = false;
  // Only languages 4 to 7 get this far, and each list names the controls that take the smaller
  // font. WM_SETFONT does not hand over ownership, so the font is a member and outlives the
  // controls that use it.
  if (m_font.GetSafeHandle()) {
    static const int kLatin[] = {0x8cb, 0x8cc, 0x8cd, 0x8ce, 0x8d6, 0x8d7, 0x8da, 0x100d, 0x100e};
    static const int kDutch[] = {0x8d6, 0x8d7, 0x100d, 0x100e};
    static const int kGerman[] = {0x100e};
    const int* list = nullptr;
    size_t count = 0;
    if (g_languageId == 4 || g_languageId == 5) list = kLatin, count = std::size(kLatin);
    if (g_languageId == 7) list = kDutch, count = std::size(kDutch);
    if (g_languageId == 6) list = kGerman, count = std::size(kGerman);
    for (size_t i = 0; i < count; ++i)
      if (CWnd* item = GetDlgItem(list[i])) item->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), TRUE);
  }

  SetWindowText(QueryString(0x1036));
  static const std::pair<int, UINT> kTexts[] = {
      {0x1006, 0x1038}, {0x1004, 0x1037}, {0x1007, 0x1039}, {0x100a, 0x103b}, {0x100d, 0x103d},
      {0x100e, 0x103e}, {0x1010, 0x103f}, {0x1012, 0x1044}, {IDCANCEL, 0x232a}, {0x8ca, 0x8cf},
      {0x8cb, 0x8d0},   {0x8cc, 0x8d1},   {0x8cd, 0x8d2},   {0x8ce, 0x8d3},   {0x8d4, 0x8d5},
      {0x8d6, 0x8d8},   {0x8d7, 0x8d9}};
  for (const auto& [id, text] : kTexts) SetDlgItemText(id, QueryString(text));

  if (CWnd* save = GetDlgItem(kSaveImage)) {
    if (g_appVersion.m_bOem2001) {
      save->ShowWindow(SW_HIDE);
    } else {
      save->SetWindowText(QueryString(0x8db));
      save->EnableWindow(m_bSaveImageAllowed);
    }
  }

  m_view.m_nQueryType = m_nPage;
  m_view.m_pMotionDlg = &m_motionPage;
  m_view.Create(CRect(80, 10, 400, 250), this, kViewId);
  char location[searchcore::kTitleBytes] = {};
  if (g_pSearchCore) g_pSearchCore->GetCamLocation(m_nCamera, location);
  // Terminates the text even if the core filled the whole buffer, since Format reads up to the
  // zero byte.
  location[sizeof location - 1] = '\0';
  CString camera;
  camera.Format("%d : %s", m_nCamera + 1, location);
  SetDlgItemText(kCameraText, camera);
  if (CWnd* caption = GetDlgItem(kCaption)) caption->MoveWindow(115, 251, 285, 20, TRUE);

  // The pickers write dates and times as the main window does, in the
  // styles of the time-format library.
  for (int id : {kStartDate, kEndDate})
    if (CWnd* w = GetDlgItem(id)) SetDateFormatStyle(w->m_hWnd, ITime::GetDateFormatA());
  for (int id : {kStartClock, kEndClock})
    if (CWnd* w = GetDlgItem(id)) SetTimeFormatStyle(w->m_hWnd, ITime::GetTimeFormatA());
  // The pickers are filled before ApplyRangePreset runs, because preset 0 reads them back into
  // m_startTime and m_endTime. Otherwise the times given to SetTimes would be replaced by the
  // controls' initial values.
  if (m_startTime.GetStatus() == COleDateTime::valid) SetPickers(kStartDate, kStartClock, m_startTime);
  if (m_endTime.GetStatus() == COleDateTime::valid) SetPickers(kEndDate, kEndClock, m_endTime);
  ApplyRangePreset();

  // The pages lie over the tab control: it must not paint over them.
  m_tab.ModifyStyle(0, WS_CLIPSIBLINGS);
  m_tab.DeleteAllItems();
  m_tab.InsertItem(0, QueryString(0x10fe));
  m_tab.InsertItem(1, QueryString(0x1356));
  if (g_appVersion.m_bTextIn) m_tab.InsertItem(2, QueryString(0x8a1));
  // m_nPage is also the tab index. Without the text-in option there is no third tab, so a page
  // remembered from before falls back to the motion page.
  if (!g_appVersion.m_bTextIn && m_nPage == kTextInPage) m_nPage = kMotionPage;
  for (int id : {kTextInSave, kTextInLoad})
    if (CWnd* item = GetDlgItem(id)) item->ShowWindow(m_nPage == kTextInPage ? SW_SHOW : SW_HIDE);

  CRect tab, item;
  m_tab.GetWindowRect(&tab);
  ScreenToClient(&tab);
  m_tab.GetItemRect(0, &item);
  // Client coordinates just under the row of tab headings: the tab control's top, plus the height
  // of one heading, plus a margin of 10.
  const int x = tab.left + 10, y = tab.top + item.Height() + 10;
  m_motionPage.m_pReferenceImage = &m_view.m_picture;
  m_motionPage.Create(CMotionDlg::IDD, this);
  m_eventPage.Create(CSensorDlg::IDD, this);
  // The text-in page exists only with this option, which is why its window handle is tested
  // wherever the page is shown, saved or loaded.
  if (g_appVersion.m_bTextIn) m_textInPage.Create(CQueryTextInORNO::IDD, this);
  for (CWnd* page : {static_cast<CWnd*>(&m_motionPage), static_cast<CWnd*>(&m_eventPage),
                     static_cast<CWnd*>(&m_textInPage)})
    if (page->GetSafeHwnd()) page->SetWindowPos(&CWnd::wndTop, x, y, 0, 0, SWP_NOSIZE);  // above the tabs
  m_tab.SetCurSel(m_nPage);
  m_motionPage.ShowWindow(m_nPage == kMotionPage ? SW_SHOW : SW_HIDE);
  m_eventPage.ShowWindow(m_nPage == kEventPage ? SW_SHOW : SW_HIDE);
  if (m_textInPage.GetSafeHwnd()) m_textInPage.ShowWindow(m_nPage == kTextInPage ? SW_SHOW : SW_HIDE);

  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  m_list.InsertColumn(0, QueryString(0x1037), LVCFMT_LEFT, 60);
  m_list.InsertColumn(1, QueryString(0x1040), LVCFMT_LEFT, 200);
  m_list.InsertColumn(2, QueryString(0x1041), LVCFMT_LEFT, 165);
  int index = 0;
  // Rows held from before the window was opened are put back into the new list control.
  // UpdateCountLabel follows separately because an empty list adds no row and would leave the
  // label without its count.
  for (POSITION pos = m_results.GetHeadPosition(); pos; ++index) AddResultRow(m_results.GetNext(pos), index);
  UpdateCountLabel();

  m_nSelected = -1;
  m_position = m_startTime;
  // These flags are cleared last because ApplyRangePreset above has already set m_bChanged;
  // opening the dialog must not count as an edit.
  m_bChanged = m_bEnded = m_bRunning = m_bImageRequest = m_bShowTransaction = false;
  m_nStartMessage = WM_QUERY_START;
  return TRUE;
}

// ---- range -------------------------------------------------------------------------

void CQueryDlg::SetPickers(int dateId, int timeId, const IDateTime& value) {
  for (int id : {dateId, timeId})
    if (auto* picker = static_cast<CDateTimeCtrl*>(GetDlgItem(id))) picker->SetTime(value);
}

// Joins the date of one picker with the clock of the other. The target is written only after every
// check has passed, so a failed read leaves the previous value intact.
bool CQueryDlg::ReadPicker(int dateId, int timeId, IDateTime& into) {
  auto* datePicker = static_cast<CDateTimeCtrl*>(GetDlgItem(dateId));
  auto* timePicker = static_cast<CDateTimeCtrl*>(GetDlgItem(timeId));
  if (!datePicker || !timePicker) return false;
  COleDateTime date, clock;
  if (!datePicker->GetTime(date) || date.GetStatus() != COleDateTime::valid) return false;
  // Keeps the year well inside a signed 32-bit count of seconds, which runs from 1970 into January
  // 2038; the times are passed on as __time32_t.
  if (date.GetYear() < 1971 || date.GetYear() > 2037) return false;
  if (!timePicker->GetTime(clock) || clock.GetStatus() != COleDateTime::valid) return false;
  into = IDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), clock.GetHour(), clock.GetMinute(),
                   clock.GetSecond());
  return true;
}

void CQueryDlg::ApplyRangePreset() {
  // Fetches the radio button's choice first, so a caller that changed m_nRangePreset itself must
  // push it to the controls before calling.
  if (GetSafeHwnd()) UpdateData(TRUE);
  const IDateTime& ref = m_referenceDay;
  const bool validRef = ref.GetStatus() == COleDateTime::valid;
  // Preset 0 is the free period: the pickers decide. The other presets compute the period and
  // write it to the pickers, and do nothing to it if the reference day is invalid.
  if (m_nRangePreset == 0) {
    if (GetSafeHwnd()) {
      ReadPicker(kStartDate, kStartClock, m_startTime);
      ReadPicker(kEndDate, kEndClock, m_endTime);
    }
  } else if (validRef) {
    const int y = ref.GetYear(), m = ref.GetMonth(), d = ref.GetDay();
    time_t first = LocalMidnight(y, m, d);
    // Each case moves the first day, and the last day stays the reference day up to 23:59:59. For
    // Wednesday the 15th, preset 1 starts on the 1st, preset 3 on the 14th and the default on the
    // 15th. Preset 2 starts on Sunday the 12th, since GetDayOfWeek gives 4 for Wednesday and 4 - 1
    // = 3 days are taken off.
    switch (m_nRangePreset) {
      case 1: first = LocalMidnight(y, m, 1); break;
      case 2: first = LocalMidnight(y, m, d, -(ref.GetDayOfWeek() - 1)); break;
      case 3: first = LocalMidnight(y, m, d, -1); break;
      default: break;
    }
    m_startTime = DayAt(first, 0, 0, 0);
    m_endTime = IDateTime(y, m, d, 23, 59, 59);
    if (GetSafeHwnd()) {
      SetPickers(kStartDate, kStartClock, m_startTime);
      SetPickers(kEndDate, kEndClock, m_endTime);
    }
  }
  // The pickers accept input only for preset 0, so a computed period cannot be altered without
  // first changing the preset.
  if (GetSafeHwnd())
    for (int id : {kStartDate, kStartClock, kEndDate, kEndClock})
      if (CWnd* item = GetDlgItem(id)) item->EnableWindow(m_nRangePreset == 0);
  m_bChanged = true;
}

void CQueryDlg::OnRangePreset(UINT) { ApplyRangePreset(); }

void CQueryDlg::OnStartTimeChange(NMHDR*, LRESULT* pResult) {
  m_bChanged = true;
  if (!ReadPicker(kStartDate, kStartClock, m_startTime)) SetPickers(kStartDate, kStartDate, m_startTime);
  *pResult = 0;
}

void CQueryDlg::OnEndTimeChange(NMHDR*, LRESULT* pResult) {
  m_bChanged = true;
  if (!ReadPicker(kEndDate, kEndClock, m_endTime)) SetPickers(kEndDate, kEndDate, m_endTime);
  *pResult = 0;
}

// ---- pages -------------------------------------------------------------------------

void CQueryDlg::ApplyCameraRule() {
  // Three outcomes: the text-in page with all cameras chosen switches every camera on; the text-in
  // page without that choice, or another page while the choice is still set, leaves just m_nCamera
  // on; any other case changes nothing. In the second case all go off first and the one comes on
  // last, or it would be switched off too.
  if (!g_pSearchCore) return;
  const bool all = m_textInPage.m_conditions.allCameras != 0;
  if (m_nPage == kTextInPage && all) {
    for (int i = 0; i < g_appVersion.m_nCameraCount; ++i) g_pSearchCore->VisibleOnCam(i);
  } else if (m_nPage == kTextInPage || all) {
    for (int i = 0; i < g_appVersion.m_nCameraCount; ++i) g_pSearchCore->VisibleOffCam(i);
    g_pSearchCore->VisibleOnCam(m_nCamera);
  }
}

// Page visibility, the view's query type and the camera rule all follow m_nPage, so it is set
// first. The camera fields are disabled on the text-in page. A null pResult is accepted, which
// allows a direct call without a notification.
void CQueryDlg::OnTabChange(NMHDR*, LRESULT* pResult) {
  m_bChanged = true;
  m_nPage = m_tab.GetCurSel();
  m_view.m_nQueryType = m_nPage;
  for (int id : {kTextInSave, kTextInLoad})
    if (CWnd* item = GetDlgItem(id)) item->ShowWindow(SW_HIDE);
  m_motionPage.ShowWindow(m_nPage == kMotionPage ? SW_SHOW : SW_HIDE);
  m_eventPage.ShowWindow(m_nPage == kEventPage ? SW_SHOW : SW_HIDE);
  if (m_textInPage.GetSafeHwnd()) m_textInPage.ShowWindow(m_nPage == kTextInPage ? SW_SHOW : SW_HIDE);
  if (m_nPage == kTextInPage)
    for (int id : {kTextInSave, kTextInLoad})
      if (CWnd* item = GetDlgItem(id)) item->ShowWindow(SW_SHOW);
  ApplyCameraRule();
  for (int id : {kCameraLabel, kCameraText})
    if (CWnd* item = GetDlgItem(id)) item->EnableWindow(m_nPage != kTextInPage);
  m_view.Render();
  if (pResult) *pResult = 0;
}

LRESULT CQueryDlg::OnPageChanged(WPARAM, LPARAM) {
  m_bChanged = true;
  // The all-cameras choice belongs to the text-in page, so a change there has to be carried over
  // to the core at once.
  if (m_nPage == kTextInPage) ApplyCameraRule();
  return 1;
}

// Brings the visible page's control values into its settings. The event page needs no step here.
void CQueryDlg::CommitPage() {
  switch (m_nPage) {
    case kMotionPage: m_motionPage.ApplySettings(); break;
    case kTextInPage: m_textInPage.ReadControls(); break;
    default: break;
  }
}

void CQueryDlg::EnableQueryControls(bool enable) {
  if (GetSafeHwnd()) EnableWindow(enable);
  if (m_motionPage.GetSafeHwnd()) m_motionPage.EnableWindow(enable);
}

// ---- rows --------------------------------------------------------------------------

bool CQueryDlg::AddResult(int camera, time_t time, uint32_t frame) {
  // Outside a find-all run, the progress display is closed before the hit or the row-limit message
  // appears.
  if (!m_bFindAll) ShowProgress(false, CString());
  // At kMaxRows the hit is dropped, the controls are enabled again and false tells the caller that
  // no row was added.
  if (m_results.GetCount() >= kMaxRows) {
    if (GetSafeHwnd()) MessageBox(QueryString(0x106c), nullptr, MB_OK);
    EnableQueryControls(true);
    return false;
  }
  // The extra value stays -1 until SetQueryImage delivers a picture while this row is selected.
  QueryData row = {camera, static_cast<int32_t>(time), m_nHitKind, frame, -1};
  int index = static_cast<int>(m_results.GetCount());
  if (row.kind == kTextInKind && !m_results.IsEmpty()) {
    // Text-in hits are kept in order of time and frame; equal ones count up
    // in the high word.
    POSITION pos = m_results.GetTailPosition();
    index = static_cast<int>(m_results.GetCount());
    POSITION stop = nullptr;
    // Searches backwards from the tail, as hits mostly belonging near the end are then placed
    // quickly. With times 10, 20, 30 and a new 20, index falls from 3 to 2 and then 1, where the
    // old 20 stops the walk; the row goes after it and index becomes 2. If nothing stops the walk,
    // the row becomes the head at index 0.
    while (pos) {
      POSITION here = pos;
      const QueryData& other = m_results.GetPrev(pos);
      --index;
      if (other.time < row.time || (other.time == row.time && (other.frame & 0xFFFF) <= (frame & 0xFFFF))) {
        stop = here;
        // The low word is the frame and the high word tells apart hits of the same time and frame.
        // After 0x00000005 the next equal hit becomes 0x00010005, then 0x00020005. Because equal
        // rows are met from the back, the one found carries the highest count.
        if (other.time == row.time && (other.frame & 0xFFFF) == (frame & 0xFFFF))
          row.frame = (((other.frame >> 16) + 1) << 16) | (frame & 0xFFFF);
        break;
      }
    }
    if (stop) {
      m_results.InsertAfter(stop, row);
      ++index;
    } else {
      m_results.AddHead(row);
      index = 0;
    }
  } else {
    m_results.AddTail(row);
  }
  AddResultRow(row, index);
  return true;
}

void CQueryDlg::AddResultRow(const QueryData& row, int index) {
  // Without a window the row stays in m_results alone, and OnInitDialog adds it to the control
  // later.
  if (!m_list.GetSafeHwnd()) return;
  CString camera;
  camera.Format("%2d", row.camera + 1);
  const int item = m_list.InsertItem(index, camera);
  m_list.SetItemText(item, 1, DateTimeText(row.time));
  CString kind;
  // Kinds 1 and 2 are compared as whole values, and text-in rows get an empty kind column. Other
  // kinds are bit sets whose labels are joined with a slash: 0x30 gives the labels of 0x10 and
  // 0x20 as "first/second".
  if (row.kind == 1) {
    kind = QueryString(0x1042);
  } else if (row.kind == 2) {
    kind = QueryString(0x1043);
  } else if (row.kind != kTextInKind) {
    static const std::pair<int32_t, UINT> kLabels[] = {{0x10, 0x1359}, {0x20, 0x135a}, {0x40, 0x135b},
                                                       {0x80, 0x1367}, {0x200, 0x1368}, {0x400, 0x8c0}};
    for (const auto& [bit, label] : kLabels) {
      if (!(row.kind & bit)) continue;
      if (!kind.IsEmpty()) kind += "/";
      kind += QueryString(label);
    }
  }
  m_list.SetItemText(item, 2, kind);
  UpdateCountLabel();
  m_list.EnsureVisible(item, FALSE);
}

void CQueryDlg::UpdateCountLabel() {
  if (!GetSafeHwnd()) return;
  CString label;
  label.Format("%s (%d)", static_cast<const char*>(QueryString(0x103f)), static_cast<int>(m_results.GetCount()));
  SetDlgItemText(kCountLabel, label);
}

void CQueryDlg::EmptyList() {
  // The rows go first, so a notification raised while the control empties finds no row to act on.
  m_results.RemoveAll();
  if (m_list.GetSafeHwnd()) m_list.DeleteAllItems();
  m_nSelected = -1;
  UpdateCountLabel();
}

void CQueryDlg::OnClearResults() {
  EmptyList();
  m_bChanged = true;
}

uint32_t CQueryDlg::FrameCode(const QueryData& row) {
  uint32_t frame = row.frame;
  // Folds the repeat count into one number, at 2048 per repeat: 0x00020005 becomes 2 * 2048 + 5 =
  // 4101. A frame with no repeat count is returned unchanged.
  if ((frame >> 16) > 0) frame = (frame >> 16) * 2048 + (frame & 0xFFFF);
  return frame;
}

void CQueryDlg::OnResultSelected(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  CSingleLock lock(&m_lock, TRUE);
  const auto* note = reinterpret_cast<const NMLISTVIEW*>(pNMHDR);
  // Moving the selection brings one notification for the row losing it and another for the row
  // gaining it. The first sets -1 and ends here; the second goes on to the request.
  m_nSelected = (note->uNewState & LVIS_SELECTED) ? note->iItem : -1;
  if (m_nSelected == -1) return;
  const QueryData* row = RowAt(m_results, m_nSelected);
  if (!row) return;
  m_bShowTransaction = row->kind == kTextInKind;
  m_bShowPicture = !m_bShowTransaction;
  // One picture request runs at a time. While one is pending the new selection is recorded, but
  // nothing further is posted.
  if (m_bImageRequest) return;
  m_bImageRequest = true;
  if (g_pSearchCore) g_pSearchCore->BeginQueryImage();
  uint32_t frame = FrameCode(*row);
  const IDateTime when(static_cast<__time32_t>(row->time));
  CWnd* main = GetParent();
  m_bCaptionStale = true;
  // On the reference day the message carries the camera in the low word: frame code 5 of a text-in
  // row becomes 1005 (0x3ED), and with camera 2 the parameter is 0x03ED0002. For another day the
  // low word holds 11 or 8 by kind, so the same row gives 0x0005000B without the 1000. Both are
  // posted, so they are handled after this method has returned and released the lock.
  if (when.GetYear() == m_referenceDay.GetYear() && when.GetMonth() == m_referenceDay.GetMonth() &&
      when.GetDay() == m_referenceDay.GetDay()) {
    if (row->kind == kTextInKind) frame += 1000;
    if (main)
      main->PostMessage(WM_QUERY_PLAY_RESULT, ((frame & 0xFFFF) << 16) | (static_cast<uint32_t>(row->camera) & 0xFFFF),
                        static_cast<LPARAM>(row->time));
  } else {
    const uint32_t kind = row->kind == kTextInKind ? 11 : 8;
    if (main) main->PostMessage(WM_GOTO_POSITION, ((frame & 0xFFFF) << 16) | kind, static_cast<LPARAM>(row->time));
    // Later selections on this day then take the first branch. The range presets count from the
    // new day as well.
    m_referenceDay.SetDate(when.GetYear(), when.GetMonth(), when.GetDay());
  }
}

// ---- pictures and transactions -----------------------------------------------------

void CQueryDlg::SetQueryImage(int camera, const BYTE* rgb, int width, int height, time_t time, int extra) {
  // Completes the request begun in OnResultSelected: the flag is lowered so the next selection can
  // ask again, and EndQueryImage matches the earlier BeginQueryImage.
  m_bImageRequest = false;
  if (g_pSearchCore) g_pSearchCore->EndQueryImage();
  if (m_view.m_picture.SetData(rgb, width, height)) m_view.m_bHasPicture = 1;
  m_position = IDateTime(static_cast<__time32_t>(time));
  if (GetSafeHwnd()) {
    // During a find-all run the controls stay as they are, since the search is still going on.
    if (!m_bFindAll) EnableQueryControls(true);
    UpdateCaption(camera, m_position);
  }
  // Stores the extra value in the selected row, where GetSelectedExtra reads it. If the list no
  // longer has a row at that index, the selection is dropped.
  if (m_nSelected >= 0) {
    int i = 0;
    bool found = false;
    for (POSITION pos = m_results.GetHeadPosition(); pos; ++i) {
      QueryData& row = m_results.GetNext(pos);
      if (i == m_nSelected) {
        row.extra = extra;
        found = true;
        break;
      }
    }
    if (!found) m_nSelected = -1;
  }
}

// Ends a request that brings no picture: the same release as in SetQueryImage, but the view and
// its caption are cleared.
void CQueryDlg::EndImageQuery() {
  m_bImageRequest = false;
  if (g_pSearchCore) g_pSearchCore->EndQueryImage();
  if (GetSafeHwnd()) {
    m_view.ClearPicture();
    SetDlgItemText(kCaption, "");
  }
}

void CQueryDlg::UpdateCaption(int camera, const IDateTime& time) {
  m_view.Render();
  // The view is drawn on each call, but the caption is rewritten only after a selection has marked
  // it stale, so repainting does not keep resetting the text.
  if (!m_bCaptionStale) return;
  CString caption;
  caption.Format("%s %2d : %s", static_cast<const char*>(QueryString(0x1037)), camera + 1,
                 static_cast<const char*>(DateTimeText(time.GetTime())));
  SetDlgItemText(kCaption, caption);
  m_bCaptionStale = false;
}

void CQueryDlg::OnPaint() {
  { CPaintDC dc(this); }
  UpdateCaption(m_nCamera, m_position);
}

void CQueryDlg::ShowTransaction(const searchcore::OSDData* osd, bool show) {
  CSingleLock lock(&m_lock, TRUE);
  m_bShowTransaction = false;
  if (osd) m_position = IDateTime(static_cast<__time32_t>(osd->textInTime));
  if (GetSafeHwnd() && show) {
    // The floating window is created on first use and kept, so later transactions reuse it and it
    // stays where the user moved it.
    if (!m_textInWnd.GetSafeHwnd()) {
      m_textInWnd.m_bShowCloseButton = 1;
      m_textInWnd.Create(CTextInFloatingDlg::IDD, this);
      CRect tab, dialog;
      if (m_tab.GetSafeHwnd()) m_tab.GetWindowRect(&tab);
      GetWindowRect(&dialog);
      m_textInWnd.MoveWindow(tab.left, dialog.top + 55, 470, 540, TRUE);
    }
    m_textInWnd.ClearText();
    if (osd) {
      Transaction transaction;
      osd->textIn.LoadInto(transaction);
      m_textInWnd.AddLine("         1         2         3         4         5         6         7         8");
      m_textInWnd.AddLine(
          "12345678901234567890123456789012345678901234567890123456789012345678901234567890");
      // A marker line under the column ruler: columns count from 1, so column 12 puts a caret at
      // index 11. Values outside 1 to 79 leave no mark.
      std::string carets(80, ' ');
      for (int j = 1; j <= 8; ++j) {
        const int c = m_textInPage.m_conditions.column[j];
        if (c >= 1 && c <= 79) carets[static_cast<size_t>(c - 1)] = '^';
      }
      m_textInWnd.AddLine(carets.c_str());
      for (int i = 0; i < transaction.m_nEventCount; ++i) {
        const EventDataHeader* header = transaction.eventDataHeader(i);
        const char* text = transaction.eventData(i);
        if (!header || !text) continue;
        // The stored length bounds the scan, so event text without a terminating zero is not read
        // past its end. The piece is then limited to kEventTextLimit bytes and copied into a
        // string, which supplies the terminator AddLine needs.
        size_t length = 0;
        while (length < header->length && text[length]) ++length;
        length = text_cut::BytePrefix(text, length, kEventTextLimit);
        m_textInWnd.AddLine(std::string(text, length).c_str());
      }
    }
    if (!m_textInWnd.IsWindowVisible()) m_textInWnd.ShowWindow(SW_SHOW);
  }
  if (GetSafeHwnd() && !m_bFindAll) EnableQueryControls(true);
}

void CQueryDlg::OnSaveImage() {
  if (CWnd* main = GetParent()) main->PostMessage(WM_SAVE_QUERY_IMAGE, 0, 0);
}

void CQueryDlg::OnSaveTextInQuery() {
  // Reads the radio group first, so the preset saved with the query is the one on screen.
  UpdateData(TRUE);
  if (m_textInPage.GetSafeHwnd()) m_textInPage.SaveQuery(m_nRangePreset);
}

void CQueryDlg::OnLoadTextInQuery() {
  if (m_textInPage.GetSafeHwnd()) m_textInPage.LoadQuery(&m_nRangePreset);
  // The loaded preset must reach the radio buttons before ApplyRangePreset, which begins by
  // reading them and would otherwise bring back the old choice.
  UpdateData(FALSE);
  ApplyRangePreset();
}
