// List boxes: strings or item values, sorted or not, owner-drawn rows of a
// fixed height, single, multiple and extended selection, scrolling, mouse
// and keyboard selection. The same procedure runs the drop-down list of
// combo boxes (LBS_COMBOBOX, a top-level "ComboLBox" window).
#include "ctl_listbox.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "control_look.h"
#include "control_procs.h"
#include "ctl_scroll.h"
#include "ctl_state.h"
#include "win32/dialog.h"

namespace vistrel::win32::ctl {

namespace {

struct Item {
  std::string text;
  ULONG_PTR data = 0;
  bool selected = false;
};

struct ListBox {
  std::vector<Item> items;
  int sel = -1;     // single selection: the selected item
  int caret = 0;    // the focus item
  int anchor = 0;   // extended selection: where a Shift range starts
  int top = 0;
  int itemHeight = 0;
  HFONT font = nullptr;
  bool focus = false;
  bool tracking = false;
  bool pressChanged = false;  // the press being tracked changed the selection
  bool redraw = true;
  bool wantsBar = false;  // made with WS_VSCROLL: the bar shows while needed
  HWND combo = nullptr;   // LBS_COMBOBOX: the combo box it drops from
};

StateMap<ListBox>& lists() {
  static StateMap<ListBox> m;
  return m;
}

bool ownerDraw(DWORD s) { return (s & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool hasStrings(DWORD s) { return !ownerDraw(s) || (s & LBS_HASSTRINGS); }
bool multi(DWORD s) { return (s & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool inCombo(DWORD s) { return (s & LBS_COMBOBOX) != 0; }

int count(const ListBox& b) { return static_cast<int>(b.items.size()); }

int visibleRows(HWND h, const ListBox& b) {
  RECT r = contentRect(h);
  int rows = b.itemHeight > 0 ? (r.bottom - r.top) / b.itemHeight : 1;
  return std::max(rows, 1);
}

int maxTop(HWND h, const ListBox& b) { return std::max(0, count(b) - visibleRows(h, b)); }

void notify(HWND h, WORD code) {
  DWORD s = styleOf(h);
  if (inCombo(s)) return;
  if (s & LBS_NOTIFY) look::notifyParent(h, code);
}

void updateBar(HWND h, ListBox& b) {
  if (b.wantsBar) {
    bool need = count(b) > visibleRows(h, b);
    if (need != windowBarShown(h, SB_VERT) && !(styleOf(h) & LBS_DISABLENOSCROLL)) ShowScrollBar(h, SB_VERT, need);
  }
  b.top = std::clamp(b.top, 0, maxTop(h, b));
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, count(b) - 1),
                static_cast<UINT>(visibleRows(h, b)), b.top, 0};
  SetScrollInfo(h, SB_VERT, &si, FALSE);
}

void refresh(HWND h, ListBox& b) {
  updateBar(h, b);
  if (b.redraw) InvalidateRect(h, nullptr, TRUE);
}

void setTop(HWND h, ListBox& b, int top) {
  top = std::clamp(top, 0, maxTop(h, b));
  if (top == b.top) return;
  b.top = top;
  refresh(h, b);
}

void ensureVisible(HWND h, ListBox& b, int index) {
  if (index < 0 || index >= count(b)) return;
  int rows = visibleRows(h, b);
  if (index < b.top) setTop(h, b, index);
  else if (index >= b.top + rows) setTop(h, b, index - rows + 1);
}

RECT itemRect(HWND h, const ListBox& b, int index) {
  RECT c = contentRect(h);
  int y = c.top + (index - b.top) * b.itemHeight;
  return {c.left, y, c.right, y + b.itemHeight};
}

// The item under a client point, clamped into the list; `outside` tells
// whether the point was past the items.
int itemAt(HWND h, const ListBox& b, POINT p, bool* outside) {
  RECT c = contentRect(h);
  if (count(b) == 0) {
    if (outside) *outside = true;
    return 0;
  }
  int row = p.y >= c.top ? (p.y - c.top) / std::max(1, b.itemHeight) : -1;
  int index = b.top + row;
  bool out = p.y < c.top || p.x < c.left || p.x >= c.right || index >= count(b) || p.y >= c.bottom;
  if (outside) *outside = out;
  return std::clamp(index, 0, count(b) - 1);
}

bool lessText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; }

int insertAt(HWND h, ListBox& b, int index, LPARAM l) {
  DWORD s = styleOf(h);
  Item it;
  if (hasStrings(s)) it.text = l ? reinterpret_cast<const char*>(l) : "";
  else it.data = static_cast<ULONG_PTR>(l);
  if (index < 0) {
    index = count(b);
    if ((s & LBS_SORT) && hasStrings(s))
      index = static_cast<int>(std::upper_bound(b.items.begin(), b.items.end(), it,
                                                [](const Item& x, const Item& y) { return lessText(x.text, y.text); }) -
                               b.items.begin());
  }
  if (index > count(b)) return LB_ERR;
  b.items.insert(b.items.begin() + index, std::move(it));
  if (b.sel >= index) ++b.sel;
  if (b.caret >= index && count(b) > 1) ++b.caret;
  refresh(h, b);
  return index;
}

void deleteItemNote(HWND h, const Item& item, int index) {
  if (!ownerDraw(styleOf(h))) return;
  HWND parent = GetParent(h);
  if (!parent || inCombo(styleOf(h))) return;
  DELETEITEMSTRUCT d{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(h)), static_cast<UINT>(index), h, item.data};
  SendMessageA(parent, WM_DELETEITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
}

LRESULT deleteAt(HWND h, ListBox& b, int index) {
  if (index < 0 || index >= count(b)) return LB_ERR;
  Item gone = b.items[static_cast<size_t>(index)];
  b.items.erase(b.items.begin() + index);
  if (b.sel == index) b.sel = -1;
  else if (b.sel > index) --b.sel;
  if (b.caret > index) --b.caret;
  b.caret = std::clamp(b.caret, 0, std::max(0, count(b) - 1));
  deleteItemNote(h, gone, index);
  refresh(h, b);
  return count(b);
}

void reset(HWND h, ListBox& b) {
  std::vector<Item> gone;
  gone.swap(b.items);
  b.sel = -1;
  b.caret = b.anchor = b.top = 0;
  for (size_t i = 0; i < gone.size(); ++i) deleteItemNote(h, gone[i], static_cast<int>(i));
  refresh(h, b);
}

int find(HWND h, const ListBox& b, int start, LPARAM l, bool exact) {
  int n = count(b);
  if (n == 0) return LB_ERR;
  bool strings = hasStrings(styleOf(h));
  std::string want = strings && l ? reinterpret_cast<const char*>(l) : "";
  int from = (start < 0 || start >= n) ? 0 : start + 1;
  for (int k = 0; k < n; ++k) {
    int i = (from + k) % n;
    const Item& it = b.items[static_cast<size_t>(i)];
    if (!strings) {
      if (it.data == static_cast<ULONG_PTR>(l)) return i;
      continue;
    }
    if (exact ? strcasecmp(it.text.c_str(), want.c_str()) == 0
              : strncasecmp(it.text.c_str(), want.c_str(), want.size()) == 0)
      return i;
  }
  return LB_ERR;
}

// Single selection: selects `index` (-1: none). Returns whether it changed.
bool selectSingle(HWND h, ListBox& b, int index) {
  if (index >= count(b)) index = -1;
  bool changed = b.sel != index;
  b.sel = index;
  if (index >= 0) b.caret = index;
  if (changed && b.redraw) InvalidateRect(h, nullptr, FALSE);
  return changed;
}

bool selectRange(HWND h, ListBox& b, int from, int to, bool clearOthers) {
  if (from > to) std::swap(from, to);
  bool changed = false;
  for (int i = 0; i < count(b); ++i) {
    bool want = i >= from && i <= to ? true : (clearOthers ? false : b.items[static_cast<size_t>(i)].selected);
    if (b.items[static_cast<size_t>(i)].selected != want) {
      b.items[static_cast<size_t>(i)].selected = want;
      changed = true;
    }
  }
  if (changed && b.redraw) InvalidateRect(h, nullptr, FALSE);
  return changed;
}

bool isSelected(HWND h, const ListBox& b, int i) {
  if (multi(styleOf(h))) return b.items[static_cast<size_t>(i)].selected;
  return b.sel == i;
}

void measure(HWND h, ListBox& b) {
  b.itemHeight = look::lineHeight(b.font);
  DWORD s = styleOf(h);
  if (!ownerDraw(s)) return;
  HWND parent = GetParent(h);
  if (!parent || inCombo(s)) return;
  MEASUREITEMSTRUCT mi{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(h)), 0, 0, static_cast<UINT>(b.itemHeight), 0};
  RECT c{};
  GetClientRect(h, &c);
  mi.itemWidth = static_cast<UINT>(c.right);
  SendMessageA(parent, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
  if (mi.itemHeight > 0 && mi.itemHeight < 256) b.itemHeight = static_cast<int>(mi.itemHeight);
}

void paintItem(HWND h, ListBox& b, HDC dc, int i, bool enabled) {
  RECT r = itemRect(h, b, i);
  const Item& it = b.items[static_cast<size_t>(i)];
  bool selected = isSelected(h, b, i);
  bool focusHere = b.focus && b.caret == i;
  DWORD s = styleOf(h);
  if (ownerDraw(s) && !inCombo(s)) {
    DRAWITEMSTRUCT di{};
    di.CtlType = ODT_LISTBOX;
    di.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
    di.itemID = static_cast<UINT>(i);
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState = (selected ? ODS_SELECTED : 0u) | (focusHere ? ODS_FOCUS : 0u) | (enabled ? 0u : ODS_DISABLED);
    di.hwndItem = h;
    di.hDC = dc;
    di.rcItem = r;
    di.itemData = it.data;
    if (HWND parent = GetParent(h)) SendMessageA(parent, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    return;
  }
  RECT tr = r;
  tr.left += 2;
  UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | ((s & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0u);
  if (selected && enabled) {
    look::fillColour(dc, r, COLOR_HIGHLIGHT);
    look::drawText(dc, it.text, tr, format, b.font, false, COLOR_HIGHLIGHTTEXT);
  } else {
    look::drawTextInDcColour(dc, it.text, tr, format, b.font, !enabled);
  }
  if (focusHere) look::drawFocus(dc, r);
}

void paint(HWND h, ListBox& b, HDC dc) {
  RECT client{};
  GetClientRect(h, &client);
  HBRUSH brush = look::controlColours(h, dc, WM_CTLCOLORLISTBOX, COLOR_WINDOW);
  RECT content = contentRect(h);
  FillRect(dc, &content, brush);
  bool enabled = IsWindowEnabled(h);
  int saved = SaveDC(dc);
  IntersectClipRect(dc, content.left, content.top, content.right, content.bottom);
  int rows = visibleRows(h, b) + 1;
  for (int i = b.top; i < count(b) && i < b.top + rows; ++i) paintItem(h, b, dc, i, enabled);
  if (b.focus && count(b) == 0 && !ownerDraw(styleOf(h))) {
    RECT r{content.left, content.top, content.right, content.top + b.itemHeight};
    look::drawFocus(dc, r);
  }
  RestoreDC(dc, saved);
  paintWindowBars(h, dc);
}

// A selection made by the user: the parent hears LBN_SELCHANGE (or the
// combo box its own message).
void userChanged(HWND h, ListBox& b) {
  if (inCombo(styleOf(h))) {
    if (HWND combo = b.combo) SendMessageA(combo, kComboListSelChange, 0, reinterpret_cast<LPARAM>(h));
    return;
  }
  notify(h, LBN_SELCHANGE);
}

// Moves the caret by the user (keys); selects as the style says.
void moveCaret(HWND h, ListBox& b, int to, bool shift, bool ctrl) {
  if (count(b) == 0) return;
  to = std::clamp(to, 0, count(b) - 1);
  DWORD s = styleOf(h);
  bool changed = false;
  if (s & LBS_MULTIPLESEL) {
    b.caret = to;
    InvalidateRect(h, nullptr, FALSE);
  } else if (s & LBS_EXTENDEDSEL) {
    b.caret = to;
    if (shift) changed = selectRange(h, b, b.anchor, to, !ctrl);
    else if (!ctrl) {
      b.anchor = to;
      changed = selectRange(h, b, to, to, true);
    }
    InvalidateRect(h, nullptr, FALSE);
  } else {
    changed = selectSingle(h, b, to);
  }
  ensureVisible(h, b, to);
  if (changed) userChanged(h, b);
}

void mouseSelect(HWND h, ListBox& b, int index, WPARAM keys, bool down) {
  DWORD s = styleOf(h);
  bool changed = false;
  if (s & LBS_MULTIPLESEL) {
    if (!down) return;
    auto& it = b.items[static_cast<size_t>(index)];
    it.selected = !it.selected;
    b.caret = index;
    changed = true;
    InvalidateRect(h, nullptr, FALSE);
  } else if (s & LBS_EXTENDEDSEL) {
    if (down && (keys & MK_CONTROL) && !(keys & MK_SHIFT)) {
      auto& it = b.items[static_cast<size_t>(index)];
      it.selected = !it.selected;
      b.anchor = index;
      changed = true;
      InvalidateRect(h, nullptr, FALSE);
    } else {
      if (down && !(keys & MK_SHIFT)) b.anchor = index;
      changed = selectRange(h, b, b.anchor, index, !(keys & MK_CONTROL));
    }
    b.caret = index;
    InvalidateRect(h, nullptr, FALSE);
  } else {
    changed = selectSingle(h, b, index);
  }
  if (!changed) return;
  b.pressChanged = true;
  userChanged(h, b);
}

LRESULT onKey(HWND h, ListBox& b, WPARAM vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  int rows = visibleRows(h, b);
  int from = multi(styleOf(h)) ? b.caret : (b.sel < 0 ? (vk == VK_DOWN ? -1 : 0) : b.sel);
  switch (vk) {
    case VK_UP: moveCaret(h, b, from - 1, shift, ctrl); break;
    case VK_DOWN: moveCaret(h, b, from + 1, shift, ctrl); break;
    case VK_PRIOR: moveCaret(h, b, from - std::max(1, rows - 1), shift, ctrl); break;
    case VK_NEXT: moveCaret(h, b, from + std::max(1, rows - 1), shift, ctrl); break;
    case VK_HOME: moveCaret(h, b, 0, shift, ctrl); break;
    case VK_END: moveCaret(h, b, count(b) - 1, shift, ctrl); break;
    case VK_SPACE:
      if ((styleOf(h) & LBS_MULTIPLESEL) && count(b) > 0) {
        auto& it = b.items[static_cast<size_t>(b.caret)];
        it.selected = !it.selected;
        InvalidateRect(h, nullptr, FALSE);
        userChanged(h, b);
      }
      break;
    case VK_RETURN:
      if (inCombo(styleOf(h)))
        if (HWND combo = b.combo) SendMessageA(combo, kComboListDone, 1, reinterpret_cast<LPARAM>(h));
      break;
    case VK_ESCAPE:
      if (inCombo(styleOf(h)))
        if (HWND combo = b.combo) SendMessageA(combo, kComboListDone, 0, reinterpret_cast<LPARAM>(h));
      break;
    default: break;
  }
  return 0;
}

// Typing a character selects the next item that starts with it.
void onChar(HWND h, ListBox& b, WPARAM ch) {
  if (ch < 0x20 || ch >= 0x7F || !hasStrings(styleOf(h)) || count(b) == 0) return;
  int start = multi(styleOf(h)) ? b.caret : b.sel;
  char prefix[2] = {static_cast<char>(ch), 0};
  int i = find(h, b, start, reinterpret_cast<LPARAM>(prefix), false);
  if (i >= 0) moveCaret(h, b, i, false, false);
}

void onScroll(HWND h, ListBox& b, WPARAM w) {
  int rows = visibleRows(h, b);
  switch (LOWORD(w)) {
    case SB_LINEUP: setTop(h, b, b.top - 1); break;
    case SB_LINEDOWN: setTop(h, b, b.top + 1); break;
    case SB_PAGEUP: setTop(h, b, b.top - std::max(1, rows - 1)); break;
    case SB_PAGEDOWN: setTop(h, b, b.top + std::max(1, rows - 1)); break;
    case SB_TOP: setTop(h, b, 0); break;
    case SB_BOTTOM: setTop(h, b, maxTop(h, b)); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: setTop(h, b, static_cast<SHORT>(HIWORD(w))); break;
    default: break;
  }
}

LRESULT copyText(const std::string& text, LPARAM l) {
  if (!l) return LB_ERR;
  std::memcpy(reinterpret_cast<char*>(l), text.c_str(), text.size() + 1);
  return static_cast<LRESULT>(text.size());
}

}  // namespace

const char* comboListClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSA wc{};
    wc.style = CS_SAVEBITS | CS_DBLCLKS;
    wc.lpfnWndProc = listProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "ComboLBox";
    RegisterClassA(&wc);
  });
  return "ComboLBox";
}

LRESULT listProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_NCDESTROY) {
    lists().drop(h);
    forgetWindowBars(h);
    return DefWindowProcA(h, m, w, l);
  }
  auto bp = lists().get(h);
  ListBox& b = *bp;
  if (b.itemHeight == 0) b.itemHeight = look::lineHeight(b.font);
  DWORD style = styleOf(h);
  int n = count(b);
  auto valid = [&](WPARAM i) { return static_cast<INT_PTR>(i) >= 0 && static_cast<INT_PTR>(i) < n; };
  switch (m) {
    case WM_CREATE: {
      b.wantsBar = (style & WS_VSCROLL) != 0;
      // A drop-down list is owned by the combo box's top-level window; the
      // combo box itself comes as the creation parameter.
      if (inCombo(style) && l) b.combo = static_cast<HWND>(reinterpret_cast<const CREATESTRUCTA*>(l)->lpCreateParams);
      measure(h, b);
      if (!(style & LBS_NOINTEGRALHEIGHT) && !inCombo(style) && b.itemHeight > 0) {
        RECT wr{}, content = contentRect(h);
        GetWindowRect(h, &wr);
        int extra = (content.bottom - content.top) % b.itemHeight;
        if (extra && content.bottom - content.top > b.itemHeight)
          SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left, wr.bottom - wr.top - extra,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      updateBar(h, b);
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING: return insertAt(h, b, -1, l);
    case LB_INSERTSTRING: return insertAt(h, b, static_cast<int>(static_cast<INT_PTR>(w)) < 0 ? n : static_cast<int>(w), l);
    case LB_DELETESTRING: return deleteAt(h, b, static_cast<int>(static_cast<INT_PTR>(w)));
    case LB_RESETCONTENT: reset(h, b); return 0;
    case LB_GETCOUNT: return n;
    case LB_INITSTORAGE: b.items.reserve(b.items.size() + w); return static_cast<LRESULT>(b.items.capacity());
    case LB_GETCURSEL:
      if (multi(style)) return n ? b.caret : LB_ERR;
      return b.sel >= 0 ? b.sel : LB_ERR;
    case LB_SETCURSEL: {
      if (multi(style)) return LB_ERR;
      int i = valid(w) ? static_cast<int>(w) : -1;
      selectSingle(h, b, i);
      ensureVisible(h, b, i);
      return i >= 0 ? i : LB_ERR;
    }
    case LB_GETTOPINDEX: return b.top;
    case LB_SETTOPINDEX:
      if (!valid(w) && !(n == 0 && w == 0)) return LB_ERR;
      setTop(h, b, static_cast<int>(w));
      return 0;
    case LB_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(l);
      if (!r || (!valid(w) && !(n == 0 && w == 0))) return LB_ERR;
      *r = itemRect(h, b, static_cast<int>(w));
      return 1;
    }
    case LB_ITEMFROMPOINT: {
      bool outside = false;
      int i = itemAt(h, b, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}, &outside);
      return MAKELONG(i, outside ? 1 : 0);
    }
    case LB_GETTEXT:
      if (!valid(w)) return LB_ERR;
      if (hasStrings(style)) return copyText(b.items[w].text, l);
      if (!l) return LB_ERR;
      {
        // Item values of lists without strings are 32-bit, and callers give
        // a buffer of that size.
        auto value = static_cast<DWORD>(b.items[w].data);
        std::memcpy(reinterpret_cast<void*>(l), &value, sizeof value);
      }
      return sizeof(DWORD);
    case LB_GETTEXTLEN:
      if (!valid(w)) return LB_ERR;
      return hasStrings(style) ? static_cast<LRESULT>(b.items[w].text.size()) : static_cast<LRESULT>(sizeof(DWORD));
    case LB_SETITEMDATA:
      if (!valid(w)) return LB_ERR;
      b.items[w].data = static_cast<ULONG_PTR>(l);
      return TRUE;
    case LB_GETITEMDATA:
      if (!valid(w)) return LB_ERR;
      return static_cast<LRESULT>(b.items[w].data);
    case LB_FINDSTRING: return find(h, b, static_cast<int>(static_cast<INT_PTR>(w)), l, false);
    case LB_FINDSTRINGEXACT: return find(h, b, static_cast<int>(static_cast<INT_PTR>(w)), l, true);
    case LB_SELECTSTRING: {
      int i = find(h, b, static_cast<int>(static_cast<INT_PTR>(w)), l, false);
      if (i < 0) return LB_ERR;
      if (multi(style)) {
        selectRange(h, b, i, i, false);
        b.caret = i;
      } else {
        selectSingle(h, b, i);
      }
      ensureVisible(h, b, i);
      return i;
    }
    case LB_GETSEL:
      if (!valid(w)) return LB_ERR;
      return isSelected(h, b, static_cast<int>(w)) ? 1 : 0;
    case LB_SETSEL: {
      if (!multi(style)) return LB_ERR;
      int i = static_cast<int>(static_cast<INT_PTR>(l));
      if (i == -1) {
        for (auto& it : b.items) it.selected = w != 0;
      } else if (i >= 0 && i < n) {
        b.items[static_cast<size_t>(i)].selected = w != 0;
        b.caret = i;
      } else {
        return LB_ERR;
      }
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
      if (!multi(style) || n == 0) return LB_ERR;
      int from = m == LB_SELITEMRANGE ? LOWORD(l) : static_cast<int>(w);
      int to = m == LB_SELITEMRANGE ? HIWORD(l) : static_cast<int>(l);
      bool on = m == LB_SELITEMRANGE ? w != 0 : from <= to;
      if (from > to) std::swap(from, to);
      for (int i = std::max(0, from); i <= std::min(to, n - 1); ++i) b.items[static_cast<size_t>(i)].selected = on;
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case LB_GETSELCOUNT: {
      if (!multi(style)) return LB_ERR;
      return std::count_if(b.items.begin(), b.items.end(), [](const Item& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
      if (!multi(style)) return LB_ERR;
      auto* out = reinterpret_cast<int*>(l);
      int got = 0;
      for (int i = 0; i < n && got < static_cast<int>(w); ++i)
        if (b.items[static_cast<size_t>(i)].selected) {
          if (out) out[got] = i;
          ++got;
        }
      return got;
    }
    case LB_SETCARETINDEX:
      if (!valid(w)) return LB_ERR;
      b.caret = static_cast<int>(w);
      ensureVisible(h, b, b.caret);
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case LB_GETCARETINDEX: return n ? b.caret : 0;
    case LB_SETANCHORINDEX:
      if (!valid(w)) return LB_ERR;
      b.anchor = static_cast<int>(w);
      return 0;
    case LB_GETANCHORINDEX: return b.anchor;
    case LB_SETITEMHEIGHT: {
      int height = LOWORD(l);
      if (height <= 0 || height > 255) return LB_ERR;
      b.itemHeight = height;
      refresh(h, b);
      return 0;
    }
    case LB_GETITEMHEIGHT: return b.itemHeight;
    case LB_SETCOUNT: return LB_ERR;
    case WM_SETFONT:
      b.font = reinterpret_cast<HFONT>(w);
      if (!ownerDraw(style)) b.itemHeight = look::lineHeight(b.font);
      updateBar(h, b);
      if (l) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(b.font);
    case WM_SETREDRAW:
      b.redraw = w != 0;
      if (b.redraw) refresh(h, b);
      return 0;
    case WM_SIZE: updateBar(h, b); InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: look::paintWindow(h, [&](HDC dc) { paint(h, b, dc); }); return 0;
    case WM_SETFOCUS:
      b.focus = true;
      InvalidateRect(h, nullptr, FALSE);
      notify(h, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      b.focus = false;
      InvalidateRect(h, nullptr, FALSE);
      notify(h, LBN_KILLFOCUS);
      return 0;
    case WM_VSCROLL: onScroll(h, b, w); return 0;
    case WM_MOUSEWHEEL: setTop(h, b, b.top - GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA * 3); return 0;
    case WM_KEYDOWN: return onKey(h, b, w);
    case WM_CHAR: onChar(h, b, w); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (windowBarMouse(h, m, w, l)) return 0;
      POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      if (inCombo(style)) {
        RECT c{};
        GetClientRect(h, &c);
        if (!PtInRect(&c, p)) {
          // A press outside the drop-down list ends it without a choice.
          if (HWND combo = b.combo) SendMessageA(combo, kComboListDone, 0, reinterpret_cast<LPARAM>(h));
          return 0;
        }
      } else if (GetFocus() != h) {
        SetFocus(h);
      }
      bool outside = false;
      int i = itemAt(h, b, p, &outside);
      if (n == 0 || outside) return 0;
      if (m == WM_LBUTTONDBLCLK && !inCombo(style)) {
        notify(h, LBN_DBLCLK);
        return 0;
      }
      b.pressChanged = false;
      mouseSelect(h, b, i, w, true);
      b.tracking = true;
      if (!inCombo(style)) SetCapture(h);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (windowBarMouse(h, m, w, l)) return 0;
      POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      bool outside = false;
      int i = itemAt(h, b, p, &outside);
      if (n == 0) return 0;
      if (inCombo(style)) {
        // The drop-down list follows the mouse.
        if (!outside && selectSingle(h, b, i)) userChanged(h, b);
        return 0;
      }
      if (!b.tracking || (style & LBS_MULTIPLESEL)) return 0;
      RECT c = contentRect(h);
      if (p.y < c.top) setTop(h, b, b.top - 1);
      else if (p.y >= c.bottom) setTop(h, b, b.top + 1);
      i = itemAt(h, b, p, nullptr);
      mouseSelect(h, b, i, w & ~static_cast<WPARAM>(MK_CONTROL), false);
      ensureVisible(h, b, i);
      return 0;
    }
    case WM_LBUTTONUP: {
      if (windowBarMouse(h, m, w, l)) return 0;
      if (inCombo(style)) {
        POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        RECT c{};
        GetClientRect(h, &c);
        if (PtInRect(&c, p) && n > 0)
          if (HWND combo = b.combo) SendMessageA(combo, kComboListDone, 1, reinterpret_cast<LPARAM>(h));
        return 0;
      }
      if (b.tracking) {
        b.tracking = false;
        if (GetCapture() == h) ReleaseCapture();
        // A click tells the parent of the selection even when it stays
        // as it was, as on Windows: a click on the selected row of a list
        // is a choice of it again.
        if (!b.pressChanged && n > 0) userChanged(h, b);
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      windowBarMouse(h, m, w, l);
      b.tracking = false;
      return 0;
    default: return DefWindowProcA(h, m, w, l);
  }
}

}  // namespace vistrel::win32::ctl
