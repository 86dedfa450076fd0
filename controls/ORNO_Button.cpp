/*
 * Draws a button from up to four bitmaps and turns mouse input into commands for the parent. A
 * press captures the mouse and records two looks, m_pressedLook and m_restoreLook; moves switch
 * between them, and the release keeps one and posts the click. While m_bHeld is set the mouse owns
 * the state and SetState is ignored. m_restoreLook also holds the look to return to while the
 * button is disabled.
 */
#include "controls/ORNO_Button.h"



BEGIN_MESSAGE_MAP(CORNO_Button, CWnd)
ON_WM_TIMER()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_ENABLE()
ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

CORNO_Button::CORNO_Button() = default;

CORNO_Button::~CORNO_Button() { DestroyWindow(); }

BOOL CORNO_Button::Create(const char* base, int kind, const POINT* pos, CWnd* parent, UINT id, UINT tipId) {
  m_kind = kind;
  // The looks are loaded before the window is made, because the up bitmap gives the window its
  // size.
  if (!skin::LoadLook(m_up, base, "_U")) return FALSE;
  skin::LoadLookOr(m_down, base, "_D", "_U");
  skin::LoadLookOr(m_disabled, base, "_X", "_U");
  skin::LoadLookOr(m_hover, base, "_H", "_U");
  m_bHasTip = tipId != 0 && m_tipText.LoadString(tipId) != FALSE;
  const CSize size = skin::BitmapSize(m_up);
  m_width = size.cx;
  m_height = size.cy;
  const POINT at = pos ? *pos : POINT{0, 0};
  const CRect rect(at.x, at.y, at.x + m_width, at.y + m_height);
  return CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void CORNO_Button::SetState(int state) {
  if (m_bHeld || state == m_state) return;
  if (m_state == kDisabled) {
    m_restoreLook = state;
  } else {
    m_state = state;
  }
  if (m_hWnd) Invalidate(FALSE);
}

int CORNO_Button::GetState() const { return m_bHeld ? m_restoreLook : m_state; }

int CORNO_Button::GetCheck() const { return (m_bHeld || m_state == kDisabled) ? m_restoreLook : m_state; }

void CORNO_Button::SetToolTipText(CString suffix) {
  if (!m_bHasTip) return;
  m_shownTip = m_tipText + suffix;
  if (m_bTipCreated) m_tip.UpdateTipText(m_shownTip, this);
}

CString CORNO_Button::GetToolTipText() const {
  CString text;
  if (m_bTipCreated) m_tip.GetText(text, const_cast<CORNO_Button*>(this));
  return text;
}

BOOL CORNO_Button::PreTranslateMessage(MSG* pMsg) {
  // The tip learns of the mouse only through the moves passed on here.
  if (pMsg->message == WM_MOUSEMOVE && pMsg->hwnd == m_hWnd && m_bHasTip && m_bTipCreated) m_tip.RelayEvent(pMsg);
  return CWnd::PreTranslateMessage(pMsg);
}

// Posted, not sent: on a release the click is queued before m_bHeld is cleared, and the parent's
// handler has to run after that for its SetState to take effect.
void CORNO_Button::PostClick() {
  CWnd* parent = GetParent();
  if (!parent) return;
  parent->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
}

void CORNO_Button::Show(int state) {
  if (state == m_state) return;
  m_state = state;
  Invalidate(FALSE);
}

bool CORNO_Button::Inside(CPoint point) const {
  CRect client;
  GetClientRect(&client);
  return client.PtInRect(point) != FALSE;
}

void CORNO_Button::OnTimer(UINT_PTR id) {
  if (id == kRepeatTimer) {
    if (GetParent()) {
      // The parent can read the phase of a repeat from this count. With an interval of 1000, a
      // hold of 2500 ms posts at 1 (the press), 2 and 3 (the ticks), then at 0 (the release).
      ++m_nRepeatCount;
      PostClick();
    }
  } else if (id == kHoverTimer) {
    // A window gets no mouse move once the cursor is outside it, so the timer polls for the cursor
    // leaving.
    if (skin::CursorLeft(*this)) {
      KillTimer(kHoverTimer);
      m_bHovering = FALSE;
      Invalidate(FALSE);
    }
  }
  Default();
}

void CORNO_Button::OnPaint() {
  CPaintDC dc(this);
  if (m_bHasTip && !m_bTipCreated) {
    // The tip starts with the base text; a suffix set before now is not shown.
    if (m_tip.Create(this, TTS_ALWAYSTIP)) {
      m_tip.AddTool(this, m_tipText);
      m_bTipCreated = true;
      m_shownTip = m_tipText;
    }
  }
  CBitmap* look = &m_up;
  if (m_state == kUp) look = m_bHovering ? &m_hover : &m_up;
  else if (m_state == kDown) look = &m_down;
  else if (m_state == kDisabled) look = &m_disabled;
  CDC memory;
  memory.CreateCompatibleDC(&dc);
  CBitmap* old = memory.SelectObject(look);
  dc.BitBlt(0, 0, m_width, m_height, &memory, 0, 0, SRCCOPY);
  memory.SelectObject(old);
}

void CORNO_Button::OnLButtonDown(UINT flags, CPoint point) {
  m_nRepeatCount = 0;
  // A latch that is already down ignores the press, unless m_bReclickWhenDown is set; then it is
  // only held, and a release inside posts another click.
  if (m_kind == kLatch && m_state != kUp) {
    if (m_bReclickWhenDown) {
      SetCapture();
      m_bHeld = TRUE;
    }
  } else {
    SetCapture();
    m_bHeld = TRUE;
    // A toggle that is down (1) gets the restore look 1 and the pressed look 0: released inside it
    // ends up at 0, released outside it goes back to 1.
    if (m_state == kDown) {
      m_restoreLook = kDown;
      m_pressedLook = kUp;
    } else {
      m_restoreLook = kUp;
      m_pressedLook = kDown;
    }
    m_state = m_pressedLook;
    Invalidate(FALSE);
    if (m_kind == kRepeat) {
      SetTimer(kRepeatTimer, static_cast<UINT>(m_nRepeatInterval));
      if (GetParent()) {
        m_nRepeatCount = 1;
        PostClick();
      }
    }
  }
  Default();
}

void CORNO_Button::OnMouseMove(UINT flags, CPoint point) {
  if (!m_bHeld) {
    if (!m_bHovering) {
      m_bHovering = TRUE;
      Invalidate(FALSE);
      SetTimer(kHoverTimer, 1);
    }
  } else if (m_kind != kRepeat) {
    Show(Inside(point) ? m_pressedLook : m_restoreLook);
  }
  Default();
}

void CORNO_Button::OnLButtonUp(UINT flags, CPoint point) {
  if (m_bHeld) {
    int next = m_state;
    if (m_kind == kRepeat) {
      KillTimer(kRepeatTimer);
      next = kUp;
      if (GetParent()) {
        m_nRepeatCount = 0;
        PostClick();
      }
    } else if (Inside(point)) {
      // A push button always comes back up; a toggle or latch keeps the pressed look.
      next = m_kind == kPush ? kUp : m_pressedLook;
      PostClick();
    } else {
      next = m_restoreLook;
    }
    Show(next);
    // Cleared first, so that giving the capture back is not taken for a loss.
    m_bHeld = FALSE;
    ReleaseCapture();
  }
  Default();
}

void CORNO_Button::OnCaptureChanged(CWnd* wnd) {
  // Another window took the mouse during a press (a message box, say): the
  // press ends there, without a command, and the repeats stop.
  if (m_bHeld) {
    m_bHeld = FALSE;
    KillTimer(kRepeatTimer);
    Show(m_restoreLook);
  }
  Default();
}

// Disabling a button that is down saves 1 in m_restoreLook and shows 2. A SetState(0) made
// meanwhile changes only the saved look, so enabling then shows 0. Windows sends this message only
// when the enabled state changes, so kDisabled is not saved over the real look by a second
// disabling.
void CORNO_Button::OnEnable(BOOL enable) {
  if (!enable) {
    m_restoreLook = m_state;
    m_state = kDisabled;
  } else {
    m_state = m_restoreLook;
  }
  Invalidate(FALSE);
  Default();
}
