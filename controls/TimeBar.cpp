/*
 * Draws the labelled scale above the record list and the clock that shows the play position. The
 * scale's labels are worked out first as plain data from CTimeScale, and CTimeBar::OnPaint then
 * draws them, reading the scale and the cursor from the owning panel at each paint, so a moved
 * cursor or offset needs only an Invalidate. The clock instead keeps its own time and marker, set
 * through SetTime and SetMarker, and PlaceClock decides how its lines share the window. Positions
 * and font sizes come from g_layoutMetrics.
 */
#include "controls/TimeBar.h"

#include <cstring>

#include "CITimeFormatDlg.h"
#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "searchcore/ISearchCore.h"

namespace {

int Entry(int n) { return g_layoutMetrics[n]; }

// A format with one placeholder simply leaves b unused, as printf-style formatting ignores surplus
// arguments.
CString Format(const char* fmt, int a, int b = 0) {
  CString s;
  s.Format(fmt, a, b);
  return s;
}

// Black text with a white copy one pixel up and left; dark grey alone in
// the editions with the Q7 colours.
void ShadowText(CDC& dc, int x, int y, const CString& text, bool q7) {
  if (!q7) {
    // The black goes down first, so that the light copy covers it where the two overlap.
    dc.SetTextColor(RGB(0, 0, 0));
    dc.TextOut(x + 2, y, text);
  }
  dc.SetTextColor(q7 ? RGB(72, 72, 72) : RGB(255, 255, 255));
  dc.TextOut(x + 1, y - 1, text);
}

}  // namespace

// Starts from the full hour so that a label cut by the left edge is still drawn. With 120 pixels
// an hour, 2 a minute and offset 150, column 0 is 01:15, t0 is 01:00 and its column is 120 - 150 =
// -30; the next hours follow at 90 and 210.
std::vector<TimeBarLabel> TimeBarLabels(const CTimeScale& scale, const IDateTime& day, int width, bool zoomLabels) {
  std::vector<TimeBarLabel> out;
  const IDateTime left = scale.XToTime(0, day);
  if (left.GetStatus() != COleDateTime::valid) return out;
  const IDateTime t0(left.GetYear(), left.GetMonth(), left.GetDay(), left.GetHour(), 0, 0);
  const int perHour = Entry(layout::kPixelsPerHour);
  // A step of zero or less would never bring x up to width, and the loop below would not end.
  if (perHour <= 0) return out;
  const int m = Entry(layout::kPixelsPerMinute), base = Entry(layout::kZoomPixelsPerMinute);
  int x = scale.TimeToX(t0);
  for (int h = t0.GetHour(); x < width; x += perHour, ++h) {
    out.push_back({x, Format("%02d:00", h), true});
    if (!zoomLabels) continue;
    // Compares with the two enlarged zoom levels; at other scales only the hours are labelled.
    // With base 4, an hour is 240 pixels at the first level and the half hour lies at +120; at the
    // second it is 480 and the ten minutes lie 80 apart.
    if (m == base) {
      out.push_back({x + perHour / 2, Format("%02d:30", h), false});
    } else if (m == 2 * base) {
      for (int k = 1; k <= 5; ++k) out.push_back({x + perHour / 6 * k, Format("%02d:%d0", h, k), false});
    }
  }
  return out;
}

std::vector<TimeBarLabel> TimeLapseLabels(const CTimeScale& scale, int cursorIndex, int width) {
  std::vector<TimeBarLabel> out;
  const int step = Entry(layout::kPixelsPerHour);
  // A step of zero would also make the remainder below a division by zero.
  if (cursorIndex < 0 || step <= 0) return out;
  // Goes one step back and then up to the next multiple of step. With step 60 and offset 130, v is
  // 70 and rises to 120, whose column is -10; 180 follows at column 50.
  int v = scale.XToIndex(0) - step;
  while (v % step != 0) ++v;
  for (int x = scale.IndexToX(v); x < width; x += step, v += 60) out.push_back({x, Format("%d", v), false});
  return out;
}

BEGIN_MESSAGE_MAP(CTimeBar, CTransparentWnd)
ON_WM_CREATE()
ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CTimeBar::Create(const RECT& rect, CWnd* owner, UINT id) {
  // An owner that is not an ITimeTablePanel gives null here, and OnPaint then draws nothing.
  m_pOwner = dynamic_cast<ITimeTablePanel*>(owner);
  return CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, owner, id);
}

int CTimeBar::OnCreate(LPCREATESTRUCT cs) {
  if (CTransparentWnd::OnCreate(cs) == -1) return -1;
  // The docked panel's background is taken by the time table's dialog
  // (m_pBackground and m_rcInMain set by its owner after creation).
  m_marker.LoadBitmap("TIMEMARKER");
  // CreatePointFont takes tenths of a point: 9 points for the date, 11.5 for the hours.
  m_dateFont.CreatePointFont(90, g_fontNormal);
  m_hourFont.CreatePointFont(115, g_fontBold);
  return 0;
}

void CTimeBar::OnPaint() {
  // Must be constructed before the early returns: it validates the update region, without which
  // Windows would keep sending WM_PAINT.
  CPaintDC dc(this);
  if (!m_pOwner) return;
  RECT client;
  GetClientRect(&client);
  CTimeScale& scale = m_pOwner->TimeScale();
  const CRecList& list = m_pOwner->RecList();
  const bool lapse = g_appVersion.m_bOem1002;
  const std::vector<TimeBarLabel> labels =
      lapse ? TimeLapseLabels(scale, list.m_nCursorIndex, client.right)
            : TimeBarLabels(scale, list.m_cursorTime, client.right, g_appVersion.m_bHalfHourMarks);
  if (labels.empty()) return;
  const bool q7 = g_appVersion.m_bQ7Data && !lapse;
  CString date;
  if (!lapse) {
    const IDateTime& c = list.m_cursorTime;
    // The labels share one date text, so it is made once; in time-lapse data it stays empty and no
    // label asks for it.
    ITime(IDateTime(c.GetYear(), c.GetMonth(), c.GetDay(), 0, 0, 0).GetTime()).PrintDate(date, -1);
  }
  CDC markerDc;
  // Without the marker bitmap the labels are still drawn, just without their ticks.
  const bool haveMarker = m_marker.GetSafeHandle() && markerDc.CreateCompatibleDC(&dc);
  CBitmap* oldMarker = haveMarker ? markerDc.SelectObject(&m_marker) : nullptr;
  dc.SetBkMode(TRANSPARENT);
  CFont* oldFont = dc.SelectObject(&m_hourFont);
  for (const TimeBarLabel& l : labels) {
    if (haveMarker) dc.BitBlt(l.x, Entry(81), 6, 6, &markerDc, 0, 0, SRCCOPY);
    if (l.date) {
      dc.SelectObject(&m_dateFont);
      ShadowText(dc, l.x, Entry(79), date, q7);
      dc.SelectObject(&m_hourFont);
    }
    ShadowText(dc, l.x, Entry(80), l.text, q7);
  }
  dc.SelectObject(oldFont);
  if (haveMarker) markerDc.SelectObject(oldMarker);
}

// Outside the wide editions timeOnly centres the time alone, and the zeroed dateFormat tells
// OnPaint to leave the date out. oneLine counts only in the wide editions, timeOnly only in the
// others; what remains is the time above the date.
ClockPlacement PlaceClock(bool timeOnly, bool oneLine, const CString& timeText) {
  const bool wide = g_appVersion.m_b32ChannelEdition || g_appVersion.m_bPellu32Edition;
  const UINT flags = DT_SINGLELINE | DT_NOPREFIX;
  ClockPlacement p{};
  if (!wide && timeOnly) {
    p.timeFormat = flags | DT_CENTER | DT_VCENTER;
    return p;
  }
  if (wide && oneLine) {
    p.timeFormat = flags | DT_RIGHT | DT_BOTTOM;
    p.dateFormat = flags | DT_LEFT | DT_BOTTOM;
  } else {
    p.timeFormat = flags | DT_CENTER | DT_TOP;
    p.dateFormat = flags | DT_CENTER | DT_BOTTOM;
  }
  // The long 12-hour text fits only in the smaller face.
  p.timeInDateFont = wide && g_appVersion.m_bPellu32Edition &&
                     (timeText.Find("AM") >= 0 || timeText.Find("PM") >= 0);
  return p;
}

BEGIN_MESSAGE_MAP(CSearchClock, CTransparentWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

BOOL CSearchClock::Create(int kind, const RECT& rect, CWnd* parent, UINT id) {
  // Set before the window is created, because OnCreate runs inside that call and picks the font
  // sizes by it.
  m_nKind = kind;
  return CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, id);
}

int CSearchClock::OnCreate(LPCREATESTRUCT cs) {
  if (CTransparentWnd::OnCreate(cs) == -1) return -1;
  const bool table = m_nKind == 1;
  m_dateFont.CreatePointFont(Entry(table ? 72 : 71), g_fontBold);
  m_timeFont.CreatePointFont(Entry(table ? 74 : 73), g_fontBold);
  m_nMarker = -1;
  return 0;
}

void CSearchClock::SetTime(const IDateTime& t) {
  const LONG v = t.GetTime();
  if (m_time == v) return;
  m_time = v;
  // Before the window exists the value is only stored, and the first paint shows it.
  if (m_hWnd) Invalidate(FALSE);
}

void CSearchClock::SetMarker(int index) {
  m_nMarker = index;
  if (m_hWnd) Invalidate(FALSE);
}

// Composes background and text in a memory bitmap and copies it in one step, so repainting without
// erasing neither flickers nor leaves old digits behind.
void CSearchClock::OnPaint() {
  CPaintDC paint(this);
  RECT client;
  GetClientRect(&client);
  CDC mem;
  CBitmap bitmap;
  if (!mem.CreateCompatibleDC(&paint) ||
      !bitmap.CreateCompatibleBitmap(&paint, client.right, client.bottom))
    return;
  CBitmap* oldBitmap = mem.SelectObject(&bitmap);
  // Fills the fresh bitmap with the skin; the text is drawn transparently and needs it underneath.
  OnEraseBkgnd(&mem);
  mem.SetBkMode(TRANSPARENT);
  CFont* oldFont = mem.SelectObject(&m_dateFont);
  RECT r = client;
  if (g_appVersion.m_bOem1002) {
    if (m_nMarker >= 0) {
      char text[9] = {};
      // At most 8 characters go into the 9 zeroed bytes, so the text stays terminated.
      if (g_pSearchCore) std::strncpy(text, g_pSearchCore->m_timeLapseText, 8);
      mem.SetTextColor(static_cast<COLORREF>(Entry(75)));
      mem.DrawText(text, -1, &r, DT_SINGLELINE | DT_NOPREFIX | DT_CENTER | DT_TOP);
      mem.SelectObject(&m_timeFont);
      mem.SetTextColor(static_cast<COLORREF>(Entry(76)));
      CString marker;
      marker.Format("%d", m_nMarker);
      mem.DrawText(marker, marker.GetLength(), &r, DT_SINGLELINE | DT_NOPREFIX | DT_CENTER | DT_BOTTOM);
    }
  } else if (m_time.IsValid()) {
    CString date, time;
    m_time.PrintDate(date, -1);
    m_time.PrintTime(time, -1);
    const ClockPlacement p = PlaceClock(m_bTimeOnly, m_bOneLine, time);
    mem.SelectObject(p.timeInDateFont ? &m_dateFont : &m_timeFont);
    mem.SetTextColor(static_cast<COLORREF>(Entry(76)));
    mem.DrawText(time, time.GetLength(), &r, p.timeFormat);
    if (p.dateFormat) {
      mem.SelectObject(&m_dateFont);
      mem.SetTextColor(static_cast<COLORREF>(Entry(75)));
      mem.DrawText(date, date.GetLength(), &r, p.dateFormat);
    }
  }
  paint.BitBlt(0, 0, client.right, client.bottom, &mem, 0, 0, SRCCOPY);
  // bitmap is declared after mem and so is destroyed first; it has to be deselected by then, as
  // GDI does not delete a bitmap that is selected into a DC.
  mem.SelectObject(oldFont);
  mem.SelectObject(oldBitmap);
}

void CSearchClock::OnLButtonDown(UINT flags, CPoint point) {
  CITimeFormatDlg dlg(nullptr);
  if (dlg.DoModal() == IDOK) {
    // Posted, so the main window reacts only after this handler has returned.
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_TIMEFORMAT_CHANGED, 0, 0);
  }
  CTransparentWnd::OnLButtonDown(flags, point);
}
