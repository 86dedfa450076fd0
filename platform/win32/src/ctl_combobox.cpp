// Combo boxes: a drop-down list (CBS_DROPDOWNLIST) or an edit with a
// drop-down list (CBS_DROPDOWN; CBS_SIMPLE is drawn the same way). The items
// live in the list box that serves as the drop-down: a top-level
// "ComboLBox" window owned by the combo box, shown below it on the desktop.
#include <algorithm>
#include <string>

#include "control_look.h"
#include "control_procs.h"
#include "ctl_listbox.h"
#include "ctl_state.h"
#include "win32/dialog.h"

namespace vistrel::win32::ctl {

namespace {

// A combo box is run here as one window procedure over two helper windows, the list that holds the
// items and, unless the style is CBS_DROPDOWNLIST, an edit. comboProc looks up the Combo state of
// its window and turns most CB_* messages into the matching LB_* messages for the list. Keys reach
// comboKey from the box itself or from the subclassed edit, and lead to drop, closeUp or
// userSelect. drop remembers the selection and shows the list; closeUp hides it and either keeps
// the highlighted item or restores the remembered one. The selection itself lives in the list, so
// curSel asks for it each time.
constexpr int kEditId = 1001;

struct Combo {
  // Null until WM_CREATE has made the list, and again after WM_DESTROY.
  HWND list = nullptr;
  // Stays null for CBS_DROPDOWNLIST; the code tests this handle to tell the two kinds of box
  // apart.
  HWND edit = nullptr;
  // The edit's procedure from before it was subclassed; comboEditProc passes messages on to it.
  WNDPROC editProc = nullptr;
  bool dropped = false;
  // Selection when the list opened, -1 for none. closeUp restores it on cancel and compares
  // against it to decide whether CBN_SELCHANGE is due.
  int selAtDrop = -1;
  HFONT font = nullptr;
  // Set only for a box without an edit, where paint uses it to draw the highlight.
  bool focus = false;
  // Room for the open list in pixels; placeList shows fewer rows when there are fewer items.
  int dropHeight = 100;
  bool extendedUi = false;
  // A lower bound: the list is never narrower than the box, so 0 means the width of the box.
  int droppedWidth = 0;
};

StateMap<Combo>& combos() {
  static StateMap<Combo> m;
  return m;
}

// The low two style bits hold the kind as a number, not as separate flags, so they are compared as
// a whole.
bool isDropList(HWND h) { return (styleOf(h) & 3) == CBS_DROPDOWNLIST; }

// Height of the closed box: a 13 pixel line gives 21.
int selfHeight(const Combo& c) { return look::lineHeight(c.font) + 8; }
int buttonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

// The arrow button in client coordinates, 2 pixels inside the edges. A client area of 100 by 21
// with a 17 pixel scroll bar width gives left 81, top 2, right 98, bottom 19. In a very narrow box
// the left edge stops at the client's left.
RECT buttonRect(HWND h) {
  RECT r{};
  GetClientRect(h, &r);
  return {std::max(r.left, r.right - 2 - buttonWidth()), r.top + 2, r.right - 2, r.bottom - 2};
}

void notify(HWND h, WORD code) { look::notifyParent(h, code); }

int curSel(const Combo& c) { return static_cast<int>(SendMessageA(c.list, LB_GETCURSEL, 0, 0)); }

// Gives an empty string for no selection, a failed call or an empty item. The buffer has one byte
// more than the length because LB_GETTEXT also writes the closing null, which the resize then cuts
// off.
std::string itemText(const Combo& c, int i) {
  if (i < 0) return {};
  LRESULT n = SendMessageA(c.list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  LRESULT got = SendMessageA(c.list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
  s.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return s;
}

// What the combo box shows: the edit's text, or the selected item.
std::string displayText(HWND h, const Combo& c) {
  if (c.edit) return look::windowText(c.edit);
  return itemText(c, curSel(c));
}

// Shows the selection: in the edit (all of it selected), or drawn.
void showSelection(HWND h, Combo& c) {
  std::string text = itemText(c, curSel(c));
  if (c.edit) {
    // With nothing selected the edit keeps its text, which may be something the user typed.
    // Callers that want it emptied do so themselves, as CB_SETCURSEL does.
    if (curSel(c) >= 0) {
      SetWindowTextA(c.edit, text.c_str());
      SendMessageA(c.edit, EM_SETSEL, 0, -1);
    }
  } else {
    // Goes straight to DefWindowProcA to store the window text; sending WM_SETTEXT to the box
    // would enter comboProc, which searches the list and calls back here.
    DefWindowProcA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  InvalidateRect(h, nullptr, FALSE);
}

// Sizes the list to whole rows and puts it under the box, or above it when it would pass the
// bottom of the screen and fits above.
void placeList(HWND h, Combo& c) {
  RECT wr{};
  GetWindowRect(h, &wr);
  int count = static_cast<int>(SendMessageA(c.list, LB_GETCOUNT, 0, 0));
  int item = static_cast<int>(SendMessageA(c.list, LB_GETITEMHEIGHT, 0, 0));
  // At least one row, even for an empty list, and 2 pixels for the border. Three items of 16
  // pixels with a dropHeight of 100 give min(3, 6) rows, so 3 * 16 + 2 = 50. The inner max keeps
  // the division from meeting a zero height.
  int height = std::max(1, std::min(count, std::max(1, c.dropHeight / std::max(1, item)))) * item + 2;
  int width = std::max<int>(c.droppedWidth, wr.right - wr.left);
  int y = wr.bottom;
  // On a screen 600 high, a box from 560 to 581 with a list of 50 would end at 631, so the list
  // opens at 510 instead. If there is no room above either, it stays below.
  if (y + height > GetSystemMetrics(SM_CYSCREEN) && wr.top - height >= 0) y = wr.top - height;
  SetWindowPos(c.list, HWND_TOPMOST, wr.left, y, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

void drop(HWND h, Combo& c) {
  if (c.dropped || !IsWindowEnabled(h)) return;
  // Sent before the selection and the item count are read, so a parent that fills the list on
  // CBN_DROPDOWN gets the right size and selection.
  notify(h, CBN_DROPDOWN);
  // The parent may have destroyed the box while handling the notification.
  if (!IsWindow(h)) return;
  c.dropped = true;
  // Taken before the edit's text is looked up. If the text names item 2 while nothing was
  // selected, this stays -1: accepting then counts as a change, and cancelling goes back to no
  // selection.
  c.selAtDrop = curSel(c);
  if (c.edit && c.selAtDrop < 0) {
    // The list opens at the item the edit's text names.
    std::string text = look::windowText(c.edit);
    LRESULT i = SendMessageA(c.list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
    if (i >= 0) SendMessageA(c.list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
  }
  placeList(h, c);
  int sel = curSel(c);
  if (sel >= 0) SendMessageA(c.list, LB_SETTOPINDEX, static_cast<WPARAM>(sel), 0);
  // With the capture, the list gets mouse messages for clicks outside it too.
  SetCapture(c.list);
  InvalidateRect(h, nullptr, FALSE);
}

// Ends the drop-down: `chose` keeps the highlighted item as the selection,
// else the selection goes back to what it was.
void closeUp(HWND h, Combo& c, bool chose) {
  if (!c.dropped) return;
  // Cleared before anything else, since the calls below send messages and notify the parent; a
  // closeUp reached from one of them returns at once.
  c.dropped = false;
  if (GetCapture() == c.list) ReleaseCapture();
  ShowWindow(c.list, SW_HIDE);
  InvalidateRect(h, nullptr, FALSE);
  int sel = curSel(c);
  if (!chose) {
    // A remembered -1 clears the selection again.
    SendMessageA(c.list, LB_SETCURSEL, static_cast<WPARAM>(c.selAtDrop), 0);
    notify(h, CBN_SELENDCANCEL);
    notify(h, CBN_CLOSEUP);
    return;
  }
  bool changedSel = sel != c.selAtDrop;
  // The shown text is updated before the parent is told, so a handler that reads the box gets the
  // new text.
  if (changedSel) showSelection(h, c);
  notify(h, CBN_SELENDOK);
  notify(h, CBN_CLOSEUP);
  if (changedSel) notify(h, CBN_SELCHANGE);
  // Only on acceptance. When the list closes because the focus went elsewhere, closeUp is called
  // with chose false and must not pull the focus back.
  if (c.edit) SetFocus(c.edit);
}

// A selection the user moved with the keys while the list is closed.
void userSelect(HWND h, Combo& c, int index) {
  int count = static_cast<int>(SendMessageA(c.list, LB_GETCOUNT, 0, 0));
  // An empty list must leave here, because clamp needs an upper bound that is not below the lower
  // one.
  if (count == 0) return;
  index = std::clamp(index, 0, count - 1);
  // Pressing Up on the first item ends here, with no CBN_SELCHANGE for a selection that did not
  // move.
  if (index == curSel(c)) return;
  SendMessageA(c.list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  showSelection(h, c);
  notify(h, CBN_SELCHANGE);
}

// The keys of a combo box, from itself or from its edit. True when used.
bool comboKey(HWND h, Combo& c, UINT m, WPARAM vk, LPARAM l) {
  // Bit 29 of a key message's lParam is set while Alt is held.
  bool alt = m == WM_SYSKEYDOWN || (l & (1 << 29));
  if (vk == VK_F4 || ((vk == VK_DOWN || vk == VK_UP) && alt)) {
    if (c.dropped) closeUp(h, c, true);
    else drop(h, c);
    return true;
  }
  if (c.dropped) {
    // With the list open, Enter accepts and Escape cancels, while the movement keys go to the
    // list, which moves its own highlight. Other keys return false, so typing still reaches the
    // edit.
    if (vk == VK_RETURN) closeUp(h, c, true);
    else if (vk == VK_ESCAPE) closeUp(h, c, false);
    else if (vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT || vk == VK_HOME || vk == VK_END)
      SendMessageA(c.list, WM_KEYDOWN, vk, l);
    else return false;
    return true;
  }
  // With the list closed, the keys change the selection directly. userSelect clamps the index, so
  // the steps below need no bounds checks: Page Up from item 3 asks for -5 and gets 0, and Down
  // with no selection goes from -1 to 0.
  int sel = curSel(c);
  int count = static_cast<int>(SendMessageA(c.list, LB_GETCOUNT, 0, 0));
  switch (vk) {
    case VK_UP:
    case VK_LEFT:
      // Left and Right move the caret when there is an edit, as do Home and End further down, so
      // they are left to it. Up and Down step through the items in both kinds of box.
      if (c.edit && vk == VK_LEFT) return false;
      userSelect(h, c, sel < 0 ? 0 : sel - 1);
      return true;
    case VK_DOWN:
    case VK_RIGHT:
      if (c.edit && vk == VK_RIGHT) return false;
      userSelect(h, c, sel + 1);
      return true;
    case VK_PRIOR: if (c.edit) return false; userSelect(h, c, sel - 8); return true;
    case VK_NEXT: if (c.edit) return false; userSelect(h, c, sel + 8); return true;
    case VK_HOME: if (c.edit) return false; userSelect(h, c, 0); return true;
    case VK_END: if (c.edit) return false; userSelect(h, c, count - 1); return true;
    default: return false;
  }
}

// Stands in front of the edit's own procedure. It offers key presses to comboKey first and passes
// on what is not used; the state may already be gone, so the pointer is tested before each use.
LRESULT comboEditProc(HWND e, UINT m, WPARAM w, LPARAM l) {
  HWND h = GetParent(e);
  auto cp = combos().find(h);
  WNDPROC base = cp && cp->editProc ? cp->editProc : editProc;
  if (cp && (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) && comboKey(h, *cp, m, w, l)) return 0;
  if (cp && m == WM_CHAR && cp->dropped && (w == 13 || w == 27)) return 0;
  if (cp && m == WM_KILLFOCUS) {
    // The edit finishes losing the focus before the list closes and the parent hears of it.
    LRESULT r = CallWindowProcA(base, e, m, w, l);
    HWND to = reinterpret_cast<HWND>(w);
    // Focus moving to the list is part of using the drop-down, so it stays open; any other target
    // cancels it.
    if (cp->dropped && to != cp->list) closeUp(h, *cp, false);
    // Focus passing between the edit and its own combo box is not reported to the parent, here or
    // under WM_SETFOCUS.
    if (to != h) notify(h, CBN_KILLFOCUS);
    return r;
  }
  if (cp && m == WM_SETFOCUS) {
    LRESULT r = CallWindowProcA(base, e, m, w, l);
    if (reinterpret_cast<HWND>(w) != h) notify(h, CBN_SETFOCUS);
    return r;
  }
  if (m == WM_GETDLGCODE) {
    LRESULT code = CallWindowProcA(base, e, m, w, l);
    // In a dialog, Enter and Escape would otherwise go to the default and cancel buttons. While
    // the list is open the edit claims all keys, so that comboKey sees these two.
    return cp && cp->dropped ? code | DLGC_WANTALLKEYS : code;
  }
  return CallWindowProcA(base, e, m, w, l);
}

void paint(HWND h, Combo& c, HDC dc) {
  RECT client{};
  GetClientRect(h, &client);
  bool enabled = IsWindowEnabled(h);
  // The message chosen here lets the parent set colours as for an edit or for a list box,
  // according to the kind of box.
  HBRUSH brush = look::controlColours(h, dc, c.edit ? WM_CTLCOLOREDIT : WM_CTLCOLORLISTBOX,
                                      enabled ? COLOR_WINDOW : COLOR_3DFACE);
  RECT inner = look::drawFrame(dc, client, look::Frame::Sunken);
  FillRect(dc, &inner, brush);
  RECT button = buttonRect(h);
  look::drawArrowButton(dc, button, look::Arrow::Down, c.dropped, !enabled);
  // The edit is a child window and paints its own text, so the frame and the button are enough.
  if (c.edit) return;
  RECT text{inner.left + 1, inner.top + 1, button.left - 1, inner.bottom - 1};
  std::string s = displayText(h, c);
  // An open list shows the highlight itself, so the field is drawn plain until it closes.
  bool focus = c.focus && !c.dropped;
  if (focus) {
    look::fillColour(dc, text, COLOR_HIGHLIGHT);
    RECT t = text;
    t.left += 2;
    look::drawText(dc, s, t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, c.font, false, COLOR_HIGHLIGHTTEXT);
    look::drawFocus(dc, text);
  } else {
    RECT t = text;
    t.left += 2;
    // Uses the text colour already set in the DC, which keeps a colour chosen by the parent; the
    // focused branch uses the system highlight colours instead.
    look::drawTextInDcColour(dc, s, t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, c.font, !enabled);
  }
}

void create(HWND h, Combo& c, const CREATESTRUCTA* cs) {
  DWORD style = styleOf(h);
  c.font = nullptr;
  int self = selfHeight(c);
  // The height given at creation covers the box and its open list. With 13 pixel lines, a height
  // of 200 leaves 200 - 21 = 179 for the list; a height of 21 leaves 0, and the minimum of four
  // lines, 52, applies.
  c.dropHeight = std::max(cs ? cs->cy - self : 0, look::lineHeight(nullptr) * 4);
  DWORD listStyle = WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_COMBOBOX | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY;
  if (style & CBS_SORT) listStyle |= LBS_SORT;
  if (style & CBS_HASSTRINGS) listStyle |= LBS_HASSTRINGS;
  if (style & CBS_OWNERDRAWFIXED) listStyle |= LBS_OWNERDRAWFIXED;
  if (style & CBS_OWNERDRAWVARIABLE) listStyle |= LBS_OWNERDRAWVARIABLE;
  // The box is passed as the owner and again as the creation parameter. The size is provisional,
  // as placeList sets the real one at each drop.
  c.list = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, comboListClass(), "", listStyle, 0, 0, 100, 100, h,
                           nullptr, cs ? cs->hInstance : nullptr, h);
  if (!isDropList(h)) {
    RECT r{};
    GetClientRect(h, &r);
    DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
    if (style & CBS_UPPERCASE) editStyle |= ES_UPPERCASE;
    if (style & CBS_LOWERCASE) editStyle |= ES_LOWERCASE;
    // The window's initial title becomes the edit's text. The 10 by 10 size is replaced by
    // layoutChildren.
    c.edit = CreateWindowExA(0, "EDIT", cs && cs->lpszName ? cs->lpszName : "", editStyle, 3, 3, 10, 10, h,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), cs ? cs->hInstance : nullptr,
                             nullptr);
    if (c.edit)
      c.editProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(c.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(comboEditProc)));
  }
}

// Fits the edit between the frame and the button: a client area of 100 by 21 with the button at 81
// gives an edit 77 wide and 15 high. The minimum of 1 keeps a tiny box from asking for a negative
// size.
void layoutChildren(HWND h, Combo& c) {
  if (!c.edit) return;
  RECT r{};
  GetClientRect(h, &r);
  RECT b = buttonRect(h);
  MoveWindow(c.edit, 3, 3, std::max(1, static_cast<int>(b.left - 4)), std::max(1, static_cast<int>(r.bottom - 6)), TRUE);
}

}  // namespace

LRESULT comboProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Handled before the state is fetched below, so that the last message removes the state and does
  // not touch it again.
  if (m == WM_NCDESTROY) {
    combos().drop(h);
    return DefWindowProcA(h, m, w, l);
  }
  auto cp = combos().get(h);
  Combo& c = *cp;
  // Passes wParam and lParam on unchanged, which works because the LB_* messages used take the
  // same parameters as their CB_* counterparts. Without a list the answer is CB_ERR.
  auto toList = [&](UINT msg) { return c.list ? SendMessageA(c.list, msg, w, l) : CB_ERR; };
  switch (m) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTA*>(l);
      create(h, c, cs);
      // Returning -1 from WM_CREATE makes the window's creation fail.
      if (!c.list) return -1;
      RECT wr{};
      GetWindowRect(h, &wr);
      // Shrinks the window to the closed box; the rest of the requested height has been kept in
      // dropHeight by create.
      SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left, selfHeight(c), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      // Called directly too, because a SetWindowPos that leaves the size as it was sends no
      // WM_SIZE.
      layoutChildren(h, c);
      return 0;
    }
    case WM_DESTROY:
      // The list is a popup and not a child, so it is destroyed here by hand; the edit goes with
      // its parent.
      if (c.list) DestroyWindow(c.list);
      c.list = nullptr;
      return 0;
    case WM_SIZE: layoutChildren(h, c); InvalidateRect(h, nullptr, FALSE); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (c.dropped ? DLGC_WANTALLKEYS : 0);
    case CB_ADDSTRING: return toList(LB_ADDSTRING);
    case CB_INSERTSTRING: return toList(LB_INSERTSTRING);
    case CB_DELETESTRING: {
      // Read before the deletion, which can change the selection. The shown text needs refreshing
      // only when the selected item itself went.
      int sel = curSel(c);
      LRESULT r = toList(LB_DELETESTRING);
      if (r >= 0 && static_cast<int>(w) == sel) showSelection(h, c);
      return r;
    }
    case CB_RESETCONTENT:
      toList(LB_RESETCONTENT);
      if (c.edit) SetWindowTextA(c.edit, "");
      else DefWindowProcA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
      InvalidateRect(h, nullptr, FALSE);
      return CB_OKAY;
    case CB_GETCOUNT: return toList(LB_GETCOUNT);
    case CB_GETCURSEL: return toList(LB_GETCURSEL);
    case CB_SETCURSEL: {
      LRESULT r = SendMessageA(c.list, LB_SETCURSEL, w, 0);
      // LB_SETCURSEL answers -1 for a request to clear the selection even though it succeeds, so
      // that request is recognised by its parameter. The edit is emptied here because
      // showSelection leaves it alone when nothing is selected.
      if (r >= 0 || static_cast<INT_PTR>(w) == -1) {
        if (c.edit && static_cast<INT_PTR>(w) == -1) SetWindowTextA(c.edit, "");
        showSelection(h, c);
      }
      return r;
    }
    case CB_GETLBTEXT: return toList(LB_GETTEXT);
    case CB_GETLBTEXTLEN: return toList(LB_GETTEXTLEN);
    case CB_SETITEMDATA: return toList(LB_SETITEMDATA);
    case CB_GETITEMDATA: return toList(LB_GETITEMDATA);
    case CB_FINDSTRING: return toList(LB_FINDSTRING);
    case CB_FINDSTRINGEXACT: return toList(LB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
      LRESULT i = SendMessageA(c.list, LB_FINDSTRING, w, l);
      if (i < 0) return CB_ERR;
      SendMessageA(c.list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
      showSelection(h, c);
      return i;
    }
    case CB_SHOWDROPDOWN:
      if (w) drop(h, c);
      else closeUp(h, c, true);
      return TRUE;
    case CB_GETDROPPEDSTATE: return c.dropped;
    case CB_GETDROPPEDCONTROLRECT: {
      auto* r = reinterpret_cast<RECT*>(l);
      if (!r) return CB_ERR;
      GetWindowRect(h, r);
      // Uses the full dropHeight, so the answer does not depend on the list being open: a box from
      // 10 to 31 with a dropHeight of 179 gives a bottom of 210.
      r->bottom += c.dropHeight;
      return TRUE;
    }
    case CB_SETDROPPEDWIDTH: c.droppedWidth = static_cast<int>(w); return c.droppedWidth;
    case CB_GETDROPPEDWIDTH: {
      RECT r{};
      GetWindowRect(h, &r);
      return std::max<LRESULT>(c.droppedWidth, r.right - r.left);
    }
    case CB_SETEXTENDEDUI: c.extendedUi = w != 0; return CB_OKAY;
    case CB_GETEXTENDEDUI: return c.extendedUi;
    case CB_LIMITTEXT:
      if (!c.edit) return CB_ERR;
      SendMessageA(c.edit, EM_LIMITTEXT, w, 0);
      return TRUE;
    case CB_SETEDITSEL:
      if (!c.edit) return CB_ERR;
      // Start and end are packed as 16-bit halves. The SHORT casts keep the sign, so an end of
      // 0xFFFF becomes -1, and with a start of 0 this selects all the text.
      SendMessageA(c.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(l))),
                   static_cast<LPARAM>(static_cast<SHORT>(HIWORD(l))));
      return TRUE;
    case CB_GETEDITSEL:
      if (!c.edit) return CB_ERR;
      return SendMessageA(c.edit, EM_GETSEL, w, l);
    case CB_SETITEMHEIGHT:
      if (static_cast<INT_PTR>(w) == -1) return CB_OKAY;
      return SendMessageA(c.list, LB_SETITEMHEIGHT, 0, l);
    case CB_GETITEMHEIGHT:
      // Index -1 asks for the selection field: a 13 pixel line gives 21 - 6 = 15. The field's
      // height follows the font, so setting it above changes nothing.
      if (static_cast<INT_PTR>(w) == -1) return selfHeight(c) - 6;
      return SendMessageA(c.list, LB_GETITEMHEIGHT, 0, 0);
    case CB_GETTOPINDEX: return toList(LB_GETTOPINDEX);
    case CB_SETTOPINDEX: return toList(LB_SETTOPINDEX);
    case CB_INITSTORAGE: return toList(LB_INITSTORAGE);
    case WM_SETTEXT: {
      if (c.edit) {
        SetWindowTextA(c.edit, l ? reinterpret_cast<const char*>(l) : "");
        return DefWindowProcA(h, m, w, l);
      }
      // Without an edit, the text can only be that of an existing item: an exact match is
      // selected, anything else is refused.
      LRESULT i = SendMessageA(c.list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), l);
      if (i < 0) return CB_ERR;
      SendMessageA(c.list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
      showSelection(h, c);
      return TRUE;
    }
    case WM_GETTEXT: {
      if (!l || w == 0) return 0;
      std::string s = displayText(h, c);
      // wParam counts the closing null. When the text is cut, the loop steps back over UTF-8
      // continuation bytes so that no character is split: for the bytes 61 C3 A9 and a buffer of
      // 3, n goes from 2 to 1 and only the first letter is copied.
      size_t n = std::min(s.size(), static_cast<size_t>(w - 1));
      while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
      std::copy(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n), reinterpret_cast<char*>(l));
      reinterpret_cast<char*>(l)[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(displayText(h, c).size());
    case WM_SETFONT: {
      c.font = reinterpret_cast<HFONT>(w);
      SendMessageA(c.list, WM_SETFONT, w, 0);
      if (c.edit) SendMessageA(c.edit, WM_SETFONT, w, 0);
      RECT wr{};
      GetWindowRect(h, &wr);
      // The closed height depends on the font, so the box is resized and the edit laid out again.
      SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left, selfHeight(c), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      layoutChildren(h, c);
      if (l) InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(c.font);
    case WM_COMMAND:
      if (c.edit && reinterpret_cast<HWND>(l) == c.edit) {
        if (HIWORD(w) == EN_CHANGE) notify(h, CBN_EDITCHANGE);
        else if (HIWORD(w) == EN_UPDATE) notify(h, CBN_EDITUPDATE);
      }
      return 0;
    case kComboListDone: closeUp(h, c, w != 0); return 0;
    case kComboListSelChange:
      // The edit follows the highlight while the list is open. The parent gets CBN_SELCHANGE only
      // at closeUp, once the choice is final.
      if (c.edit && c.dropped) {
        std::string text = itemText(c, curSel(c));
        SetWindowTextA(c.edit, text.c_str());
      }
      return 0;
    case WM_ENABLE:
      if (!w) closeUp(h, c, false);
      if (c.edit) EnableWindow(c.edit, w != 0);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    // paint covers the whole client area, so erasing first would only cause flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: look::paintWindow(h, [&](HDC dc) { paint(h, c, dc); }); return 0;
    case WM_SETFOCUS:
      if (c.edit) {
        SetFocus(c.edit);
        SendMessageA(c.edit, EM_SETSEL, 0, -1);
        return 0;
      }
      c.focus = true;
      InvalidateRect(h, nullptr, FALSE);
      notify(h, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (c.edit) return 0;
      c.focus = false;
      if (c.dropped && reinterpret_cast<HWND>(w) != c.list) closeUp(h, c, false);
      InvalidateRect(h, nullptr, FALSE);
      notify(h, CBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      RECT b = buttonRect(h);
      // Clicks outside the button do nothing here when there is an edit; without one, the whole
      // box works as the button.
      if (c.edit && !PtInRect(&b, p)) return 0;
      SetFocus(c.edit ? c.edit : h);
      if (c.dropped) closeUp(h, c, true);
      else drop(h, c);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (comboKey(h, c, m, w, l)) return 0;
      return DefWindowProcA(h, m, w, l);
    case WM_CHAR:
      if (!c.edit && w >= 0x20 && w < 0x7F) {
        // Typing picks the next item starting with the character.
        char prefix[2] = {static_cast<char>(w), 0};
        // The search starts after the current item and wraps round, so repeating a letter cycles:
        // with Apple, Avocado and Banana and Apple selected, "a" gives Avocado, then Apple again.
        // An open list only moves its highlight, while a closed one goes through userSelect and so
        // notifies the parent.
        LRESULT i = SendMessageA(c.list, LB_FINDSTRING, static_cast<WPARAM>(curSel(c)), reinterpret_cast<LPARAM>(prefix));
        if (i >= 0) {
          if (c.dropped) SendMessageA(c.list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
          else userSelect(h, c, static_cast<int>(i));
        }
      }
      return 0;
    case WM_MOUSEWHEEL:
      // One notch up (120) moves from item 3 to item 2, two notches down (-240) from 3 to 5. A
      // turn of less than a notch divides to 0 and leaves an existing selection where it is.
      if (!c.dropped && !c.edit) userSelect(h, c, curSel(c) - GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA);
      return 0;
    default: return DefWindowProcA(h, m, w, l);
  }
}

}  // namespace vistrel::win32::ctl
