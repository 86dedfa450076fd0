// Wrappers of the common controls and image lists.
#include <memory>
#include <string>
#include <unordered_map>

#include "afxcmn.h"
#include "wnd_internal.h"

using vistrel::mfc::handleOf;

// Gives the common controls a C++ face: most methods pack their arguments into a window message,
// send it to m_hWnd and convert the reply. The send and ptr helpers do that work, so the control
// itself holds the state and the window must exist before a method is useful. CImageList differs
// in that it owns an image list handle and calls the ImageList functions directly. Methods that
// return a list owned elsewhere go through CImageList::FromHandle, which keeps a per-thread table
// of wrappers that never destroy their handle.
IMPLEMENT_DYNAMIC(CImageList, CObject)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolBarCtrl, CWnd)
IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)
IMPLEMENT_DYNAMIC(CComboBoxEx, CComboBox)

namespace {
// SendMessageA returns only after the control has handled the message, which lets callers pass
// pointers to local structures. The reply is cast to T, so T must be wide enough for it; handles
// use the default LRESULT.
template <class T = LRESULT>
T send(HWND h, UINT m, WPARAM w = 0, LPARAM l = 0) {
  return static_cast<T>(::SendMessageA(h, m, w, l));
}
// Passes the address itself, so the object must stay alive until the message has been handled.
template <class P>
LPARAM ptr(P* p) {
  return reinterpret_cast<LPARAM>(p);
}

// Detaches the handle before deleting the wrapper, because the CImageList destructor would
// otherwise destroy a list that belongs to someone else.
struct DetachImageList {
  void operator()(CImageList* l) const {
    l->Detach();
    delete l;
  }
};
// One table for each thread, so no lock is needed. Nothing here removes entries, so a wrapper
// lasts until its thread ends.
std::unordered_map<HIMAGELIST, std::unique_ptr<CImageList, DetachImageList>>& tempLists() {
  thread_local std::unordered_map<HIMAGELIST, std::unique_ptr<CImageList, DetachImageList>> m;
  return m;
}
}  // namespace

// ---- image lists --------------------------------------------------------------------------

CImageList::~CImageList() { DeleteImageList(); }
// The same handle gives the same wrapper on one thread. The table owns the result, so callers must
// not delete it, and a null handle gives null.
CImageList* CImageList::FromHandle(HIMAGELIST h) {
  if (!h) return nullptr;
  auto& m = tempLists();
  auto it = m.find(h);
  if (it != m.end()) return it->second.get();
  std::unique_ptr<CImageList, DetachImageList> l(new CImageList);
  l->m_hImageList = h;
  CImageList* raw = l.get();
  m.emplace(h, std::move(l));
  return raw;
}
// The object must not hold a list yet, since Attach accepts a handle only into an empty object. If
// ImageList_Create fails, its null handle makes this return FALSE.
BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
  return Attach(::ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}
BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask) {
  return Create(MAKEINTRESOURCEA(nBitmapID), cx, nGrow, crMask);
}
// The module is looked up first because the bitmap may live in the resource module or in the
// program.
BOOL CImageList::Create(LPCTSTR name, int cx, int nGrow, COLORREF crMask) {
  return Attach(::ImageList_LoadBitmap(AfxFindResourceHandle(name, RT_BITMAP), name, cx, nGrow, crMask));
}
// Takes ownership: from here on the destructor destroys the list, unless Detach is called first.
BOOL CImageList::Attach(HIMAGELIST h) {
  if (!h || m_hImageList) return FALSE;
  m_hImageList = h;
  return TRUE;
}
// Hands ownership to the caller, who must then destroy the list.
HIMAGELIST CImageList::Detach() {
  HIMAGELIST h = m_hImageList;
  m_hImageList = nullptr;
  return h;
}
// Detach clears the member before the list is destroyed, so a second call, or the destructor
// afterwards, finds nothing to do and returns FALSE.
BOOL CImageList::DeleteImageList() {
  if (!m_hImageList) return FALSE;
  return ::ImageList_Destroy(Detach());
}
int CImageList::GetImageCount() const { return ::ImageList_GetImageCount(m_hImageList); }
int CImageList::Add(CBitmap* image, CBitmap* mask) {
  return ::ImageList_Add(m_hImageList, static_cast<HBITMAP>(handleOf(image)),
                         static_cast<HBITMAP>(handleOf(mask)));
}
// Pixels of colour crMask become the transparent part, so no separate mask bitmap is needed.
int CImageList::Add(CBitmap* image, COLORREF crMask) {
  return ::ImageList_AddMasked(m_hImageList, static_cast<HBITMAP>(handleOf(image)), crMask);
}
int CImageList::Add(HICON hIcon) { return ::ImageList_AddIcon(m_hImageList, hIcon); }
BOOL CImageList::Remove(int n) { return ::ImageList_Remove(m_hImageList, n); }
BOOL CImageList::Replace(int n, CBitmap* image, CBitmap* mask) {
  return ::ImageList_Replace(m_hImageList, n, static_cast<HBITMAP>(handleOf(image)),
                             static_cast<HBITMAP>(handleOf(mask)));
}
COLORREF CImageList::SetBkColor(COLORREF cr) { return ::ImageList_SetBkColor(m_hImageList, cr); }
COLORREF CImageList::GetBkColor() const { return ::ImageList_GetBkColor(m_hImageList); }
BOOL CImageList::Draw(CDC* pDC, int n, POINT pt, UINT nStyle) {
  return ::ImageList_Draw(m_hImageList, n, pDC->GetSafeHdc(), pt.x, pt.y, nStyle);
}
// Makes a new icon that the caller must release with DestroyIcon.
HICON CImageList::ExtractIcon(int n) { return ::ImageList_GetIcon(m_hImageList, n, ILD_NORMAL); }
BOOL CImageList::GetIconSize(int* cx, int* cy) const { return ::ImageList_GetIconSize(m_hImageList, cx, cy); }

// ---- list view ---------------------------------------------------------------------------------

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_LISTVIEWA, nullptr, dwStyle, rect, pParentWnd, nID);
}
DWORD CListCtrl::SetExtendedStyle(DWORD s) { return send<DWORD>(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, s); }
DWORD CListCtrl::GetExtendedStyle() const { return send<DWORD>(m_hWnd, LVM_GETEXTENDEDLISTVIEWSTYLE); }
int CListCtrl::InsertColumn(int nCol, const LVCOLUMN* c) {
  return send<int>(m_hWnd, LVM_INSERTCOLUMNA, static_cast<WPARAM>(nCol), ptr(c));
}
// Width and subitem are optional: -1 leaves the matching mask bit out, so the control uses its own
// default. With a width of 80 and a subitem of -1, the mask holds format, text and width.
int CListCtrl::InsertColumn(int nCol, LPCTSTR heading, int nFormat, int nWidth, int nSubItem) {
  LVCOLUMN c{};
  c.mask = LVCF_FMT | LVCF_TEXT;
  c.fmt = nFormat;
  // The structure also serves for reading, so its text pointer is not const; the cast does not
  // mean the heading is changed.
  c.pszText = const_cast<LPSTR>(heading);
  if (nWidth != -1) {
    c.mask |= LVCF_WIDTH;
    c.cx = nWidth;
  }
  if (nSubItem != -1) {
    c.mask |= LVCF_SUBITEM;
    c.iSubItem = nSubItem;
  }
  return InsertColumn(nCol, &c);
}
BOOL CListCtrl::DeleteColumn(int nCol) { return send<BOOL>(m_hWnd, LVM_DELETECOLUMN, static_cast<WPARAM>(nCol)); }
BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
  return send<BOOL>(m_hWnd, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nCol), MAKELPARAM(cx, 0));
}
int CListCtrl::GetColumnWidth(int nCol) const { return send<int>(m_hWnd, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(nCol)); }
int CListCtrl::InsertItem(const LVITEM* item) { return send<int>(m_hWnd, LVM_INSERTITEMA, 0, ptr(item)); }
// The zeros are placeholders: only LVIF_TEXT is in the mask, so the control ignores the image,
// state and data fields.
int CListCtrl::InsertItem(int nItem, LPCTSTR s) { return InsertItem(LVIF_TEXT, nItem, s, 0, 0, 0, 0); }
int CListCtrl::InsertItem(int nItem, LPCTSTR s, int nImage) {
  return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, s, 0, 0, nImage, 0);
}
// The other text overloads end here. The mask decides which arguments count, so a value passed
// without its bit is silently ignored. The result is the new index, or -1 on failure, and in a
// sorted list it may differ from nItem.
int CListCtrl::InsertItem(UINT nMask, int nItem, LPCTSTR s, UINT nState, UINT nStateMask, int nImage, LPARAM lParam) {
  LVITEM item{};
  item.mask = nMask;
  item.iItem = nItem;
  item.pszText = const_cast<LPSTR>(s);
  item.state = nState;
  item.stateMask = nStateMask;
  item.iImage = nImage;
  item.lParam = lParam;
  return InsertItem(&item);
}
BOOL CListCtrl::SetItem(const LVITEM* item) { return send<BOOL>(m_hWnd, LVM_SETITEMA, 0, ptr(item)); }
BOOL CListCtrl::GetItem(LVITEM* item) const { return send<BOOL>(m_hWnd, LVM_GETITEMA, 0, ptr(item)); }
// The item index travels in the WPARAM and this message always concerns text, so neither iItem nor
// the mask is filled in.
BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR s) {
  LVITEM item{};
  item.iSubItem = nSubItem;
  item.pszText = const_cast<LPSTR>(s);
  return send<BOOL>(m_hWnd, LVM_SETITEMTEXTA, static_cast<WPARAM>(nItem), ptr(&item));
}
// nLen is the full buffer size including the terminator. The result is the number of characters
// copied, which does not tell whether the text was cut; the CString overload works around that.
int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR buf, int nLen) const {
  LVITEM item{};
  item.iSubItem = nSubItem;
  item.pszText = buf;
  item.cchTextMax = nLen;
  return send<int>(m_hWnd, LVM_GETITEMTEXTA, static_cast<WPARAM>(nItem), ptr(&item));
}
CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  // Grows the buffer until the text fits.
  for (int size = 256;; size *= 4) {
    std::string buf(static_cast<std::size_t>(size), '\0');
    const int n = GetItemText(nItem, nSubItem, buf.data(), size);
    // A result of size - 1 may mean the text was cut, so it is tried again four times larger. A
    // text of 255 characters fills the first 256-byte buffer exactly and costs a second pass with
    // 1024. Growth stops at 1048576 bytes, and a longer text is returned cut.
    if (n < size - 1 || size >= (1 << 20)) return CString(buf.c_str());
  }
}
BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR d) {
  LVITEM item{};
  // Only the data bit is set, so the item's text, image and state stay as they are.
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  item.lParam = static_cast<LPARAM>(d);
  return SetItem(&item);
}
DWORD_PTR CListCtrl::GetItemData(int nItem) const {
  LVITEM item{};
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  // Zero means either that the item could not be read or that zero was stored, so callers who need
  // to tell them apart should use GetItem.
  return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}
// nMask selects the bits to change and nState gives their new values. To clear the selection, pass
// 0 with LVIS_SELECTED as the mask; an index of -1 applies the change to every item.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
  LVITEM item{};
  item.state = nState;
  item.stateMask = nMask;
  return SetItemState(nItem, &item);
}
BOOL CListCtrl::SetItemState(int nItem, LVITEM* item) {
  return send<BOOL>(m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), ptr(item));
}
// Returns only the state bits named in nMask.
UINT CListCtrl::GetItemState(int nItem, UINT nMask) const {
  return send<UINT>(m_hWnd, LVM_GETITEMSTATE, static_cast<WPARAM>(nItem), static_cast<LPARAM>(nMask));
}
BOOL CListCtrl::DeleteItem(int nItem) { return send<BOOL>(m_hWnd, LVM_DELETEITEM, static_cast<WPARAM>(nItem)); }
BOOL CListCtrl::DeleteAllItems() { return send<BOOL>(m_hWnd, LVM_DELETEALLITEMS); }
int CListCtrl::GetItemCount() const { return send<int>(m_hWnd, LVM_GETITEMCOUNT); }
BOOL CListCtrl::EnsureVisible(int nItem, BOOL bPartialOK) {
  return send<BOOL>(m_hWnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(nItem), bPartialOK);
}
BOOL CListCtrl::Scroll(CSize size) { return send<BOOL>(m_hWnd, LVM_SCROLL, static_cast<WPARAM>(size.cx), size.cy); }
int CListCtrl::GetTopIndex() const { return send<int>(m_hWnd, LVM_GETTOPINDEX); }
int CListCtrl::GetCountPerPage() const { return send<int>(m_hWnd, LVM_GETCOUNTPERPAGE); }
UINT CListCtrl::GetSelectedCount() const { return send<UINT>(m_hWnd, LVM_GETSELECTEDCOUNT); }
int CListCtrl::GetSelectionMark() const { return send<int>(m_hWnd, LVM_GETSELECTIONMARK); }
int CListCtrl::SetSelectionMark(int i) { return send<int>(m_hWnd, LVM_SETSELECTIONMARK, 0, i); }
// A position is the item index plus one, so that item 0 is not mistaken for the null position.
// When nothing is selected, the search gives -1 and the position becomes null.
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  const int i = GetNextItem(-1, LVNI_SELECTED);
  return reinterpret_cast<POSITION>(static_cast<INT_PTR>(i + 1));
}
// Returns the item at pos and moves pos to the next selected one. With items 0 and 4 selected,
// positions run 1, 5, null while the calls return 0 and 4. The next item is found before
// returning, so changing the selection or deleting items inside the loop can make pos point to the
// wrong row.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
  const int i = static_cast<int>(reinterpret_cast<INT_PTR>(pos)) - 1;
  const int next = GetNextItem(i, LVNI_SELECTED);
  pos = reinterpret_cast<POSITION>(static_cast<INT_PTR>(next + 1));
  return i;
}
// The search starts after nItem, so -1 includes the first item. It returns -1 when no further item
// matches.
int CListCtrl::GetNextItem(int nItem, int nFlags) const {
  return send<int>(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(nItem), MAKELPARAM(nFlags, 0));
}
BOOL CListCtrl::GetItemRect(int nItem, LPRECT r, UINT nCode) const {
  if (!r) return FALSE;
  // The message reads the wanted part of the item from left before it overwrites the rectangle, so
  // this must be set before sending.
  r->left = static_cast<LONG>(nCode);
  return send<BOOL>(m_hWnd, LVM_GETITEMRECT, static_cast<WPARAM>(nItem), ptr(r));
}
// Returns the item index, or -1 when pt hits none. The flags tell which part was hit and are
// optional. The point is in client coordinates.
int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const {
  LVHITTESTINFO info{};
  info.pt = pt;
  const int r = HitTest(&info);
  if (pFlags) *pFlags = info.flags;
  return r;
}
int CListCtrl::HitTest(LVHITTESTINFO* info) const { return send<int>(m_hWnd, LVM_HITTEST, 0, ptr(info)); }
// The comparison function receives the data values of two items, not their indexes, so SetItemData
// must have given each item something useful to compare. The data argument is passed on to it as
// its third parameter.
BOOL CListCtrl::SortItems(PFNLVCOMPARE pfn, DWORD_PTR data) {
  return send<BOOL>(m_hWnd, LVM_SORTITEMS, static_cast<WPARAM>(data), reinterpret_cast<LPARAM>(pfn));
}
// Returns the list that was set before, or null. The wrapper returned does not own its handle, so
// whoever created the old list still has to destroy it.
CImageList* CListCtrl::SetImageList(CImageList* l, int type) {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
      send(m_hWnd, LVM_SETIMAGELIST, static_cast<WPARAM>(type), reinterpret_cast<LPARAM>(handleOf(l)))));
}
CImageList* CListCtrl::GetImageList(int type) const {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(send(m_hWnd, LVM_GETIMAGELIST, static_cast<WPARAM>(type))));
}
BOOL CListCtrl::SetBkColor(COLORREF cr) { return send<BOOL>(m_hWnd, LVM_SETBKCOLOR, 0, cr); }
BOOL CListCtrl::SetTextColor(COLORREF cr) { return send<BOOL>(m_hWnd, LVM_SETTEXTCOLOR, 0, cr); }
BOOL CListCtrl::SetTextBkColor(COLORREF cr) { return send<BOOL>(m_hWnd, LVM_SETTEXTBKCOLOR, 0, cr); }
// Marks items a to b, both included, for repainting; the painting itself follows with the next
// paint message.
BOOL CListCtrl::RedrawItems(int a, int b) { return send<BOOL>(m_hWnd, LVM_REDRAWITEMS, static_cast<WPARAM>(a), b); }
BOOL CListCtrl::Update(int nItem) { return send<BOOL>(m_hWnd, LVM_UPDATE, static_cast<WPARAM>(nItem)); }

// ---- tab control ------------------------------------------------------------------------------

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_TABCONTROLA, nullptr, dwStyle, rect, pParentWnd, nID);
}
// Returns the index of the new tab, or -1 on failure. The text and image overloads fill a TCITEM
// and come here.
LONG CTabCtrl::InsertItem(int n, TCITEM* item) {
  return send<LONG>(m_hWnd, TCM_INSERTITEMA, static_cast<WPARAM>(n), ptr(item));
}
LONG CTabCtrl::InsertItem(int n, LPCTSTR s) {
  TCITEM item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<LPSTR>(s);
  return InsertItem(n, &item);
}
LONG CTabCtrl::InsertItem(int n, LPCTSTR s, int nImage) {
  TCITEM item{};
  // Both bits are needed: without TCIF_IMAGE the control would ignore iImage.
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  item.pszText = const_cast<LPSTR>(s);
  item.iImage = nImage;
  return InsertItem(n, &item);
}
BOOL CTabCtrl::DeleteItem(int n) { return send<BOOL>(m_hWnd, TCM_DELETEITEM, static_cast<WPARAM>(n)); }
BOOL CTabCtrl::DeleteAllItems() { return send<BOOL>(m_hWnd, TCM_DELETEALLITEMS); }
// The caller fills in the mask first, and for text also the buffer and its size, since the control
// returns only what the mask asks for.
BOOL CTabCtrl::GetItem(int n, TCITEM* item) const {
  return send<BOOL>(m_hWnd, TCM_GETITEMA, static_cast<WPARAM>(n), ptr(item));
}
BOOL CTabCtrl::SetItem(int n, TCITEM* item) { return send<BOOL>(m_hWnd, TCM_SETITEMA, static_cast<WPARAM>(n), ptr(item)); }
int CTabCtrl::GetItemCount() const { return send<int>(m_hWnd, TCM_GETITEMCOUNT); }
int CTabCtrl::GetCurSel() const { return send<int>(m_hWnd, TCM_GETCURSEL); }
int CTabCtrl::SetCurSel(int n) { return send<int>(m_hWnd, TCM_SETCURSEL, static_cast<WPARAM>(n)); }
BOOL CTabCtrl::GetItemRect(int n, LPRECT r) const {
  return send<BOOL>(m_hWnd, TCM_GETITEMRECT, static_cast<WPARAM>(n), ptr(r));
}
// Changes the rectangle in place. TRUE turns a display area into the window rectangle needed
// around it, and FALSE turns a window rectangle into the area left for the page.
void CTabCtrl::AdjustRect(BOOL bLarger, LPRECT r) { send(m_hWnd, TCM_ADJUSTRECT, bLarger, ptr(r)); }
// The previous list comes back in a wrapper that does not own it, as with CListCtrl.
CImageList* CTabCtrl::SetImageList(CImageList* l) {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
      send(m_hWnd, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(handleOf(l)))));
}
int CTabCtrl::HitTest(TCHITTESTINFO* info) const { return send<int>(m_hWnd, TCM_HITTEST, 0, ptr(info)); }

// ---- trackbar ------------------------------------------------------------------------------------

BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(TRACKBAR_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}
// The lower limit is sent without a redraw, so the control repaints at most once, with both limits
// in place.
void CSliderCtrl::SetRange(int lo, int hi, BOOL bRedraw) {
  send(m_hWnd, TBM_SETRANGEMIN, FALSE, lo);
  send(m_hWnd, TBM_SETRANGEMAX, bRedraw, hi);
}
void CSliderCtrl::GetRange(int& lo, int& hi) const {
  lo = GetRangeMin();
  hi = GetRangeMax();
}
void CSliderCtrl::SetRangeMin(int lo, BOOL bRedraw) { send(m_hWnd, TBM_SETRANGEMIN, bRedraw, lo); }
void CSliderCtrl::SetRangeMax(int hi, BOOL bRedraw) { send(m_hWnd, TBM_SETRANGEMAX, bRedraw, hi); }
int CSliderCtrl::GetRangeMin() const { return send<int>(m_hWnd, TBM_GETRANGEMIN); }
int CSliderCtrl::GetRangeMax() const { return send<int>(m_hWnd, TBM_GETRANGEMAX); }
void CSliderCtrl::SetTicFreq(int n) { send(m_hWnd, TBM_SETTICFREQ, static_cast<WPARAM>(n)); }
BOOL CSliderCtrl::SetTic(int n) { return send<BOOL>(m_hWnd, TBM_SETTIC, 0, n); }
void CSliderCtrl::ClearTics(BOOL bRedraw) { send(m_hWnd, TBM_CLEARTICS, bRedraw); }
int CSliderCtrl::SetPageSize(int n) { return send<int>(m_hWnd, TBM_SETPAGESIZE, 0, n); }
int CSliderCtrl::GetPageSize() const { return send<int>(m_hWnd, TBM_GETPAGESIZE); }
int CSliderCtrl::SetLineSize(int n) { return send<int>(m_hWnd, TBM_SETLINESIZE, 0, n); }
int CSliderCtrl::GetLineSize() const { return send<int>(m_hWnd, TBM_GETLINESIZE); }
// The TRUE asks the control to move the thumb on screen as well as change the stored position.
void CSliderCtrl::SetPos(int n) { send(m_hWnd, TBM_SETPOS, TRUE, n); }
int CSliderCtrl::GetPos() const { return send<int>(m_hWnd, TBM_GETPOS); }

// ---- progress bar ----------------------------------------------------------------------------------

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(PROGRESS_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}
// Packs both limits into 16-bit halves, low limit in the low word, which is the reverse of
// CSpinButtonCtrl::SetRange. Use SetRange32 for limits that do not fit a short.
void CProgressCtrl::SetRange(short lo, short hi) { send(m_hWnd, PBM_SETRANGE, 0, MAKELPARAM(lo, hi)); }
void CProgressCtrl::SetRange32(int lo, int hi) { send(m_hWnd, PBM_SETRANGE32, static_cast<WPARAM>(lo), hi); }
// With a pointer supplied, the control writes both full 32-bit limits into r, so values set
// through SetRange32 come back uncut.
void CProgressCtrl::GetRange(int& lo, int& hi) const {
  PBRANGE r{};
  send(m_hWnd, PBM_GETRANGE, TRUE, ptr(&r));
  lo = r.iLow;
  hi = r.iHigh;
}
// Returns the position before the change, as do OffsetPos and StepIt.
int CProgressCtrl::SetPos(int n) { return send<int>(m_hWnd, PBM_SETPOS, static_cast<WPARAM>(n)); }
int CProgressCtrl::GetPos() const { return send<int>(m_hWnd, PBM_GETPOS); }
int CProgressCtrl::OffsetPos(int n) { return send<int>(m_hWnd, PBM_DELTAPOS, static_cast<WPARAM>(n)); }
int CProgressCtrl::SetStep(int n) { return send<int>(m_hWnd, PBM_SETSTEP, static_cast<WPARAM>(n)); }
int CProgressCtrl::StepIt() { return send<int>(m_hWnd, PBM_STEPIT); }

// ---- up-down ---------------------------------------------------------------------------------------

BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(UPDOWN_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}
// This message wants the upper limit in the low word. A range of -5 to 100 is sent with 0x0064 low
// and 0xFFFB high.
void CSpinButtonCtrl::SetRange(short lo, short hi) { send(m_hWnd, UDM_SETRANGE, 0, MAKELPARAM(hi, lo)); }
void CSpinButtonCtrl::SetRange32(int lo, int hi) { send(m_hWnd, UDM_SETRANGE32, static_cast<WPARAM>(lo), hi); }
void CSpinButtonCtrl::GetRange(int& lo, int& hi) const {
  const DWORD r = send<DWORD>(m_hWnd, UDM_GETRANGE);
  // The words are unsigned, so each is cast through SHORT to get its sign back: 0xFFFB would
  // otherwise read as 65531 instead of -5.
  hi = static_cast<SHORT>(LOWORD(r));
  lo = static_cast<SHORT>(HIWORD(r));
}
// Both addresses go to the control, which writes the limits straight into the caller's variables.
void CSpinButtonCtrl::GetRange32(int& lo, int& hi) const {
  send(m_hWnd, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), ptr(&hi));
}
// Only the low 16 bits of n are sent; SetPos32 carries the whole value.
int CSpinButtonCtrl::SetPos(int n) { return send<int>(m_hWnd, UDM_SETPOS, 0, MAKELPARAM(n, 0)); }
int CSpinButtonCtrl::GetPos() const { return send<int>(m_hWnd, UDM_GETPOS); }
int CSpinButtonCtrl::SetPos32(int n) { return send<int>(m_hWnd, UDM_SETPOS32, 0, n); }
// err may be used to learn whether the position was read properly, which the returned number alone
// cannot show.
int CSpinButtonCtrl::GetPos32(LPBOOL err) const { return send<int>(m_hWnd, UDM_GETPOS32, 0, ptr(err)); }
// Returns the previous buddy window, found again from its handle.
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* w) {
  return CWnd::FromHandle(
      reinterpret_cast<HWND>(send(m_hWnd, UDM_SETBUDDY, reinterpret_cast<WPARAM>(w->GetSafeHwnd()))));
}
CWnd* CSpinButtonCtrl::GetBuddy() const { return CWnd::FromHandle(reinterpret_cast<HWND>(send(m_hWnd, UDM_GETBUDDY))); }
int CSpinButtonCtrl::SetBase(int n) { return send<int>(m_hWnd, UDM_SETBASE, static_cast<WPARAM>(n)); }
int CSpinButtonCtrl::GetBase() const { return send<int>(m_hWnd, UDM_GETBASE); }

// ---- date-time picker -----------------------------------------------------------------------------

BOOL CDateTimeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(DATETIMEPICK_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}
BOOL CDateTimeCtrl::SetFormat(LPCTSTR f) { return send<BOOL>(m_hWnd, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(f)); }
// A bound counts only if it is given, valid and convertible; otherwise its flag stays clear and
// the control ignores that half of st. Passing a lower bound and null sets GDTR_MIN alone, leaving
// the range open at the top.
BOOL CDateTimeCtrl::SetRange(const COleDateTime* lo, const COleDateTime* hi) {
  SYSTEMTIME st[2]{};
  WPARAM flags = 0;
  if (lo && lo->GetStatus() == COleDateTime::valid && lo->GetAsSystemTime(st[0])) flags |= GDTR_MIN;
  if (hi && hi->GetStatus() == COleDateTime::valid && hi->GetAsSystemTime(st[1])) flags |= GDTR_MAX;
  return send<BOOL>(m_hWnd, DTM_SETRANGE, flags, ptr(st));
}
// Works like the COleDateTime version, except that CTime has no status to check, so only the
// conversion decides.
BOOL CDateTimeCtrl::SetRange(const CTime* lo, const CTime* hi) {
  SYSTEMTIME st[2]{};
  WPARAM flags = 0;
  if (lo && lo->GetAsSystemTime(st[0])) flags |= GDTR_MIN;
  if (hi && hi->GetAsSystemTime(st[1])) flags |= GDTR_MAX;
  return send<BOOL>(m_hWnd, DTM_SETRANGE, flags, ptr(st));
}
// st[0] holds the lower bound and st[1] the upper, matching SetRange. Either pointer may be null
// when that bound is not wanted.
DWORD CDateTimeCtrl::GetRange(COleDateTime* lo, COleDateTime* hi) const {
  SYSTEMTIME st[2]{};
  const DWORD flags = send<DWORD>(m_hWnd, DTM_GETRANGE, 0, ptr(st));
  if (lo) {
    *lo = COleDateTime(st[0]);
    // Without the flag st[0] holds no real bound, so the date is marked null after the assignment,
    // which would otherwise leave its own status in place.
    if (!(flags & GDTR_MIN)) lo->SetStatus(COleDateTime::null);
  }
  if (hi) {
    *hi = COleDateTime(st[1]);
    if (!(flags & GDTR_MAX)) hi->SetStatus(COleDateTime::null);
  }
  return flags;
}
// A date that is null, invalid or cannot be converted sets the control to no date instead of some
// made-up one.
BOOL CDateTimeCtrl::SetTime(const COleDateTime& t) {
  SYSTEMTIME st{};
  if (t.GetStatus() != COleDateTime::valid || !t.GetAsSystemTime(st)) return SetTime(static_cast<LPSYSTEMTIME>(nullptr));
  return SetTime(&st);
}
BOOL CDateTimeCtrl::SetTime(const CTime* t) {
  SYSTEMTIME st{};
  // The cast picks the LPSYSTEMTIME overload, because a bare nullptr would fit this CTime overload
  // equally well.
  if (!t || !t->GetAsSystemTime(st)) return SetTime(static_cast<LPSYSTEMTIME>(nullptr));
  return SetTime(&st);
}
// The other SetTime overloads end here. The flag has to agree with the pointer: a null st sends
// GDT_NONE, which clears the date in a control that has the DTS_SHOWNONE style.
BOOL CDateTimeCtrl::SetTime(LPSYSTEMTIME st) {
  return send<BOOL>(m_hWnd, DTM_SETSYSTEMTIME, st ? GDT_VALID : GDT_NONE, ptr(st));
}
// When no date is chosen, t is replaced by one with null status, so an old value cannot be taken
// for the current one.
BOOL CDateTimeCtrl::GetTime(COleDateTime& t) const {
  SYSTEMTIME st{};
  const DWORD r = GetTime(&st);
  if (r == GDT_VALID) {
    t = COleDateTime(st);
  } else {
    t = COleDateTime();
    t.SetStatus(COleDateTime::null);
  }
  return r == GDT_VALID;
}
DWORD CDateTimeCtrl::GetTime(CTime& t) const {
  SYSTEMTIME st{};
  const DWORD r = GetTime(&st);
  // Unlike the COleDateTime version, this leaves t unchanged unless the control has a date, so
  // callers must check the result for GDT_VALID.
  if (r == GDT_VALID) t = CTime(st);
  return r;
}
DWORD CDateTimeCtrl::GetTime(LPSYSTEMTIME st) const { return send<DWORD>(m_hWnd, DTM_GETSYSTEMTIME, 0, ptr(st)); }

// ---- tool tips ------------------------------------------------------------------------------------

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
  // WS_POPUP is added to whatever the caller passes, because a tip floats outside its parent.
  // Position and size are left to the control, which works them out for each tip.
  return CWnd::CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, pParentWnd->GetSafeHwnd(), nullptr, nullptr);
}
namespace {
// Builds the key by which the control recognises a tool. AddTool, DelTool, UpdateTipText and
// GetText all use it, so a later call must pass the same window and id as the one that added the
// tool.
TOOLINFOA toolInfo(HWND, CWnd* pWnd, UINT_PTR id, LPCRECT rect) {
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = pWnd->GetSafeHwnd();
  // With neither rectangle nor id, the whole window is the tool: its handle serves as the id and
  // its parent is recorded as the owner. A window without a parent is its own owner. Otherwise the
  // tool is an area inside pWnd, named by id.
  if (!rect && id == 0) {
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = ::GetParent(ti.hwnd);
    if (!ti.hwnd) ti.hwnd = pWnd->GetSafeHwnd();
    ti.uId = reinterpret_cast<UINT_PTR>(pWnd->GetSafeHwnd());
  } else {
    ti.uId = id;
    if (rect) ti.rect = *rect;
  }
  return ti;
}
}  // namespace
// Pass no rect and an id of 0 to cover a whole control, or a rect in client coordinates with a
// nonzero id for one area of it.
BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCTSTR s, LPCRECT rect, UINT_PTR id) {
  TOOLINFOA ti = toolInfo(m_hWnd, pWnd, id, rect);
  ti.lpszText = const_cast<LPSTR>(s);
  return send<BOOL>(m_hWnd, TTM_ADDTOOLA, 0, ptr(&ti));
}
// s lives until the other overload returns, which is long enough because the message is handled
// before then.
BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT rect, UINT_PTR id) {
  CString s;
  s.LoadString(nIDText);
  return AddTool(pWnd, s.GetString(), rect, id);
}
void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR id) {
  TOOLINFOA ti = toolInfo(m_hWnd, pWnd, id, nullptr);
  send(m_hWnd, TTM_DELTOOLA, 0, ptr(&ti));
}
// Mouse messages meant for the tools must pass through here, unless the tools were set up to be
// watched by the control itself, since the tip reacts to the messages it sees.
void CToolTipCtrl::RelayEvent(LPMSG msg) { send(m_hWnd, TTM_RELAYEVENT, 0, ptr(msg)); }
void CToolTipCtrl::UpdateTipText(LPCTSTR s, CWnd* pWnd, UINT_PTR id) {
  TOOLINFOA ti = toolInfo(m_hWnd, pWnd, id, nullptr);
  ti.lpszText = const_cast<LPSTR>(s);
  send(m_hWnd, TTM_UPDATETIPTEXTA, 0, ptr(&ti));
}
void CToolTipCtrl::UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR id) {
  CString s;
  s.LoadString(nIDText);
  UpdateTipText(s.GetString(), pWnd, id);
}
void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR id) const {
  // Cleared first, so str becomes empty when the control writes nothing. The buffer size is sent
  // along as the limit for the copy.
  char buf[1024] = {};
  TOOLINFOA ti = toolInfo(m_hWnd, pWnd, id, nullptr);
  ti.lpszText = buf;
  send(m_hWnd, TTM_GETTEXTA, sizeof buf, ptr(&ti));
  str = buf;
}
void CToolTipCtrl::Activate(BOOL b) { send(m_hWnd, TTM_ACTIVATE, b); }
// TTDT_AUTOMATIC derives the initial, reshow and display times from this one value; the other
// overload sets a single time chosen by which.
void CToolTipCtrl::SetDelayTime(UINT n) { send(m_hWnd, TTM_SETDELAYTIME, TTDT_AUTOMATIC, static_cast<LPARAM>(n)); }
void CToolTipCtrl::SetDelayTime(DWORD d, int which) {
  send(m_hWnd, TTM_SETDELAYTIME, static_cast<WPARAM>(which), static_cast<LPARAM>(d));
}
int CToolTipCtrl::GetToolCount() const { return send<int>(m_hWnd, TTM_GETTOOLCOUNT); }
// Setting a width also lets the control break long tips into several lines.
void CToolTipCtrl::SetMaxTipWidth(int w) { send(m_hWnd, TTM_SETMAXTIPWIDTH, 0, w); }
void CToolTipCtrl::Pop() { send(m_hWnd, TTM_POP); }
void CToolTipCtrl::Update() { send(m_hWnd, TTM_UPDATE); }

// ---- tool bar ---------------------------------------------------------------------------------------

BOOL CToolBarCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  if (!CWnd::Create(TOOLBARCLASSNAMEA, nullptr, dwStyle, rect, pParentWnd, nID)) return FALSE;
  // The control must know the size of TBBUTTON before it is given bitmaps or buttons, so this is
  // sent as soon as the window exists.
  SetButtonStructSize(sizeof(TBBUTTON));
  return TRUE;
}
int CToolBarCtrl::AddBitmap(int n, UINT nBitmapID) {
  TBADDBITMAP ab{};
  ab.hInst = AfxFindResourceHandle(MAKEINTRESOURCEA(nBitmapID), RT_BITMAP);
  ab.nID = nBitmapID;
  // A null module from AfxFindResourceHandle means the program itself, but in TBADDBITMAP a null
  // hInst says that nID is a bitmap handle. The bitmap is therefore loaded here and its handle
  // takes the place of the id.
  if (!ab.hInst) {
    // The program's own resources: hand the bitmap itself over.
    HBITMAP bmp = ::LoadBitmapA(nullptr, MAKEINTRESOURCEA(nBitmapID));
    if (!bmp) return -1;
    ab.nID = reinterpret_cast<UINT_PTR>(bmp);
  }
  return send<int>(m_hWnd, TB_ADDBITMAP, static_cast<WPARAM>(n), ptr(&ab));
}
// hInst stays null, which tells the control that nID carries a bitmap handle. The bitmap must
// remain valid while the tool bar uses it.
int CToolBarCtrl::AddBitmap(int n, CBitmap* b) {
  TBADDBITMAP ab{};
  ab.nID = reinterpret_cast<UINT_PTR>(handleOf(b));
  return send<int>(m_hWnd, TB_ADDBITMAP, static_cast<WPARAM>(n), ptr(&ab));
}
BOOL CToolBarCtrl::AddButtons(int n, LPTBBUTTON b) { return send<BOOL>(m_hWnd, TB_ADDBUTTONSA, static_cast<WPARAM>(n), ptr(b)); }
BOOL CToolBarCtrl::InsertButton(int i, LPTBBUTTON b) {
  return send<BOOL>(m_hWnd, TB_INSERTBUTTONA, static_cast<WPARAM>(i), ptr(b));
}
BOOL CToolBarCtrl::DeleteButton(int i) { return send<BOOL>(m_hWnd, TB_DELETEBUTTON, static_cast<WPARAM>(i)); }
int CToolBarCtrl::GetButtonCount() const { return send<int>(m_hWnd, TB_BUTTONCOUNT); }
// Takes a position, counted from 0, whereas CheckButton, EnableButton and the other state methods
// take a command id. CommandToIndex converts an id to a position.
BOOL CToolBarCtrl::GetButton(int i, LPTBBUTTON b) const {
  return send<BOOL>(m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(i), ptr(b));
}
void CToolBarCtrl::AutoSize() { send(m_hWnd, TB_AUTOSIZE); }
BOOL CToolBarCtrl::CheckButton(int id, BOOL b) {
  return send<BOOL>(m_hWnd, TB_CHECKBUTTON, static_cast<WPARAM>(id), MAKELPARAM(b, 0));
}
BOOL CToolBarCtrl::EnableButton(int id, BOOL b) {
  return send<BOOL>(m_hWnd, TB_ENABLEBUTTON, static_cast<WPARAM>(id), MAKELPARAM(b, 0));
}
BOOL CToolBarCtrl::PressButton(int id, BOOL b) {
  return send<BOOL>(m_hWnd, TB_PRESSBUTTON, static_cast<WPARAM>(id), MAKELPARAM(b, 0));
}
BOOL CToolBarCtrl::HideButton(int id, BOOL b) {
  return send<BOOL>(m_hWnd, TB_HIDEBUTTON, static_cast<WPARAM>(id), MAKELPARAM(b, 0));
}
BOOL CToolBarCtrl::IsButtonChecked(int id) const { return send<BOOL>(m_hWnd, TB_ISBUTTONCHECKED, static_cast<WPARAM>(id)); }
BOOL CToolBarCtrl::IsButtonEnabled(int id) const { return send<BOOL>(m_hWnd, TB_ISBUTTONENABLED, static_cast<WPARAM>(id)); }
int CToolBarCtrl::GetState(int id) const { return send<int>(m_hWnd, TB_GETSTATE, static_cast<WPARAM>(id)); }
// Replaces the whole set of state bits, so start from GetState to change one of them and keep the
// rest.
BOOL CToolBarCtrl::SetState(int id, UINT s) {
  return send<BOOL>(m_hWnd, TB_SETSTATE, static_cast<WPARAM>(id), MAKELPARAM(s, 0));
}
void CToolBarCtrl::SetButtonStructSize(int n) { send(m_hWnd, TB_BUTTONSTRUCTSIZE, static_cast<WPARAM>(n)); }
// Width goes in the low word and height in the high word, so each must fit 16 bits.
BOOL CToolBarCtrl::SetButtonSize(CSize s) { return send<BOOL>(m_hWnd, TB_SETBUTTONSIZE, 0, MAKELPARAM(s.cx, s.cy)); }
BOOL CToolBarCtrl::SetBitmapSize(CSize s) { return send<BOOL>(m_hWnd, TB_SETBITMAPSIZE, 0, MAKELPARAM(s.cx, s.cy)); }
BOOL CToolBarCtrl::GetItemRect(int i, LPRECT r) const {
  return send<BOOL>(m_hWnd, TB_GETITEMRECT, static_cast<WPARAM>(i), ptr(r));
}
// Returns -1 when no button has this command id.
int CToolBarCtrl::CommandToIndex(UINT id) const { return send<int>(m_hWnd, TB_COMMANDTOINDEX, id); }
CImageList* CToolBarCtrl::SetImageList(CImageList* l) {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
      send(m_hWnd, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(handleOf(l)))));
}

// ---- rich edit -----------------------------------------------------------------------------------------

BOOL CRichEditCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(RICHEDIT_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}
// Returns the index of the first character that did not fit plus none before it, so printing
// continues by storing it in chrg.cpMin for the next page. After the last page, a call with a null
// pfr lets the control free what it cached.
long CRichEditCtrl::FormatRange(FORMATRANGE* pfr, BOOL bDisplay) {
  return send<long>(m_hWnd, EM_FORMATRANGE, bDisplay, ptr(pfr));
}
BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMAT& cf) {
  // The control tells the structure's version by its size, so cbSize is set here and the caller
  // need not fill it in. The caller still sets dwMask, which selects the attributes to change.
  cf.cbSize = sizeof(CHARFORMAT);
  return send<BOOL>(m_hWnd, EM_SETCHARFORMAT, SCF_DEFAULT, ptr(&cf));
}
DWORD CRichEditCtrl::GetDefaultCharFormat(CHARFORMAT& cf) const {
  cf.cbSize = sizeof(CHARFORMAT);
  // A WPARAM of 0 is SCF_DEFAULT, so this reads the default format and not that of the selection.
  return send<DWORD>(m_hWnd, EM_GETCHARFORMAT, 0, ptr(&cf));
}
// Affects the selected text only; SetDefaultCharFormat differs from it just in the scope flag.
BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMAT& cf) {
  cf.cbSize = sizeof(CHARFORMAT);
  return send<BOOL>(m_hWnd, EM_SETCHARFORMAT, SCF_SELECTION, ptr(&cf));
}
// Uses a CHARRANGE so that positions above 65535 survive, which packing both into one LPARAM would
// not allow on a 32-bit build. The pair 0 and -1 selects the whole text.
void CRichEditCtrl::SetSel(long a, long b) {
  CHARRANGE cr{static_cast<LONG>(a), static_cast<LONG>(b)};
  SetSel(cr);
}
void CRichEditCtrl::SetSel(CHARRANGE& cr) { send(m_hWnd, EM_EXSETSEL, 0, ptr(&cr)); }
void CRichEditCtrl::GetSel(long& a, long& b) const {
  CHARRANGE cr{};
  send(m_hWnd, EM_EXGETSEL, 0, ptr(&cr));
  // b is the position after the last selected character, so equal values mean there is only a
  // caret.
  a = cr.cpMin;
  b = cr.cpMax;
}
// With an empty selection the text is inserted at the caret. bCanUndo decides whether the user can
// undo the change.
void CRichEditCtrl::ReplaceSel(LPCTSTR s, BOOL bCanUndo) {
  send(m_hWnd, EM_REPLACESEL, bCanUndo, reinterpret_cast<LPARAM>(s));
}
void CRichEditCtrl::LimitText(long n) { send(m_hWnd, EM_EXLIMITTEXT, 0, n); }
long CRichEditCtrl::GetTextLength() const { return send<long>(m_hWnd, WM_GETTEXTLENGTH); }
DWORD CRichEditCtrl::SetEventMask(DWORD m) { return send<DWORD>(m_hWnd, EM_SETEVENTMASK, 0, m); }
BOOL CRichEditCtrl::SetTargetDevice(HDC h, long w) {
  return send<BOOL>(m_hWnd, EM_SETTARGETDEVICE, reinterpret_cast<WPARAM>(h), w);
}
// When bSys is nonzero the control uses the system window colour and ignores cr. The previous
// colour is returned.
COLORREF CRichEditCtrl::SetBackgroundColor(BOOL bSys, COLORREF cr) {
  return send<COLORREF>(m_hWnd, EM_SETBKGNDCOLOR, bSys, cr);
}
BOOL CRichEditCtrl::SetReadOnly(BOOL b) { return send<BOOL>(m_hWnd, EM_SETREADONLY, b); }

// ---- extended combo box ----------------------------------------------------------------------------------

BOOL CComboBoxEx::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_COMBOBOXEXA, nullptr, dwStyle, rect, pParentWnd, nID);
}
int CComboBoxEx::InsertItem(const COMBOBOXEXITEM* item) { return send<int>(m_hWnd, CBEM_INSERTITEMA, 0, ptr(item)); }
int CComboBoxEx::InsertItem(int iItem, LPCTSTR text, int iImage, int iSelectedImage, int iIndent, int iOverlay,
                            LPARAM lParam, UINT mask) {
  COMBOBOXEXITEM item{};
  // A mask of 0 selects the usual fields, and the overlay is not among them, so a caller who wants
  // iOverlay must pass a mask that includes CBEIF_OVERLAY. An iItem of -1 adds the item at the
  // end.
  item.mask = mask ? mask : (CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_INDENT | CBEIF_LPARAM);
  item.iItem = iItem;
  item.pszText = const_cast<LPSTR>(text);
  item.iImage = iImage;
  item.iSelectedImage = iSelectedImage;
  item.iIndent = iIndent;
  item.iOverlay = iOverlay;
  item.lParam = lParam;
  return InsertItem(&item);
}
int CComboBoxEx::DeleteItem(int i) { return send<int>(m_hWnd, CBEM_DELETEITEM, static_cast<WPARAM>(i)); }
// The caller sets mask and iItem before the call, and supplies a buffer when asking for text.
BOOL CComboBoxEx::GetItem(COMBOBOXEXITEM* item) { return send<BOOL>(m_hWnd, CBEM_GETITEMA, 0, ptr(item)); }
BOOL CComboBoxEx::SetItem(const COMBOBOXEXITEM* item) { return send<BOOL>(m_hWnd, CBEM_SETITEMA, 0, ptr(item)); }
// Returns the previous list, or null, in a wrapper that does not own it.
CImageList* CComboBoxEx::SetImageList(CImageList* l) {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
      send(m_hWnd, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(handleOf(l)))));
}
CImageList* CComboBoxEx::GetImageList() const {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(send(m_hWnd, CBEM_GETIMAGELIST)));
}
CComboBox* CComboBoxEx::GetComboBoxCtrl() {
  return static_cast<CComboBox*>(CWnd::FromHandle(reinterpret_cast<HWND>(send(m_hWnd, CBEM_GETCOMBOCONTROL))));
}
CEdit* CComboBoxEx::GetEditCtrl() {
  return static_cast<CEdit*>(CWnd::FromHandle(reinterpret_cast<HWND>(send(m_hWnd, CBEM_GETEDITCONTROL))));
}
// Only the style bits named in mask are changed, except that a mask of 0 applies styles as a
// whole. The previous styles are returned.
DWORD CComboBoxEx::SetExtendedStyle(DWORD mask, DWORD styles) {
  return send<DWORD>(m_hWnd, CBEM_SETEXTENDEDSTYLE, mask, styles);
}
DWORD CComboBoxEx::GetExtendedStyle() const { return send<DWORD>(m_hWnd, CBEM_GETEXTENDEDSTYLE); }
