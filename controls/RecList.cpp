/*
 * Each row is painted from the search core's day map, one byte per minute or position, and the red
 * cursor goes on top at the x that the panel's time scale gives. Two paths run side by side: in
 * time-lapse mode the cursor is the index m_nCursorIndex, otherwise it is the time m_cursorTime.
 * Mouse presses, drags and the auto-scroll timer turn an x into one of these, move the cursor,
 * then ask the panel to play from it with mode 11 or 10. m_bDragging marks a drag from the press
 * until EndDrag, which also stops the timer.
 */
#include "controls/RecList.h"

#include <algorithm>

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "searchcore/ISearchCore.h"
#include "win32/resource.h"

namespace {

constexpr COLORREF kRowBackground = RGB(214, 214, 214);
constexpr COLORREF kSelectedBackground = RGB(255, 255, 255);
constexpr COLORREF kCursorColour = RGB(255, 0, 0);
// The audio row starts at byte 46080 of the day map, the size of 32 rows of 1440 minutes.
constexpr int kAudioMapOffset = 1440 * 32;

// Recording types 6 to 11 look the same in every layout.
constexpr COLORREF kFixedTypes[6][2] = {
    {RGB(192, 192, 192), RGB(128, 128, 128)}, {RGB(156, 192, 24), RGB(96, 128, 16)},
    {RGB(183, 111, 255), RGB(139, 23, 255)},  {RGB(217, 108, 0), RGB(159, 80, 0)},
    {RGB(188, 60, 124), RGB(128, 0, 64)},     {RGB(80, 80, 80), RGB(40, 40, 40)},
};

int W() { return g_layoutMetrics[layout::kRecBarWidth]; }
int H() { return g_layoutMetrics[layout::kRowHeight]; }
// The floor of 1 keeps DrawRecordBars advancing: it adds this to x for each minute and would loop
// forever on 0. P() has the same floor, since it is a divisor and a loop step there.
int M() { return std::max(g_layoutMetrics[layout::kPixelsPerMinute], 1); }
int P() { return std::max(g_layoutMetrics[layout::kPixelsPerHour], 1); }
int FourRows() { return g_layoutMetrics[layout::kRecBarHeight]; }

bool Valid(const IDateTime& t) { return t.GetStatus() == COleDateTime::valid; }

bool SameMinute(const IDateTime& a, const IDateTime& b) {
  // Two values that are not valid count as different.
  if (!Valid(a) || !Valid(b)) return false;
  return a.GetTime() == b.GetTime();
}

}  // namespace

BEGIN_MESSAGE_MAP(CRecList, CListBox)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

CRecList::CRecList() = default;

CRecList::~CRecList() {
  m_gridPen.DeleteObject();
  m_cursorPen.DeleteObject();
}

bool CRecList::TimeLapse() const { return g_appVersion.m_bOem1002; }

BOOL CRecList::Create(const RECT& rect, CWnd* parent, UINT id) {
  // A parent that is no ITimeTablePanel leaves this null. The code here tests the pointer before
  // using it, and rows then show their plain background only.
  m_pTimeTable = dynamic_cast<ITimeTablePanel*>(parent);
  WNDCLASSA wc{};
  // The first list registers the class and later ones find it here. It is a copy of the system
  // LISTBOX, so the window procedure is still the list box's and the CListBox calls keep working.
  if (!::GetClassInfoA(AfxGetInstanceHandle(), "RECLIST", &wc)) {
    if (!::GetClassInfoA(nullptr, "LISTBOX", &wc)) return FALSE;
    wc.style &= ~CS_DBLCLKS;  // a double click arrives as two presses
    wc.hInstance = AfxGetInstanceHandle();
    wc.hIcon = nullptr;
    wc.hbrBackground = nullptr;
    wc.lpszMenuName = nullptr;
    wc.hCursor = ::LoadCursorA(AfxFindResourceHandle(MAKEINTRESOURCE(1006), RT_CURSOR),
                               MAKEINTRESOURCE(1006));
    wc.lpszClassName = "RECLIST";
    if (!::RegisterClassA(&wc)) return FALSE;
  }
  // CListBox::Create would use the standard LISTBOX class, so the window is created through CWnd
  // with the class name registered above.
  return CWnd::Create("RECLIST", "",
                      WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT, rect, parent,
                      id);
}

int CRecList::OnCreate(LPCREATESTRUCT) {
  // The list box itself has already handled its creation.
  m_gridPen.CreatePen(PS_SOLID, 1, RGB(150, 150, 150));
  m_cursorPen.CreatePen(PS_SOLID, 1, kCursorColour);
  for (int t = 0; t < 5; ++t) {
    // Colour pairs 0 to 4 come from metrics 61 to 70; t = 2 reads 65 and 66. A map byte c later
    // uses pair c - 1.
    m_typeColours[t][0] = static_cast<COLORREF>(g_layoutMetrics[61 + 2 * t]);
    m_typeColours[t][1] = static_cast<COLORREF>(g_layoutMetrics[62 + 2 * t]);
  }
  for (int t = 0; t < 6; ++t) {
    m_typeColours[5 + t][0] = kFixedTypes[t][0];
    m_typeColours[5 + t][1] = kFixedTypes[t][1];
  }
  const int cameras = std::clamp(g_appVersion.m_nCameraCount, 0, 32);
  // The item data is the row number that DrawItem and RepaintVisibleRows hand to DrawRecordBars.
  // With 16 cameras, rows 0 to 15 are cameras, 16 is the audio row and 17 the blank one. The list
  // has no LBS_HASSTRINGS, so the text given to AddString is not kept.
  for (int k = 0; k < cameras; ++k) SetItemData(AddString(""), static_cast<DWORD_PTR>(k));
  if (g_appVersion.m_bAudio) SetItemData(AddString(""), static_cast<DWORD_PTR>(cameras));
  SetItemData(AddString(""), static_cast<DWORD_PTR>(cameras + 1));
  SetItemHeight(0, static_cast<UINT>(H()));
  return 0;
}

// Each row fills its own background in DrawRecordBars; erasing beforehand would only add flicker.
BOOL CRecList::OnEraseBkgnd(CDC*) { return TRUE; }

void CRecList::MeasureItem(LPMEASUREITEMSTRUCT mis) { mis->itemHeight = static_cast<UINT>(H()); }

// Camera rows lie one after another, 1440 bytes each, or 3600 while the core has a time-lapse
// text. Camera 2 at minute 90 is byte 2 * 1440 + 90 = 2970. Callers may run past the end of a row:
// the range checks answer 0, which draws no bar.
int CRecList::MapByte(int value, int m) const {
  if (!g_pSearchCore || m < 0) return 0;
  const int cameras = g_appVersion.m_nCameraCount;
  std::size_t at;
  if (value == cameras) {
    if (m >= 1440) return 0;
    at = static_cast<std::size_t>(kAudioMapOffset + m);
  } else {
    const int rowLength = g_pSearchCore->m_timeLapseText[0] ? 3600 : 1440;
    if (m >= rowLength) return 0;
    at = static_cast<std::size_t>(value) * rowLength + static_cast<std::size_t>(m);
  }
  if (at >= searchcore::kDayMapBytes) return 0;
  return g_pSearchCore->m_dayMap[at];
}

// Serves whole rows as well as the narrow strips that wipe an old cursor, so grid and bars are
// worked out from R.left and not from the start of the day. Without a position for R.left the row
// stays plain grey.
void CRecList::DrawRecordBars(CDC* dc, int v, const RECT& R, bool selected) {
  dc->FillSolidRect(&R, kRowBackground);
  if (!m_pTimeTable) return;
  CTimeScale& scale = m_pTimeTable->TimeScale();
  const bool lapse = TimeLapse();
  int i0 = 0;
  IDateTime t0;
  if (lapse) {
    if (m_nCursorIndex < 0) return;
    i0 = scale.XToIndex(R.left);
  } else {
    t0 = scale.XToTime(R.left, m_cursorTime);
    if (!Valid(t0)) return;
  }
  if (selected) dc->FillSolidRect(&R, kSelectedBackground);
  CPen* old = dc->SelectObject(&m_gridPen);
  dc->MoveTo(R.left, R.top);
  dc->LineTo(R.right, R.top);
  const int p = P(), perMinute = M();
  int x;
  if (lapse) {
    // Rounds up to the next multiple of p, the first grid line at or after R.left: i0 = 130 with p
    // = 60 gives 180.
    x = scale.IndexToX((i0 + p - 1) / p * p);
  } else {
    // The line of the hour containing R.left usually falls left of the span, so one step brings it
    // in: x = -20 with p = 60 and R.left = 0 becomes 40.
    x = scale.TimeToX(IDateTime(t0.GetYear(), t0.GetMonth(), t0.GetDay(), t0.GetHour(), 0, 0));
    if (x < R.left) x += p;
  }
  for (; x < R.right; x += p) {
    dc->MoveTo(x, R.top);
    dc->LineTo(x, R.bottom);
  }
  dc->SelectObject(old);
  const int cameras = g_appVersion.m_nCameraCount;
  if (v > cameras) return;
  // A camera without recordings keeps its grid but gets no bars. The audio row, where v equals the
  // camera count, has no such flag and goes on.
  if (v < cameras && (v < 0 || v >= 33 || !m_recorded[v])) return;
  int m;
  if (lapse) {
    m = i0;
    x = R.left;
  } else {
    m = t0.GetHour() * 60 + t0.GetMinute();
    x = scale.TimeToX(t0);
  }
  const int w = W();
  int s = std::max(x, 0);
  // Neighbouring minutes with the same byte merge into one bar. Bytes 1, 1, 1, 0 at 2 pixels per
  // minute, starting at x = 0, give a single bar from 0 to 6. The inner loop steps before it
  // tests, so each pass uses up at least one minute.
  while (x < R.right) {
    const int c = MapByte(v, m);
    do {
      x += perMinute;
      ++m;
    } while (x < R.right && MapByte(v, m) == c);
    // Bytes above 11 have no colour and draw nothing.
    if (c > 0 && c <= 11) {
      const int e = x >= w ? w - 1 : x;
      // The audio row has one colour pair whatever its byte says.
      const int type = v == cameras ? 4 : c - 1;
      dc->FillSolidRect(s, R.top + 8, e - s, 4, m_typeColours[type][0]);
      dc->FillSolidRect(s, R.top + 12, e - s, 4, m_typeColours[type][1]);
    }
    s = x;
  }
}

void CRecList::DrawItem(LPDRAWITEMSTRUCT dis) {
  CDC* dc = CDC::FromHandle(dis->hDC);
  RECT clip;
  dc->GetClipBox(&clip);
  // Only the columns of the clip box are painted, over the row's full height.
  RECT span{clip.left, dis->rcItem.top, clip.right, dis->rcItem.bottom};
  DrawRecordBars(dc, static_cast<int>(dis->itemData), span, (dis->itemState & ODS_SELECTED) != 0);
  if (!m_pTimeTable) return;
  CTimeScale& scale = m_pTimeTable->TimeScale();
  const int x = TimeLapse() ? scale.IndexToX(m_nCursorIndex) : scale.TimeToX(m_cursorTime);
  int w = M();
  // The cursor ends one pixel before the list's right edge: with W() = 1000 and 4 pixels per
  // minute, x = 998 leaves a width of 1 and x = 999 leaves nothing to draw.
  if (x + w >= W()) w = W() - x - 1;
  if (w <= 0) return;
  if (w == 1) {
    CPen* old = dc->SelectObject(&m_cursorPen);
    dc->MoveTo(x, dis->rcItem.top);
    dc->LineTo(x, dis->rcItem.bottom);
    dc->SelectObject(old);
  } else {
    dc->FillSolidRect(x, dis->rcItem.top, w, dis->rcItem.bottom - dis->rcItem.top, kCursorColour);
  }
}

// Wipes the old cursor by drawing the rows over it, directly and without invalidating. The caller
// passes the strip for the first visible row; `r` is a copy that moves down one row height per
// pass.
void CRecList::RepaintVisibleRows(CDC* dc, RECT r) {
  const int top = GetTopIndex(), current = GetCurSel(), count = GetCount();
  for (int k = 0; k < 4; ++k, r.top += H(), r.bottom += H()) {
    const int item = top + k;
    if (item >= count) break;
    DrawRecordBars(dc, static_cast<int>(GetItemData(item)), r, item == current);
  }
}

// Repaints only the old and the new cursor columns, which keeps dragging cheap. The time is stored
// in every case, but an invalid time, an unchanged column or a missing window ends the work there.
// A cursor that would land outside the list makes the scale scroll it to the middle instead.
void CRecList::SetCursorTime(const IDateTime& t) {
  if (!m_pTimeTable) {
    m_cursorTime = t;
    return;
  }
  CTimeScale& scale = m_pTimeTable->TimeScale();
  // Has to be read before m_cursorTime changes, as this is the column to wipe.
  const int oldX = scale.TimeToX(m_cursorTime);
  m_cursorTime = t;
  const int newX = scale.TimeToX(t);
  if (!Valid(t) || newX == oldX || !m_hWnd) return;
  const int w = W(), m = M(), h = H();
  if (newX <= -m || newX >= w) {
    scale.ScrollTimeTo(t, w / 2);
    return;
  }
  CDC* dc = GetDC();
  // The cursor fill reaches one pixel below the rows, so this line is redrawn first to clear what
  // the old cursor left on it.
  CPen* old = dc->SelectObject(&m_gridPen);
  dc->MoveTo(0, FourRows());
  dc->LineTo(w, FourRows());
  if (oldX > -m && oldX < w) {
    RECT r{oldX, 0, oldX + m, h};
    if (oldX + m >= w)
      r.right = w - 1;
    else if (oldX < 0)
      r.left = 0;
    RepaintVisibleRows(dc, r);
  }
  // Cuts the cursor at both sides. With m = 4 and newX = -3, the width drops from 4 to 1 and
  // drawing starts at 0.
  int width = newX + m >= w ? w - newX - 1 : m;
  int x = newX;
  if (newX < 0) {
    width += newX;
    x = 0;
  }
  if (width == 1) {
    dc->SelectObject(&m_cursorPen);
    dc->MoveTo(x, 0);
    dc->LineTo(x, FourRows());
  } else if (width > 1) {
    dc->FillSolidRect(x, 0, width, FourRows() + 1, kCursorColour);
  }
  dc->SelectObject(old);
  ReleaseDC(dc);
}

// The time-lapse counterpart of SetCursorTime, with a cursor one pixel wide. A negative index is
// stored but neither drawn nor scrolled to, and DrawRecordBars then leaves out grid and bars.
void CRecList::SetCursorIndex(int index) {
  if (!m_pTimeTable) {
    m_nCursorIndex = index;
    return;
  }
  CTimeScale& scale = m_pTimeTable->TimeScale();
  const int oldX = scale.IndexToX(m_nCursorIndex);
  m_nCursorIndex = index;
  const int newX = scale.IndexToX(index);
  if (index < 0 || !m_hWnd) return;
  const int w = W();
  if (newX < 0 || newX >= w) {
    scale.ScrollIndexTo(index, w / 2);
    return;
  }
  CDC* dc = GetDC();
  if (oldX >= 0 && oldX < w) RepaintVisibleRows(dc, RECT{oldX - 1, 0, oldX + 1, H()});
  CPen* old = dc->SelectObject(&m_cursorPen);
  dc->MoveTo(newX, 0);
  dc->LineTo(newX, FourRows());
  dc->SelectObject(old);
  ReleaseDC(dc);
}

void CRecList::OnLButtonDown(UINT, CPoint point) {
  if (!m_pTimeTable || (g_pSearchCore && g_pSearchCore->IsPlaying())) return;
  m_pTimeTable->ShowSelectedCameraOnly();
  // With the capture, moves and the release still arrive when the pointer is outside the list,
  // which auto-scrolling depends on.
  SetCapture();
  m_bDragging = true;
  if (point.x < 0 || point.x >= W() - 1) {
    SetTimer(kRecListTimer, 1, nullptr);
    return;
  }
  CTimeScale& scale = m_pTimeTable->TimeScale();
  if (TimeLapse()) {
    SetCursorIndex(scale.XToIndex(point.x));
    m_pTimeTable->PlayFromCursor(11);
  } else {
    SetCursorTime(scale.XToTime(point.x, m_cursorTime));
    m_pTimeTable->PlayFromCursor(10);
  }
  // The release compares its point with m_ptPress to tell a click from a drag.
  m_ptPress = m_ptLast = POINT{point.x, point.y};
}

// A drag inside the list moves the cursor and plays, a drag beyond its sides starts the
// auto-scroll timer, and a plain hover only updates the clock display. Vertical movement alone
// does not count as dragging.
void CRecList::OnMouseMove(UINT, CPoint point) {
  // The last minute computed here, shared by the whole process.
  static IDateTime s_lastMinute;
  if (!m_pTimeTable) return;
  CWnd* focusTo = m_pTimeTable->FocusWindow();
  if (focusTo && CWnd::GetFocus() != focusTo) focusTo->SetFocus();
  CTimeScale& scale = m_pTimeTable->TimeScale();
  const bool moved = m_bDragging && point.x != m_ptLast.x;
  const bool inside = point.x >= 0 && point.x < W();
  if (TimeLapse()) {
    const int i = scale.XToIndex(point.x);
    if (moved && inside) {
      SetCursorIndex(i);
      m_pTimeTable->PlayFromCursor(11);
      m_ptLast = POINT{point.x, point.y};
    } else if (moved) {
      SetTimer(kRecListTimer, 1, nullptr);
    } else {
      m_pTimeTable->ShowClockMarker(i);
    }
    return;
  }
  const IDateTime t = scale.XToTime(point.x, m_cursorTime);
  if (moved && inside) {
    // Pixels that map to the same time as the previous move do not restart playback.
    if (!SameMinute(t, s_lastMinute)) {
      SetCursorTime(t);
      m_pTimeTable->PlayFromCursor(10);
    }
    m_ptLast = POINT{point.x, point.y};
  } else if (moved) {
    SetTimer(kRecListTimer, 1, nullptr);
  } else {
    m_pTimeTable->ShowClockTime(t);
  }
  s_lastMinute = t;
}

void CRecList::OnTimer(UINT_PTR id) {
  if (id != kRecListTimer || !m_pTimeTable) return;
  POINT p;
  ::GetCursorPos(&p);
  ScreenToClient(&p);
  const int w = W(), m = M();
  if (p.x >= 0 && p.x < w) {
    KillTimer(kRecListTimer);
    return;
  }
  CTimeScale& scale = m_pTimeTable->TimeScale();
  const bool lapse = TimeLapse();
  // Taken before scrolling: the cursor keeps its place on screen while the day slides under it,
  // and its new time or index is read back from this x afterwards.
  const int cx = lapse ? scale.IndexToX(m_nCursorIndex) : scale.TimeToX(m_cursorTime);
  if (p.x < 0) {
    // The scroll speeds up with the pointer's distance. At 35 pixels outside and m = 2 the step is
    // 3 * 2 = 6; closer than 10 pixels it is one minute's width.
    const int n = (-p.x) / 10 * m;
    if (scale.ScrollBackBy(n ? n : m) == 0) KillTimer(kRecListTimer);
  } else if (p.x > w) {
    const int n = (p.x - w) / 10 * m;
    if (scale.ScrollBy(n ? n : m) == 0) KillTimer(kRecListTimer);
  }
  if (lapse) {
    const int i = scale.XToIndex(cx);
    if (i != m_nCursorIndex) {
      SetCursorIndex(i);
      m_pTimeTable->ShowClockMarker(i);
      m_pTimeTable->PlayFromCursor(11);
    }
    return;
  }
  const IDateTime t = scale.XToTime(cx, m_cursorTime);
  if (t.GetHour() != m_cursorTime.GetHour() || t.GetMinute() != m_cursorTime.GetMinute() ||
      t.GetSecond() != m_cursorTime.GetSecond()) {
    SetCursorTime(t);
    m_pTimeTable->ShowClockTime(t);
    m_pTimeTable->PlayFromCursor(10);
  }
}

// Callers run this before ReleaseCapture, which sends WM_CAPTURECHANGED at once; OnCaptureChanged
// then finds no drag to end.
void CRecList::EndDrag() {
  m_bDragging = false;
  KillTimer(kRecListTimer);
}

void CRecList::CancelDrag() {
  if (!m_bDragging) return;
  EndDrag();
  if (m_hWnd && CWnd::GetCapture() == this) ReleaseCapture();
}

void CRecList::OnCaptureChanged(CWnd* pWnd) {
  // Another window took the mouse in the middle of a drag: no release will
  // come, so the drag (and its auto-scroll) ends here.
  if (m_bDragging && pWnd != this) EndDrag();
}

void CRecList::OnLButtonUp(UINT, CPoint point) {
  if (!m_bDragging || !m_pTimeTable) return;
  EndDrag();
  ReleaseCapture();
  if (TimeLapse()) {
    m_pTimeTable->PlayFromCursor(11);
    m_ptLast = POINT{point.x, point.y};
    return;
  }
  CTimeScale& scale = m_pTimeTable->TimeScale();
  IDateTime t = scale.XToTime(point.x, m_cursorTime);
  // A minute that does not exist locally (skipped by a clock change) comes
  // back earlier from a round trip through time_t.
  IDateTime t2(t.GetTime());
  if (Valid(t) && Valid(t2) && t2 < t) {
    m_pTimeTable->SetDate(t2);
    t = t2;
  }
  if (!g_pSearchCore) return;
  const ISearchCore::OSDData* r = g_pSearchCore->GetOSDData(g_pSearchCore->m_nCurrentCamera, false);
  if (!r) return;
  const LONG f = r->time;
  // A click without movement has already played from its press, so only a drag that ended away
  // from the frame's time plays again.
  if (f != t.GetTime() && (point.x != m_ptPress.x || point.y != m_ptPress.y)) {
    if (point.x >= 0 && point.x < W()) SetCursorTime(t);
    m_pTimeTable->PlayFromCursor(10);
    m_ptLast = POINT{point.x, point.y};
  }
  t = m_cursorTime;
  const LONG ct = t.GetTime();
  // When the frame is 1 to 59 seconds later than the cursor, the panel takes the frame's exact
  // time: cursor 10:05:00 and frame 10:05:12 set 10:05:12.
  if (m_pTimeTable->HasImage() && Valid(t) && f - ct > 0 && f - ct < 60) m_pTimeTable->SetDate(IDateTime(f));
}

void CRecList::OnRButtonDown(UINT, CPoint) {
  if (g_appVersion.m_bHalfHourMarks && m_pTimeTable) m_pTimeTable->CycleZoom();
}
