/*
 * Keeps a slider's position twice, as a value (m_nPos) and as the thumb's pixel offset
 * (m_nThumbPos), and converts between them. Create must have the thumb pictures and sizes ready
 * before the window exists, because window creation already runs handlers that use them. The mouse
 * handlers change both forms, redraw at once through Draw and post the value to the parent; SetPos
 * changes and redraws without posting, so a parent may call it while answering WM_SLIDER_POS.
 * Hovering is ended by a mouse move or by a polling timer.
 */
#include "controls/ORNO_Slider.h"

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "controls/Skin.h"

// Starts at -1 so that a first drag to offset 0 still counts as a change and is posted.
int g_nLastDragThumb = -1;

BEGIN_MESSAGE_MAP(CORNO_Slider, CWnd)
ON_WM_TIMER()
ON_WM_PAINT()
ON_WM_CREATE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_ENABLE()
ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

CORNO_Slider::~CORNO_Slider() { DestroyWindow(); }

BOOL CORNO_Slider::Create(LPCTSTR name, const RECT* track, CWnd* parent, UINT id, CBitmap* background,
                          bool mainWindowCoords, UINT tipId) {
  // Stored before CWnd::Create, since OnCreate runs inside that call and reads it.
  m_bMainWindowCoords = mainWindowCoords;
  skin::LoadLook(m_bmpUp, name, "_SLIDER_U");
  skin::LoadLook(m_bmpDown, name, "_SLIDER_D");
  skin::LoadLookOr(m_bmpHover, name, "_SLIDER_H", "_SLIDER_U");
  skin::LoadLookOr(m_bmpDisabled, name, "_SLIDER_X", "_SLIDER_U");
  const RECT place = track ? *track : RECT{0, 0, 0, 0};
  m_nTrackWidth = place.right - place.left;
  m_nTrackHeight = place.bottom - place.top;
  m_rcTrack = place;
  const CSize thumb = skin::BitmapSize(m_bmpUp);
  m_nThumbWidth = thumb.cx;
  m_nThumbHeight = thumb.cy;
  m_nMin = 0;
  // Until SetRange is called, one position equals one pixel of travel.
  m_nMax = Travel();
  m_pBackground = background;
  m_bHasTip = tipId != 0 && m_strTip.LoadString(tipId) != FALSE;
  return CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, place, parent, id);
}

int CORNO_Slider::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // Only the place from which Draw copies the background changes here; the window and the drawn
  // size stay as Create set them.
  if (g_appVersion.m_bOem2001) {
    m_rcTrack = RECT{g_layoutMetrics[115], g_layoutMetrics[116], g_layoutMetrics[117], g_layoutMetrics[118]};
  } else if (m_bMainWindowCoords) {
    CRect rect;
    GetWindowRect(&rect);
    if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) main->ScreenToClient(&rect);
    m_rcTrack = rect;
  }
  return 0;
}

// Spreads max + 1 positions over Travel() + 1 pixels: with a travel of 100, max 10 and position 5
// the thumb goes to 101 * 5 / 11 = 45. Nothing is redrawn or posted, and the test avoids a
// division by zero for max -1.
void CORNO_Slider::SetRange(int max) {
  m_nMin = 0;
  m_nMax = max;
  if (m_nPos < 0) m_nPos = 0;
  if (m_nPos > max) m_nPos = max;
  m_nThumbPos = max + 1 != 0 ? (Travel() + 1) * m_nPos / (max + 1) : 0;
}

// Compares with the current maximum, so call it after SetRange; a size at or above the maximum is
// ignored and the old one returned.
int CORNO_Slider::SetPageSize(int n) {
  if (n < m_nMax) m_nPageSize = n;
  return m_nPageSize;
}

// Maps the ends of the range exactly to the ends of the travel: with a travel of 100 and max 10,
// position 5 puts the thumb at 50. Values outside the range are clamped, and the result is the
// position really set.
int CORNO_Slider::SetPos(int pos) {
  if (pos < m_nMin) {
    m_nPos = m_nMin;
    m_nThumbPos = 0;
  } else if (pos > m_nMax) {
    m_nPos = m_nMax;
    m_nThumbPos = Travel();
  } else {
    m_nPos = pos;
    m_nThumbPos = m_nMax != m_nMin ? Travel() * (pos - m_nMin) / (m_nMax - m_nMin) : 0;
  }
  Draw();
  if (m_bTipCreated && m_bHasTip) {
    CString text;
    text.Format("%s [%d]", static_cast<const char*>(m_strTip), m_nPos);
    m_toolTip.UpdateTipText(text, this);
  }
  return m_nPos;
}

CString CORNO_Slider::GetToolTipText() const {
  CString text;
  if (m_bTipCreated) m_toolTip.GetText(text, const_cast<CORNO_Slider*>(this));
  return text;
}

BOOL CORNO_Slider::PreTranslateMessage(MSG* pMsg) {
  // The tip control does not watch this window by itself, so it must be handed the mouse moves.
  if (m_bHasTip && m_bTipCreated && pMsg->message == WM_MOUSEMOVE) m_toolTip.RelayEvent(pMsg);
  return CWnd::PreTranslateMessage(pMsg);
}

CRect CORNO_Slider::ThumbRect() const {
  const int top = (m_nTrackHeight - m_nThumbHeight) / 2;
  return CRect(m_nThumbPos, top, m_nThumbPos + m_nThumbWidth, top + m_nThumbHeight);
}

void CORNO_Slider::PostPos() {
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_SLIDER_POS, GetDlgCtrlID(), m_nPos);
}

void CORNO_Slider::OnLButtonDown(UINT flags, CPoint point) {
  if (ThumbRect().PtInRect(point)) {
    SetCapture();
    m_bDragging = true;
    Draw();
    return;
  }
  // A click beside the thumb moves by one page; the thumb itself starts a drag instead.
  if (point.x < m_nThumbPos) {
    m_nPos -= m_nPageSize;
    if (m_nPos < m_nMin) m_nPos = m_nMin;
  } else {
    m_nPos += m_nPageSize;
    if (m_nPos > m_nMax) m_nPos = m_nMax;
  }
  const int span = m_nMax - m_nMin + 1;
  m_nThumbPos = span != 0 ? (Travel() + 1) * (m_nPos - m_nMin) / span : 0;
  Draw();
  PostPos();
}

void CORNO_Slider::OnMouseMove(UINT flags, CPoint point) {
  if (m_bDragging) {
    int thumb = point.x - m_nThumbWidth / 2;
    if (thumb < 0) thumb = 0;
    if (thumb > Travel()) thumb = Travel();
    m_nThumbPos = thumb;
    // The division alone can miss the maximum when there are more positions than pixels: with a
    // travel of 100 and max 2047, the last pixel would give 2048 * 100 / 101 = 2027.
    if (thumb == Travel()) m_nPos = m_nMax;
    else m_nPos = (m_nMax - m_nMin + 1) * thumb / (Travel() + 1) + m_nMin;
    Draw();
    if (GetParent() && m_nThumbPos != g_nLastDragThumb) {
      PostPos();
      g_nLastDragThumb = m_nThumbPos;
    }
    return;
  }
  const bool over = ThumbRect().PtInRect(point) != FALSE;
  if (over && !m_bHover) {
    m_bHover = TRUE;
    Invalidate(FALSE);
    // A fast mouse can leave without another move message arriving here, so OnTimer polls for it.
    SetTimer(kHoverTimer, 1);
  } else if (!over && m_bHover) {
    m_bHover = FALSE;
    Invalidate(FALSE);
  }
}

void CORNO_Slider::OnLButtonUp(UINT flags, CPoint point) {
  // A page click has already posted its position on the press.
  if (!m_bDragging) return;
  m_bDragging = false;  // first, so that giving the capture back is no loss
  ReleaseCapture();
  Draw();
  PostPos();
}

void CORNO_Slider::OnCaptureChanged(CWnd* wnd) {
  // Another window took the mouse during a drag: the drag ends where it is.
  if (m_bDragging) {
    m_bDragging = false;
    Draw();
  }
  Default();
}

void CORNO_Slider::OnTimer(UINT_PTR id) {
  if (id == kHoverTimer) {
    if (skin::CursorLeft(*this)) {
      KillTimer(kHoverTimer);
      m_bHover = FALSE;
      Invalidate(FALSE);
    }
  }
  Default();
}

void CORNO_Slider::OnPaint() {
  {
    // Constructing and destroying the paint DC validates the window; without it WM_PAINT would
    // keep coming. The drawing itself goes through the client DC in Draw.
    CPaintDC paint(this);
  }
  if (!m_bTipCreated && m_bHasTip && m_toolTip.Create(this, TTS_ALWAYSTIP)) {
    m_toolTip.AddTool(this, m_strTip);
    m_bTipCreated = true;
  }
  Draw();
}

void CORNO_Slider::OnEnable(BOOL enable) {
  Default();
  m_bDisabled = !enable;
  Invalidate(FALSE);
}

void CORNO_Slider::Draw() {
  if (!m_hWnd) return;
  CDC* dc = GetDC();
  if (!dc) return;
  const int w = m_rcTrack.right - m_rcTrack.left, h = m_rcTrack.bottom - m_rcTrack.top;
  // Composed off-screen and copied in one step.
  CDC frame;
  frame.CreateCompatibleDC(dc);
  CBitmap frameBits;
  frameBits.CreateCompatibleBitmap(dc, m_nTrackWidth, m_nTrackHeight);
  CBitmap* oldFrame = frame.SelectObject(&frameBits);
  if (m_pBackground && m_pBackground->GetSafeHandle()) {
    CDC back;
    back.CreateCompatibleDC(dc);
    CBitmap* old = back.SelectObject(m_pBackground);
    frame.BitBlt(0, 0, w, h, &back, m_rcTrack.left, m_rcTrack.top, SRCCOPY);
    back.SelectObject(old);
  }
  CBitmap* thumb = &m_bmpUp;
  // Dragging wins over hovering, and hovering over the disabled look.
  if (m_bDragging) thumb = &m_bmpDown;
  else if (m_bHover) thumb = &m_bmpHover;
  else if (m_bDisabled) thumb = &m_bmpDisabled;
  if (thumb->GetSafeHandle()) {
    CDC thumbDC;
    thumbDC.CreateCompatibleDC(dc);
    CBitmap* old = thumbDC.SelectObject(thumb);
    const int y = (m_nTrackHeight - m_nThumbHeight) / 2;
    if (g_layoutId == 13 || g_appVersion.m_bPcRecorder)
      skin::DrawKeyed(frame, m_nThumbPos, y, m_nThumbWidth, m_nThumbHeight, thumbDC, 0, 0, RGB(255, 0, 0));
    else
      frame.BitBlt(m_nThumbPos, y, m_nThumbWidth, m_nThumbHeight, &thumbDC, 0, 0, SRCCOPY);
    thumbDC.SelectObject(old);
  }
  dc->BitBlt(0, 0, m_nTrackWidth, m_nTrackHeight, &frame, 0, 0, SRCCOPY);
  // The bitmap must leave the DC before both are destroyed, as GDI does not delete a selected
  // bitmap.
  frame.SelectObject(oldFrame);
  ReleaseDC(dc);
}
