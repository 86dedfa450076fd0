/*
 * Hosts the playback panel in a separate dialog that the user can drag by its client area.
 * OnInitDialog sizes the dialog around the panel and creates it, the three mouse handlers move the
 * window, and play state messages are passed on to the parent.
 */
#include "controls/FloatingPlayPanelDlg.h"

#include "program_base/Layout.h"

BEGIN_MESSAGE_MAP(CFloatingPlayPanelDlg, CDialog)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_PLAYSTATE_CHANGED, OnPlayStateChanged)
END_MESSAGE_MAP()

CFloatingPlayPanelDlg::CFloatingPlayPanelDlg() : CDialog(IDD, nullptr) {}

CFloatingPlayPanelDlg::~CFloatingPlayPanelDlg() {
  m_playPanel.DestroyWindow();
  DestroyWindow();
}

BOOL CFloatingPlayPanelDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText("Floating Playback Panel");
  m_background.LoadBitmap("PlayPanel");
  const int w = g_layoutMetrics[149] - g_layoutMetrics[147];
  const int h = g_layoutMetrics[150] - g_layoutMetrics[148];
  // The frame and caption sizes are added so that the client area comes out at w by h, the size of
  // the panel.
  SetWindowPos(nullptr, 0, 0, w + 2 * ::GetSystemMetrics(SM_CXFIXEDFRAME),
               h + ::GetSystemMetrics(SM_CYSMCAPTION) + 2 * ::GetSystemMetrics(SM_CYFIXEDFRAME),
               SWP_NOZORDER | SWP_NOREDRAW);
  // Set before Create so that the panel already has the flag while its window is being created.
  m_playPanel.m_bFloating = true;
  m_playPanel.Create(CRect(0, 0, w, h), this, 60);
  CenterWindow();
  return TRUE;
}

void CFloatingPlayPanelDlg::OnLButtonDown(UINT flags, CPoint point) {
  SetCapture();
  ClientToScreen(&point);
  CRect window;
  GetWindowRect(&window);
  // With the window's left edge at 200 and a press at screen x 230, the grab offset is 30; moving
  // to 300 puts the edge at 270.
  m_ptGrab = POINT{point.x - window.left, point.y - window.top};
  m_bDragging = true;
  CDialog::OnLButtonDown(flags, point);
}

void CFloatingPlayPanelDlg::OnMouseMove(UINT flags, CPoint point) {
  ClientToScreen(&point);
  // The comparison is exact, so holding Shift, Ctrl or another button pauses the move.
  if (flags == MK_LBUTTON && m_bDragging)
    SetWindowPos(nullptr, point.x - m_ptGrab.x, point.y - m_ptGrab.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  CDialog::OnMouseMove(flags, point);
}

void CFloatingPlayPanelDlg::OnLButtonUp(UINT flags, CPoint point) {
  m_bDragging = false;
  ReleaseCapture();
  CDialog::OnLButtonUp(flags, point);
}

void CFloatingPlayPanelDlg::OnPaint() {
  CPaintDC dc(this);
  CSkinPanel::PaintBitmap(*this, &dc, m_background);
}

BOOL CFloatingPlayPanelDlg::OnEraseBkgnd(CDC* pDC) {
  return CSkinPanel::PaintBitmap(*this, pDC, m_background);
}

LRESULT CFloatingPlayPanelDlg::OnPlayStateChanged(WPARAM wParam, LPARAM) {
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_PLAYSTATE_CHANGED, wParam, 0);
  return 0;
}
