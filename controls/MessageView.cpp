/*
 * Keeps a capped list of coloured lines and paints the stretch of it that starts at m_nTopLine.
 * OnCreate measures the font once and fixes the line height and the number of visible lines, on
 * which painting, scrolling and the choice of cursor depend. AddMessage jumps to the newest lines,
 * while a left-button drag moves m_nTopLine between 0 and the last full page.
 */
#include "controls/MessageView.h"

#include "program_base/Globals.h"
#include "program_base/Layout.h"

namespace {
constexpr UINT kDragCursor = 1004;
constexpr UINT kDraggingCursor = 1005;

HCURSOR ResourceCursor(UINT id) { return LoadCursorA(g_hResourceLibrary, MAKEINTRESOURCEA(id)); }
}  // namespace

BEGIN_MESSAGE_MAP(CMessageView, CTransparentWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CMessageView::CMessageView() : m_messages(50) {}

CMessageView::~CMessageView() {
    m_messages.RemoveAll();
    DestroyWindow();
}

BOOL CMessageView::Create(const RECT& rect, CWnd* parent, UINT id) {
    LPCTSTR windowClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, nullptr, nullptr, nullptr);
    return CWnd::Create(windowClass, "", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

int CMessageView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CTransparentWnd::OnCreate(lpCreateStruct) == -1) return -1;
    m_font.CreatePointFont(100, g_fontLocal.GetString());
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&m_font);
    const CSize size = dc.GetTextExtent(CString("TEST"));
    dc.SelectObject(old);
    m_nLineHeight = size.cy + m_nLineGap;
    // The line height is a divisor below and in OnMouseMove, so it must not be 0.
    if (m_nLineHeight <= 0) m_nLineHeight = 1;
    CRect client;
    GetClientRect(&client);
    // The last line needs no gap under it, so one gap is added first: 14-pixel text with a gap of
    // 2 makes 16-pixel lines, and a client height of 94 holds (94 + 2) / 16 = 6 of them.
    m_nVisibleLines = (client.Height() + m_nLineGap) / m_nLineHeight;
    return 0;
}

void CMessageView::AddMessage(const CString& text, COLORREF colour) {
    m_messages.AddTail(Message{text, colour});
    if (Count() > m_nMaxMessages) m_messages.RemoveHead();
    const int top = Count() - m_nVisibleLines;
    m_nTopLine = top < 0 ? 0 : top;
    if (m_hWnd) {
        HCURSOR cursor = Count() > m_nVisibleLines ? ResourceCursor(kDragCursor) : LoadCursorA(nullptr, IDC_ARROW);
        SetClassLongPtrA(m_hWnd, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
        InvalidateRect(nullptr, TRUE);
    }
}

void CMessageView::OnPaint() {
    CPaintDC dc(this);
    if (m_messages.IsEmpty() || m_nTopLine < 0 || m_nTopLine > Count() - 1) return;
    dc.SetBkMode(TRANSPARENT);
    CFont* old = dc.SelectObject(&m_font);
    POSITION pos = m_messages.FindIndex(m_nTopLine);
    for (int line = 0; pos && line < m_nVisibleLines; ++line) {
        const Message& message = m_messages.GetNext(pos);
        dc.SetTextColor(message.colour);
        dc.TextOut(0, line * m_nLineHeight, message.text);
    }
    dc.SelectObject(old);
}

void CMessageView::OnLButtonDown(UINT, CPoint point) {
    if (Count() <= m_nVisibleLines) return;
    SetCapture();
    SetCursor(ResourceCursor(kDraggingCursor));
    m_bDragging = true;
    m_ptDragStart = point;
    m_nDragStartTop = m_nTopLine;
}

void CMessageView::OnMouseMove(UINT, CPoint point) {
    if (!m_bDragging) return;
    int top = m_nDragStartTop - (point.y - m_ptDragStart.y) / m_nLineHeight;
    const int last = Count() - m_nVisibleLines;
    if (top < 0)
        top = 0;
    else if (top > last)
        top = last;
    if (top != m_nTopLine) {
        m_nTopLine = top;
        InvalidateRect(nullptr, TRUE);
    }
}

void CMessageView::OnLButtonUp(UINT, CPoint) {
    if (!m_bDragging) return;
    ReleaseCapture();
    SetCursor(ResourceCursor(kDragCursor));
    m_bDragging = false;
}
