// List view in report view: columns shown by a header child, rows of items
// with sub-item texts, a small icon, item data and a state (selected,
// focused); selection by mouse and keys, a vertical scroll bar, sorting,
// custom draw, and the notifications of each change to the parent.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "cc_common.h"
#include "control_procs.h"
#include "win32/controls.h"
#include "win32/dialog.h"

namespace vistrel::win32::ctl {
namespace {

// Implements a report-view list control as one window procedure over a per-window state record
// that holds columns, items, colours and the first visible row. listViewProc looks the record up
// in gLists and passes it to helpers. Positions are not stored but worked out on demand from the
// column widths, the row height, the header's height and the first visible row, so painting, hit
// testing and rectangle queries share the same functions. Item state changes go through
// changeState, which tells the parent before and after. Those notifications run parent code that
// may alter the list, so indexes are checked again after several of them. After a change to size,
// font, columns or images, layout must run: it places the header first, then updates scrolling.
struct Column {
  int fmt = LVCFMT_LEFT;
  int cx = 50;
  std::string text;
  int subItem = 0;
  int image = -1;
};

// One row. The texts vector grows only when a text is set, so it can be shorter than the number of
// columns; textOf then supplies an empty string.
struct Item {
  std::vector<std::string> texts;  // by sub-item
  int image = I_IMAGENONE;
  LPARAM lParam = 0;
  // LVIS_ bits. They are written only by changeState, so that the parent hears of each change; a
  // new item starts at 0 and gets its initial state after insertion.
  UINT state = 0;
  int indent = 0;
};

struct ListView {
  std::vector<Column> columns;
  std::vector<Item> items;
  DWORD exStyle = 0;
  // Indexed by the LVSIL_ value of the message (0 to 2). Row height and drawing use only the
  // LVSIL_SMALL entry.
  HIMAGELIST images[3] = {};
  HWND header = nullptr;
  HFONT font = nullptr;
  // Index of the first visible item, counted in rows and not pixels. updateScroll keeps it between
  // 0 and the last full page.
  int top = 0;
  int anchor = -1;  // the start of a Shift range
  // CLR_DEFAULT stays stored as such and is resolved at paint or query time, so a default colour
  // follows the current system colours.
  COLORREF bk = CLR_DEFAULT, text = CLR_DEFAULT, textBk = CLR_DEFAULT;
  // Set while updateScroll runs, to stop it from being entered again through WM_SIZE.
  bool inLayout = false;
  int clickItem = -1;  // the item a left press landed on
};
cc::StateMap<ListView> gLists;

// Pixels left free on each side of a cell's text. paint and autoWidth both use it, so an autosized
// column has room for exactly what paint draws.
constexpr int kTextPad = 6;

// Compares without case (ASCII letters), as the list's sorting and search do.
int compareNoCase(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
    // plain char above 127 can have.
    int ca = std::tolower(static_cast<unsigned char>(a[i])), cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter sorts first: "ab" comes before "ABC".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

HFONT fontOf(const ListView& s) { return look::fontOr(s.font); }
// All rows share one height: the line height plus 3, or the small icon's height plus 1 if that is
// more. A line height of 13 with 16 pixel icons gives max(16, 17) = 17. Other functions divide by
// this value, so it must stay above zero.
int rowHeight(const ListView& s) {
  int h = look::lineHeight(fontOf(s)) + 3;
  int cx = 0, cy = 0;
  if (s.images[LVSIL_SMALL] && ImageList_GetIconSize(s.images[LVSIL_SMALL], &cx, &cy)) h = std::max(h, cy + 1);
  return h;
}
// Read from the header window itself, so it is right only once layout has placed the header.
// IsWindowVisible also looks at the parent windows, so the result is 0 while the list itself is
// hidden.
int headerHeight(HWND h, const ListView& s) {
  if (!s.header || !IsWindowVisible(s.header)) return 0;
  RECT r{};
  GetWindowRect(s.header, &r);
  (void)h;
  return r.bottom - r.top;
}
int count(const ListView& s) { return static_cast<int>(s.items.size()); }
bool validItem(const ListView& s, int i) { return i >= 0 && i < count(s); }
// Counts whole rows only: a client height of 200 with a header of 20 and rows of 17 gives 180 / 17
// = 10. The minimum of 1 keeps paging and ensureVisible working in a window too small for a single
// row.
int perPage(HWND h, const ListView& s) {
  RECT c = cc::clientRect(h);
  return std::max(1, (c.bottom - headerHeight(h, s)) / rowHeight(s));
}
// Returns a reference into the item, or to a shared empty string when the sub-item has no text.
// The reference must not be kept across a change to the item or the list.
const std::string& textOf(const Item& it, int sub) {
  static const std::string empty;
  return sub >= 0 && sub < static_cast<int>(it.texts.size()) ? it.texts[static_cast<size_t>(sub)] : empty;
}
void setText(Item& it, int sub, const std::string& text) {
  if (sub < 0) return;
  // Fills the gap with empty texts: setting sub-item 2 on an item with one text leaves entry 1
  // empty.
  if (static_cast<int>(it.texts.size()) <= sub) it.texts.resize(static_cast<size_t>(sub) + 1);
  it.texts[static_cast<size_t>(sub)] = text;
}

// Column x range.
int columnLeft(const ListView& s, int col) {
  int x = 0;
  for (int i = 0; i < col; ++i) x += s.columns[static_cast<size_t>(i)].cx;
  return x;
}
int totalWidth(const ListView& s) { return columnLeft(s, static_cast<int>(s.columns.size())); }

// Works for rows outside the view too; those above the top row just get a smaller y. With a header
// of 20, rows of 17 and top 5, item 7 spans y 54 to 71.
RECT rowRect(HWND h, const ListView& s, int item) {
  int y = headerHeight(h, s) + (item - s.top) * rowHeight(s);
  RECT c = cc::clientRect(h);
  return RECT{0, y, std::max(totalWidth(s), c.right), y + rowHeight(s)};
}
// Width of the icon plus a gap of 2, or 0 without a small image list. paint shifts the label by
// the same cx + 2, so the two have to change together.
int iconWidth(const ListView& s) {
  int cx = 0, cy = 0;
  if (s.images[LVSIL_SMALL] && ImageList_GetIconSize(s.images[LVSIL_SMALL], &cx, &cy)) return cx + 2;
  return 0;
}
RECT cellRect(HWND h, const ListView& s, int item, int col) {
  RECT r = rowRect(h, s, item);
  // A column that does not exist gives an empty rectangle at the row's left edge, with the row's
  // height.
  if (col < 0 || col >= static_cast<int>(s.columns.size())) return RECT{r.left, r.top, r.left, r.bottom};
  r.left = columnLeft(s, col);
  r.right = r.left + s.columns[static_cast<size_t>(col)].cx;
  return r;
}

void invalidateItem(HWND h, const ListView& s, int item) {
  RECT r = rowRect(h, s, item);
  RECT c = cc::clientRect(h);
  r.right = std::max(r.right, c.right);
  // No erase is requested, since paint fills the background itself.
  InvalidateRect(h, &r, FALSE);
}

// ---- scrolling ------------------------------------------------------------------------

void updateScroll(HWND h, ListView& s) {
  // ShowScrollBar and SetScrollInfo can resize the client area, which sends WM_SIZE and leads
  // through layout back to here. Without this check the call would recurse.
  if (s.inLayout) return;
  s.inLayout = true;
  int page = perPage(h, s);
  int maxTop = std::max(0, count(s) - page);
  // The last allowed top shows a full final page: 30 items with a page of 10 give 20. A list
  // shorter than a page is pinned to 0.
  s.top = std::clamp(s.top, 0, maxTop);
  // With LVS_NOSCROLL the bar is left alone, but the top row has already been clamped above.
  if (!(cc::styleOf(h) & LVS_NOSCROLL)) {
    bool need = count(s) > page;
    ShowScrollBar(h, SB_VERT, need);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // Windows limits the position to nMax - nPage + 1. With 30 items and a page of 10 that is 29 -
    // 10 + 1 = 20, the same limit as maxTop.
    si.nMax = std::max(0, count(s) - 1);
    si.nPage = static_cast<UINT>(page);
    si.nPos = s.top;
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    // The bar may have changed the client area and so the page.
    page = perPage(h, s);
    s.top = std::clamp(s.top, 0, std::max(0, count(s) - page));
  }
  s.inLayout = false;
}

// Takes any row number, even a negative one or one past the end, because updateScroll clamps it.
// Callers can therefore add and subtract freely. The comparison comes after the clamp, so
// scrolling further at either end causes no repaint.
void scrollTo(HWND h, ListView& s, int top) {
  int old = s.top;
  s.top = top;
  updateScroll(h, s);
  if (s.top != old) cc::invalidate(h);
}

// Scrolls by the least amount needed. With a page of 10 and top 0, item 12 moves the top to 3 and
// becomes the last full row; an item above the view becomes the first row.
void ensureVisible(HWND h, ListView& s, int item, bool partialOk) {
  if (!validItem(s, item)) return;
  int page = perPage(h, s);
  (void)partialOk;
  if (item < s.top)
    scrollTo(h, s, item);
  else if (item >= s.top + page)
    scrollTo(h, s, item - page + 1);
}

// The header has to be placed before updateScroll runs, because the page size is the client height
// less the header's current height.
void layout(HWND h, ListView& s) {
  if (s.header) {
    RECT c = cc::clientRect(h);
    bool hidden = (cc::styleOf(h) & LVS_NOCOLUMNHEADER) != 0;
    WINDOWPOS wp{};
    // HDM_LAYOUT reads the client area through the first pointer and writes the header's place
    // through the second.
    HDLAYOUT hl{&c, &wp};
    SendMessageA(s.header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&hl));
    // The extra 100 pixels let the header reach beyond the last column, whatever the sum of the
    // widths.
    SetWindowPos(s.header, nullptr, wp.x, wp.y, std::max(wp.cx, totalWidth(s) + 100), wp.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | (hidden ? SWP_HIDEWINDOW : SWP_SHOWWINDOW));
  }
  updateScroll(h, s);
  cc::invalidate(h);
}

// ---- notifications --------------------------------------------------------------------

LRESULT notifyList(HWND h, UINT code, int item, int sub, UINT newState, UINT oldState, UINT changed, LPARAM lParam,
                   POINT pt = {0, 0}) {
  NMLISTVIEW nm{};
  nm.iItem = item;
  nm.iSubItem = sub;
  nm.uNewState = newState;
  nm.uOldState = oldState;
  nm.uChanged = changed;
  nm.ptAction = pt;
  nm.lParam = lParam;
  // The parent's answer counts only for LVN_ITEMCHANGING and LVN_DELETEALLITEMS; the callers
  // ignore it for the other codes.
  return cc::notify(h, code, &nm.hdr);
}

UINT keyFlags() {
  UINT f = 0;
  // GetKeyState sets the high bit while a key is down, which makes the SHORT result negative.
  if (GetKeyState(VK_SHIFT) < 0) f |= LVKF_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) f |= LVKF_CONTROL;
  if (GetKeyState(VK_MENU) < 0) f |= LVKF_ALT;
  return f;
}

// `item` and `sub` are both -1 when the click hit no item; the parent is still told.
LRESULT notifyActivate(HWND h, UINT code, int item, int sub, POINT pt) {
  NMITEMACTIVATE nm{};
  nm.iItem = item;
  nm.iSubItem = sub;
  nm.ptAction = pt;
  nm.uKeyFlags = keyFlags();
  return cc::notify(h, code, &nm.hdr);
}

// Changes the state bits in `mask` of one item, asking the parent first;
// false when the parent refused.
bool changeState(HWND h, ListView& s, int item, UINT state, UINT mask) {
  if (!validItem(s, item)) return false;
  UINT old = s.items[static_cast<size_t>(item)].state;
  // Bits outside the mask survive. An item that is selected and focused (3), changed with state 0
  // and mask LVIS_SELECTED (2), ends as focused only (1).
  UINT next = (old & ~mask) | (state & mask);
  // Nothing to change counts as success and sends no notification, so callers can loop over all
  // items and the parent hears only of real changes.
  if (next == old) return true;
  // Copied now because the parent may change the list while it handles LVN_ITEMCHANGING, and
  // LVN_ITEMCHANGED still needs the value.
  LPARAM data = s.items[static_cast<size_t>(item)].lParam;
  if (notifyList(h, LVN_ITEMCHANGING, item, 0, next, old, LVIF_STATE, data)) return false;
  if (!validItem(s, item)) return false;  // the parent changed the list meanwhile
  s.items[static_cast<size_t>(item)].state = next;
  invalidateItem(h, s, item);
  // Sent after the new state is stored, so a parent that queries the item from its handler sees
  // the result.
  notifyList(h, LVN_ITEMCHANGED, item, 0, next, old, LVIF_STATE, data);
  return true;
}

// Sets the state of one item (-1: all) as LVM_SETITEMSTATE does: one focused
// item at most, one selected item at most with LVS_SINGLESEL.
bool setItemState(HWND h, ListView& s, int item, UINT state, UINT mask) {
  if (item == -1) {
    bool ok = true;
    UINT m = mask;
    // Setting a selection on all items makes no sense with single selection, so that bit is
    // dropped from the mask. Clearing it on all items still goes through. The same is done for the
    // focus below in every style, since only one item may have it.
    if ((cc::styleOf(h) & LVS_SINGLESEL) && (state & LVIS_SELECTED)) m &= ~LVIS_SELECTED;
    m &= ~static_cast<UINT>((state & LVIS_FOCUSED) ? LVIS_FOCUSED : 0);
    // changeState stands before `ok` on purpose: the other way round, the first refusal would
    // short-circuit the rest of the loop.
    for (int i = 0; i < count(s); ++i) ok = changeState(h, s, i, state, m) && ok;
    return ok;
  }
  if (!validItem(s, item)) return false;
  bool single = (cc::styleOf(h) & LVS_SINGLESEL) != 0;
  // The other items lose their focus or selection before the target gains it, so the parent sees
  // the losing items' notifications first.
  if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
    for (int i = 0; i < count(s); ++i)
      if (i != item) changeState(h, s, i, 0, LVIS_FOCUSED);
  if (single && (mask & LVIS_SELECTED) && (state & LVIS_SELECTED))
    for (int i = 0; i < count(s); ++i)
      if (i != item) changeState(h, s, i, 0, LVIS_SELECTED);
  return changeState(h, s, item, state, mask);
}

// Searches the state bits, as no separate focus index is kept that could drift from them when
// items move. Returns -1 when no item has the focus.
int focused(const ListView& s) {
  for (int i = 0; i < count(s); ++i)
    if (s.items[static_cast<size_t>(i)].state & LVIS_FOCUSED) return i;
  return -1;
}

// Selects only `item` (and makes it the focused one).
void selectOnly(HWND h, ListView& s, int item) {
  // An `item` outside the list clears the selection and selects nothing.
  for (int i = 0; i < count(s); ++i)
    if (i != item) changeState(h, s, i, 0, LVIS_SELECTED);
  if (validItem(s, item)) setItemState(h, s, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Selects the items between the two ends and deselects the rest, in either direction: from 7 to 4
// selects 4 to 7. The focus goes to `to`, the moving end. The anchor is left alone, so the next
// Shift step stretches or shrinks the range from the same start.
void selectRange(HWND h, ListView& s, int from, int to) {
  int lo = std::min(from, to), hi = std::max(from, to);
  for (int i = 0; i < count(s); ++i) changeState(h, s, i, (i >= lo && i <= hi) ? LVIS_SELECTED : 0, LVIS_SELECTED);
  setItemState(h, s, to, LVIS_FOCUSED, LVIS_FOCUSED);
}

// ---- items ----------------------------------------------------------------------------

void fillItem(const ListView& s, int index, LVITEMA& it) {
  const Item& item = s.items[static_cast<size_t>(index)];
  if (it.mask & LVIF_TEXT) cc::copyOut(textOf(item, it.iSubItem), it.pszText, it.cchTextMax);
  // Image, item data, state and indent belong to the whole item, so a query for a sub-item gets
  // text at most and the other fields keep what the caller put there.
  if (it.iSubItem != 0) return;
  if (it.mask & LVIF_IMAGE) it.iImage = item.image;
  if (it.mask & LVIF_PARAM) it.lParam = item.lParam;
  if (it.mask & LVIF_STATE) it.state = item.state & it.stateMask;
  if (it.mask & LVIF_INDENT) it.iIndent = item.indent;
}

bool setItem(HWND h, ListView& s, const LVITEMA& it) {
  if (!validItem(s, it.iItem) || it.iSubItem < 0) return false;
  Item& item = s.items[static_cast<size_t>(it.iItem)];
  if (it.mask & LVIF_TEXT) setText(item, it.iSubItem, cc::textIn(it.pszText));
  if (it.iSubItem == 0) {
    if (it.mask & LVIF_IMAGE) item.image = it.iImage;
    if (it.mask & LVIF_PARAM) item.lParam = it.lParam;
    if (it.mask & LVIF_INDENT) item.indent = it.iIndent;
  }
  invalidateItem(h, s, it.iItem);
  // The state comes last because it notifies the parent, who may change the list and so invalidate
  // `item`. If the parent refuses, the result is false although the text and other fields have
  // already been stored.
  if ((it.mask & LVIF_STATE) && it.iSubItem == 0) return setItemState(h, s, it.iItem, it.state, it.stateMask);
  return true;
}

// Finds the first item the new text must stand before, going by the main text only. The comparison
// is strict, so equal texts keep their order of arrival: ascending, "b" put into a, b, c lands at
// 2.
int sortedPosition(HWND h, const ListView& s, const std::string& text) {
  DWORD style = cc::styleOf(h);
  bool down = (style & LVS_SORTDESCENDING) != 0;
  for (int i = 0; i < count(s); ++i) {
    int c = compareNoCase(text, textOf(s.items[static_cast<size_t>(i)], 0));
    if (down ? c > 0 : c < 0) return i;
  }
  return count(s);
}

int insertItem(HWND h, ListView& s, const LVITEMA& it) {
  // A new item is made from its main text only; sub-item texts are set afterwards by setItem or
  // LVM_SETITEMTEXTA.
  if (it.iSubItem != 0 || it.iItem < 0) return -1;
  Item item;
  if (it.mask & LVIF_TEXT) setText(item, 0, cc::textIn(it.pszText));
  if (it.mask & LVIF_IMAGE) item.image = it.iImage;
  if (it.mask & LVIF_PARAM) item.lParam = it.lParam;
  if (it.mask & LVIF_INDENT) item.indent = it.iIndent;
  // Held back rather than stored in the item, so that setItemState can apply the single-selection
  // and focus rules and send the notifications once the item is in the list.
  UINT state = (it.mask & LVIF_STATE) ? (it.state & it.stateMask) : 0;
  // An index past the end appends, so callers may pass a very large number. With a sorting style
  // the requested index is then replaced altogether.
  int at = std::min(it.iItem, count(s));
  if (cc::styleOf(h) & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) at = sortedPosition(h, s, textOf(item, 0));
  s.items.insert(s.items.begin() + at, std::move(item));
  // Keeps the anchor on the same item when the new one goes in at or before it.
  if (s.anchor >= at) ++s.anchor;
  updateScroll(h, s);
  cc::invalidate(h);
  notifyList(h, LVN_INSERTITEM, at, 0, 0, 0, 0, s.items[static_cast<size_t>(at)].lParam);
  // Checked again because the parent may have deleted items while handling LVN_INSERTITEM. The
  // state serves as its own mask, so bits are only set here.
  if (state && validItem(s, at)) setItemState(h, s, at, state, state);
  return at;
}

bool deleteItem(HWND h, ListView& s, int item) {
  if (!validItem(s, item)) return false;
  // Sent before the item is erased, so the parent can still read it and release whatever its item
  // data refers to.
  notifyList(h, LVN_DELETEITEM, item, 0, 0, 0, 0, s.items[static_cast<size_t>(item)].lParam);
  // The handler may itself have shortened the list; if the index is gone, the request counts as
  // done.
  if (!validItem(s, item)) return true;
  s.items.erase(s.items.begin() + item);
  // The anchor is an index, so it has to move down with the items behind the deleted one, and is
  // dropped when its own item goes.
  if (s.anchor == item) s.anchor = -1;
  else if (s.anchor > item) --s.anchor;
  updateScroll(h, s);
  cc::invalidate(h);
  return true;
}

void deleteAll(HWND h, ListView& s) {
  if (s.items.empty()) return;
  // A parent that answers TRUE wants no LVN_DELETEITEM per item.
  if (!notifyList(h, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0, 0)) {
    for (int i = 0; i < count(s); ++i)
      notifyList(h, LVN_DELETEITEM, i, 0, 0, 0, 0, s.items[static_cast<size_t>(i)].lParam);
  }
  // Cleared only after the notifications, so the items can still be queried while the parent
  // handles them.
  s.items.clear();
  s.anchor = -1;
  s.top = 0;
  updateScroll(h, s);
  cc::invalidate(h);
}

int nextItem(HWND h, const ListView& s, int start, UINT flags) {
  // With none of these flags `want` is 0 and every item matches, so the call simply steps to the
  // neighbouring item.
  UINT want = flags & (LVNI_SELECTED | LVNI_FOCUSED | LVNI_CUT | LVNI_DROPHILITED);
  auto matches = [&](int i) {
    UINT st = s.items[static_cast<size_t>(i)].state;
    return (st & want) == want;
  };
  if (flags & (LVNI_ABOVE | LVNI_TOLEFT)) {
    // Searches backwards from the item before `start`: 5 looks at 4 down to 0. A `start` past the
    // end is first pulled back to the end.
    for (int i = std::min(start, count(s)) - 1; i >= 0; --i)
      if (matches(i)) return i;
    return -1;
  }
  (void)h;
  // `start` itself is excluded and -1 begins at item 0. Passing each result back in as the next
  // start walks through the whole selection.
  for (int i = std::max(start + 1, 0); i < count(s); ++i)
    if (matches(i)) return i;
  return -1;
}

int findItem(const ListView& s, int start, const LVFINDINFOA& f) {
  int n = count(s);
  if (n == 0) return -1;
  // The search begins after `start`. With five items, start 2 and LVFI_WRAP the order is 3, 4, 0,
  // 1, 2, so the start item is tried last. Without wrapping the search ends after 4.
  int from = start + 1;
  for (int k = 0; k < n; ++k) {
    int i = from + k;
    if (i >= n) {
      if (!(f.flags & LVFI_WRAP)) break;
      i -= n;
    }
    const Item& it = s.items[static_cast<size_t>(i)];
    // A search by item data takes precedence: when this flag is set, the string flags are ignored.
    if (f.flags & LVFI_PARAM) {
      if (it.lParam == f.lParam) return i;
    } else if (f.flags & (LVFI_STRING | LVFI_PARTIAL)) {
      std::string want = cc::textIn(f.psz), have = textOf(it, 0);
      // Cuts the item's text to the length of the wanted one, which turns the comparison into a
      // prefix test: "ab" finds "ABC", while "abc" does not find "AB".
      if (f.flags & LVFI_PARTIAL) have = have.substr(0, want.size());
      if (compareNoCase(want, have) == 0) return i;
    }
  }
  return -1;
}

// Measures the widest text of the column. A text of 60 pixels needs 60 + 12 = 72, and 90 in the
// column of sub-item 0 with icons of 16. `col` must be a valid column.
int autoWidth(HWND h, const ListView& s, int col, bool useHeader) {
  HFONT font = fontOf(s);
  int sub = s.columns[static_cast<size_t>(col)].subItem;
  int w = 0;
  for (const Item& it : s.items) w = std::max(w, look::textWidth(font, textOf(it, sub)));
  w += 2 * kTextPad;
  if (sub == 0) w += iconWidth(s);
  if (useHeader) {
    w = std::max(w, look::textWidth(font, s.columns[static_cast<size_t>(col)].text) + 2 * kTextPad + 4);
    // The last column takes the rest of the width.
    if (col + 1 == static_cast<int>(s.columns.size())) {
      RECT c = cc::clientRect(h);
      // With a client width of 300 and the last column starting at 180, the column gets at least
      // 120.
      w = std::max(w, c.right - columnLeft(s, col));
    }
  }
  return w;
}

// Copies width, title and alignment from the column to the header. The header may report the
// change back as HDN_ITEMCHANGED; headerNotify then only stores the width and must not call this
// function, or the two would call each other without end.
void syncHeaderItem(const ListView& s, int col) {
  if (!s.header) return;
  const Column& c = s.columns[static_cast<size_t>(col)];
  HDITEMA hi{};
  hi.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
  hi.cxy = c.cx;
  // The field is not const because the same structure serves for reading; a set message only reads
  // the text.
  hi.pszText = const_cast<LPSTR>(c.text.c_str());
  hi.fmt = HDF_STRING | (c.fmt & LVCFMT_JUSTIFYMASK);
  SendMessageA(s.header, HDM_SETITEMA, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&hi));
}

bool setColumnWidth(HWND h, ListView& s, int col, int cx) {
  if (col < 0 || col >= static_cast<int>(s.columns.size())) return false;
  // The two autosize codes are negative numbers, so they must be resolved before the clamp to 0
  // further down.
  if (cx == LVSCW_AUTOSIZE) cx = autoWidth(h, s, col, false);
  else if (cx == LVSCW_AUTOSIZE_USEHEADER) cx = autoWidth(h, s, col, true);
  s.columns[static_cast<size_t>(col)].cx = std::max(0, cx);
  syncHeaderItem(s, col);
  layout(h, s);
  return true;
}

// Touches only the fields in the mask. A new column thus keeps its defaults and an existing one
// its present values.
void applyColumn(Column& c, const LVCOLUMNA& lc) {
  if (lc.mask & LVCF_FMT) c.fmt = lc.fmt;
  if (lc.mask & LVCF_WIDTH) c.cx = std::max(0, lc.cx);
  if (lc.mask & LVCF_TEXT) c.text = cc::textIn(lc.pszText);
  if (lc.mask & LVCF_SUBITEM) c.subItem = lc.iSubItem;
  if (lc.mask & LVCF_IMAGE) c.image = lc.iImage;
}

// ---- hit testing ----------------------------------------------------------------------

int hitTest(HWND h, const ListView& s, LVHITTESTINFO& info, bool subItems) {
  info.iItem = -1;
  info.iSubItem = 0;
  info.flags = 0;
  RECT c = cc::clientRect(h);
  int x = info.pt.x, y = info.pt.y;
  int top = headerHeight(h, s);
  // Points on the header count as above the list. The four flags can combine, for instance above
  // and to the left at once.
  if (y < top) info.flags |= LVHT_ABOVE;
  if (y >= c.bottom) info.flags |= LVHT_BELOW;
  if (x < 0) info.flags |= LVHT_TOLEFT;
  if (x >= c.right) info.flags |= LVHT_TORIGHT;
  if (info.flags) return -1;
  // With a header of 20, rows of 17 and top 5, y 60 gives 5 + 40 / 17 = 7.
  int row = s.top + (y - top) / rowHeight(s);
  int col = -1;
  // The left edge belongs to a column and the right edge to the next one, so a column of width 0
  // is never hit. `col` stays -1 to the right of the last column.
  for (int i = 0; i < static_cast<int>(s.columns.size()); ++i)
    if (x >= columnLeft(s, i) && x < columnLeft(s, i + 1)) col = i;
  if (!validItem(s, row)) {
    info.flags = LVHT_NOWHERE;
    return -1;
  }
  bool fullRow = (s.exStyle & LVS_EX_FULLROWSELECT) != 0;
  // The first column counts in every case. The others count only with full-row selection or when
  // the caller asked for sub-items, so a plain test elsewhere in the row reports nothing hit.
  bool onItem = col == 0 || (col > 0 && (fullRow || subItems));
  if (!onItem) {
    info.flags = LVHT_NOWHERE;
    if (subItems && col < 0) return -1;
    if (!subItems) return -1;
  }
  info.iItem = row;
  info.iSubItem = subItems ? std::max(col, 0) : 0;
  int icon = iconWidth(s);
  // Column 0 starts at x 0, so x can be compared with the icon width directly.
  info.flags = (col == 0 && icon && x < icon) ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
  return row;
}

// ---- painting -------------------------------------------------------------------------

COLORREF orSys(COLORREF c, int sys) { return c == CLR_DEFAULT || c == CLR_NONE ? GetSysColor(sys) : c; }

void paint(HWND h, ListView& s) {
  cc::PaintBuffer pb(h);
  HDC dc = pb.dc;
  RECT client = pb.rect();
  COLORREF back = orSys(s.bk, COLOR_WINDOW);
  HBRUSH backBrush = CreateSolidBrush(back);
  FillRect(dc, &client, backBrush);
  DeleteObject(backBrush);

  NMLVCUSTOMDRAW cd{};
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = client;
  // The answer decides which later stages the parent hears of: only the flags it returns here lead
  // to item and post-paint notifications.
  LRESULT want = cc::notify(h, NM_CUSTOMDRAW, &cd.nmcd.hdr);
  // Returns before the font is selected, so there is nothing to restore yet.
  if (want & CDRF_SKIPDEFAULT) return;

  HFONT font = fontOf(s);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  bool hasFocus = GetFocus() == h;
  // Without the focus the selection is hidden unless LVS_SHOWSELALWAYS is set; it is then drawn in
  // the grey button colours.
  bool showSel = hasFocus || (cc::styleOf(h) & LVS_SHOWSELALWAYS);
  bool fullRow = (s.exStyle & LVS_EX_FULLROWSELECT) != 0;
  int rowH = rowHeight(s);
  int top = headerHeight(h, s);
  int cols = static_cast<int>(s.columns.size());
  // The 2 extra rows cover the partly visible one at the bottom. With top 5 and room for 10 rows
  // the loop runs to item 16 at most.
  int last = std::min(count(s), s.top + (client.bottom - top) / rowH + 2);
  for (int i = s.top; i < last; ++i) {
    const Item& item = s.items[static_cast<size_t>(i)];
    RECT row = rowRect(h, s, i);
    bool selected = (item.state & LVIS_SELECTED) && showSel;
    COLORREF selBack = GetSysColor(hasFocus ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
    COLORREF selText = GetSysColor(hasFocus ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    COLORREF textColour = orSys(s.text, COLOR_WINDOWTEXT);
    COLORREF textBack = s.textBk;

    LRESULT itemWant = CDRF_DODEFAULT;
    if (want & CDRF_NOTIFYITEMDRAW) {
      NMLVCUSTOMDRAW icd{};
      icd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
      icd.nmcd.hdc = dc;
      icd.nmcd.rc = row;
      icd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(i);
      icd.nmcd.uItemState = (item.state & LVIS_SELECTED ? CDIS_SELECTED : 0) |
                            (item.state & LVIS_FOCUSED ? CDIS_FOCUS : 0);
      icd.nmcd.lItemlParam = item.lParam;
      icd.clrText = textColour;
      // The parent gets the real colour instead of CLR_DEFAULT. If it leaves the value alone, it
      // equals `back` and the cell fill below is skipped.
      icd.clrTextBk = textBack == CLR_DEFAULT ? back : textBack;
      itemWant = cc::notify(h, NM_CUSTOMDRAW, &icd.nmcd.hdr);
      // The handler may have shortened the list, so drawing stops once this row no longer exists.
      if (!validItem(s, i)) break;
      if (itemWant & CDRF_SKIPDEFAULT) continue;
      textColour = icd.clrText;
      textBack = icd.clrTextBk;
    }
    for (int col = 0; col < cols; ++col) {
      const Column& column = s.columns[static_cast<size_t>(col)];
      RECT cell = cellRect(h, s, i, col);
      if (cell.right <= cell.left) continue;
      COLORREF cellText = textColour, cellBack = textBack;
      // The item stage's answer governs this one: the parent must return the sub-item flag for
      // each row whose cells it wants to colour.
      if (itemWant & CDRF_NOTIFYSUBITEMDRAW) {
        NMLVCUSTOMDRAW scd{};
        scd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
        scd.nmcd.hdc = dc;
        scd.nmcd.rc = cell;
        scd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(i);
        scd.nmcd.lItemlParam = item.lParam;
        scd.iSubItem = column.subItem;
        scd.clrText = cellText;
        scd.clrTextBk = cellBack == CLR_DEFAULT ? back : cellBack;
        LRESULT r = cc::notify(h, NM_CUSTOMDRAW, &scd.nmcd.hdr);
        if (r & CDRF_SKIPDEFAULT) continue;
        cellText = scd.clrText;
        cellBack = scd.clrTextBk;
      }
      RECT label = cell;
      if (column.subItem == 0 && s.images[LVSIL_SMALL]) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(s.images[LVSIL_SMALL], &cx, &cy);
        // An item without an image has a negative index. The label is shifted all the same, so
        // that texts line up down the column.
        if (item.image >= 0)
          ImageList_Draw(s.images[LVSIL_SMALL], item.image, dc, cell.left + 1, cell.top + (rowH - cy) / 2,
                         ILD_TRANSPARENT);
        label.left += cx + 2;
      }
      bool highlight = selected && (fullRow || col == 0);
      if (highlight) {
        // The highlight starts at the label, leaving the icon uncovered.
        RECT hl = label;
        if (fullRow && col > 0) hl.left = cell.left;
        HBRUSH b = CreateSolidBrush(selBack);
        FillRect(dc, &hl, b);
        DeleteObject(b);
        // On a selected cell the system's highlight colour wins over a text colour chosen by the
        // parent.
        cellText = selText;
      } else if (cellBack != CLR_DEFAULT && cellBack != CLR_NONE && cellBack != back) {
        HBRUSH b = CreateSolidBrush(cellBack);
        FillRect(dc, &label, b);
        DeleteObject(b);
      }
      RECT tr = label;
      InflateRect(&tr, -kTextPad, 0);
      int align = column.fmt & LVCFMT_JUSTIFYMASK;
      // DT_NOPREFIX makes an ampersand in the data appear as it is instead of underlining the next
      // letter.
      UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS |
                    (align == LVCFMT_CENTER ? DT_CENTER : align == LVCFMT_RIGHT ? DT_RIGHT : DT_LEFT);
      SetTextColor(dc, cellText);
      std::string text = textOf(item, column.subItem);
      DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &tr, format);
    }
    if (s.exStyle & LVS_EX_GRIDLINES) {
      HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
      HGDIOBJ oldPen = SelectObject(dc, pen);
      MoveToEx(dc, 0, row.bottom - 1, nullptr);
      LineTo(dc, std::max(totalWidth(s), client.right), row.bottom - 1);
      SelectObject(dc, oldPen);
      DeleteObject(pen);
    }
    if (hasFocus && (item.state & LVIS_FOCUSED)) {
      RECT fr = fullRow ? RECT{0, row.top, totalWidth(s), row.bottom} : cellRect(h, s, i, 0);
      if (!fullRow && s.images[LVSIL_SMALL]) fr.left += iconWidth(s);
      look::drawFocus(dc, fr);
    }
    if (itemWant & CDRF_NOTIFYPOSTPAINT) {
      NMLVCUSTOMDRAW pcd{};
      pcd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
      pcd.nmcd.hdc = dc;
      pcd.nmcd.rc = row;
      pcd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(i);
      pcd.nmcd.lItemlParam = item.lParam;
      cc::notify(h, NM_CUSTOMDRAW, &pcd.nmcd.hdr);
      if (!validItem(s, i)) break;
    }
  }
  if (s.exStyle & LVS_EX_GRIDLINES) {
    // Column dividers run the whole height under the header.
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    for (int col = 1; col <= cols; ++col) {
      // Puts the divider on the last pixel of the column to its left: widths of 50 and 80 give
      // lines at x 49 and 129.
      int x = columnLeft(s, col) - 1;
      MoveToEx(dc, x, top, nullptr);
      LineTo(dc, x, client.bottom);
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
  // The font belongs to the list's owner or the system, so it is taken out of the DC before
  // painting ends.
  SelectObject(dc, oldFont);
  if (want & CDRF_NOTIFYPOSTPAINT) {
    NMLVCUSTOMDRAW pcd{};
    pcd.nmcd.dwDrawStage = CDDS_POSTPAINT;
    pcd.nmcd.hdc = dc;
    pcd.nmcd.rc = client;
    cc::notify(h, NM_CUSTOMDRAW, &pcd.nmcd.hdr);
  }
}

// ---- input ----------------------------------------------------------------------------

void mouseDown(HWND h, ListView& s, LPARAM l, WPARAM keys, bool right) {
  // The focus comes first, so its notification reaches the parent before any selection change from
  // this click.
  SetFocus(h);
  LVHITTESTINFO info{};
  info.pt = POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  int item = hitTest(h, s, info, false);
  bool multi = !(cc::styleOf(h) & LVS_SINGLESEL);
  if (item < 0) {
    // A press on empty space clears the selection but leaves the focused item alone. A right press
    // with Ctrl keeps the selection.
    if (!(right && (keys & MK_CONTROL))) setItemState(h, s, -1, 0, LVIS_SELECTED);
  } else if (multi && (keys & MK_CONTROL) && !right) {
    UINT st = s.items[static_cast<size_t>(item)].state;
    // Toggles the selection: the mask always holds both bits, so leaving LVIS_SELECTED out of the
    // state clears it. The item takes the focus either way.
    setItemState(h, s, item, (st & LVIS_SELECTED) ? LVIS_FOCUSED : (LVIS_SELECTED | LVIS_FOCUSED),
                 LVIS_SELECTED | LVIS_FOCUSED);
    s.anchor = item;
  } else if (multi && (keys & MK_SHIFT) && !right) {
    selectRange(h, s, s.anchor >= 0 ? s.anchor : item, item);
  } else if (right && (s.items[static_cast<size_t>(item)].state & LVIS_SELECTED)) {
    // A right press on an item that is already selected only moves the focus, so a context menu
    // can act on the whole selection.
    setItemState(h, s, item, LVIS_FOCUSED, LVIS_FOCUSED);
  } else {
    selectOnly(h, s, item);
    s.anchor = item;
  }
}

void moveFocus(HWND h, ListView& s, int to) {
  if (count(s) == 0) return;
  // The keys may ask for rows beyond either end; they stop at the first or last item.
  to = std::clamp(to, 0, count(s) - 1);
  bool multi = !(cc::styleOf(h) & LVS_SINGLESEL);
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  if (multi && shift) {
    selectRange(h, s, s.anchor >= 0 ? s.anchor : to, to);
  } else if (multi && ctrl) {
    // Ctrl moves the focus without selecting, so that Ctrl+Space can then add or remove single
    // items.
    setItemState(h, s, to, LVIS_FOCUSED, LVIS_FOCUSED);
  } else {
    selectOnly(h, s, to);
    s.anchor = to;
  }
  ensureVisible(h, s, to, false);
}

void keyDown(HWND h, ListView& s, WPARAM vk) {
  NMLVKEYDOWN nm{};
  nm.wVKey = static_cast<WORD>(vk);
  cc::notify(h, LVN_KEYDOWN, &nm.hdr);
  // Read after the notification, because the parent may change the focus or the list while
  // handling the key.
  int cur = focused(s);
  int page = perPage(h, s);
  switch (vk) {
    // Without a focused item the movement keys start at item 0, except End, which goes to the
    // last.
    case VK_DOWN: moveFocus(h, s, cur < 0 ? 0 : cur + 1); break;
    case VK_UP: moveFocus(h, s, cur < 0 ? 0 : cur - 1); break;
    case VK_HOME: moveFocus(h, s, 0); break;
    case VK_END: moveFocus(h, s, count(s) - 1); break;
    // Moves one row less than a page, so one row of the old page stays in view: from 3 with a page
    // of 10 to 12.
    case VK_NEXT: moveFocus(h, s, cur < 0 ? 0 : cur + page - 1); break;
    case VK_PRIOR: moveFocus(h, s, cur < 0 ? 0 : cur - page + 1); break;
    case VK_SPACE:
      if (validItem(s, cur)) {
        // Ctrl+Space toggles the focused item when several may be selected; a plain Space only
        // ever selects it and leaves the others as they are.
        if (GetKeyState(VK_CONTROL) < 0 && !(cc::styleOf(h) & LVS_SINGLESEL))
          setItemState(h, s, cur, (s.items[static_cast<size_t>(cur)].state & LVIS_SELECTED) ? 0 : LVIS_SELECTED,
                       LVIS_SELECTED);
        else
          setItemState(h, s, cur, LVIS_SELECTED, LVIS_SELECTED);
      }
      break;
    case VK_RETURN: cc::notifySimple(h, NM_RETURN); break;
    default: break;
  }
}

void vscroll(HWND h, ListView& s, WORD code) {
  int page = perPage(h, s);
  int top = s.top;
  switch (code) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    case SB_PAGEUP: top -= page; break;
    case SB_PAGEDOWN: top += page; break;
    case SB_TOP: top = 0; break;
    // One past the last item is more than the limit, but scrollTo brings it back to the last page.
    case SB_BOTTOM: top = count(s); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO si{};
      si.cbSize = sizeof si;
      // The scroll message carries only 16 bits of position; asking for the track position gives
      // the full 32, which long lists need.
      si.fMask = SIF_TRACKPOS;
      GetScrollInfo(h, SB_VERT, &si);
      top = si.nTrackPos;
      break;
    }
    default: return;
  }
  scrollTo(h, s, top);
}

LRESULT create(HWND h, ListView& s) {
  // The size of 1 by 1 is only a start; layout gives the header its real place.
  s.header = CreateWindowExA(0, WC_HEADERA, "", WS_CHILD | WS_VISIBLE | HDS_BUTTONS, 0, 0, 1, 1, h, nullptr,
                             nullptr, nullptr);
  if (cc::styleOf(h) & LVS_NOSORTHEADER)
    SetWindowLongA(s.header, GWL_STYLE, GetWindowLongA(s.header, GWL_STYLE) & ~static_cast<LONG>(HDS_BUTTONS));
  layout(h, s);
  return 0;
}

LRESULT headerNotify(HWND h, ListView& s, const NMHDR* hdr) {
  auto* nm = reinterpret_cast<const NMHEADERA*>(hdr);
  switch (hdr->code) {
    case HDN_ITEMCLICKA:
      if (nm->iItem >= 0 && nm->iItem < static_cast<int>(s.columns.size()))
        notifyList(h, LVN_COLUMNCLICK, -1, nm->iItem, 0, 0, 0, 0);
      return 0;
    case HDN_ITEMCHANGEDA:
      if (nm->pitem && (nm->pitem->mask & HDI_WIDTH) && nm->iItem >= 0 &&
          nm->iItem < static_cast<int>(s.columns.size())) {
        // The header already has this width, so it is only stored here and not sent back.
        s.columns[static_cast<size_t>(nm->iItem)].cx = nm->pitem->cxy;
        cc::invalidate(h);
      }
      return 0;
    case HDN_DIVIDERDBLCLICKA:
      if (nm->iItem >= 0 && nm->iItem < static_cast<int>(s.columns.size()))
        setColumnWidth(h, s, nm->iItem, LVSCW_AUTOSIZE);
      return 0;
    default:
      return 0;
  }
}

LRESULT itemRectMsg(HWND h, ListView& s, int item, RECT* r, int sub, bool subItem) {
  if (!r || !validItem(s, item)) return FALSE;
  // On input r->left holds the LVIR_ code, so it must be read before the rectangle is overwritten.
  int code = r->left;
  RECT row = rowRect(h, s, item);
  if (subItem && sub > 0) {
    // Looks for the column that shows the sub-item, since its position can differ from the
    // sub-item number after columns were inserted or deleted.
    for (int c = 0; c < static_cast<int>(s.columns.size()); ++c)
      if (s.columns[static_cast<size_t>(c)].subItem == sub) {
        *r = cellRect(h, s, item, c);
        return TRUE;
      }
    return FALSE;
  }
  RECT first = s.columns.empty() ? RECT{0, row.top, 0, row.bottom} : cellRect(h, s, item, 0);
  int icon = iconWidth(s);
  switch (code) {
    // Icon and label split column 0 without a gap: with an icon width of 18, the icon takes x 0 to
    // 18 and the label the rest.
    case LVIR_ICON: *r = RECT{first.left, row.top, first.left + icon, row.bottom}; break;
    case LVIR_LABEL: *r = RECT{first.left + icon, row.top, first.right, row.bottom}; break;
    case LVIR_SELECTBOUNDS:
      *r = (s.exStyle & LVS_EX_FULLROWSELECT) ? RECT{0, row.top, totalWidth(s), row.bottom} : first;
      break;
    default: *r = RECT{0, row.top, totalWidth(s), row.bottom}; break;
  }
  return TRUE;
}

}  // namespace

// Dispatches the window messages. A case that returns has dealt with the message completely; one
// that breaks also lets DefWindowProcA handle it, as creation, sizing and destruction do.
LRESULT listViewProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_CREATE:
      create(h, *gLists.get(h));
      break;
    // The last message a window receives, so the state can go here and no later handler needs it.
    case WM_NCDESTROY: {
      ListView& s = *gLists.get(h);
      // The list destroys the image lists it still holds unless LVS_SHAREIMAGELISTS leaves them to
      // the application.
      if (!(cc::styleOf(h) & LVS_SHAREIMAGELISTS))
        for (HIMAGELIST& list : s.images)
          if (list) ImageList_Destroy(list);
      gLists.drop(h);
      break;
    }
    case WM_SIZE:
      layout(h, *gLists.get(h));
      break;
    case WM_ERASEBKGND:
      // Claims the background is erased; paint fills the whole client area, and erasing first
      // would only flicker.
      return 1;
    case WM_PAINT:
      paint(h, *gLists.get(h));
      return 0;
    case WM_SETFONT: {
      ListView& s = *gLists.get(h);
      s.font = reinterpret_cast<HFONT>(w);
      // The header uses the same font, and its height and the row height may change with it, hence
      // the layout afterwards.
      if (s.header) SendMessageA(s.header, WM_SETFONT, w, l);
      layout(h, s);
      return 0;
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(gLists.get(h)->font);
    case WM_GETDLGCODE:
      // Asks a dialog to leave arrow keys and characters to the list instead of moving between
      // controls with them.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The selection colours and the focus rectangle depend on the focus, so the rows have to be
      // drawn again.
      cc::invalidate(h);
      cc::notifySimple(h, m == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      ListView& s = *gLists.get(h);
      mouseDown(h, s, l, w, false);
      LVHITTESTINFO info{};
      info.pt = POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      s.clickItem = hitTest(h, s, info, true);
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      ListView& s = *gLists.get(h);
      LVHITTESTINFO info{};
      info.pt = POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      int item = hitTest(h, s, info, true);
      notifyActivate(h, m == WM_LBUTTONUP ? NM_CLICK : NM_RCLICK, item, item >= 0 ? info.iSubItem : -1, info.pt);
      return 0;
    }
    case WM_RBUTTONDOWN:
      mouseDown(h, *gLists.get(h), l, w, true);
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
      ListView& s = *gLists.get(h);
      LVHITTESTINFO info{};
      info.pt = POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      int item = hitTest(h, s, info, true);
      notifyActivate(h, m == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_RDBLCLK, item, item >= 0 ? info.iSubItem : -1,
                     info.pt);
      return 0;
    }
    case WM_KEYDOWN:
      keyDown(h, *gLists.get(h), w);
      return 0;
    case WM_VSCROLL:
      vscroll(h, *gLists.get(h), LOWORD(w));
      return 0;
    case WM_MOUSEWHEEL: {
      ListView& s = *gLists.get(h);
      // One wheel notch of 120 towards the user's front moves the top up by 3 rows, and -240 moves
      // it down by 6.
      scrollTo(h, s, s.top - 3 * GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA);
      return 0;
    }
    case WM_NOTIFY: {
      ListView& s = *gLists.get(h);
      auto* hdr = reinterpret_cast<const NMHDR*>(l);
      // Only the list's own header is listened to; notifications from any other window get 0.
      if (hdr && hdr->hwndFrom == s.header) return headerNotify(h, s, hdr);
      return 0;
    }

    // ---- columns
    case LVM_INSERTCOLUMNA: {
      ListView& s = *gLists.get(h);
      auto* lc = reinterpret_cast<const LVCOLUMNA*>(l);
      if (!lc) return -1;
      int at = std::min(static_cast<int>(w), static_cast<int>(s.columns.size()));
      if (static_cast<int>(w) < 0) return -1;
      Column c;
      // Set before applyColumn, so that a sub-item given by the caller replaces this default.
      c.subItem = at;
      applyColumn(c, *lc);
      if (at == 0) c.fmt = (c.fmt & ~LVCFMT_JUSTIFYMASK) | LVCFMT_LEFT;  // the first column is always left-aligned
      s.columns.insert(s.columns.begin() + at, c);
      if (s.header) {
        HDITEMA hi{};
        hi.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
        hi.cxy = c.cx;
        hi.pszText = const_cast<LPSTR>(s.columns[static_cast<size_t>(at)].text.c_str());
        hi.fmt = HDF_STRING | (c.fmt & LVCFMT_JUSTIFYMASK);
        SendMessageA(s.header, HDM_INSERTITEMA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&hi));
      }
      layout(h, s);
      return at;
    }
    case LVM_DELETECOLUMN: {
      ListView& s = *gLists.get(h);
      if (w >= s.columns.size()) return FALSE;
      // The items' texts stay as they are. The remaining columns keep their sub-item numbers, so
      // after deleting column 1 of 0, 1, 2 the last column still shows sub-item 2.
      s.columns.erase(s.columns.begin() + static_cast<std::ptrdiff_t>(w));
      if (s.header) SendMessageA(s.header, HDM_DELETEITEM, w, 0);
      layout(h, s);
      return TRUE;
    }
    case LVM_GETCOLUMNA: {
      ListView& s = *gLists.get(h);
      auto* lc = reinterpret_cast<LVCOLUMNA*>(l);
      if (!lc || w >= s.columns.size()) return FALSE;
      const Column& c = s.columns[w];
      if (lc->mask & LVCF_FMT) lc->fmt = c.fmt;
      if (lc->mask & LVCF_WIDTH) lc->cx = c.cx;
      if (lc->mask & LVCF_TEXT) cc::copyOut(c.text, lc->pszText, lc->cchTextMax);
      if (lc->mask & LVCF_SUBITEM) lc->iSubItem = c.subItem;
      if (lc->mask & LVCF_IMAGE) lc->iImage = c.image;
      if (lc->mask & LVCF_ORDER) lc->iOrder = static_cast<int>(w);
      return TRUE;
    }
    case LVM_SETCOLUMNA: {
      ListView& s = *gLists.get(h);
      auto* lc = reinterpret_cast<const LVCOLUMNA*>(l);
      if (!lc || w >= s.columns.size()) return FALSE;
      applyColumn(s.columns[w], *lc);
      syncHeaderItem(s, static_cast<int>(w));
      layout(h, s);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
      ListView& s = *gLists.get(h);
      return w < s.columns.size() ? s.columns[w].cx : 0;
    }
    case LVM_SETCOLUMNWIDTH:
      // The low word is sign-extended through SHORT, so the autosize codes -1 and -2 arrive as
      // negative numbers and not as 65535 and 65534.
      return setColumnWidth(h, *gLists.get(h), static_cast<int>(w), static_cast<SHORT>(LOWORD(l)));
    case LVM_GETHEADER:
      return reinterpret_cast<LRESULT>(gLists.get(h)->header);

    // ---- items
    case LVM_GETITEMCOUNT:
      return count(*gLists.get(h));
    case LVM_SETITEMCOUNT:
      return TRUE;
    case LVM_INSERTITEMA: {
      auto* it = reinterpret_cast<const LVITEMA*>(l);
      return it ? insertItem(h, *gLists.get(h), *it) : -1;
    }
    case LVM_DELETEITEM:
      return deleteItem(h, *gLists.get(h), static_cast<int>(w));
    case LVM_DELETEALLITEMS:
      deleteAll(h, *gLists.get(h));
      return TRUE;
    case LVM_GETITEMA: {
      ListView& s = *gLists.get(h);
      auto* it = reinterpret_cast<LVITEMA*>(l);
      if (!it || !validItem(s, it->iItem)) return FALSE;
      fillItem(s, it->iItem, *it);
      return TRUE;
    }
    case LVM_SETITEMA: {
      auto* it = reinterpret_cast<const LVITEMA*>(l);
      return it ? setItem(h, *gLists.get(h), *it) : FALSE;
    }
    case LVM_GETITEMTEXTA: {
      ListView& s = *gLists.get(h);
      auto* it = reinterpret_cast<LVITEMA*>(l);
      if (!it || !validItem(s, static_cast<int>(w))) return 0;
      return cc::copyOut(textOf(s.items[w], it->iSubItem), it->pszText, it->cchTextMax);
    }
    case LVM_SETITEMTEXTA: {
      ListView& s = *gLists.get(h);
      auto* it = reinterpret_cast<const LVITEMA*>(l);
      if (!it || !validItem(s, static_cast<int>(w)) || it->iSubItem < 0) return FALSE;
      setText(s.items[w], it->iSubItem, cc::textIn(it->pszText));
      invalidateItem(h, s, static_cast<int>(w));
      return TRUE;
    }
    case LVM_SETITEMSTATE: {
      auto* it = reinterpret_cast<const LVITEMA*>(l);
      if (!it) return FALSE;
      ListView& s = *gLists.get(h);
      // A wParam of -1 must stay -1 here, as it addresses all items.
      int item = static_cast<int>(static_cast<INT_PTR>(w));
      bool ok = setItemState(h, s, item, it->state, it->stateMask);
      // Selecting an item by message also makes it the start of the next Shift range. The index -1
      // fails the check and leaves the anchor alone.
      if (ok && validItem(s, item) && (it->stateMask & it->state & LVIS_SELECTED)) s.anchor = item;
      return ok;
    }
    case LVM_GETITEMSTATE: {
      ListView& s = *gLists.get(h);
      if (!validItem(s, static_cast<int>(w))) return 0;
      return s.items[w].state & static_cast<UINT>(l);
    }
    case LVM_GETNEXTITEM:
      return nextItem(h, *gLists.get(h), static_cast<int>(static_cast<INT_PTR>(w)), static_cast<UINT>(l));
    case LVM_GETSELECTEDCOUNT: {
      ListView& s = *gLists.get(h);
      return std::count_if(s.items.begin(), s.items.end(), [](const Item& it) { return it.state & LVIS_SELECTED; });
    }
    case LVM_GETSELECTIONMARK:
      return gLists.get(h)->anchor;
    case LVM_SETSELECTIONMARK: {
      ListView& s = *gLists.get(h);
      int old = s.anchor;
      // Stored without a range check. selectRange only compares it with indexes, so an anchor past
      // the end selects up to the last item.
      s.anchor = static_cast<int>(l);
      return old;
    }
    case LVM_FINDITEMA: {
      auto* f = reinterpret_cast<const LVFINDINFOA*>(l);
      return f ? findItem(*gLists.get(h), static_cast<int>(static_cast<INT_PTR>(w)), *f) : -1;
    }
    case LVM_SORTITEMS:
    case LVM_SORTITEMSEX: {
      ListView& s = *gLists.get(h);
      auto cmp = reinterpret_cast<PFNLVCOMPARE>(l);
      if (!cmp) return FALSE;
      if (m == LVM_SORTITEMS) {
        // LVM_SORTITEMS hands the callback the item data of both items. The sort is stable, so
        // items the callback calls equal keep their order.
        std::stable_sort(s.items.begin(), s.items.end(), [&](const Item& a, const Item& b) {
          return cmp(a.lParam, b.lParam, static_cast<LPARAM>(w)) < 0;
        });
      } else {
        // Compares by the items' indexes before the sort.
        std::vector<int> order(s.items.size());
        // Sorts a list of indexes rather than the items, so the items stay put while the callback
        // looks them up by index. They are moved into the new order only once all comparisons are
        // done.
        for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return cmp(a, b, static_cast<LPARAM>(w)) < 0; });
        std::vector<Item> sorted;
        sorted.reserve(order.size());
        for (int i : order) sorted.push_back(std::move(s.items[static_cast<size_t>(i)]));
        s.items = std::move(sorted);
      }
      // The anchor is an index and would point at a different item after the sort. Selection and
      // focus need no such care, as they move with the items.
      s.anchor = -1;
      cc::invalidate(h);
      return TRUE;
    }

    // ---- view
    case LVM_ENSUREVISIBLE:
      ensureVisible(h, *gLists.get(h), static_cast<int>(w), l != 0);
      return TRUE;
    case LVM_SCROLL: {
      ListView& s = *gLists.get(h);
      int dy = static_cast<int>(l);
      int rows = dy / rowHeight(s);
      // The distance is given in pixels and rounded away from zero, so a small one still scrolls.
      // With rows of 17, 20 gives 2 rows and -5 gives -1.
      if (dy % rowHeight(s)) rows += dy > 0 ? 1 : -1;
      scrollTo(h, s, s.top + rows);
      return TRUE;
    }
    case LVM_GETTOPINDEX:
      return gLists.get(h)->top;
    case LVM_GETCOUNTPERPAGE:
      return perPage(h, *gLists.get(h));
    case LVM_GETITEMRECT:
      return itemRectMsg(h, *gLists.get(h), static_cast<int>(w), reinterpret_cast<RECT*>(l), 0, false);
    case LVM_GETSUBITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(l);
      if (!r) return FALSE;
      // On input r->top holds the sub-item number and r->left the LVIR_ code.
      return itemRectMsg(h, *gLists.get(h), static_cast<int>(w), r, r->top, true);
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(l);
      if (!info) return -1;
      return hitTest(h, *gLists.get(h), *info, m == LVM_SUBITEMHITTEST);
    }
    case LVM_GETVIEWRECT: {
      ListView& s = *gLists.get(h);
      auto* r = reinterpret_cast<RECT*>(l);
      if (!r) return FALSE;
      *r = RECT{0, 0, totalWidth(s), headerHeight(h, s) + count(s) * rowHeight(s)};
      return TRUE;
    }
    case LVM_GETORIGIN: {
      auto* p = reinterpret_cast<POINT*>(l);
      if (p) *p = POINT{0, 0};
      return FALSE;  // report view has no origin
    }
    case LVM_GETSTRINGWIDTHA:
      return look::textWidth(fontOf(*gLists.get(h)), cc::textIn(reinterpret_cast<LPCSTR>(l)));
    case LVM_REDRAWITEMS:
    case LVM_UPDATE:
    case LVM_ARRANGE:
      cc::invalidate(h);
      return TRUE;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      ListView& s = *gLists.get(h);
      DWORD old = s.exStyle;
      // A mask of 0 means that all bits are replaced; otherwise only the bits in the mask change.
      DWORD mask = w ? static_cast<DWORD>(w) : 0xFFFFFFFFu;
      s.exStyle = (s.exStyle & ~mask) | (static_cast<DWORD>(l) & mask);
      cc::invalidate(h);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return gLists.get(h)->exStyle;
    case LVM_SETIMAGELIST: {
      ListView& s = *gLists.get(h);
      if (w > 2) return 0;
      HIMAGELIST old = s.images[w];
      s.images[w] = reinterpret_cast<HIMAGELIST>(l);
      layout(h, s);
      // The previous list goes back to the caller and is not destroyed here; from now on the list
      // no longer refers to it.
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST: {
      ListView& s = *gLists.get(h);
      return w <= 2 ? reinterpret_cast<LRESULT>(s.images[w]) : 0;
    }
    case LVM_SETBKCOLOR:
    case LVM_SETTEXTCOLOR:
    case LVM_SETTEXTBKCOLOR: {
      ListView& s = *gLists.get(h);
      COLORREF& c = m == LVM_SETBKCOLOR ? s.bk : m == LVM_SETTEXTCOLOR ? s.text : s.textBk;
      c = static_cast<COLORREF>(l);
      cc::invalidate(h);
      return TRUE;
    }
    case LVM_GETBKCOLOR:
      return orSys(gLists.get(h)->bk, COLOR_WINDOW);
    case LVM_GETTEXTCOLOR:
      return orSys(gLists.get(h)->text, COLOR_WINDOWTEXT);
    case LVM_GETTEXTBKCOLOR: {
      COLORREF c = gLists.get(h)->textBk;
      // CLR_NONE is returned as it is, so the caller can tell a transparent text background from
      // the default, which reads as the list's background colour.
      return c == CLR_DEFAULT ? orSys(gLists.get(h)->bk, COLOR_WINDOW) : c;
    }
    default:
      break;
  }
  return DefWindowProcA(h, m, w, l);
}

}  // namespace vistrel::win32::ctl
