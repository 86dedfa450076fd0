/*
 * Gives child windows the look of the skin beneath them and draws a yellow label on top of it.
 * Creation records where the window lies in the main window and which bitmap to copy from; erasing
 * copies that piece. The label's painting reuses the erase step on an off-screen bitmap, adds the
 * text and copies the result to the screen.
 */
#include "controls/TransparentWnd.h"

#include <cstring>

#include "program_base/AppVersion.h"
#include "controls/TextCut.h"

BEGIN_MESSAGE_MAP(CTransparentWnd, CWnd)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CTransparentWnd::~CTransparentWnd() { DestroyWindow(); }

int CTransparentWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  CWnd* main = AfxGetMainWnd();
  auto* source = dynamic_cast<CSkinBackgroundSource*>(main);
  if (!main || !source || !main->GetSafeHwnd()) return 0;  // no main window: no background
  CRect rect;
  GetWindowRect(&rect);
  // The bitmap is read in the main window's client coordinates, so a child at (200, 100) there
  // copies from (200, 100) in the skin.
  main->ScreenToClient(&rect);
  m_rcInMain = rect;
  m_pBackground = source->GetSkinBackground();
  return 0;
}

BOOL CTransparentWnd::OnEraseBkgnd(CDC* pDC) {
  // TRUE tells Windows that the background is done, so without a bitmap the old pixels simply
  // stay.
  if (!pDC || !m_pBackground || !m_pBackground->GetSafeHandle()) return TRUE;
  CDC memory;
  if (!memory.CreateCompatibleDC(pDC)) return TRUE;
  CBitmap* old = memory.SelectObject(m_pBackground);
  const int w = m_rcInMain.right - m_rcInMain.left, h = m_rcInMain.bottom - m_rcInMain.top;
  pDC->StretchBlt(0, 0, w, h, &memory, m_rcInMain.left, m_rcInMain.top, w, h, SRCCOPY);
  // A bitmap can be selected into only one device context at a time, so the shared skin is
  // released for the next child.
  memory.SelectObject(old);
  return TRUE;
}

BEGIN_MESSAGE_MAP(CLumWindow, CTransparentWnd)
ON_WM_CREATE()
ON_WM_PAINT()
END_MESSAGE_MAP()

CLumWindow::~CLumWindow() { DestroyWindow(); }

BOOL CLumWindow::Create(const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, id);
}

int CLumWindow::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  return CTransparentWnd::OnCreate(lpCreateStruct) == -1 ? -1 : 0;
}

void CLumWindow::SetText(CString text) {
  m_strText = text;
  // Before creation the text is only stored, and the first paint shows it.
  if (m_hWnd) Invalidate(TRUE);
}

void CLumWindow::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  CDC memory;
  memory.CreateCompatibleDC(&dc);
  CBitmap buffer;
  buffer.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
  CBitmap* old = memory.SelectObject(&buffer);
  OnEraseBkgnd(&memory);
  memory.SetBkMode(TRANSPARENT);
  memory.SetTextColor(RGB(255, 255, 0));
  const char* text = m_strText;
  if (g_appVersion.m_bPellu32Edition) {
    // Two lines of at most ten characters (never cut inside a character).
    constexpr int kLine = 10;
    CRect first = client;
    first.OffsetRect(0, 12);
    // `cut` counts bytes, not characters: ten two-byte characters give 20, and the second line
    // starts at byte 20. With ten characters or fewer, text[cut] is the terminator and there is no
    // second line.
    const int cut = text_cut::CharacterPrefix(text, kLine);
    memory.DrawText(text, cut, &first, DT_NOPREFIX | DT_CENTER | DT_TOP | DT_SINGLELINE);
    if (text[cut]) {
      CRect second = client;
      second.OffsetRect(0, 24);
      memory.DrawText(text + cut, static_cast<int>(std::strlen(text + cut)), &second,
                      DT_NOPREFIX | DT_CENTER | DT_TOP | DT_SINGLELINE);
    }
  } else {
    memory.DrawText(text, -1, &client, DT_NOPREFIX | DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
  // `buffer` is destroyed before `memory`, and GDI does not delete a bitmap that is still
  // selected, so it has to leave the context first.
  memory.SelectObject(old);
}
