/*
 * Slides the cover by moving the window's top edge between two screen rectangles that share their
 * bottom edge. Place computes both from the bitmap's size, so the bitmap has to be loaded first.
 * OnOpenClose walks m_rcCurrent from one to the other, flips m_bCovered and swaps the visible
 * button. Painting goes through OnEraseBkgnd, which also puts the window back in its z-order
 * place.
 */
#include "controls/RemoconCover.h"

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "controls/Skin.h"

BEGIN_MESSAGE_MAP(CRemoconCover, CDialog)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_COMMAND(kIdOpen, OnOpenClose)
ON_COMMAND(kIdClose, OnOpenClose)
ON_WM_MOUSEACTIVATE()
ON_WM_DISPLAYCHANGE()
END_MESSAGE_MAP()

CRemoconCover::CRemoconCover() : CDialog(IDD, nullptr) {}

CRemoconCover::~CRemoconCover() { DestroyWindow(); }

void CRemoconCover::Place() {
  // The anchor lies in the main window's client area.
  POINT anchor{760, g_layoutId == 13 ? 413 : 401};
  if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd() && main != this) main->ClientToScreen(&anchor);
  const CSize size = skin::BitmapSize(m_bmpCover);
  m_rcFull = RECT{anchor.x, anchor.y, anchor.x + size.cx, anchor.y + size.cy};
  m_rcOpened = m_rcFull;
  // Only the top differs: a full rectangle from 401 to 501 opens to 479 to 501, or to 482 to 501
  // in layout 13.
  m_rcOpened.top = m_rcOpened.bottom - (g_layoutId == 13 ? 19 : 22);
}

void CRemoconCover::MoveTo(const RECT& r) { MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE); }

BOOL CRemoconCover::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText("RemoconCover");
  m_bmpCover.LoadBitmap("COVER");
  Place();
  MoveTo(m_rcFull);
  m_rcCurrent = m_rcFull;
  const POINT at{116, 6};
  m_btnOpen.Create("OPEN", CORNO_Button::kPush, &at, this, kIdOpen, 0);
  m_btnClose.Create("CLOSE", CORNO_Button::kPush, &at, this, kIdClose, 0);
  if (m_btnClose.m_hWnd) m_btnClose.ShowWindow(SW_HIDE);
  m_bCovered = true;
  // Starts opened in this case. It comes last because OnOpenClose toggles m_bCovered and needs the
  // rectangles and buttons ready.
  if (g_appVersion.m_bOem1009or1023) OnOpenClose();
  return TRUE;
}

// Serves both buttons; the direction comes from m_bCovered, not from the button pressed. The loop
// runs to its end before the next message is handled.
void CRemoconCover::OnOpenClose() {
  if (m_bCovered) {
    while (m_rcCurrent.top < m_rcOpened.top) {
      ++m_rcCurrent.top;
      MoveTo(m_rcCurrent);
    }
    m_rcCurrent = m_rcOpened;
    m_bCovered = false;
    if (m_btnOpen.m_hWnd) m_btnOpen.ShowWindow(SW_HIDE);
    if (m_btnClose.m_hWnd) m_btnClose.ShowWindow(SW_SHOW);
  } else {
    while (m_rcFull.top < m_rcCurrent.top) {
      --m_rcCurrent.top;
      MoveTo(m_rcCurrent);
    }
    m_rcCurrent = m_rcFull;
    m_bCovered = true;
    if (m_btnClose.m_hWnd) m_btnClose.ShowWindow(SW_HIDE);
    if (m_btnOpen.m_hWnd) m_btnOpen.ShowWindow(SW_SHOW);
  }
}

int CRemoconCover::OnMouseActivate(CWnd*, UINT, UINT) { return MA_NOACTIVATE; }

void CRemoconCover::OnDisplayChange(UINT, int, int) {
  Place();
  m_rcCurrent = m_bCovered ? m_rcFull : m_rcOpened;
  MoveTo(m_rcCurrent);
}

BOOL CRemoconCover::OnEraseBkgnd(CDC* pDC) {
  // Directly above the main window: behind whatever precedes it.
  if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd() && main != this) {
    // This is the window directly above the main one. Inserting the cover behind it lands the
    // cover between the two; with none above, the cover goes to the top.
    CWnd* before = main->GetWindow(GW_HWNDPREV);
    if (before && before->GetSafeHwnd() == m_hWnd) {
      // Already in place.
    } else if (before) {
      SetWindowPos(before, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else {
      SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
  if (pDC && m_bmpCover.GetSafeHandle()) {
    CRect client;
    GetClientRect(&client);
    CDC memory;
    memory.CreateCompatibleDC(pDC);
    CBitmap* old = memory.SelectObject(&m_bmpCover);
    // Source and target sizes are equal, so nothing is scaled: a shorter window shows just the
    // upper part of the picture.
    pDC->StretchBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, client.Width(), client.Height(), SRCCOPY);
    memory.SelectObject(old);
  }
  return TRUE;
}

void CRemoconCover::OnPaint() {
  CPaintDC dc(this);
  OnEraseBkgnd(&dc);
}
