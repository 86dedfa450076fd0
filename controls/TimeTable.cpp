/*
 * Builds and runs the time table panel: camera list, record list, time bar, clock, slider and
 * buttons, and the dialog that carries the panel when it is docked. Horizontal movement goes
 * through m_scale, which calls back into the panel to repaint the views and set the slider;
 * vertical movement is sent to both lists so that their rows stay level. The cursor lives in the
 * record list, and playback starts from it. Choices are reported to the parent window, and the
 * dialog passes most of them on to its own parent. Many methods test for a window first, because
 * they may be called before creation.
 */
#include "controls/TimeTable.h"

#include <algorithm>

#include "program_base/AppHelpers.h"
#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "controls/PanelHost.h"
#include "controls/TimeTableRows.h"
#include "display/Views.h"
#include "searchcore/ISearchCore.h"

namespace {

constexpr UINT kGroupTipFirst = 6060;
const char* const kGroupNames[8] = {"GOTOCAM01", "GOTOCAM05", "GOTOCAM09", "GOTOCAM13",
                                    "GOTOCAM17", "GOTOCAM21", "GOTOCAM25", "GOTOCAM29"};

int Entry(int n) { return g_layoutMetrics[n]; }
RECT EntryRect(int first) { return RECT{Entry(first), Entry(first + 1), Entry(first + 2), Entry(first + 3)}; }
POINT EntryPoint(int first) { return POINT{Entry(first), Entry(first + 1)}; }

// Kept within 0 to 32, as it bounds the loops over cameras and the copies of the recorded flags.
int Cameras() { return std::clamp(g_appVersion.m_nCameraCount, 0, 32); }
bool CorePlaying() { return g_pSearchCore && g_pSearchCore->IsPlaying(); }
bool Docked() { return g_appVersion.m_bOem2001; }
bool TimeLapse() { return g_appVersion.m_bOem1002; }
bool ThirtyTwoChannels() { return g_appVersion.m_b32ChannelEdition || g_appVersion.m_bPellu32Edition; }

// The docked panel's see-through children show the dialog's bitmap at their
// place in it.
void TakeDialogBackground(CTransparentWnd& child, CWnd* dialog) {
  // A dialog that offers no skin, or a child without a window yet, leaves the child as it was.
  auto* source = dynamic_cast<CSkinBackgroundSource*>(dialog);
  if (!source || !child.m_hWnd) return;
  CRect rect;
  // Goes through screen coordinates because the child sits in the panel, while the bitmap is laid
  // out for the dialog around it.
  child.GetWindowRect(&rect);
  dialog->ScreenToClient(&rect);
  child.m_rcInMain = rect;
  child.m_pBackground = source->GetSkinBackground();
}

}  // namespace

BEGIN_MESSAGE_MAP(CTimeTable, CWnd)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_ENABLE()
ON_COMMAND(CTimeTable::kIdUp, OnRowUp)
ON_COMMAND(CTimeTable::kIdDown, OnRowDown)
ON_COMMAND(CTimeTable::kIdLeft, OnScrollLeft)
ON_COMMAND(CTimeTable::kIdRight, OnScrollRight)
ON_LBN_SELCHANGE(CTimeTable::kIdCamList, OnCamListSelChange)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_MESSAGE(WM_SLIDER_POS, OnSliderPos)
ON_COMMAND_RANGE(CTimeTable::kIdFirstGroup, CTimeTable::kIdFirstGroup + 7, OnCameraGroup)
END_MESSAGE_MAP()

CTimeTable::CTimeTable()
    : m_scale(this), m_cursorTime(m_recList.m_cursorTime), m_nTimeLapsePos(m_recList.m_nCursorIndex) {
  Reset();
}

// Destroys the window while the child controls, which are members, still exist; they are
// destructed only after this body.
CTimeTable::~CTimeTable() { DestroyWindow(); }

BOOL CTimeTable::Create(const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, id);
}

int CTimeTable::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  // Sets the range first, as the slider's range further down is taken from it.
  m_scale.Reset(TimeLapse());
  // Docked, the skin comes from the dialog around the panel, otherwise from the main window.
  CWnd* backgroundOwner = Docked() ? GetParent() : AfxGetMainWnd();
  auto* source = dynamic_cast<CSkinBackgroundSource*>(backgroundOwner);
  CBitmap* background = source ? source->GetSkinBackground() : nullptr;

  // Chosen before the clock is created, so its first paint already has the right layout.
  if (g_appVersion.m_bPcRecorder)
    m_clock.m_bTimeOnly = true;
  else if (ThirtyTwoChannels())
    m_clock.m_bOneLine = true;
  m_clock.Create(1, EntryRect(91), this, kIdClock);
  m_timeBar.Create(EntryRect(95), this, kIdTimeBar);
  // Only possible once both windows exist, since their place in the dialog is measured from them.
  if (Docked()) {
    TakeDialogBackground(m_clock, GetParent());
    TakeDialogBackground(m_timeBar, GetParent());
  }
  m_camList.Create(EntryRect(99), this, kIdCamList);
  RECT rec = EntryRect(103);
  rec.bottom += 1;
  m_recList.Create(rec, this, kIdRecList);

  const POINT up = EntryPoint(107), down = EntryPoint(109), left = EntryPoint(111), right = EntryPoint(113);
  m_btnUp.Create("UP", CORNO_Button::kRepeat, &up, this, kIdUp, 0);
  m_btnDown.Create("DOWN", CORNO_Button::kRepeat, &down, this, kIdDown, 0);
  m_btnLeft.Create("LEFT", CORNO_Button::kRepeat, &left, this, kIdLeft, 0);
  const RECT track = EntryRect(115);
  m_slider.Create("TIME", &track, this, kIdSlider, background, true, 0);
  m_btnRight.Create("RIGHT", CORNO_Button::kRepeat, &right, this, kIdRight, 0);
  // A row button moves a whole row at each repeat, a scroll button only a few pixels, hence the
  // much shorter interval for the latter.
  m_btnUp.m_nRepeatInterval = m_btnDown.m_nRepeatInterval = 500;
  m_btnLeft.m_nRepeatInterval = m_btnRight.m_nRepeatInterval = 1;
  m_bRowHeld = false;

  // The slider's position is the scroll offset itself, so its range ends where the last column of
  // the day meets the right edge: a range of 1440 with 600 visible gives 840.
  m_slider.SetRange(m_scale.Range() - Entry(layout::kVisibleWidth));
  m_slider.SetPageSize(Entry(85));
  m_slider.SetPos(0);

  if (g_appVersion.m_bOem1009or1023 || ThirtyTwoChannels()) {
    // Each button stands for four cameras, so 4 buttons reach 16 cameras and 8 reach 32. Their
    // positions are pairs of layout entries: button 3 takes entries 125 and 126.
    const int groups = g_appVersion.m_bOem1009or1023 ? 4 : 8;
    for (int i = 0; i < groups; ++i) {
      const POINT at = EntryPoint(119 + 2 * i);
      m_btnGroup[i].Create(kGroupNames[i], CORNO_Button::kPush, &at, this, kIdFirstGroup + i, kGroupTipFirst + i);
    }
  }
  return 0;
}

// Reports the background as erased without drawing, which avoids a flash beneath the child
// windows.
BOOL CTimeTable::OnEraseBkgnd(CDC*) { return TRUE; }

void CTimeTable::OnEnable(BOOL enable) {
  CWnd::OnEnable(enable);
  // Windows sends the children no WM_ENABLE when their parent changes, so each control that exists
  // is switched here.
  for (CWnd* w : {static_cast<CWnd*>(&m_btnUp), static_cast<CWnd*>(&m_btnDown), static_cast<CWnd*>(&m_btnLeft),
                  static_cast<CWnd*>(&m_slider), static_cast<CWnd*>(&m_btnRight)})
    if (w->m_hWnd) w->EnableWindow(enable);
  if (ThirtyTwoChannels()) {
    for (CORNO_Button& b : m_btnGroup)
      if (b.m_hWnd) b.EnableWindow(enable);
    // Comes after the loop above, which enabled all the buttons: with 16 cameras or fewer the last
    // four groups, from camera 17 on, have nothing to show.
    if (g_appVersion.m_nCameraCount <= 16)
      for (int i = 4; i < 8; ++i)
        if (m_btnGroup[i].m_hWnd) m_btnGroup[i].EnableWindow(FALSE);
  }
  if (g_appVersion.m_bOem1009or1023)
    for (int i = 0; i < 4; ++i)
      if (m_btnGroup[i].m_hWnd) m_btnGroup[i].EnableWindow(enable);
}

// ---- Rows -----------------------------------------------------------------

void CTimeTable::PostRowScroll(WPARAM code) {
  // Posted, so both lists move after the command, camera list first.
  if (m_camList.m_hWnd) m_camList.PostMessage(WM_VSCROLL, code, 0);
  if (m_recList.m_hWnd) m_recList.PostMessage(WM_VSCROLL, code, 0);
}

void CTimeTable::RowUp(int repeatCount) {
  // The press and each repeat scroll a row; the release scrolls only when
  // nothing did before it (a click whose press came as a zero count).
  if (repeatCount != 0) {
    m_bRowHeld = true;
    PostRowScroll(SB_LINEUP);
    return;
  }
  if (!m_bRowHeld) PostRowScroll(SB_LINEUP);
  m_bRowHeld = false;
}

void CTimeTable::RowDown(int repeatCount) {
  // The top row at which the list is scrolled to its end, with four rows in view: 12 for 16
  // cameras, or 13 with m_bAudio, which allows one row more.
  const int last = Cameras() - (g_appVersion.m_bAudio ? 3 : 4);
  const bool atEnd = m_camList.m_hWnd && m_camList.GetTopIndex() == last;
  // Marks the button as held even at the end of the list, so that the release does not scroll
  // either.
  if (repeatCount != 0) {
    m_bRowHeld = true;
    if (!atEnd) PostRowScroll(SB_LINEDOWN);
    return;
  }
  if (!m_bRowHeld && !atEnd) PostRowScroll(SB_LINEDOWN);
  m_bRowHeld = false;
}

void CTimeTable::OnRowUp() { RowUp(m_btnUp.m_nRepeatCount); }
void CTimeTable::OnRowDown() { RowDown(m_btnDown.m_nRepeatCount); }
void CTimeTable::OnScrollLeft() { ScrollBackBy(Entry(layout::kTimeScaleStep)); }
void CTimeTable::OnScrollRight() { ScrollBy(Entry(layout::kTimeScaleStep)); }

// The wheel acts only over the two lists, one row a message whatever the size of delta. point is
// in screen coordinates, as WM_MOUSEWHEEL delivers it, and so compares directly with the window
// rectangles. With a repeat count of 0 and no button held, RowUp and RowDown take their release
// branch and scroll once.
BOOL CTimeTable::OnMouseWheel(UINT, short delta, CPoint point) {
  if (Docked()) return TRUE;
  CRect cam, rec;
  if (m_camList.m_hWnd) m_camList.GetWindowRect(&cam);
  if (m_recList.m_hWnd) m_recList.GetWindowRect(&rec);
  if (!cam.PtInRect(point) && !rec.PtInRect(point)) return TRUE;
  if (delta > 0)
    RowUp(m_btnUp.m_nRepeatCount);
  else
    RowDown(m_btnDown.m_nRepeatCount);
  return TRUE;
}

void CTimeTable::OnCameraGroup(UINT id) {
  // The third button gives 4 * 2 = 8, the zero-based row of camera 9, matching GOTOCAM09.
  const int top = 4 * static_cast<int>(id - kIdFirstGroup);
  if (m_camList.m_hWnd) m_camList.SetTopIndex(top);
  if (m_recList.m_hWnd) m_recList.SetTopIndex(top);
}

// ---- Camera selection -------------------------------------------------------

void CTimeTable::SelectCamera(int row) {
  if (m_camList.m_hWnd) m_camList.SetCurSel(row);
  // Setting a list box selection from code sends no LBN_SELCHANGE, so the handler is called
  // directly.
  OnCamListSelChange();
}

// Carries out what ChooseCamera decides for a new selection in the camera list: switch the solo
// camera, put the old row back, or select the row and perhaps play it. SelectCamera comes through
// here as well, so a choice from code has the same effects as a click.
void CTimeTable::OnCamListSelChange() {
  // Takes the focus from the list, since Windows sends wheel messages to the window that has it.
  if (m_hWnd) SetFocus();
  if (!m_camList.m_hWnd || !m_recList.m_hWnd) return;
  // r is still the former selection, because the record list follows only at the end; ChooseCamera
  // gets both the old and the new row that way.
  const int c = m_camList.GetCurSel(), r = m_recList.GetCurSel();
  const bool customMap = g_pPanelHost && g_pPanelHost->NeedsCameraSelection();
  const CameraChoice choice = ChooseCamera(c, r, m_recorded, Cameras(), customMap, CorePlaying(), m_nSoloCamera);
  if (choice.kind == CameraChoice::kSolo) {
    // A negative row means that solo is switched off.
    if (choice.row >= 0) {
      m_nSoloCamera = choice.row;
      m_camList.SetSoloCamera(choice.row);
      SendToParent(WM_SOLO_CAMERA, static_cast<WPARAM>(choice.row));
    } else {
      // Sent before the clearing, so a receiver that looks at m_nSoloCamera during the message
      // still finds the old camera.
      SendToParent(WM_SOLO_CAMERA, static_cast<WPARAM>(-1));
      ClearSoloCamera();
    }
    return;
  }
  if (choice.clearSolo) ClearSoloCamera();
  if (choice.restoreCamList) m_camList.SetCurSel(choice.row);
  if (choice.kind != CameraChoice::kSelect) return;
  // Brings the record list to the same top row before selecting, so that the rows of the two lists
  // stay side by side.
  m_recList.SetTopIndex(m_camList.GetTopIndex());
  m_recList.SetCurSel(choice.row);
  SendToParent(WM_CAMERA_SELECTED, static_cast<WPARAM>(choice.row));
  if (choice.play) {
    // The other cameras are hidden before playback begins.
    ShowSelectedCameraOnly();
    PlayFromCursor(10);
  }
}

void CTimeTable::SendToParent(UINT message, WPARAM wParam) {
  // Sent rather than posted: the parent has dealt with the message before the caller goes on, for
  // instance before playback starts.
  if (CWnd* parent = GetParent()) parent->SendMessage(message, wParam, 0);
}

// Moves the selection in both lists without telling the parent or starting playback, unlike
// SelectCamera. A row that is already selected changes nothing.
void CTimeTable::SetCurSel(int row) {
  if (!m_camList.m_hWnd || m_camList.GetCurSel() == row) return;
  m_camList.SetCurSel(row);
  if (m_recList.m_hWnd) m_recList.SetCurSel(row);
}

int CTimeTable::GetSelectedCamera() const { return m_camList.m_hWnd ? m_camList.GetCurSel() : -1; }

// Does not inform the parent; a caller that needs that sends WM_SOLO_CAMERA itself.
void CTimeTable::ClearSoloCamera() {
  m_camList.SetSoloCamera(-1);
  m_nSoloCamera = -1;
}

void CTimeTable::RememberCardCamera() {
  // Without such a card the camera remembered earlier is kept.
  if (g_pSearchCore && g_pSearchCore->isTamsaCard()) m_nCardCamera = GetSelectedCamera();
}

// Works out which rows have recordings and hands the result to both lists, which keep copies of
// their own. Has to be called again whenever the day map changes, or the lists go on showing the
// old flags.
void CTimeTable::UpdateRecordedCameras() {
  const int cameras = Cameras();
  if (g_pSearchCore) {
    // The length of a camera's row depends on the core's time-lapse text, not on the edition flag:
    // 3600 positions with a text, otherwise 1440, one for each minute of a day.
    const int rowLength = g_pSearchCore->m_timeLapseText[0] ? 3600 : 1440;
    ComputeRecordedRows(g_pSearchCore->m_dayMap, static_cast<int>(searchcore::kDayMapBytes), rowLength, cameras,
                        Docked(), m_recorded);
  } else {
    // Without a core the flags are all set when docked and all clear otherwise. One entry more
    // than the cameras is written, so the arrays need 33 places at the most.
    std::fill(m_recorded, m_recorded + cameras + 1, Docked());
  }
  std::copy(m_recorded, m_recorded + cameras + 1, m_camList.m_recorded);
  std::copy(m_recorded, m_recorded + cameras + 1, m_recList.m_recorded);
  if (m_camList.m_hWnd) m_camList.Invalidate(TRUE);
  if (m_recList.m_hWnd) m_recList.Invalidate(TRUE);
}

// ---- Playing ----------------------------------------------------------------

void CTimeTable::ShowSelectedCameraOnly() {
  CMultiView* view = g_pPanelHost ? g_pPanelHost->MultiView() : nullptr;
  // Screen mode 0 leaves the visible cameras alone.
  if (!g_pSearchCore || !view || view->m_nScreenMode == 0) return;
  const int selected = GetSelectedCamera();
  // Hides all cameras first and then shows the selected one; with no selection all stay hidden.
  for (int i = 0; i < Cameras(); ++i) g_pSearchCore->VisibleOffCam(i);
  if (selected >= 0) g_pSearchCore->VisibleOnCam(selected);
}

// Starts playback at the record list's cursor, after bringing the clock to the same position.
// Time-lapse data is addressed by index and uses its own mode, so the mode argument and
// m_nPlayArgument have no effect there.
void CTimeTable::PlayFromCursor(int mode) {
  if (TimeLapse()) {
    const int index = m_recList.m_nCursorIndex;
    if (g_appVersion.m_bTimeCursor) m_clock.SetMarker(index);
    SetPlaybackMode(g_pSearchCore, searchcore::kModeTimeLapse, index, 0, true);
    return;
  }
  const IDateTime& t = m_recList.m_cursorTime;
  if (g_appVersion.m_bTimeCursor) m_clock.SetTime(t);
  const LONG tt = t.GetTime();
  // The host is told the start time before the core is set playing.
  if (g_pPanelHost) g_pPanelHost->NotifyHostPlayState(12, static_cast<unsigned>(tt));
  SetPlaybackMode(g_pSearchCore, mode, tt, m_nPlayArgument, true);
}

bool CTimeTable::HasImage() { return g_pPanelHost && g_pPanelHost->HasImage(); }

// ---- Day and cursor -------------------------------------------------------------

void CTimeTable::SetDate(const IDateTime& day) {
  // A reference to the live cursor, so the comparison has to come before SetCursorTime overwrites
  // it.
  const IDateTime& c = m_recList.m_cursorTime;
  if (c.GetYear() != day.GetYear() || c.GetMonth() != day.GetMonth() || c.GetDay() != day.GetDay()) {
    if (m_timeBar.m_hWnd) m_timeBar.Invalidate(TRUE);
    if (m_recList.m_hWnd) m_recList.Invalidate(TRUE);
    // A drag begun on the former day has no meaning on the new one.
    m_recList.CancelDrag();
  }
  if (g_appVersion.m_bTimeCursor) m_clock.SetTime(day);
  // During a drag the cursor stays under the user's hand while the clock goes on following the
  // time passed in.
  if (!m_recList.m_bDragging) m_recList.SetCursorTime(day);
}

// The counterpart of SetDate for time-lapse data, with the same rule that a drag holds the cursor.
void CTimeTable::UpdateCursor(int index) {
  if (g_appVersion.m_bTimeCursor) m_clock.SetMarker(index);
  if (!m_recList.m_bDragging) m_recList.SetCursorIndex(index);
}

void CTimeTable::Reset() {
  // The lists and names below belong to windows, so there is nothing to reset before creation.
  if (!m_hWnd) return;
  ClearSoloCamera();
  SetCurSel(-1);
  for (int i = 0; i < Cameras(); ++i) m_camList.SetCameraName(i, "");
  if (TimeLapse())
    UpdateCursor(-1);
  else
    SetDate(IDateTime());
  Invalidate(TRUE);
}

void CTimeTable::SetClockDate(const IDateTime& day) {
  if (!g_appVersion.m_bTimeCursor) return;
  // SetTime repaints only for a changed value and without erasing, so a full repaint is requested
  // as well.
  m_clock.SetTime(day);
  if (m_clock.m_hWnd) m_clock.Invalidate(TRUE);
}

// Changes the clock alone; the cursor in the record list stays where it is, unlike with SetDate.
void CTimeTable::ShowClockTime(const IDateTime& t) {
  if (!g_appVersion.m_bTimeCursor) return;
  const LONG v = t.GetTime();
  if (m_clock.m_time != v) m_clock.m_time = v;
  if (m_clock.m_hWnd) m_clock.Invalidate(TRUE);
}

// The same for a time-lapse index: unlike UpdateCursor it leaves the cursor alone.
void CTimeTable::ShowClockMarker(int index) {
  if (!g_appVersion.m_bTimeCursor) return;
  m_clock.m_nMarker = index;
  if (m_clock.m_hWnd) m_clock.Invalidate(TRUE);
}

// ---- Scale ----------------------------------------------------------------------

void CTimeTable::CycleZoom() { m_scale.CycleZoom(m_recList.m_cursorTime); }

LRESULT CTimeTable::OnSliderPos(WPARAM, LPARAM lParam) {
  // The scale clamps the position and calls back through RepaintScaleViews and SetSliderPos, so
  // the slider ends up showing the offset really taken.
  m_scale.OnSliderPos(static_cast<int>(lParam));
  return 1;
}

void CTimeTable::RepaintScaleViews() {
  if (m_recList.m_hWnd) m_recList.Invalidate(TRUE);
  if (m_timeBar.m_hWnd) m_timeBar.Invalidate(TRUE);
}

void CTimeTable::SetSliderPos(int pos) {
  if (m_slider.m_hWnd) m_slider.SetPos(pos);
}

void CTimeTable::SetSliderRange(int range) {
  if (m_slider.m_hWnd) m_slider.SetRange(range);
}

void CTimeTable::RepaintPanel(bool erase) {
  if (m_hWnd) Invalidate(erase ? TRUE : FALSE);
}

// ---- Mouse ----------------------------------------------------------------------

void CTimeTable::Forward(UINT message, UINT flags, CPoint point) {
  // The point stays in this panel's coordinates. CTimeTableDlg's mouse handlers ignore it and ask
  // for the cursor's screen position instead.
  if (CWnd* parent = GetParent())
    parent->SendMessage(message, flags, MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
}

// Docked, a press on the panel is handed to the dialog, which lets the user drag the dialog by the
// panel's surface.
void CTimeTable::OnLButtonDown(UINT flags, CPoint point) {
  if (Docked()) {
    m_bMouseDown = true;
    Forward(WM_LBUTTONDOWN, flags, point);
  }
  Default();
}

void CTimeTable::OnLButtonUp(UINT flags, CPoint point) {
  if (Docked()) {
    m_bMouseDown = false;
    Forward(WM_LBUTTONUP, flags, point);
  }
  Default();
}

void CTimeTable::OnMouseMove(UINT flags, CPoint point) {
  // Hovering is enough to take the focus, and with it the wheel messages.
  if (CWnd::GetFocus() != this) SetFocus();
  // Needs the left button alone: with Shift, Ctrl or another button down, flags differs from
  // MK_LBUTTON and nothing is forwarded. The press must also have begun on this panel.
  if (Docked() && flags == MK_LBUTTON && m_bMouseDown) Forward(WM_MOUSEMOVE, flags, point);
  Default();
}

void GetItemDateTime(const CTimeTable& table, IDateTime& out) { out = table.m_recList.m_cursorTime; }

// ---- The docked dialog ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTimeTableDlg, CDialog)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_COMMAND(16, OnGoto)
ON_COMMAND(14, OnRefresh)
ON_MESSAGE(WM_CAMERA_SELECTED, OnCameraSelected)
ON_MESSAGE(WM_DISABLE_CONTROLS, OnDisableControls)
ON_MESSAGE(WM_GOTO_POSITION, OnGotoPosition)
ON_MESSAGE(WM_SOLO_CAMERA, OnSoloCamera)
END_MESSAGE_MAP()

CTimeTableDlg::CTimeTableDlg() : CDialog(IDD, nullptr) {}

// Destroys the window while the dialog's members, among them the background bitmap, still exist.
CTimeTableDlg::~CTimeTableDlg() { DestroyWindow(); }

BOOL CTimeTableDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_background.LoadBitmap("TimeTableBG");
  // Entries 285 to 288 hold a rectangle, of which only the width and height are used. The size
  // must be set before CenterWindow, which works from it.
  SetWindowPos(nullptr, 0, 0, Entry(287) - Entry(285), Entry(288) - Entry(286), SWP_NOZORDER | SWP_NOREDRAW);
  CenterWindow();
  return TRUE;
}

void CTimeTableDlg::PaintBackground(CDC& dc) {
  if (!m_background.GetSafeHandle()) return;
  CDC memory;
  if (!memory.CreateCompatibleDC(&dc)) return;
  CBitmap* old = memory.SelectObject(&m_background);
  CRect client;
  GetClientRect(&client);
  // Copied pixel for pixel from the top left corner, without stretching, so the bitmap should be
  // at least as large as the client area.
  dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
  memory.SelectObject(old);
}

void CTimeTableDlg::OnPaint() {
  CPaintDC dc(this);
  PaintBackground(dc);
}

BOOL CTimeTableDlg::OnEraseBkgnd(CDC* pDC) {
  if (pDC) PaintBackground(*pDC);
  return TRUE;
}

// Begins moving the dialog by its own surface. The capture keeps the mouse messages coming when
// the cursor leaves the window.
void CTimeTableDlg::OnLButtonDown(UINT, CPoint) {
  SetCapture();
  POINT cursor;
  ::GetCursorPos(&cursor);
  CRect window;
  GetWindowRect(&window);
  // Where the cursor holds the window, in screen coordinates because client coordinates shift as
  // the window moves. Cursor (500, 300) on a window at (450, 280) gives (50, 20); moving the
  // cursor to (510, 305) puts the window at (460, 285).
  m_dragOffset = POINT{cursor.x - window.left, cursor.y - window.top};
  m_bDragging = true;
}

void CTimeTableDlg::OnMouseMove(UINT flags, CPoint) {
  if (flags != MK_LBUTTON || !m_bDragging) return;
  POINT cursor;
  ::GetCursorPos(&cursor);
  SetWindowPos(nullptr, cursor.x - m_dragOffset.x, cursor.y - m_dragOffset.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void CTimeTableDlg::OnLButtonUp(UINT, CPoint) {
  m_bDragging = false;
  ReleaseCapture();
}

void CTimeTableDlg::OnGoto() {
  // Posted, so the button's handler has returned before the parent acts; the window handle tells
  // the parent where the command came from.
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_COMMAND, 16, reinterpret_cast<LPARAM>(m_hWnd));
}

void CTimeTableDlg::OnRefresh() {
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_COMMAND, 14, reinterpret_cast<LPARAM>(m_hWnd));
}

LRESULT CTimeTableDlg::OnCameraSelected(WPARAM wParam, LPARAM) {
  // Sent on synchronously, so the panel's own SendMessage still returns only after the selection
  // has been handled.
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_CAMERA_SELECTED, wParam, 0);
  return 0;
}

LRESULT CTimeTableDlg::OnDisableControls(WPARAM, LPARAM) {
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_DISABLE_CONTROLS, 0, 0);
  return 0;
}

LRESULT CTimeTableDlg::OnGotoPosition(WPARAM wParam, LPARAM lParam) {
  // Posted, unlike the selection: the sender gets its 0 back at once and the move follows later.
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_GOTO_POSITION, wParam, lParam);
  return 0;
}

// The solo camera's choice is not the main window's business here.
LRESULT CTimeTableDlg::OnSoloCamera(WPARAM, LPARAM) { return 0; }
