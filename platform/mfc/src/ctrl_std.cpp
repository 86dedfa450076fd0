// Wrappers of the standard controls: each member sends the control's message.
#include <string>

#include "afxwin.h"

// Turns method calls on six control classes into window messages, or scroll bar API calls, aimed
// at m_hWnd, so text, selection and positions live in the control and not in the C++ object. A
// control window must exist first; each Create passes the system window class name to
// CWnd::Create. Results come back as the control's own return value, cast to the method's type, so
// error codes such as -1 reach the caller unchanged. Owner drawing runs the other way:
// OnChildNotify receives the message and calls DrawItem and, for list and combo boxes, the
// measure, compare and delete handlers.
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

namespace {
// SendMessageA returns only after the control has handled the message, which is why callers may
// pass addresses of locals and temporary buffers. Narrowing to int keeps negative codes: an
// LRESULT of -1 is still -1.
template <class T = LRESULT>
T send(HWND h, UINT m, WPARAM w = 0, LPARAM l = 0) {
  return static_cast<T>(::SendMessageA(h, m, w, l));
}
LPARAM text(LPCTSTR s) { return reinterpret_cast<LPARAM>(s); }

// Owner-draw messages passed back to a list or combo box object.
template <class C>
BOOL ownerDrawNotify(C* self, UINT message, LPARAM lParam, LRESULT* pResult) {
  // lParam points to a different structure for each message, so a new case must cast to the type
  // that belongs to its message. The WM_* constants, not the object, decide which handler runs.
  switch (message) {
    case WM_DRAWITEM:
      self->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
      // pResult may be null, in which case the handler still runs and only the result is dropped.
      if (pResult) *pResult = TRUE;
      return TRUE;
    case WM_MEASUREITEM:
      self->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
      if (pResult) *pResult = TRUE;
      return TRUE;
    // The one case whose result carries data: the sign of CompareItem's value gives the sort
    // order, so it is stored as it is instead of TRUE.
    case WM_COMPAREITEM: {
      const int r = self->CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
      if (pResult) *pResult = r;
      return TRUE;
    }
    case WM_DELETEITEM:
      self->DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));
      if (pResult) *pResult = TRUE;
      return TRUE;
    default:
      // *pResult stays untouched here, so a caller must look at it only after a TRUE return.
      return FALSE;
  }
}
}  // namespace

// ---- static ----------------------------------------------------------------------------

BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create("STATIC", lpszText, dwStyle, rect, pParentWnd, nID);
}
// Returns the handle the control held before. Neither handle is destroyed here, so the caller
// stays responsible for the replaced bitmap.
HBITMAP CStatic::SetBitmap(HBITMAP h) {
  return reinterpret_cast<HBITMAP>(send(m_hWnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(h)));
}
HBITMAP CStatic::GetBitmap() const { return reinterpret_cast<HBITMAP>(send(m_hWnd, STM_GETIMAGE, IMAGE_BITMAP)); }
HICON CStatic::SetIcon(HICON h) {
  // STM_SETICON takes the icon in wParam, unlike STM_SETIMAGE above, which takes the image type
  // there and the handle in lParam.
  return reinterpret_cast<HICON>(send(m_hWnd, STM_SETICON, reinterpret_cast<WPARAM>(h)));
}
HICON CStatic::GetIcon() const { return reinterpret_cast<HICON>(send(m_hWnd, STM_GETICON)); }

// ---- button ----------------------------------------------------------------------------

BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create("BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID);
}
int CButton::GetCheck() const { return send<int>(m_hWnd, BM_GETCHECK); }
void CButton::SetCheck(int nCheck) { send(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(nCheck)); }
UINT CButton::GetState() const { return send<UINT>(m_hWnd, BM_GETSTATE); }
void CButton::SetState(BOOL bHighlight) { send(m_hWnd, BM_SETSTATE, static_cast<WPARAM>(bHighlight)); }
// Read from the window style, not by a message: the low 16 bits hold the styles specific to the
// window class, the high 16 the general WS_ bits. A style of 0x50010003 gives 0x0003.
UINT CButton::GetButtonStyle() const { return static_cast<UINT>(GetStyle() & 0xFFFF); }
void CButton::SetButtonStyle(UINT nStyle, BOOL bRedraw) { send(m_hWnd, BM_SETSTYLE, nStyle, bRedraw); }
// BM_SETIMAGE is shared by icons and bitmaps, and wParam says which kind lParam holds. The
// previous image handle is returned for the caller to deal with.
HICON CButton::SetIcon(HICON h) {
  return reinterpret_cast<HICON>(send(m_hWnd, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(h)));
}
HICON CButton::GetIcon() const { return reinterpret_cast<HICON>(send(m_hWnd, BM_GETIMAGE, IMAGE_ICON)); }
HBITMAP CButton::SetBitmap(HBITMAP h) {
  return reinterpret_cast<HBITMAP>(send(m_hWnd, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(h)));
}
HBITMAP CButton::GetBitmap() const { return reinterpret_cast<HBITMAP>(send(m_hWnd, BM_GETIMAGE, IMAGE_BITMAP)); }
// Paints nothing, so an owner-drawn button stays blank unless a derived class supplies the
// drawing.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}
BOOL CButton::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* pResult) {
  // Of the owner-draw messages a button takes only WM_DRAWITEM, so the check is made here and not
  // through ownerDrawNotify, which would need measure, compare and delete handlers too.
  if (message != WM_DRAWITEM) return FALSE;
  DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  if (pResult) *pResult = TRUE;
  return TRUE;
}

// ---- edit ------------------------------------------------------------------------------

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create("EDIT", nullptr, dwStyle, rect, pParentWnd, nID);
}
// Limits what the user can type or paste; text put in by the program through WM_SETTEXT is not
// cut. EM_LIMITTEXT and EM_SETLIMITTEXT are the same message, so this and SetLimitText act alike.
void CEdit::LimitText(int n) { send(m_hWnd, EM_LIMITTEXT, static_cast<WPARAM>(n)); }
void CEdit::SetLimitText(UINT n) { send(m_hWnd, EM_SETLIMITTEXT, n); }
UINT CEdit::GetLimitText() const { return send<UINT>(m_hWnd, EM_GETLIMITTEXT); }
// Packs the start in the low word and the end in the high word, so it can only describe positions
// up to 65535. The overload with two int references has no such limit.
DWORD CEdit::GetSel() const { return send<DWORD>(m_hWnd, EM_GETSEL); }
void CEdit::GetSel(int& a, int& b) const {
  // The control writes both positions as 32-bit values through these pointers, so the locals must
  // be DWORDs; b is the position just after the last selected character.
  DWORD s = 0, e = 0;
  send(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  a = static_cast<int>(s);
  b = static_cast<int>(e);
}
void CEdit::SetSel(int a, int b, BOOL bNoScroll) {
  // A start of 0 with an end of -1 selects the whole text, and a start of -1 removes the
  // selection.
  send(m_hWnd, EM_SETSEL, static_cast<WPARAM>(a), b);
  // EM_SETSEL alone does not bring the caret into view, so scrolling needs this second message,
  // sent after the selection is in place.
  if (!bNoScroll) send(m_hWnd, EM_SCROLLCARET);
}
// Unpacks the layout that GetSel() returns: 0x00050002 becomes start 2 and end 5.
void CEdit::SetSel(DWORD sel, BOOL bNoScroll) { SetSel(LOWORD(sel), HIWORD(sel), bNoScroll); }
// With no selection the text is inserted at the caret. Undo can reverse the change only if
// bCanUndo is nonzero.
void CEdit::ReplaceSel(LPCTSTR s, BOOL bCanUndo) { send(m_hWnd, EM_REPLACESEL, bCanUndo, text(s)); }
BOOL CEdit::SetReadOnly(BOOL b) { return send<BOOL>(m_hWnd, EM_SETREADONLY, b); }
int CEdit::GetLineCount() const { return send<int>(m_hWnd, EM_GETLINECOUNT); }
int CEdit::GetFirstVisibleLine() const { return send<int>(m_hWnd, EM_GETFIRSTVISIBLELINE); }
// The message wants the horizontal amount in wParam and the vertical one in lParam, the reverse of
// this method's parameter order.
void CEdit::LineScroll(int nLines, int nChars) { send(m_hWnd, EM_LINESCROLL, static_cast<WPARAM>(nChars), nLines); }
// The cast through unsigned char stops sign extension: where char is signed, 0xB7 would otherwise
// reach the control as a huge value with its upper bits set. Zero makes the control show the typed
// characters again.
void CEdit::SetPasswordChar(TCHAR ch) { send(m_hWnd, EM_SETPASSWORDCHAR, static_cast<unsigned char>(ch)); }
TCHAR CEdit::GetPasswordChar() const { return static_cast<TCHAR>(send(m_hWnd, EM_GETPASSWORDCHAR)); }
BOOL CEdit::GetModify() const { return send<BOOL>(m_hWnd, EM_GETMODIFY); }
void CEdit::SetModify(BOOL b) { send(m_hWnd, EM_SETMODIFY, b); }
BOOL CEdit::Undo() { return send<BOOL>(m_hWnd, EM_UNDO); }
// Deletes the selection without touching the clipboard, whereas Cut places it there first.
void CEdit::Clear() { send(m_hWnd, 0x0303 /* WM_CLEAR */); }
void CEdit::Copy() { send(m_hWnd, 0x0301 /* WM_COPY */); }
void CEdit::Cut() { send(m_hWnd, 0x0300 /* WM_CUT */); }
void CEdit::Paste() { send(m_hWnd, 0x0302 /* WM_PASTE */); }

// ---- list box -------------------------------------------------------------------------------

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create("LISTBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}
// Returns the index the string got, which in a sorted list box need not be the last one, or a
// negative code on failure.
int CListBox::AddString(LPCTSTR s) { return send<int>(m_hWnd, LB_ADDSTRING, 0, text(s)); }
// An index of -1 appends. Unlike AddString, this does not sort, even in a list box with the sort
// style.
int CListBox::InsertString(int i, LPCTSTR s) { return send<int>(m_hWnd, LB_INSERTSTRING, static_cast<WPARAM>(i), text(s)); }
// Items after i move down by one, so a loop that deletes several should run from the highest index
// to the lowest.
int CListBox::DeleteString(UINT i) { return send<int>(m_hWnd, LB_DELETESTRING, i); }
void CListBox::ResetContent() { send(m_hWnd, LB_RESETCONTENT); }
int CListBox::GetCount() const { return send<int>(m_hWnd, LB_GETCOUNT); }
int CListBox::GetCurSel() const { return send<int>(m_hWnd, LB_GETCURSEL); }
// Passing -1 clears the selection, and the control then returns -1 although nothing failed. Meant
// for single-selection list boxes; SetSel serves the multiple-selection ones.
int CListBox::SetCurSel(int i) { return send<int>(m_hWnd, LB_SETCURSEL, static_cast<WPARAM>(i)); }
int CListBox::GetTopIndex() const { return send<int>(m_hWnd, LB_GETTOPINDEX); }
int CListBox::SetTopIndex(int i) { return send<int>(m_hWnd, LB_SETTOPINDEX, static_cast<WPARAM>(i)); }
int CListBox::GetItemRect(int i, LPRECT r) const {
  return send<int>(m_hWnd, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(r));
}
UINT CListBox::ItemFromPoint(CPoint pt, BOOL& bOutside) const {
  // The reply packs two answers: the nearest item's index in the low word and an outside flag in
  // the high word. 0x00010004 means item 4 is nearest but the point lies outside the client area.
  // Coordinates are client ones, 16 bits each.
  const DWORD r = send<DWORD>(m_hWnd, LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y));
  bOutside = HIWORD(r) != 0;
  return LOWORD(r);
}
// The buffer's size is not passed on, so it must hold GetTextLen(i) characters plus the
// terminator.
int CListBox::GetText(int i, LPTSTR buf) const {
  return send<int>(m_hWnd, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
}
void CListBox::GetText(int i, CString& s) const {
  const int n = GetTextLen(i);
  // A bad index gives -1; leaving here keeps it out of the size computed below, and the caller
  // sees an empty string.
  if (n < 0) {
    s.Empty();
    return;
  }
  // One more than the length, for the terminating null the control writes: a 5-character item
  // needs 6 bytes.
  std::string buf(static_cast<std::size_t>(n) + 1, '\0');
  GetText(i, buf.data());
  s = buf.c_str();
}
int CListBox::GetTextLen(int i) const { return send<int>(m_hWnd, LB_GETTEXTLEN, static_cast<WPARAM>(i)); }
DWORD_PTR CListBox::GetItemData(int i) const { return send<DWORD_PTR>(m_hWnd, LB_GETITEMDATA, static_cast<WPARAM>(i)); }
int CListBox::SetItemData(int i, DWORD_PTR d) {
  return send<int>(m_hWnd, LB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(d));
}
// An invalid index yields the control's -1 turned into a pointer, not null, so a null test does
// not catch it. The list box only stores the value and does not free what it points to.
void* CListBox::GetItemDataPtr(int i) const { return reinterpret_cast<void*>(GetItemData(i)); }
int CListBox::SetItemDataPtr(int i, void* p) { return SetItemData(i, reinterpret_cast<DWORD_PTR>(p)); }
int CListBox::GetItemHeight(int i) const { return send<int>(m_hWnd, LB_GETITEMHEIGHT, static_cast<WPARAM>(i)); }
int CListBox::SetItemHeight(int i, UINT cy) {
  // The height travels in the low word of lParam, so it must fit in 16 bits. The index matters
  // only for variable-height owner-drawn lists.
  return send<int>(m_hWnd, LB_SETITEMHEIGHT, static_cast<WPARAM>(i), MAKELPARAM(cy, 0));
}
// Matches items that begin with s, ignoring case. The search starts after the given index and
// wraps round to the top; -1 searches from the start. FindStringExact needs the whole item to
// match.
int CListBox::FindString(int after, LPCTSTR s) const {
  return send<int>(m_hWnd, LB_FINDSTRING, static_cast<WPARAM>(after), text(s));
}
int CListBox::FindStringExact(int after, LPCTSTR s) const {
  return send<int>(m_hWnd, LB_FINDSTRINGEXACT, static_cast<WPARAM>(after), text(s));
}
int CListBox::SelectString(int after, LPCTSTR s) {
  return send<int>(m_hWnd, LB_SELECTSTRING, static_cast<WPARAM>(after), text(s));
}
int CListBox::GetSel(int i) const { return send<int>(m_hWnd, LB_GETSEL, static_cast<WPARAM>(i)); }
// Here the flag goes in wParam and the index in lParam, opposite to the neighbouring item
// messages. An index of -1 applies the flag to every item of a multiple-selection list box.
int CListBox::SetSel(int i, BOOL b) { return send<int>(m_hWnd, LB_SETSEL, b, i); }
int CListBox::GetSelCount() const { return send<int>(m_hWnd, LB_GETSELCOUNT); }
// At most n indices are written to out, so GetSelCount gives the size to allocate beforehand. A
// single-selection list box answers with -1.
int CListBox::GetSelItems(int n, LPINT out) const {
  return send<int>(m_hWnd, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(out));
}
int CListBox::GetCaretIndex() const { return send<int>(m_hWnd, LB_GETCARETINDEX); }
int CListBox::SetCaretIndex(int i, BOOL bScroll) {
  return send<int>(m_hWnd, LB_SETCARETINDEX, static_cast<WPARAM>(i), bScroll ? 0 : 1);
}
void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// Zero means equal, so a sorted owner-drawn list without stored strings gets no useful order until
// a derived class compares the items.
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {}
BOOL CListBox::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* pResult) {
  return ownerDrawNotify(this, message, lParam, pResult);
}

// ---- combo box ---------------------------------------------------------------------------------

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create("COMBOBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}
int CComboBox::AddString(LPCTSTR s) { return send<int>(m_hWnd, CB_ADDSTRING, 0, text(s)); }
// As in the list box, -1 appends and no sorting takes place.
int CComboBox::InsertString(int i, LPCTSTR s) {
  return send<int>(m_hWnd, CB_INSERTSTRING, static_cast<WPARAM>(i), text(s));
}
int CComboBox::DeleteString(UINT i) { return send<int>(m_hWnd, CB_DELETESTRING, i); }
void CComboBox::ResetContent() { send(m_hWnd, CB_RESETCONTENT); }
int CComboBox::GetCount() const { return send<int>(m_hWnd, CB_GETCOUNT); }
int CComboBox::GetCurSel() const { return send<int>(m_hWnd, CB_GETCURSEL); }
int CComboBox::SetCurSel(int i) { return send<int>(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(i)); }
DWORD_PTR CComboBox::GetItemData(int i) const {
  return send<DWORD_PTR>(m_hWnd, CB_GETITEMDATA, static_cast<WPARAM>(i));
}
int CComboBox::SetItemData(int i, DWORD_PTR d) {
  return send<int>(m_hWnd, CB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(d));
}
// A failed lookup comes back as -1 cast to a pointer, as in CListBox::GetItemDataPtr.
void* CComboBox::GetItemDataPtr(int i) const { return reinterpret_cast<void*>(GetItemData(i)); }
int CComboBox::SetItemDataPtr(int i, void* p) { return SetItemData(i, reinterpret_cast<DWORD_PTR>(p)); }
int CComboBox::GetLBText(int i, LPTSTR buf) const {
  return send<int>(m_hWnd, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
}
void CComboBox::GetLBText(int i, CString& s) const {
  // The length is asked for first because CB_GETLBTEXT carries no buffer size; a negative answer
  // ends in an empty string instead of a wrongly sized buffer.
  const int n = GetLBTextLen(i);
  if (n < 0) {
    s.Empty();
    return;
  }
  std::string buf(static_cast<std::size_t>(n) + 1, '\0');
  GetLBText(i, buf.data());
  s = buf.c_str();
}
int CComboBox::GetLBTextLen(int i) const { return send<int>(m_hWnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(i)); }
int CComboBox::FindString(int after, LPCTSTR s) const {
  return send<int>(m_hWnd, CB_FINDSTRING, static_cast<WPARAM>(after), text(s));
}
int CComboBox::FindStringExact(int after, LPCTSTR s) const {
  return send<int>(m_hWnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(after), text(s));
}
int CComboBox::SelectString(int after, LPCTSTR s) {
  return send<int>(m_hWnd, CB_SELECTSTRING, static_cast<WPARAM>(after), text(s));
}
BOOL CComboBox::LimitText(int n) { return send<BOOL>(m_hWnd, CB_LIMITTEXT, static_cast<WPARAM>(n)); }
void CComboBox::ShowDropDown(BOOL b) { send(m_hWnd, CB_SHOWDROPDOWN, b); }
BOOL CComboBox::GetDroppedState() const { return send<BOOL>(m_hWnd, CB_GETDROPPEDSTATE); }
int CComboBox::SetItemHeight(int i, UINT cy) {
  // An index of -1 sets the height of the selection field, while 0 and above address the list
  // items.
  return send<int>(m_hWnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(i), static_cast<LPARAM>(cy));
}
int CComboBox::GetItemHeight(int i) const { return send<int>(m_hWnd, CB_GETITEMHEIGHT, static_cast<WPARAM>(i)); }
DWORD CComboBox::GetEditSel() const { return send<DWORD>(m_hWnd, CB_GETEDITSEL); }
// Both ends share lParam, start low and end high, so each is cut to 16 bits: 2 and 5 become
// 0x00050002. This is the layout GetEditSel returns.
BOOL CComboBox::SetEditSel(int a, int b) { return send<BOOL>(m_hWnd, CB_SETEDITSEL, 0, MAKELPARAM(a, b)); }
void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CComboBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CComboBox::DeleteItem(LPDELETEITEMSTRUCT) {}
BOOL CComboBox::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* pResult) {
  // Passes this object's own type to the template, so the combo box's handlers are called and not
  // those of CListBox.
  return ownerDrawNotify(this, message, lParam, pResult);
}

// ---- scroll bar --------------------------------------------------------------------------------

BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create("SCROLLBAR", nullptr, dwStyle, rect, pParentWnd, nID);
}
// SB_CTL says that m_hWnd is itself the scroll bar; SB_HORZ or SB_VERT would address the bars in a
// window's frame.
int CScrollBar::GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
int CScrollBar::SetScrollPos(int nPos, BOOL bRedraw) { return ::SetScrollPos(m_hWnd, SB_CTL, nPos, bRedraw); }
void CScrollBar::GetScrollRange(LPINT lo, LPINT hi) const { ::GetScrollRange(m_hWnd, SB_CTL, lo, hi); }
void CScrollBar::SetScrollRange(int lo, int hi, BOOL bRedraw) { ::SetScrollRange(m_hWnd, SB_CTL, lo, hi, bRedraw); }
void CScrollBar::ShowScrollBar(BOOL bShow) { ::ShowScrollBar(m_hWnd, SB_CTL, bShow); }
BOOL CScrollBar::EnableScrollBar(UINT flags) { return ::EnableScrollBar(m_hWnd, SB_CTL, flags); }
BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO info, BOOL bRedraw) {
  if (!info) return FALSE;
  // The size is written into the caller's structure, because the API rejects one whose cbSize is
  // wrong. The caller still has to fill fMask and the fields it selects.
  info->cbSize = sizeof(SCROLLINFO);
  ::SetScrollInfo(m_hWnd, SB_CTL, info, bRedraw);
  // The API returns the new scroll position, for which 0 is a normal value, so it is not used as a
  // success flag.
  return TRUE;
}
BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT nMask) {
  if (!info) return FALSE;
  info->cbSize = sizeof(SCROLLINFO);
  // Replaces whatever mask the caller had set; only the fields chosen by nMask are filled in.
  info->fMask = nMask;
  return ::GetScrollInfo(m_hWnd, SB_CTL, info);
}
int CScrollBar::GetScrollLimit() {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE;
  if (!::GetScrollInfo(m_hWnd, SB_CTL, &si)) return 0;
  // With a page size set, the thumb stops page - 1 before nMax: a maximum of 99 and a page of 10
  // give 99 - 9 = 90. nPage is unsigned, so zero is handled apart to keep 0 - 1 from wrapping
  // round.
  const int page = si.nPage > 0 ? static_cast<int>(si.nPage) - 1 : 0;
  return si.nMax - page;
}
