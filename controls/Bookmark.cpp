/*
 * Keeps the bookmarks (camera, time, description) of one recording source at a time, shows them in
 * an owner-drawn list box and stores them in a profile file. Load picks the source and fills both
 * m_entries and the rows; additions and deletions change both and write the file at once through
 * Save, which does nothing before a load. m_entries is the full list, while the rows leave out
 * hidden cameras, so each row carries its index into m_entries as item data. A row the user picks
 * is posted to the parent as a go-to request.
 */
#include "controls/Bookmark.h"

#include "program_base/DataFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ITime.h"
#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "program_base/ProfileSection.h"
#include "controls/TextInQueryEditDlg.h"
#include "search_limit.h"
#include "searchcore/ISearchCore.h"
#include "program_base/site_list.h"
#include "win32/files.h"
#include "win32/profile.h"

namespace {

// Size of the buffer for "%d %ld", terminator included: two numbers of at most 11 characters and a
// blank take 23, so what Save writes is read back uncut.
constexpr int kValueChars = 30;
// A description is read whole as the prompt accepts it (50 bytes).
constexpr int kDescriptionChars = 51;
constexpr int kPromptLength = 50;
constexpr UINT kTipAdd = 0x1770, kTipDel = 0x1771, kTipSelector = 0x178f;

// "%d %ld" of the stored value: false unless both are numbers in range.
bool ParseEntry(const char* value, int& camera, LONG& time) {
  char* end = nullptr;
  // long is 32 bits on Windows, so strtol would clamp a huge number to INT32_MAX and it would pass
  // the range test below. With long long, 99999999999 stays out of range and is refused.
  const long long c = std::strtoll(value, &end, 10);
  if (end == value || *end != ' ') return false;
  const char* rest = end + 1;
  const long long t = std::strtoll(rest, &end, 10);
  if (end == rest) return false;
  while (*end == ' ') ++end;
  // Only trailing blanks may follow the time: "3 1700000000 " is accepted, "3 1700000000x" is not.
  // The outputs are set after the last test, so a refused value leaves them untouched.
  if (*end) return false;
  if (c < 0 || c >= CBookmark::kMaxCameras || t < INT32_MIN || t > INT32_MAX) return false;
  camera = static_cast<int>(c);
  time = static_cast<LONG>(t);
  return true;
}

// The highest entry number whose "%05d" key is in the section: no load
// reads further, whatever "Count" says.
int HighestKey(const CString& section, const CString& path) {
  std::vector<char> buffer(1 << 16);
  const DWORD n = GetPrivateProfileSectionA(section, buffer.data(), static_cast<DWORD>(buffer.size()), path);
  int highest = 0;
  // The buffer holds "key=value" strings, each closed by a null, with one more null after the
  // last. An absent or empty section returns 0, and then no entry is read.
  for (DWORD i = 0; i < n && buffer[i];) {
    const char* line = &buffer[i];
    const size_t len = std::strlen(line);
    // "00012=3 1700000000" counts as 12, because atoi stops at the '='. "desc00012=..." fails the
    // digit test, so descriptions do not raise the result.
    if (len > 5 && std::all_of(line, line + 5, [](char ch) { return ch >= '0' && ch <= '9'; }) && line[5] == '=')
      highest = std::max(highest, std::atoi(line));
    i += static_cast<DWORD>(len + 1);
  }
  return highest;
}

void Refuse(CWnd* owner, UINT id) {
  CString text;
  text.LoadString(id);
  ::MessageBoxA(owner ? owner->GetSafeHwnd() : nullptr, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

// ---- CBookmarkList ------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBookmarkList, CListBox)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
END_MESSAGE_MAP()

CBookmarkList::~CBookmarkList() { DestroyWindow(); }

// LBS_SORT is left out on purpose of order: AddString then appends, and the rows keep the order of
// m_entries. LBS_HASSTRINGS lets DrawItem fetch the row text back with GetText.
BOOL CBookmarkList::Create(const RECT& rect, CWnd* parent, UINT id) {
  return CListBox::Create(
      WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT, rect, parent, id);
}

int CBookmarkList::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CListBox::OnCreate(lpCreateStruct) == -1) return -1;
  // The row height is measured before the list has its size: six rows fill
  // the list.
  CRect client;
  GetClientRect(&client);
  // Height 96 gives rows of 16. The lower bound of 1 keeps a list less than six pixels high from
  // asking for rows of height 0.
  SetItemHeight(0, static_cast<UINT>(std::max(1L, static_cast<long>(client.Height() / 6))));
  m_rowFont.CreatePointFont(110, g_fontNormal);
  m_tipFont.CreatePointFont(95, g_fontLocal);
  m_backBrush.CreateSolidBrush(RGB(192, 192, 192));
  // The tip is a child of the list, so its position is in the list's client coordinates. It starts
  // outside the visible area and hidden, and OnTimer moves it over a row.
  m_tip.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(-100, -100, -10, -10), this, kTipId);
  m_tip.ShowWindow(SW_HIDE);
  if (g_appVersion.m_bPellu32Edition) m_rowBitmap.LoadBitmap("BookmarkListbox");
  return 0;
}

void CBookmarkList::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  CRect client;
  GetClientRect(&client);
  lpMeasureItemStruct->itemHeight = static_cast<UINT>(std::max(1L, static_cast<long>(client.Height() / 6)));
}

void CBookmarkList::PaintBackground(CDC* dc) {
  CDC memory;
  if (!m_rowBitmap.GetSafeHandle() || !memory.CreateCompatibleDC(dc)) return;
  CRect client;
  GetClientRect(&client);
  CBitmap* old = memory.SelectObject(&m_rowBitmap);
  dc->BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
  // The bitmap must leave the memory context before that context is destroyed, so that m_rowBitmap
  // can be selected again at the next paint.
  memory.SelectObject(old);
}

BOOL CBookmarkList::OnEraseBkgnd(CDC* pDC) {
  if (!g_appVersion.m_bPellu32Edition) return CListBox::OnEraseBkgnd(pDC);
  PaintBackground(pDC);
  return TRUE;
}

void CBookmarkList::OnPaint() {
  // An empty list has no rows for DrawItem to paint. CClientDC does not validate the update
  // region, so Default below still handles the WM_PAINT normally.
  if (g_appVersion.m_bPellu32Edition && GetCount() == 0) {
    CClientDC dc(this);
    PaintBackground(&dc);
  }
  Default();
}

void CBookmarkList::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  // The item number is unsigned and arrives as -1 when the list is empty and only the focus is to
  // be drawn; the cast makes that case visible.
  if (!lpDrawItemStruct || static_cast<int>(lpDrawItemStruct->itemID) < 0) return;
  CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
  const CRect row(lpDrawItemStruct->rcItem);
  const bool selected = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
  COLORREF textColour = RGB(0, 0, 0);
  if (selected) {
    dc->FillSolidRect(&row, GetSysColor(COLOR_HIGHLIGHT));
    textColour = GetSysColor(COLOR_HIGHLIGHTTEXT);
  } else if (g_appVersion.m_bPellu32Edition && m_rowBitmap.GetSafeHandle()) {
    CDC memory;
    if (memory.CreateCompatibleDC(dc)) {
      CBitmap* old = memory.SelectObject(&m_rowBitmap);
      dc->BitBlt(row.left, row.top, row.Width(), row.Height(), &memory, 0, 0, SRCCOPY);
      memory.SelectObject(old);
    }
  } else {
    dc->FillSolidRect(&row, RGB(192, 192, 192));
  }
  CString text;
  GetText(static_cast<int>(lpDrawItemStruct->itemID), text);
  // The context belongs to the list box and is used on after this call, so colour, mode and font
  // are put back at the end.
  const COLORREF oldColour = dc->SetTextColor(textColour);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = dc->SelectObject(&m_rowFont);
  CRect r = row;
  dc->DrawText(text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  dc->SelectObject(oldFont);
  dc->SetBkMode(oldMode);
  dc->SetTextColor(oldColour);
}

void CBookmarkList::HideTip() {
  if (m_tip.m_hWnd && m_tip.IsWindowVisible()) m_tip.ShowWindow(SW_HIDE);
}

void CBookmarkList::OnMouseMove(UINT, CPoint point) {
  CWnd* panel = GetParent();
  // Windows sends wheel messages to the window with the focus, so the focus goes to the panel,
  // whose OnMouseWheel does the scrolling.
  if (panel && CWnd::GetFocus() != panel) panel->SetFocus();
  m_ptMouse = point;
  CRect client;
  GetClientRect(&client);
  if (client.PtInRect(point)) {
    // Without the capture no move would arrive once the pointer has left the list, and the tip
    // would stay open. The first move outside runs the branch at the end, which hides the tip and
    // lets the capture go.
    if (GetCapture() != this) SetCapture();
    BOOL outside = FALSE;
    const int row = static_cast<int>(ItemFromPoint(point, outside));
    CRect rect;
    // ItemFromPoint names the nearest row even for a point in the free space below the last one,
    // so the row's own rectangle has to confirm the hit.
    if (!outside && GetItemRect(row, &rect) != LB_ERR && rect.PtInRect(point)) {
      // The timer starts on entering a row and is not restarted by moves within it, so the tip
      // comes 200 ms after entry even if the pointer keeps moving. Another row hides the tip and
      // starts the wait again.
      if (m_nHoverRow == -1) {
        SetTimer(kTipTimer, 200, nullptr);
      } else if (m_nHoverRow != row) {
        HideTip();
        KillTimer(kTipTimer);
        SetTimer(kTipTimer, 200, nullptr);
      }
      m_nHoverRow = row;
    } else if (m_nHoverRow != -1) {
      m_nHoverRow = -1;
      KillTimer(kTipTimer);
      HideTip();
    }
    return;
  }
  if (m_nHoverRow != -1) {
    m_nHoverRow = -1;
    KillTimer(kTipTimer);
    HideTip();
  }
  ReleaseCapture();
}

void CBookmarkList::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTipTimer) {
    CListBox::OnTimer(nIDEvent);
    return;
  }
  // Windows timers repeat until killed; this one is to fire once for each row entered.
  KillTimer(kTipTimer);
  BOOL outside = FALSE;
  const int row = static_cast<int>(ItemFromPoint(m_ptMouse, outside));
  CRect rect;
  // The rows may have scrolled or changed during the wait, so the row is looked up anew from the
  // last pointer position.
  if (outside || GetItemRect(row, &rect) == LB_ERR || !rect.PtInRect(m_ptMouse)) return;
  auto* panel = dynamic_cast<CBookmark*>(GetParent());
  const CString description = panel ? panel->GetDescription(row) : CString();
  m_tip.MoveWindow(&rect, FALSE);
  m_tip.ShowWindow(SW_SHOW);
  CDC* dc = m_tip.GetDC();
  if (dc) {
    CRect client;
    m_tip.GetClientRect(&client);
    dc->FillSolidRect(&client, RGB(255, 255, 128));
    CFont* old = dc->SelectObject(&m_tipFont);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    dc->TextOut(2, 0, description);
    dc->SelectObject(old);
    m_tip.ReleaseDC(dc);
  }
  m_tip.UpdateWindow();
}

// ---- CBookmark ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBookmark, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_ENABLE()
ON_WM_CTLCOLOR()
ON_LBN_SELCHANGE(CBookmark::kIdList, OnSelChange)
ON_COMMAND(CBookmark::kIdAdd, OnAdd)
ON_COMMAND(CBookmark::kIdDel, OnDelete)
ON_COMMAND(CBookmark::kIdUp, OnScrollUp)
ON_COMMAND(CBookmark::kIdDown, OnScrollDown)
ON_COMMAND(CBookmark::kIdSelector, OnSwitch)
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

CBookmark::CBookmark() {
  m_strPath = DataFilePath("Vistrel.bmk");
  for (int i = 0; i < kMaxCameras && i < g_appVersion.m_nCameraCount; ++i) m_bCameraVisible[i] = true;
}

// The window has to go while the object is still a CBookmark. In the base class destructor the
// message map would be that of CWnd, so OnDestroy would not run, and m_entries would already be
// gone.
CBookmark::~CBookmark() { DestroyWindow(); }

BOOL CBookmark::Create(const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, id);
}

int CBookmark::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  m_background.LoadBitmap("Bookmark");
  const int* e = g_layoutMetrics;
  m_list.Create(CRect(e[0], e[1], e[2], e[3]), this, kIdList);
  const POINT add{e[4], e[5]}, del{e[6], e[7]}, up{e[8], e[9]}, down{e[10], e[11]};
  m_btnAdd.Create("ADD", 0, &add, this, kIdAdd, kTipAdd);
  m_btnDel.Create("DEL", 0, &del, this, kIdDel, kTipDel);
  m_btnUp.Create(g_appVersion.m_bQ7Data ? "BOOKMARK_UP" : "UP", 3, &up, this, kIdUp, 0);
  m_btnDown.Create(g_appVersion.m_bQ7Data ? "BOOKMARK_DOWN" : "DOWN", 3, &down, this, kIdDown, 0);
  m_btnUp.m_nRepeatInterval = 500;
  m_btnDown.m_nRepeatInterval = 500;
  if (g_appVersion.m_bPellu32Edition) {
    const POINT sel{e[27], e[28]};
    m_btnSelector.Create("SELECTOR", 1, &sel, this, kIdSelector, kTipSelector);
    m_btnSelector.SetState(1);
  }
  return 0;
}

void CBookmark::OnDestroy() {
  // The save comes before the clearing; the other way round it would write a count of 0 over the
  // stored list.
  Save(true);
  m_entries.clear();
  CWnd::OnDestroy();
}

BOOL CBookmark::OnEraseBkgnd(CDC* pDC) {
  CDC memory;
  if (m_background.GetSafeHandle() && memory.CreateCompatibleDC(pDC)) {
    CRect client;
    GetClientRect(&client);
    CBitmap* old = memory.SelectObject(&m_background);
    pDC->BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
  }
  // TRUE tells Windows that the background is done, so no default erasing follows.
  return TRUE;
}

void CBookmark::OnEnable(BOOL bEnable) {
  CWnd::OnEnable(bEnable);
  for (CORNO_Button* b : {&m_btnAdd, &m_btnDel, &m_btnUp, &m_btnDown})
    if (b->m_hWnd) b->EnableWindow(bEnable);
}

HBRUSH CBookmark::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  if (nCtlColor != CTLCOLOR_LISTBOX) return CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
  pDC->SetTextColor(RGB(48, 48, 48));
  pDC->SetBkMode(TRANSPARENT);
  // The brush stays owned by the list; handing out the same one each time avoids creating a brush
  // at every paint.
  return static_cast<HBRUSH>(m_list.m_backBrush.GetSafeHandle());
}

// The name is built anew at each call from the source that Load stored: kind 2 with drive D gives
// "BookmarkBackup_D". Load and Save both use it, so a list goes back into the section it came
// from.
CString CBookmark::SectionName() const {
  CString section;
  switch (m_nSourceKind) {
    case 1: section = "Bookmark"; break;
    case 2: section.Format("BookmarkBackup_%c", m_cDrive); break;
    case 3: section = CString("BookmarkRemote_") + (m_pSite ? m_pSite->name : CString()); break;
    case 4: section = CString("BookmarkRemote_") + m_strSourceName; break;
    default: break;
  }
  return section;
}

void CBookmark::Clear() {
  if (m_list.m_hWnd) m_list.ResetContent();
  m_entries.clear();
  // With the flag off Save returns early, so the emptied list cannot overwrite the section still
  // named by the source fields.
  m_bLoaded = false;
}

void CBookmark::Load(int kind, char drive, const __site* site, const CString& name) {
  Clear();
  if (!g_appVersion.m_bSaveBookmarks) return;
  m_cDrive = drive;
  // Only the pointer is kept, and later saves read the site's name through it: for kind 3 the site
  // must stay alive until Clear or the next Load.
  m_pSite = site;
  m_nSourceKind = kind;
  m_strSourceName = name;
  m_bLoaded = true;
  const CString section = SectionName();
  IDateTime first, last;
  if (g_pSearchCore && g_pSearchCore->m_recDates.GetCount() > 0) {
    first = IDateTime(static_cast<__time32_t>(g_pSearchCore->m_recDates.GetHead()));
    last = IDateTime(static_cast<__time32_t>(g_pSearchCore->m_recDates.GetTail()));
  }
  const int count = static_cast<int>(GetPrivateProfileIntA(section, "Count", 0, m_strPath));
  // Both limits hold: Count 500 with a highest key of 12 reads 12 entries, Count 2 reads 2. A
  // negative count runs no round at all.
  const int n = std::min(count, HighestKey(section, m_strPath));
  std::vector<std::string> dropped;
  for (int i = 1; i <= n; ++i) {
    char key[16], descKey[16];
    std::snprintf(key, sizeof key, "%05d", i);
    std::snprintf(descKey, sizeof descKey, "desc%05d", i);
    char value[kValueChars] = {};
    GetPrivateProfileStringA(section, key, "", value, kValueChars, m_strPath);
    if (!value[0]) continue;
    char description[kDescriptionChars] = {};
    GetPrivateProfileStringA(section, descKey, "", description, kDescriptionChars, m_strPath);
    int camera = 0;
    LONG time = 0;
    // A value that is no entry of ours is left in the file untouched.
    if (!ParseEntry(value, camera, time)) continue;
    if (IsInPeriod(camera, time, kind, first, last)) {
      BookmarkData entry{camera, time, description};
      if (m_bCameraVisible[camera]) {
        const int row = AddRow(camera, time);
        if (row >= 0) {
          // The entry is appended further down, so the present size is the index it will get. An
          // entry of a hidden camera gets no row but is kept, or the next save would lose it.
          m_list.SetItemData(row, static_cast<DWORD_PTR>(m_entries.size()));
          m_list.SetCurSel(row);  // as an addition would, without a go-to
        }
      }
      m_entries.push_back(entry);
    } else {
      dropped.emplace_back(key);
    }
  }
  // The entries outside the period leave the file with the same write that
  // numbers the rest anew.
  if (!dropped.empty()) Save(false, dropped);
}

bool CBookmark::IsInPeriod(int camera, LONG t, int kind, const IDateTime& first, const IDateTime& last) const {
  LONG start = 0, end = 0;
  if (g_pSearchCore) g_pSearchCore->GetRecordingPeriod(&start, &end, camera);
  // For the kinds 3 and 4 the first and last recording dates stand in when the search core gives
  // no period for the camera.
  if ((kind == 3 || kind == 4) && start == 0 && end == 0) {
    start = first.GetTime();
    end = last.GetTime();
  }
  // No period known: nothing is judged out of it.
  if ((start == 0 && end == 0) || start < 0 || end < 0) return true;
  if (g_appVersion.m_bSearchTimeLimit && m_bSearchLimit) {
    // The same cutoff the local source asks its dates with (0: no limit).
    const std::int32_t cutoff = SearchLimitCutoff(m_bLimitByDays, m_nLimitDays, m_nLimitFromDate, _time64(nullptr));
    if (cutoff != 0 && t <= cutoff) return false;
  }
  // Both ends belong to the period, while the cutoff itself is already out. With start 1000, end
  // 5000 and cutoff 2000, the times 2001 and 5000 are kept, 2000 and 5001 are not.
  return start <= t && t <= end;
}

// Returns the new row, or a negative value if the camera is hidden, out of range or the list has
// no window. Callers must test this before setting item data. Cameras count from 0 but are shown
// from 1.
int CBookmark::AddRow(int camera, LONG t) {
  if (camera < 0 || camera >= kMaxCameras || !m_bCameraVisible[camera] || !m_list.m_hWnd) return -1;
  ITime time(static_cast<time_t>(t));
  CString date;
  time.PrintDate(date, -1);
  CString text;
  text.Format("%2d  %s  %02d:%02d:%02d", camera + 1, static_cast<const char*>(date), time.GetHour(), time.GetMinute(),
              time.GetSecond());
  return m_list.AddString(text);
}

bool CBookmark::PromptDescription(CString& text) {
  CTextInQueryEditDlg prompt;
  prompt.SetText("Bookmark");
  prompt.m_nMaxLength = kPromptLength;
  prompt.m_bAllowEmpty = true;
  if (prompt.DoModal() != IDOK) return false;
  text = prompt.m_strText;
  return true;
}

void CBookmark::AddBookmark(const IDateTime& time, int camera, const CString& description, bool ask) {
  // These tests hold for every addition. The checks for a recording, a duplicate and a full list
  // belong to ask only; without it the given description is stored with no message or prompt.
  if (camera < 0 || camera >= kMaxCameras || time.GetStatus() != COleDateTime::valid) return;
  const LONG t = time.GetTime();
  if (t < 0) return;
  CString text = description;
  if (ask) {
    const size_t rowBytes = g_pSearchCore && g_pSearchCore->m_timeLapseText[0] ? 3600 : searchcore::kDayMapRowBytes;
    // The map has one row of minutes per camera: with rows of 3600 bytes, camera 2 at 10:30 is
    // byte 2 * 3600 + 630 = 7830. An index past the end of the map counts as not recorded.
    const size_t index = static_cast<size_t>(camera) * rowBytes + static_cast<size_t>(time.GetHour() * 60 + time.GetMinute());
    const bool recorded = g_pSearchCore && index < searchcore::kDayMapBytes && g_pSearchCore->m_dayMap[index] != 0;
    if (!recorded) return Refuse(this, kIdsNoRecording);
    for (const BookmarkData& e : m_entries)
      if (e.m_nCamera == camera && e.m_time == t) return Refuse(this, kIdsExists);
    if (static_cast<int>(m_entries.size()) >= kMaxEntries) return Refuse(this, kIdsFull);
    if (!PromptDescription(text)) return;
  }
  const int row = AddRow(camera, t);
  if (row >= 0) {
    m_list.SetItemData(row, static_cast<DWORD_PTR>(m_entries.size()));
    m_list.SetCurSel(row);
  }
  m_entries.push_back({camera, t, text});
  // Every addition reaches the file at once, so a source change cannot
  // lose one made without the prompt.
  Save(false);
}

// Turns a row into an index into m_entries, or -1. The size test also catches LB_ERR from
// GetItemData, which becomes a huge number as size_t.
int CBookmark::EntryOfRow(int row) const {
  if (!m_list.m_hWnd || row < 0 || row >= m_list.GetCount()) return -1;
  const auto entry = static_cast<size_t>(m_list.GetItemData(row));
  return entry < m_entries.size() ? static_cast<int>(entry) : -1;
}

// Returns the camera, or -1 without a usable selection, in which case *time is not written. Camera
// 0 is valid, so callers must compare with >= 0.
int CBookmark::GetSelected(LONG* time) const {
  const int entry = m_list.m_hWnd ? EntryOfRow(m_list.GetCurSel()) : -1;
  if (entry < 0) return -1;
  if (time) *time = m_entries[static_cast<size_t>(entry)].m_time;
  return m_entries[static_cast<size_t>(entry)].m_nCamera;
}

CString CBookmark::GetDescription(int row) const {
  const int entry = EntryOfRow(row);
  return entry < 0 ? CString() : m_entries[static_cast<size_t>(entry)].m_strDescription;
}

void CBookmark::OnSelChange() {
  LONG t = 0;
  if (GetSelected(&t) >= 0)
    if (CWnd* parent = GetParent()) parent->PostMessage(WM_GOTO_POSITION, kGotoBookmark, t);
}

void CBookmark::SelectItem(int row) {
  if (!m_list.m_hWnd) return;
  m_list.SetCurSel(row);
  // A selection set by SetCurSel sends no LBN_SELCHANGE, so the go-to request has to be made here.
  // Load and AddBookmark rely on the same fact to select a row without one.
  OnSelChange();
}

void CBookmark::OnAdd() {
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_BOOKMARK_ADD, 0, 0);
}

// With the camera of entry 1 hidden, the rows hold the indexes 0 and 2. Deleting row 0 erases
// entry 0 and lowers the 2 to 1, and without that step the remaining row would point past its
// entry.
void CBookmark::OnDelete() {
  int sel = m_list.GetCurSel();
  const int entry = EntryOfRow(sel);
  if (sel < 0) return;
  if (entry >= 0) {
    m_entries.erase(m_entries.begin() + entry);
    // Rows behind the removed entry point one place further up.
    for (int r = 0; r < m_list.GetCount(); ++r) {
      const auto data = static_cast<int>(m_list.GetItemData(r));
      if (data > entry) m_list.SetItemData(r, static_cast<DWORD_PTR>(data - 1));
    }
  }
  m_list.DeleteString(static_cast<UINT>(sel));
  const int n = m_list.GetCount();
  // The selection stays on the same row number, which is now the next bookmark. After the last of
  // three rows (2) is deleted it moves to 1, and after the only row to -1, which means no
  // selection.
  if (n <= sel) sel = n - 1;
  m_list.SetCurSel(sel);
  Save(false);
}

// A command with a repeat count scrolls a line and sets the mark; the next one without a count
// then only clears it. So three repeats and a closing command scroll three lines, and a single
// command without repeats scrolls one.
void CBookmark::Scroll(CORNO_Button& button, UINT code) {
  if (button.m_nRepeatCount != 0) {
    m_bRowHeld = true;
    m_list.PostMessage(WM_VSCROLL, code, 0);
    return;
  }
  if (!m_bRowHeld) m_list.PostMessage(WM_VSCROLL, code, 0);
  m_bRowHeld = false;
}

void CBookmark::OnScrollUp() { Scroll(m_btnUp, SB_LINEUP); }
void CBookmark::OnScrollDown() { Scroll(m_btnDown, SB_LINEDOWN); }

void CBookmark::OnSwitch() {
  if (m_btnSelector.m_hWnd) m_btnSelector.SetState(1);
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_SWITCH_DATE_PANEL, 1, 0);
}

void CBookmark::OnMouseMove(UINT, CPoint) {
  if (CWnd::GetFocus() != this) SetFocus();
}

BOOL CBookmark::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
  CRect rect;
  if (m_list.m_hWnd) {
    m_list.GetWindowRect(&rect);
    // The wheel position and GetWindowRect are both in screen coordinates, so no conversion is
    // needed. Each message scrolls one line at most, whatever the size of zDelta.
    if (rect.PtInRect(pt)) {
      if (zDelta > 0)
        OnScrollUp();
      else
        OnScrollDown();
    }
  }
  return CWnd::OnMouseWheel(nFlags, zDelta, pt);
}

// Rebuilds the rows from m_entries under the present camera visibility, without touching the
// entries or the file. ResetContent drops selection and scroll position, so both are read first
// and set again by row number.
void CBookmark::RefreshList() {
  if (!m_list.m_hWnd) return;
  const int top = m_list.GetTopIndex(), sel = m_list.GetCurSel();
  m_list.ResetContent();
  for (size_t i = 0; i < m_entries.size(); ++i) {
    const int row = AddRow(m_entries[i].m_nCamera, m_entries[i].m_time);
    if (row >= 0) m_list.SetItemData(row, static_cast<DWORD_PTR>(i));
  }
  if (sel >= 0) m_list.SetCurSel(sel);
  if (top >= 0) m_list.SetTopIndex(top);
}

// Returns true also when there is nothing to write, because saving is switched off or no source is
// loaded; false means a failed write, already reported to the user. OnDestroy passes clearFirst,
// the other callers here do not.
bool CBookmark::Save(bool clearFirst, const std::vector<std::string>& dropped) {
  if (!g_appVersion.m_bSaveBookmarks || !m_bLoaded) return true;
  // The whole list goes into the file in one write: a save cut off by a
  // kill or a full drive leaves the list as it was before.
  CProfileSection list(SectionName(), m_strPath, !clearFirst);
  // Removal must come before the numbering, which may use a dropped key again: if 00002 of three
  // entries is dropped, the old third one is written as 00002. Done afterwards, it would delete
  // that entry.
  for (const std::string& key : dropped) list.Remove(key.c_str());
  char text[32];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(m_entries.size()));
  list.Set("Count", text);
  for (size_t i = 0; i < m_entries.size(); ++i) {
    char key[16], descKey[16];
    // Keys count from 1, as the loop in Load expects.
    std::snprintf(key, sizeof key, "%05d", static_cast<int>(i + 1));
    std::snprintf(descKey, sizeof descKey, "desc%05d", static_cast<int>(i + 1));
    std::snprintf(text, sizeof text, "%d %ld", m_entries[i].m_nCamera, static_cast<long>(m_entries[i].m_time));
    list.Set(key, text);
    list.Set(descKey, m_entries[i].m_strDescription);
  }
  if (list.Write()) return true;
  // A hidden or missing panel is not passed as the owner of the message.
  ReportProfileWriteFailure(m_hWnd && ::IsWindowVisible(m_hWnd) ? m_hWnd : nullptr, "The bookmarks");
  return false;
}
