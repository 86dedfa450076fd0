// CWnd's thin members over the windows layer and its default handlers.
#include <string>

#include "afxwin.h"
#include "wnd_internal.h"

using namespace vistrel::mfc;

// The default handlers need entries so that a derived class that calls its
// base's handler (or maps nothing) still reaches them for owner drawing.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
  ON_WM_DRAWITEM()
  ON_WM_MEASUREITEM()
  ON_WM_COMPAREITEM()
  ON_WM_DELETEITEM()
END_MESSAGE_MAP()

// ---- default handlers ----------------------------------------------------------------

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
// The handlers below leave their parameters unnamed because Default() takes none. A derived
// handler that calls its base with changed arguments therefore does not change what the default
// processing gets.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnNcPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnIconEraseBkgnd(CDC*) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnActivateApp(BOOL, DWORD) { Default(); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
// The LRESULT carries the cursor handle itself, so it is reinterpreted, not converted to a number
// first.
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
void CWnd::OnDisplayChange(UINT, int, int) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseHover(UINT, CPoint) { Default(); }
void CWnd::OnMouseLeave() { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnCancelMode() { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*) { return static_cast<BOOL>(Default()); }

namespace {

// Passes the message being handled to the control's object; true when it
// took it.
bool reflect(CWnd* child, LRESULT* result) {
  // The message is taken from the one being handled, not from the handler's arguments. An
  // owner-draw handler called outside message handling has nothing to pass on and falls back to
  // Default().
  const MSG* m = CWnd::GetCurrentMessage();
  if (!child || !m) return false;
  // The child gets the parent's original message and parameters. Its return value says whether it
  // took the message; the answer to the sender travels separately through result.
  return child->OnChildNotify(m->message, m->wParam, m->lParam, result) != FALSE;
}

// The control's object for an owner-draw record: the attached window, else
// the object whose window is being created with that id (a list box asks
// for its item height while it is created, before it is attached).
CWnd* ownerDrawTarget(const CWnd* parent, HWND item, UINT id) {
  // The permanent map is asked because an object attached by the program can override the drawing,
  // while a temporary wrapper made on the spot could not.
  if (CWnd* w = CWnd::FromHandlePermanent(item)) return w;
  if (parent && parent->m_hWnd) {
    // WM_MEASUREITEM names its control by id alone, so its caller passes a null item and relies on
    // this lookup among the parent's children.
    if (CWnd* w = CWnd::FromHandlePermanent(::GetDlgItem(parent->m_hWnd, static_cast<int>(id)))) return w;
  }
  // The last resort is the window under creation. The id must match, so that a record for a
  // sibling does not reach the new control, and a pending dialog is left out because its id is no
  // control id.
  PendingCreate& p = pendingCreate();
  if (p.wnd && !p.dialog && p.id == id) return p.wnd;
  return nullptr;
}

}  // namespace

// For a menu the hwndItem field holds a menu handle, not a window, so menu records skip the
// control lookup and go to Default(). The same applies to a record pointer that is null.
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT d) {
  LRESULT r = 0;
  if (d && d->CtlType != ODT_MENU && reflect(ownerDrawTarget(this, d->hwndItem, d->CtlID), &r)) return;
  Default();
}
// A MEASUREITEMSTRUCT has no window field, hence the null handle. The target is found by CtlID
// among the children or, while the control is still being created, through the pending object.
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT d) {
  LRESULT r = 0;
  if (d && d->CtlType != ODT_MENU && reflect(ownerDrawTarget(this, nullptr, d->CtlID), &r)) return;
  Default();
}
// The control's answer is the sort order of the two items, so here r is returned. It starts at 0,
// which means that a control that takes the message without writing a result reports the items as
// equal.
int CWnd::OnCompareItem(int, LPCOMPAREITEMSTRUCT d) {
  LRESULT r = 0;
  if (d && reflect(ownerDrawTarget(this, d->hwndItem, d->CtlID), &r)) return static_cast<int>(r);
  return static_cast<int>(Default());
}
// Menus do not send this message or WM_COMPAREITEM, so neither handler tests for ODT_MENU.
void CWnd::OnDeleteItem(int, LPDELETEITEMSTRUCT d) {
  LRESULT r = 0;
  if (d && reflect(ownerDrawTarget(this, d->hwndItem, d->CtlID), &r)) return;
  Default();
}
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }

// ---- data exchange hooks ----------------------------------------------------------------

void CWnd::DoDataExchange(CDataExchange*) {}

// TRUE copies from the controls to the members, FALSE from the members to the controls. The result
// is FALSE when the exchange was broken off by one of the two exceptions caught here; other
// exceptions pass on to the caller.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  try {
    // The derived class does its exchange calls in order. If one throws, the values exchanged
    // before it keep their new contents, since nothing is rolled back here.
    DoDataExchange(&dx);
  } catch (CUserException* e) {
    // MFC exceptions are thrown by pointer, so the handler that ends one has to release it with
    // Delete().
    e->Delete();
    return FALSE;
  } catch (CNotSupportedException* e) {
    // A control the exchange names is missing from the window.
    e->Delete();
    ::OutputDebugStringA("UpdateData: a control of the data exchange does not exist\n");
    return FALSE;
  }
  return TRUE;
}

// FALSE means not handled, which lets walkPreTranslate go on to the parent window. An override
// that returns TRUE stops the message there.
BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// ---- styles and relations --------------------------------------------------------------

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)); }

namespace {
// Shared by the normal and the extended styles; index selects which set is read and written.
BOOL modifyStyle(HWND h, int index, DWORD remove, DWORD add, UINT flags) {
  const DWORD style = static_cast<DWORD>(::GetWindowLongA(h, index));
  // Bits are removed before others are added, so a bit in both masks ends up set. With style 0x5,
  // remove 0x1 and add 0x3 the result is (0x5 & ~0x1) | 0x3 = 0x7.
  const DWORD next = (style & ~remove) | add;
  // FALSE reports that the style already was as asked, not that the call failed. The window is
  // then left alone, even if flags were given.
  if (style == next) return FALSE;
  ::SetWindowLongA(h, index, static_cast<LONG>(next));
  // Windows caches some style data, such as the frame, until SetWindowPos is called; callers pass
  // SWP_FRAMECHANGED for that. The fixed flags keep size, position, z-order and activation as they
  // are.
  if (flags) ::SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}
}  // namespace

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return modifyStyle(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}
BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return modifyStyle(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

// Like the other lookups here, this goes through FromHandle, so a window without an attached
// object comes back as a temporary wrapper. Callers should not store the pointer, because the
// wrapper can be purged once its window is gone.
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::SetParent(CWnd* pWndNewParent) { return FromHandle(::SetParent(m_hWnd, pWndNewParent->GetSafeHwnd())); }
// This reads the owner that the system keeps. A child window has a parent but no owner, so
// GW_OWNER finds nothing for it.
CWnd* CWnd::GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
void CWnd::SetOwner(CWnd* pOwnerWnd) {
  ::SetWindowLongPtrA(m_hWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(pOwnerWnd->GetSafeHwnd()));
}
// GA_ROOT follows parents but not owners: an owned popup is its own root, and the window that owns
// it is not reached.
CWnd* CWnd::GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOT)); }
CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
// This overload gives the raw handle and creates no wrapper. The handle is null when there is no
// such child, and a null phWnd is ignored.
void CWnd::GetDlgItem(int nID, HWND* phWnd) const {
  if (phWnd) *phWnd = ::GetDlgItem(m_hWnd, nID);
}

namespace {
// Looks through all direct children before going deeper, so a direct child wins over a nested
// control with the same id. Below that the search goes subtree by subtree: a match deep under the
// first child is found before a shallower one under the second.
HWND findDescendant(HWND parent, int id, bool onlyPerm) {
  for (HWND c = ::GetWindow(parent, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    // With onlyPerm set, a control that has the id but no attached object is passed over and the
    // search continues.
    if (::GetDlgCtrlID(c) == id && (!onlyPerm || CWnd::FromHandlePermanent(c))) return c;
  }
  for (HWND c = ::GetWindow(parent, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    if (HWND d = findDescendant(c, id, onlyPerm)) return d;
  }
  return nullptr;
}
}  // namespace

CWnd* CWnd::GetDescendantWindow(int nID, BOOL bOnlyPerm) const {
  return FromHandle(findDescendant(m_hWnd, nID, bOnlyPerm != FALSE));
}
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
// Returns the previous id. A 0 can mean either that the old id was 0 or that the call failed.
int CWnd::SetDlgCtrlID(int nID) { return static_cast<int>(::SetWindowLongA(m_hWnd, GWL_ID, nID)); }
CWnd* CWnd::GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
CWnd* CWnd::GetNextWindow(UINT nFlag) const { return FromHandle(::GetWindow(m_hWnd, nFlag)); }
CWnd* CWnd::GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }
BOOL CWnd::IsChild(const CWnd* pWnd) const { return ::IsChild(m_hWnd, pWnd->GetSafeHwnd()); }
CWnd* CWnd::FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName) {
  return FromHandle(::FindWindowA(lpszClassName, lpszWindowName));
}
CWnd* CWnd::GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
CWnd* CWnd::WindowFromPoint(POINT point) { return FromHandle(::WindowFromPoint(point)); }

// ---- state and placement ---------------------------------------------------------------

BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
// The result is the earlier state, nonzero if the window was disabled before the call, and not a
// sign of success.
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}
// The rectangle holds edges while the system call wants a size: {10, 20, 110, 70} becomes position
// 10, 20 with width 100 and height 50.
void CWnd::MoveWindow(LPCRECT r, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, bRepaint);
}
// A null pWndInsertAfter gives a null handle, which equals HWND_TOP. The window then moves to the
// top of the z-order unless nFlags holds SWP_NOZORDER.
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx, cy, nFlags);
}

// Centres the window over the given window or, without one, over its parent (child window) or
// owner (other windows). The target area and the final position must use the same coordinates: the
// parent's client coordinates for a child, screen coordinates otherwise.
void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  RECT me{};
  ::GetWindowRect(m_hWnd, &me);
  RECT area{};
  const bool child = (GetStyle() & WS_CHILD) != 0;
  HWND centre = pAlternateOwner ? pAlternateOwner->m_hWnd
                                : (child ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER));
  // A hidden window gives the user no visible reference, so it is dropped. A child then uses its
  // parent's client area and a top-level window uses the screen.
  if (centre && !::IsWindowVisible(centre)) centre = nullptr;
  if (child) {
    ::GetClientRect(::GetParent(m_hWnd), &area);
    // A window other than the parent is measured on the screen, so its rectangle is converted to
    // the parent's client coordinates before it replaces the parent's area.
    if (centre && centre != ::GetParent(m_hWnd)) {
      ::GetWindowRect(centre, &area);
      ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), reinterpret_cast<LPPOINT>(&area), 2);
    }
  } else if (centre) {
    ::GetWindowRect(centre, &area);
  } else {
    // These metrics describe the primary monitor, whose top left corner is the screen origin.
    area = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  }
  const int w = me.right - me.left;
  const int h = me.bottom - me.top;
  // Half of the space left over goes on each side: in an area from 0 to 1920, a window 400 wide
  // gets x = (0 + 1920 - 400) / 2 = 760.
  int x = (area.left + area.right - w) / 2;
  int y = (area.top + area.bottom - h) / 2;
  if (!child) {
    // Keep the window on the screen.
    const int sw = ::GetSystemMetrics(SM_CXSCREEN);
    const int sh = ::GetSystemMetrics(SM_CYSCREEN);
    // The lower bound is applied last, so a window larger than the screen keeps its top left
    // corner visible. With sw = 800 and w = 1000, min gives at most -200 and max raises that to 0.
    x = std::max(0, std::min(x, sw - w));
    y = std::max(0, std::min(y, sh - h));
  }
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* p) const { return ::GetWindowPlacement(m_hWnd, p); }
void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
CWnd* CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
// The result is the window that was active before, not this one.
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }

// ---- text and font ------------------------------------------------------------------------

void CWnd::SetWindowText(LPCTSTR s) { ::SetWindowTextA(m_hWnd, s); }
int CWnd::GetWindowText(LPTSTR buf, int n) const { return ::GetWindowTextA(m_hWnd, buf, n); }
// Reads the text in two steps, first its length and then the characters, so text of any length
// fits without a fixed limit.
void CWnd::GetWindowText(CString& s) const {
  const int n = ::GetWindowTextLengthA(m_hWnd);
  // The extra character is room for the terminator, which GetWindowTextA counts in its limit: the
  // text "Open" has n = 4 and needs a buffer of 5.
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  const int got = ::GetWindowTextA(m_hWnd, text.data(), n + 1);
  // The reported length may be larger than the real one, so the string is built from the count
  // actually copied. A failed read gives an empty string.
  s = CString(text.data(), got > 0 ? got : 0);
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
  ::SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(handleOf(pFont)), bRedraw);
}
// A control that was never given a font answers WM_GETFONT with null, meaning that it draws with
// the system font.
CFont* CWnd::GetFont() const {
  return CFont::FromHandle(reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)));
}
// Returns the icon set before. The window does not take ownership of either icon, so the caller
// remains responsible for destroying those it created.
HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
  return reinterpret_cast<HICON>(::SendMessageA(m_hWnd, WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL,
                                                reinterpret_cast<LPARAM>(hIcon)));
}
HICON CWnd::GetIcon(BOOL bBigIcon) const {
  return reinterpret_cast<HICON>(::SendMessageA(m_hWnd, WM_GETICON, bBigIcon ? ICON_BIG : ICON_SMALL, 0));
}

// ---- geometry ------------------------------------------------------------------------------

void CWnd::GetClientRect(LPRECT r) const { ::GetClientRect(m_hWnd, r); }
void CWnd::GetWindowRect(LPRECT r) const { ::GetWindowRect(m_hWnd, r); }
void CWnd::ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
// A RECT is laid out as two points. Mapping both in one call lets the system keep left below right
// when a window is mirrored, which converting each corner separately would not do.
void CWnd::ClientToScreen(LPRECT r) const { ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(r), 2); }
void CWnd::ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
void CWnd::ScreenToClient(LPRECT r) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(r), 2); }
void CWnd::MapWindowPoints(CWnd* to, LPPOINT p, UINT n) const { ::MapWindowPoints(m_hWnd, to->GetSafeHwnd(), p, n); }
void CWnd::MapWindowPoints(CWnd* to, LPRECT r) const {
  ::MapWindowPoints(m_hWnd, to->GetSafeHwnd(), reinterpret_cast<LPPOINT>(r), 2);
}

// ---- painting ----------------------------------------------------------------------------

void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
// A null rectangle marks the whole client area, as Invalidate() does.
void CWnd::InvalidateRect(LPCRECT r, BOOL bErase) { ::InvalidateRect(m_hWnd, r, bErase); }
void CWnd::InvalidateRgn(CRgn* pRgn, BOOL bErase) {
  ::InvalidateRgn(m_hWnd, static_cast<HRGN>(handleOf(pRgn)), bErase);
}
void CWnd::ValidateRect(LPCRECT r) { ::ValidateRect(m_hWnd, r); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
// A region takes precedence over the rectangle. If both are null, the whole client area is meant.
BOOL CWnd::RedrawWindow(LPCRECT r, CRgn* rgn, UINT flags) {
  return ::RedrawWindow(m_hWnd, r, static_cast<HRGN>(handleOf(rgn)), flags);
}
// Switching redrawing back on does not by itself show what changed in the meantime, so callers
// invalidate the window afterwards.
void CWnd::SetRedraw(BOOL bRedraw) { ::SendMessageA(m_hWnd, WM_SETREDRAW, bRedraw, 0); }
// The device context is borrowed from the system; pair each call with ReleaseDC on the same
// window. GetWindowDC needs the same.
CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
int CWnd::ReleaseDC(CDC* pDC) { return ::ReleaseDC(m_hWnd, pDC->GetSafeHdc()); }
// Meant for WM_PAINT handling and to be closed by EndPaint with the same structure. BeginPaint
// also validates the update region, without which WM_PAINT would keep coming.
CDC* CWnd::BeginPaint(LPPAINTSTRUCT ps) { return CDC::FromHandle(::BeginPaint(m_hWnd, ps)); }
void CWnd::EndPaint(const PAINTSTRUCT* ps) { ::EndPaint(m_hWnd, ps); }
BOOL CWnd::ShowScrollBar(UINT nBar, BOOL bShow) { return ::ShowScrollBar(m_hWnd, static_cast<int>(nBar), bShow); }
int CWnd::GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }
int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw) { return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw); }
void CWnd::SetScrollRange(int nBar, int nMin, int nMax, BOOL bRedraw) {
  ::SetScrollRange(m_hWnd, nBar, nMin, nMax, bRedraw);
}
void CWnd::GetScrollRange(int nBar, LPINT lpMin, LPINT lpMax) const { ::GetScrollRange(m_hWnd, nBar, lpMin, lpMax); }

// ---- input and messages ---------------------------------------------------------------------

CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
// Without a callback the timer arrives as WM_TIMER. Using an id that this window already has
// running replaces that timer instead of adding another.
UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
  return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}
BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
  if (!lpszCaption) {
    CWinApp* app = AfxGetApp();
    // Without a caption the application name is used. If that is missing too, the caption stays
    // null and the system shows its own default title.
    lpszCaption = app && app->m_pszAppName ? app->m_pszAppName : nullptr;
  }
  return ::MessageBoxA(m_hWnd, lpszText, lpszCaption, nType);
}
// Returns before the message is handled, so data that lParam points to must outlive this call.
// SendMessage waits for the handler and may point to locals.
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessageA(m_hWnd, message, wParam, lParam);
}
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessageA(m_hWnd, message, wParam, lParam);
}
// Each child gets the message before its own descendants do. With bDeep FALSE the walk stops at
// the direct children.
void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep) {
  for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    ::SendMessageA(c, message, wParam, lParam);
    // Asking for a grandchild first avoids making a wrapper for a control that has nothing below
    // it.
    if (bDeep && ::GetWindow(c, GW_CHILD)) FromHandle(c)->SendMessageToDescendants(message, wParam, lParam, TRUE);
  }
}

// ---- dialog items ----------------------------------------------------------------------------

void CWnd::CheckDlgButton(int id, UINT nCheck) { ::CheckDlgButton(m_hWnd, id, nCheck); }
void CWnd::CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(m_hWnd, first, last, check); }
UINT CWnd::IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
// Expects the buttons to have consecutive ids, with last included. The first checked one is
// returned, and 0 stands for none.
int CWnd::GetCheckedRadioButton(int first, int last) const {
  for (int id = first; id <= last; ++id) {
    if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED) return id;
  }
  return 0;
}
void CWnd::SetDlgItemText(int id, LPCTSTR s) { ::SetDlgItemTextA(m_hWnd, id, s); }
// The copy is cut to fit the buffer: n counts the terminator, so at most n - 1 characters arrive.
int CWnd::GetDlgItemText(int id, LPTSTR s, int n) const { return static_cast<int>(::GetDlgItemTextA(m_hWnd, id, s, n)); }
int CWnd::GetDlgItemText(int id, CString& s) const {
  // Emptying the string first means that a missing control leaves no old text behind. A result of
  // 0 can mean a missing control or an empty one.
  s.Empty();
  HWND h = ::GetDlgItem(m_hWnd, id);
  if (!h) return 0;
  FromHandle(h)->GetWindowText(s);
  return s.GetLength();
}
void CWnd::SetDlgItemInt(int id, UINT v, BOOL bSigned) { ::SetDlgItemInt(m_hWnd, id, v, bSigned); }
// A result of 0 may be a real zero or text that is no number; lpTrans, when given, tells the two
// apart.
UINT CWnd::GetDlgItemInt(int id, BOOL* lpTrans, BOOL bSigned) const {
  return ::GetDlgItemInt(m_hWnd, id, lpTrans, bSigned);
}
LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendDlgItemMessageA(m_hWnd, id, message, wParam, lParam);
}
CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const {
  return FromHandle(::GetNextDlgTabItem(m_hWnd, pWndCtl->GetSafeHwnd(), bPrevious));
}
// Moves within the group that WS_GROUP styles mark off, as the arrow keys do, and wraps around at
// its end. GetNextDlgTabItem instead looks for controls with WS_TABSTOP.
CWnd* CWnd::GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious) const {
  return FromHandle(::GetNextDlgGroupItem(m_hWnd, pWndCtl->GetSafeHwnd(), bPrevious));
}
