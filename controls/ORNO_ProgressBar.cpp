/*
 * Draws a progress bar from two bitmaps, a background and a bar that is uncovered from the left.
 * Start sets the number of steps, which SetPos needs before it can draw any bar, and SetPos then
 * paints straight to the window without waiting for a paint message. Hiding the window clears the
 * run, so Start is needed again before the next one.
 */
#include "controls/ORNO_ProgressBar.h"

#include "controls/Skin.h"

BEGIN_MESSAGE_MAP(CORNO_ProgressBar, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CORNO_ProgressBar::~CORNO_ProgressBar() { DestroyWindow(); }

BOOL CORNO_ProgressBar::Create(UINT id, CWnd* parent, const POINT* pos, const char* base) {
  skin::LoadLook(m_back, base, "_BACK");
  skin::LoadLook(m_bar, base, "_BAR");
  // The background sets the window's size; without it the window is 0 by 0.
  const CSize size = skin::BitmapSize(m_back);
  m_nWidth = size.cx;
  m_nHeight = size.cy;
  const POINT at = pos ? *pos : POINT{0, 0};
  return CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(at.x, at.y, at.x + m_nWidth, at.y + m_nHeight),
                      parent, id);
}

// Nothing is repainted here; SetPos(0) draws the background over an old bar.
void CORNO_ProgressBar::Start(int steps) {
  m_nSteps = steps;
  m_nPos = 0;
  if (m_hWnd) SetTimer(kStartTimer, 100);
}

// The bar only grows: after 40, a call with 30 redraws 40, and only 0 or less takes it back to the
// start.
void CORNO_ProgressBar::SetPos(int pos) {
  if (m_nPos <= pos && m_hWnd) KillTimer(kStartTimer);
  if (pos <= 0) m_nPos = 0;
  else if (pos > m_nPos) m_nPos = pos;
  if (!m_hWnd) return;
  CDC* dc = GetDC();
  if (!dc) return;
  if (m_nPos == 0) DrawBack(*dc);
  else DrawBar(*dc);
  ReleaseDC(dc);
}

void CORNO_ProgressBar::DrawBack(CDC& dc) {
  if (!m_back.GetSafeHandle()) return;
  CDC memory;
  memory.CreateCompatibleDC(&dc);
  CBitmap* old = memory.SelectObject(&m_back);
  dc.BitBlt(0, 0, m_nWidth, m_nHeight, &memory, 0, 0, SRCCOPY);
  memory.SelectObject(old);
}

void CORNO_ProgressBar::DrawBar(CDC& dc) {
  if (m_nSteps <= 0 || !m_bar.GetSafeHandle()) return;
  // Computed in 64 bits so that the product cannot overflow. At 208 pixels wide with 100 steps,
  // position 50 gives 104 and position 100 gives 208, cut to 200 to leave a border of 4 pixels on
  // each side.
  long long length = static_cast<long long>(m_nPos) * m_nWidth / m_nSteps;
  if (length > m_nWidth - 8) length = m_nWidth - 8;
  if (length <= 0) return;
  CDC memory;
  memory.CreateCompatibleDC(&dc);
  CBitmap* old = memory.SelectObject(&m_bar);
  dc.BitBlt(4, 2, static_cast<int>(length), m_nHeight - 4, &memory, 0, 0, SRCCOPY);
  memory.SelectObject(old);
}

// Erasing draws the background, and OnPaint then lays only the bar over it.
BOOL CORNO_ProgressBar::OnEraseBkgnd(CDC* pDC) {
  if (pDC) DrawBack(*pDC);
  return TRUE;
}

void CORNO_ProgressBar::OnPaint() {
  CPaintDC dc(this);
  DrawBar(dc);
}

void CORNO_ProgressBar::OnTimer(UINT_PTR id) {
  if (id == kStartTimer) {
    // A run's first tick only ends the start timer; a run without steps
    // has nothing to advance either.
    KillTimer(kStartTimer);
    return;
  }
  if (IsWindowVisible()) ShowWindow(SW_HIDE);
  else KillTimer(id);
}

void CORNO_ProgressBar::OnShowWindow(BOOL show, UINT status) {
  CWnd::OnShowWindow(show, status);
  if (show) return;
  KillTimer(kStartTimer);
  m_nSteps = 0;
  m_nPos = 0;
  SetTimer(kHideTimer, 1000);
}
