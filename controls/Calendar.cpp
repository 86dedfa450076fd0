/*
 * Shows one month as a grid of owner-drawn day buttons and turns a click on a recorded day into a
 * message to the parent window. SetDate is the way in: it lays out the cells, sets the PREV and
 * NEXT buttons and then marks the days found in the search core's date list, in that order,
 * because the layout switches every cell off. A click goes through ChooseCell, which stores the
 * day in g_selectedDay and posts it. The buttons read that global while drawing, so a change shows
 * only after they are repainted. The head and tail of the date list are taken as its earliest and
 * latest day, so the list must be in ascending order.
 */
#include "controls/Calendar.h"

#include <algorithm>

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "searchcore/ISearchCore.h"
#include "win32/crt.h"

// Here it is written by ClearDays, SetDate and ChooseCell and compared by LookColours with a
// button's m_day, so it must hold the same kind of value: the local start of a day.
LONG g_selectedDay = -1;

namespace {

constexpr UINT kDayCursor = 1007;
constexpr UINT kSelectorTip = 6031;

// The local time value of y-m-d h:00:00 (daylight saving decided by the
// zone), -1 when it has none.
LONG LocalTime(int year, int month, int day, int hour) {
  // The -1 in tm_isdst leaves the choice of summer or winter time to the C runtime; the 0 from the
  // initialiser would declare every value winter time.
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_isdst = -1;
  return _mktime32(&t);
}

// Refusing negative values up front lets the -1 that stands for "no day" or "no time value" pass
// through here without being converted.
bool LocalDate(LONG value, struct tm& out) {
  if (value < 0) return false;
  const __time32_t t = value;
  return _localtime32_s(&out, &t) == 0;
}

// Hands out the core's own list, not a copy, so each call sees its current content; the result is
// null while there is no search core.
const CList<LONG, LONG>* Dates() { return g_pSearchCore ? &g_pSearchCore->m_recDates : nullptr; }

// (year, month) of a time value as one comparable number; false when the
// value is no date.
bool MonthKey(LONG value, int& key) {
  // March 2024 gives 2024 * 12 + 2 = 24290. Neighbouring months differ by 1 even across a year's
  // end, and key / 12 and key % 12 + 1 give the year and month back.
  struct tm t {};
  if (!LocalDate(value, t)) return false;
  key = (t.tm_year + 1900) * 12 + t.tm_mon;
  return true;
}

}  // namespace

// ---- CDayButton ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDayButton, CButton)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CDayButton::~CDayButton() { DestroyWindow(); }

// The first button registers the window class, a copy of the system's BUTTON class with its own
// cursor and no background brush; later buttons find it registered. The copy keeps the system
// button's window procedure, which is why BS_OWNERDRAW and CButton's drawing still work.
BOOL CDayButton::Create(const RECT& rect, CWnd* parent, UINT id, int column) {
  m_column = column;
  HINSTANCE instance = AfxGetInstanceHandle();
  WNDCLASSA wc{};
  if (!GetClassInfoA(instance, "DAYBUTTON", &wc)) {
    if (!GetClassInfoA(nullptr, "BUTTON", &wc)) return FALSE;
    wc.hInstance = instance;
    wc.lpszClassName = "DAYBUTTON";
    HINSTANCE cursorModule = AfxFindResourceHandle(MAKEINTRESOURCE(kDayCursor), RT_CURSOR);
    wc.hCursor = LoadCursorA(cursorModule, MAKEINTRESOURCE(kDayCursor));
    wc.hIcon = nullptr;
    wc.hbrBackground = nullptr;
    wc.lpszMenuName = nullptr;
    if (!RegisterClassA(&wc)) return FALSE;
  }
  return CWnd::Create("DAYBUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, rect, parent, id);
}

BOOL CDayButton::OnEraseBkgnd(CDC*) { return TRUE; }

// DrawItem reads the window text back, so the text set here is what appears. Without a window only
// the value is kept.
void CDayButton::SetDay(LONG day) {
  m_day = day;
  CString text;
  struct tm t {};
  if (day > 0 && LocalDate(day, t)) text.Format("%2d", t.tm_mday);
  if (m_hWnd) SetWindowText(text);
}

// A disabled button receives no mouse input, so only recorded days can be clicked.
void CDayButton::SetRecorded(bool recorded) {
  m_bRecorded = recorded;
  if (m_hWnd) EnableWindow(recorded ? TRUE : FALSE);
}

void CDayButton::LookColours(bool pressed, COLORREF& face, COLORREF& outline) const {
  const bool pellu = g_appVersion.m_bPellu32Edition, q7 = !pellu && g_appVersion.m_bQ7Data;
  // The test for m_day > 0 matters: empty cells hold -1, and so does g_selectedDay when nothing is
  // chosen, so without it every empty cell would count as selected.
  if (pressed || (m_day > 0 && m_day == g_selectedDay)) {
    if (pellu) {
      face = RGB(135, 252, 240);
      outline = RGB(32, 32, 32);
    } else if (q7) {
      face = outline = RGB(249, 155, 21);
    } else {
      face = RGB(255, 255, 0);
      outline = RGB(32, 32, 32);
    }
    return;
  }
  // Rows: Sunday, Saturday, weekdays; columns: recorded, not recorded.
  static const COLORREF kPellu[3][2] = {
      {RGB(255, 73, 1), RGB(156, 32, 0)}, {RGB(255, 247, 21), RGB(192, 192, 0)}, {RGB(255, 255, 255), RGB(64, 64, 64)}};
  static const COLORREF kQ7[3][2] = {
      {RGB(255, 0, 0), RGB(160, 64, 64)}, {RGB(72, 72, 72), RGB(64, 160, 160)}, {RGB(1, 93, 219), RGB(160, 160, 160)}};
  static const COLORREF kPlain[3][2] = {
      {RGB(255, 0, 0), RGB(160, 64, 64)}, {RGB(0, 255, 255), RGB(64, 160, 160)}, {RGB(255, 255, 255), RGB(160, 160, 160)}};
  // A recorded Saturday (column 6) in a plain edition takes kPlain[1][0], RGB(0, 255, 255);
  // without recordings it takes kPlain[1][1].
  const int kind = m_column == 0 ? 0 : m_column == 6 ? 1 : 2;
  const auto& table = pellu ? kPellu : q7 ? kQ7 : kPlain;
  face = table[kind][m_bRecorded ? 0 : 1];
  outline = q7 ? face : static_cast<COLORREF>(g_layoutMetrics[14]);
}

void CDayButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (!lpDrawItemStruct) return;
  CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
  CString text;
  GetWindowText(text);
  COLORREF face = 0, outline = 0;
  LookColours((lpDrawItemStruct->itemState & ODS_SELECTED) != 0, face, outline);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColour = dc->GetTextColor();
  constexpr UINT kFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
  static const int kRing[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
  const CRect cell(lpDrawItemStruct->rcItem);
  dc->SetTextColor(outline);
  // The text is drawn eight times, one pixel off in each direction, to form the outline. The face
  // has to come last or the outline would cover it.
  for (const auto& d : kRing) {
    CRect r = cell;
    r.OffsetRect(d[0], d[1]);
    dc->DrawText(text, -1, &r, kFormat);
  }
  CRect r = cell;
  dc->SetTextColor(face);
  dc->DrawText(text, -1, &r, kFormat);
  dc->SetTextColor(oldColour);
  dc->SetBkMode(oldMode);
}

// ---- CCalendar ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CCalendar, CTransparentWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_ENABLE()
ON_COMMAND(CCalendar::kIdPrev, OnPrevMonth)
ON_COMMAND(CCalendar::kIdNext, OnNextMonth)
ON_COMMAND(CCalendar::kIdSelector, OnSelector)
ON_COMMAND_RANGE(CCalendar::kIdFirstDay, CCalendar::kIdFirstDay + CCalendar::kCells - 1, OnDayButton)
END_MESSAGE_MAP()

CCalendar::CCalendar() : m_pDayButtons(new CDayButton[kCells]) { ClearDays(); }

// The buttons go first, each destroying its own child window while the calendar's window still
// exists. The pointer is then cleared because FindDayButton tests it.
CCalendar::~CCalendar() {
  delete[] m_pDayButtons;
  m_pDayButtons = nullptr;
  DestroyWindow();
}

BOOL CCalendar::Create(const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, id);
}

int CCalendar::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CTransparentWnd::OnCreate(lpCreateStruct) == -1) return -1;
  if (g_appVersion.m_bOem2001) {
    // Docked in the time table dialog: the see-through background is that
    // dialog's bitmap, at the calendar's place in it.
    CWnd* parent = GetParent();
    // A parent that is no skin source leaves the background members as they were.
    if (auto* source = dynamic_cast<CSkinBackgroundSource*>(parent)) {
      CRect rect;
      GetWindowRect(&rect);
      parent->ScreenToClient(&rect);
      m_rcInMain = rect;
      m_pBackground = source->GetSkinBackground();
    }
  }
  // The size is in tenths of a point, so 110 is 11 points. The font must exist before the loop
  // below hands it to the buttons.
  m_font.CreatePointFont(110, g_fontNormal);
  const POINT prev{g_layoutMetrics[15], g_layoutMetrics[16]};
  const POINT next{g_layoutMetrics[17], g_layoutMetrics[18]};
  m_btnPrevMonth.Create("PREVMONTH", 0, &prev, this, kIdPrev, 0);
  m_btnNextMonth.Create("NEXTMONTH", 0, &next, this, kIdNext, 0);
  if (g_appVersion.m_bPellu32Edition) {
    const POINT sel{g_layoutMetrics[27], g_layoutMetrics[28]};
    m_btnSelector.Create("SELECTOR", 1, &sel, this, kIdSelector, kSelectorTip);
  }
  CRect cell(g_layoutMetrics[19], g_layoutMetrics[20], g_layoutMetrics[21], g_layoutMetrics[22]);
  const int w = cell.Width(), h = cell.Height();
  // The metrics place only the first cell. Cell 6 ends the first row, so the rectangle goes back
  // six widths and down one height for cell 7, which is column 0 again.
  for (int i = 0; i < kCells; ++i) {
    m_pDayButtons[i].Create(cell, this, kIdFirstDay + i, i % 7);
    m_pDayButtons[i].SetFont(&m_font, TRUE);
    m_pDayButtons[i].SetRecorded(false);
    if (i % 7 == 6)
      cell.OffsetRect(-6 * w, h);
    else
      cell.OffsetRect(w, 0);
  }
  return 0;
}

// The constructor calls this before there is a window; then only the year and month are reset and
// g_selectedDay keeps its value. A year of 0 makes TitleText return nothing and StepMonth do
// nothing.
void CCalendar::ClearDays() {
  m_nYear = 0;
  m_nMonth = 0;
  if (!m_hWnd) return;
  g_selectedDay = -1;
  for (int i = 0; i < kCells; ++i) {
    m_pDayButtons[i].SetDay(-1);
    m_pDayButtons[i].SetRecorded(false);
  }
  Invalidate(TRUE);
}

// Compares year, month and day instead of the raw values, so any time within a day finds its
// button. Returns null for a day outside the month laid out.
CDayButton* CCalendar::FindDayButton(LONG day) {
  struct tm want {};
  if (day < 0 || !LocalDate(day, want) || !m_pDayButtons) return nullptr;
  for (int i = 0; i < kCells; ++i) {
    struct tm have {};
    if (m_pDayButtons[i].m_day < 0 || !LocalDate(m_pDayButtons[i].m_day, have)) continue;
    if (have.tm_year == want.tm_year && have.tm_mon == want.tm_mon && have.tm_mday == want.tm_mday)
      return &m_pDayButtons[i];
  }
  return nullptr;
}

bool CCalendar::MonthHasRecordings(int year, int month) const {
  const CList<LONG, LONG>* dates = Dates();
  if (!dates) return false;
  const int want = year * 12 + (month - 1);
  for (POSITION pos = dates->GetHeadPosition(); pos;) {
    int key = 0;
    if (MonthKey(dates->GetNext(pos), key) && key == want) return true;
  }
  return false;
}

// Leaves every cell disabled; MarkRecordedDays has to run afterwards.
void CCalendar::LayOutMonth() {
  const LONG first = LocalTime(m_nYear, m_nMonth, 1, 0);
  const int nextYear = m_nMonth == 12 ? m_nYear + 1 : m_nYear, nextMonth = m_nMonth == 12 ? 1 : m_nMonth + 1;
  // The six extra hours absorb a clock change. A 31-day month that loses an hour measures 743
  // hours from midnight to midnight, which would divide down to 30 days; with them it is 749
  // hours, giving 31.
  const LONG next = LocalTime(nextYear, nextMonth, 1, 6);
  struct tm t {};
  const int w = LocalDate(first, t) ? t.tm_wday : -1;
  // A month outside the 32-bit range has no day values to show.
  const int days = first < 0 || next < 0 ? 0 : std::clamp(static_cast<int>((next - first) / 86400), 0, 31);
  const int lead = std::max(w, 0);
  int cell = 0;
  for (; cell < lead; ++cell) {
    m_pDayButtons[cell].SetDay(-1);
    m_pDayButtons[cell].SetRecorded(false);
  }
  for (int d = 1; d <= days && cell < kCells; ++d, ++cell) {
    LONG value = LocalTime(m_nYear, m_nMonth, d, 0);
    struct tm check {};
    // Where the clocks go forward at midnight, 0:00 does not exist and may convert to the day
    // before. Such a day is stored by its 1:00 value.
    if (!LocalDate(value, check) || check.tm_mday != d) value = LocalTime(m_nYear, m_nMonth, d, 1);
    m_pDayButtons[cell].SetDay(value);
    m_pDayButtons[cell].SetRecorded(false);
  }
  for (; cell < kCells; ++cell) {
    m_pDayButtons[cell].SetDay(-1);
    m_pDayButtons[cell].SetRecorded(false);
  }
}

// With recordings from March to May 2024 (24290 to 24292) and April shown (24291), both buttons
// are enabled; with May shown, only PREV is.
void CCalendar::UpdateMonthButtons() {
  const CList<LONG, LONG>* dates = Dates();
  if (!m_btnPrevMonth.m_hWnd || !m_btnNextMonth.m_hWnd) return;
  if (!dates || dates->GetCount() == 0) {
    m_btnPrevMonth.EnableWindow(FALSE);
    m_btnNextMonth.EnableWindow(FALSE);
    return;
  }
  const int shown = m_nYear * 12 + (m_nMonth - 1);
  int head = 0, tail = 0;
  const bool headOk = MonthKey(dates->GetHead(), head), tailOk = MonthKey(dates->GetTail(), tail);
  m_btnPrevMonth.EnableWindow(headOk && head < shown ? TRUE : FALSE);
  m_btnNextMonth.EnableWindow(tailOk && shown < tail ? TRUE : FALSE);
}

void CCalendar::MarkRecordedDays() {
  const CList<LONG, LONG>* dates = Dates();
  if (!dates) return;
  for (POSITION pos = dates->GetHeadPosition(); pos;) {
    if (CDayButton* cell = FindDayButton(dates->GetNext(pos))) cell->SetRecorded(true);
  }
}

// The month already shown is not laid out again, so a changed date list is picked up only after
// ClearDays has reset the year or another month was shown.
void CCalendar::SetDate(int month, int day, int year) {
  if (year < 0 || month < 1 || month > 12) return;
  if (year != m_nYear || month != m_nMonth) {
    m_nYear = year;
    m_nMonth = month;
    if (m_hWnd) {
      LayOutMonth();
      UpdateMonthButtons();
      MarkRecordedDays();
    }
  }
  const CList<LONG, LONG>* dates = Dates();
  if (m_hWnd && dates && dates->GetCount() > 0) {
    if (day < 0) {
      // The last recorded day is chosen only if it lies in the month shown; otherwise no button is
      // found and the selection stays.
      CDayButton* cell = FindDayButton(dates->GetTail());
      if (cell && cell->m_bRecorded) ChooseCell(static_cast<int>(cell - m_pDayButtons));
    } else if (day > 0) {
      const LONG t = LocalTime(year, month, day, 0);
      struct tm check {};
      // A day beyond the month's end normalises into the next month: none.
      if (LocalDate(t, check) && check.tm_mon == month - 1) {
        CDayButton* cell = FindDayButton(t);
        if (cell && cell->m_bRecorded) g_selectedDay = t;
      }
    }
  }
  if (m_hWnd) Invalidate(TRUE);
}

// Choosing the selected day again posts nothing. Both the old and the new button are repainted,
// since each takes its colours from g_selectedDay; the old one may belong to another month and
// have no button.
void CCalendar::ChooseCell(int index) {
  if (index < 0 || index >= kCells) return;
  const LONG day = m_pDayButtons[index].m_day;
  if (day < 0 || day == g_selectedDay) return;
  const LONG previous = g_selectedDay;
  g_selectedDay = day;
  if (CDayButton* old = FindDayButton(previous)) old->Invalidate(TRUE);
  m_pDayButtons[index].Invalidate(TRUE);
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_GOTO_POSITION, kGotoCalendarDay, day);
}

// Ids follow the cells: 507 is cell 7, the first of the second row.
void CCalendar::OnDayButton(UINT id) { ChooseCell(static_cast<int>(id) - static_cast<int>(kIdFirstDay)); }

void CCalendar::StepMonth(int direction) {
  if (m_nYear == 0 || m_nMonth == 0) return;
  const CList<LONG, LONG>* dates = Dates();
  if (!dates || dates->GetCount() == 0) return;
  int bound = 0;
  if (!MonthKey(direction < 0 ? dates->GetHead() : dates->GetTail(), bound)) return;
  // Steps no further than the first (last) recorded month; a list changed
  // since the buttons were set finds nothing and leaves the month.
  for (int key = m_nYear * 12 + (m_nMonth - 1) + direction; direction < 0 ? key >= bound : key <= bound;
       key += direction) {
    if (MonthHasRecordings(key / 12, key % 12 + 1)) {
      SetDate(key % 12 + 1, 0, key / 12);
      Invalidate(TRUE);
      return;
    }
  }
}

void CCalendar::OnPrevMonth() { StepMonth(-1); }
void CCalendar::OnNextMonth() { StepMonth(+1); }

void CCalendar::OnSelector() {
  if (m_btnSelector.m_hWnd) m_btnSelector.SetState(0);
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_SWITCH_DATE_PANEL, 0, 0);
}

// Enabling works the state out again from the date list, so a button with no recorded month on its
// side stays disabled.
void CCalendar::OnEnable(BOOL bEnable) {
  CWnd::OnEnable(bEnable);
  if (bEnable) {
    UpdateMonthButtons();
  } else {
    if (m_btnPrevMonth.m_hWnd) m_btnPrevMonth.EnableWindow(FALSE);
    if (m_btnNextMonth.m_hWnd) m_btnNextMonth.EnableWindow(FALSE);
  }
  if (g_appVersion.m_bPellu32Edition && m_btnSelector.m_hWnd) m_btnSelector.EnableWindow(bEnable);
}

CString CCalendar::TitleText() const {
  CString title;
  // The month is padded with a blank: March 2024 reads "2024- 3".
  if (m_nYear != 0 && m_nMonth != 0) title.Format("%d-%2d", m_nYear, m_nMonth);
  return title;
}

void CCalendar::OnPaint() {
  CPaintDC dc(this);
  OnEraseBkgnd(&dc);
  const CString title = TitleText();
  if (title.IsEmpty()) return;
  CFont* old = dc.SelectObject(&m_font);
  const int oldMode = dc.SetBkMode(TRANSPARENT);
  constexpr UINT kFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
  CRect rect(g_layoutMetrics[23], g_layoutMetrics[24], g_layoutMetrics[25], g_layoutMetrics[26]);
  CRect shadow = rect;
  shadow.OffsetRect(1, 1);
  dc.SetTextColor(RGB(0, 0, 0));
  dc.DrawText(title, -1, &shadow, kFormat);
  // Q7 editions keep just the black text, which sits one pixel right of and below the title
  // rectangle.
  if (!g_appVersion.m_bQ7Data) {
    dc.SetTextColor(RGB(255, 255, 255));
    dc.DrawText(title, -1, &rect, kFormat);
  }
  dc.SetBkMode(oldMode);
  dc.SelectObject(old);
}
