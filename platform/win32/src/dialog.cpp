// The dialog manager: dialogs from templates, modal loops, the default
// dialog procedure and keyboard navigation between controls.
#include "win32/dialog.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "win32/controls.h"
#include "win32/kernel.h"

namespace vistrel::win32 {
namespace {

// Builds dialog windows from parsed templates, runs modal loops and gives dialogs their default
// behaviour. The entry points load a template and pass it to makeDialog, which creates the window
// and its controls, sends WM_INITDIALOG and shows the result; a modal call then stays in modalLoop
// until EndDialog marks the dialog as ended. DefDlgProcA asks the dialog procedure first and falls
// back to defaultHandling. What a dialog needs between messages is kept in a DialogState found by
// window handle, made on demand and dropped at WM_NCDESTROY. Keyboard messages pass through
// IsDialogMessageA, which moves the focus or sends commands.
constexpr const char* kDialogClass = "#32770";

// Shared ownership matters here: modalLoop holds its own reference and reads the result after the
// window and its map entry are gone.
struct DialogState {
  HFONT font = nullptr;
  // Size in pixels of 4 horizontal and 8 vertical dialog units in the dialog's font.
  SIZE base{};
  int defId = 0;  // 0: none set with DM_SETDEFID
  // Where the focus returns when the dialog is activated. It is checked again before use, since
  // the control may have been destroyed, hidden or disabled.
  HWND savedFocus = nullptr;
  bool modal = false;
  std::atomic<bool> ended{false};  // EndDialog may come from another thread
  bool ownerReleased = false;  // EndDialog gave the owner back already
  // Set only when the owner was enabled before and got disabled for this dialog. An owner that was
  // disabled already is not recorded and so stays disabled afterwards.
  HWND disabledOwner = nullptr;
  INT_PTR result = 0;
  DWORD threadId = 0;
};

// Guards the map and the two hooks below, not the fields of a DialogState. It is not recursive:
// release it before sending a message or calling a hook, since either can lead back to stateOf.
std::mutex g_mutex;
std::map<HWND, std::shared_ptr<DialogState>>& dialogs() {
  static std::map<HWND, std::shared_ptr<DialogState>> m;
  return m;
}
std::function<HWND()> g_ownerHook;
// Sees each message of a modal loop first; returning true consumes the message.
std::function<bool(MSG&)> g_filter;

std::shared_ptr<DialogState> stateOf(HWND h) {
  std::lock_guard<std::mutex> g(g_mutex);
  auto it = dialogs().find(h);
  return it == dialogs().end() ? nullptr : it->second;
}

bool hasDialogClass(HWND h) {
  char name[16] = {};
  return GetClassNameA(h, name, sizeof name) > 0 && std::string(name) == kDialogClass;
}

// Fonts of dialogs live as long as the process: controls and class-library
// wrappers keep the handle beyond the dialog.
HFONT dialogFont(int points, const std::string& face) {
  static std::mutex m;
  static std::map<std::pair<int, std::string>, HFONT> fonts;
  std::lock_guard<std::mutex> g(m);
  // A new key starts as null, and a failed creation leaves it null, so the next call tries again.
  auto& f = fonts[{points, face}];
  if (!f) {
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    // A negative height asks for character height instead of cell height. 8 points at 96 dpi give
    // 8 * 96 / 72 = 10.67, rounded to -11.
    f = CreateFontA(-MulDiv(points, dpi > 0 ? dpi : 96, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                    DEFAULT_PITCH | FF_DONTCARE, face.c_str());
  }
  return f;
}

int initialDefaultId(HWND dialog);

// Also adopts dialogs that makeDialog has not set up, taking font and default button from the
// window as it is now. The messages for this are sent before the lock is taken.
std::shared_ptr<DialogState> ensureState(HWND h) {
  if (auto st = stateOf(h)) return st;
  auto st = std::make_shared<DialogState>();
  st->threadId = GetWindowThreadProcessId(h, nullptr);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0));
  st->font = font ? font : dialogFont(8, "MS Sans Serif");
  st->base = dialogBaseUnits(st->font);
  st->defId = initialDefaultId(h);
  std::lock_guard<std::mutex> g(g_mutex);
  // If a state was stored in the meantime, emplace keeps that one and it is returned, so callers
  // share one state per window.
  return dialogs().emplace(h, st).first->second;
}

// With a message given, the control can claim that particular key; without one it describes itself
// in general.
LRESULT dlgCode(HWND control, const MSG* msg = nullptr) {
  if (!control) return 0;
  return SendMessageA(control, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg));
}

// Visible and enabled by its own style: a dialog's controls count before the
// dialog itself is shown.
bool usable(HWND h) {
  LONG style = GetWindowLongA(h, GWL_STYLE);
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The controls of a dialog in tab order: children in z-order, descending
// into visible, enabled children that hold controls of their own
// (WS_EX_CONTROLPARENT); those containers themselves are no items.
void collectItems(HWND parent, std::vector<HWND>& out) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (GetWindowLongA(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) {
      // A hidden or disabled container takes everything inside it out of the tab order.
      if (usable(c)) collectItems(c, out);
      continue;
    }
    // Hidden and disabled controls are listed too; callers that need a usable one test for it
    // themselves.
    out.push_back(c);
  }
}

// The item of `items` that is `control` or holds it (a combo box's edit).
std::ptrdiff_t indexOf(const std::vector<HWND>& items, HWND control) {
  for (HWND h = control; h; h = GetParent(h)) {
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == h) return static_cast<std::ptrdiff_t>(i);
    // For a popup GetParent gives the owner, so the climb ends at the first window that is no
    // child.
    if (!(GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) break;
  }
  return -1;
}

bool isPushButton(LRESULT code) { return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

// Touches only the two plain push button types, so a button of another type, such as an
// owner-drawn one, keeps its type.
void setButtonDefault(HWND button, bool isDefault) {
  LONG style = GetWindowLongA(button, GWL_STYLE);
  LONG type = style & static_cast<LONG>(BS_TYPEMASK);
  if (isDefault && type == static_cast<LONG>(BS_PUSHBUTTON))
    SendMessageA(button, BM_SETSTYLE, static_cast<WPARAM>((style & ~BS_TYPEMASK) | BS_DEFPUSHBUTTON), TRUE);
  else if (!isDefault && type == static_cast<LONG>(BS_DEFPUSHBUTTON))
    SendMessageA(button, BM_SETSTYLE, static_cast<WPARAM>((style & ~BS_TYPEMASK) | BS_PUSHBUTTON), TRUE);
}

// While a push button has the focus it looks like the default button;
// otherwise the dialog's default button does.
void updateDefaultLook(HWND dialog, HWND focus) {
  // Asked by message, so that a dialog procedure can answer in place of the stored id. This
  // changes looks only; the id itself stays.
  LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  HWND defButton = HIWORD(def) == DC_HASDEFID ? GetDlgItem(dialog, LOWORD(def)) : nullptr;
  HWND wanted = isPushButton(dlgCode(focus)) ? focus : defButton;
  std::vector<HWND> items;
  collectItems(dialog, items);
  for (HWND c : items) {
    LRESULT code = dlgCode(c);
    if (!isPushButton(code)) continue;
    bool isDefault = (code & DLGC_DEFPUSHBUTTON) != 0;
    // Buttons that already look right get no message, which spares them a repaint.
    if ((c == wanted) != isDefault) setButtonDefault(c, c == wanted);
  }
}

// Gives a control the focus as keyboard navigation does: an edit gets its
// whole text selected.
void focusControl(HWND dialog, HWND control) {
  if (!control) return;
  SetFocus(control);
  if (dlgCode(control) & DLGC_HASSETSEL) SendMessageA(control, EM_SETSEL, 0, -1);
  updateDefaultLook(dialog, control);
}

// The default button a dialog starts with: the first that looks like one.
// Found once: later a focused push button takes that look for a while.
int initialDefaultId(HWND dialog) {
  std::vector<HWND> items;
  collectItems(dialog, items);
  for (HWND c : items)
    if (dlgCode(c) & DLGC_DEFPUSHBUTTON) return GetDlgCtrlID(c);
  return 0;
}

// Null when the dialog has no usable tab stop.
HWND firstTabItem(HWND dialog) { return GetNextDlgTabItem(dialog, nullptr, FALSE); }

// Tries the saved control first, then leaves a focus that is already inside the dialog alone, and
// only then goes to the first tab stop.
void restoreFocus(HWND dialog, DialogState& st) {
  HWND focus = GetFocus();
  if (st.savedFocus && IsWindow(st.savedFocus) && IsChild(dialog, st.savedFocus) && usable(st.savedFocus)) {
    // Plain SetFocus, not focusControl: an edit that gets the focus back must not have its
    // selection replaced.
    if (focus != st.savedFocus) SetFocus(st.savedFocus);
    return;
  }
  if (focus && IsChild(dialog, focus)) return;
  if (HWND first = firstTabItem(dialog)) focusControl(dialog, first);
}

// Messages whose answer is the return value of the dialog procedure itself. For others DefDlgProcA
// takes a nonzero return as "handled" and reads the answer from DWLP_MSGRESULT.
bool answersDirectly(UINT m) {
  return m == WM_INITDIALOG || (m >= WM_CTLCOLORMSGBOX && m <= WM_CTLCOLORSTATIC) || m == WM_COMPAREITEM ||
         m == WM_QUERYDRAGICON || m == WM_VKEYTOITEM || m == WM_CHARTOITEM;
}

void notifyCommand(HWND dialog, int id, HWND control) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// Click on the control `id` from the keyboard: refused with a beep while it
// is disabled.
void clickFromKeyboard(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  // A missing control is not refused: the command goes out with a null handle, so Escape works in
  // a dialog that has no cancel button.
  if (control && !IsWindowEnabled(control)) {
    MessageBeep(0);
    return;
  }
  notifyCommand(dialog, id, control);
}

LRESULT defaultHandling(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(w);
      // Sent to the dialog itself, so that its procedure can choose the background brush.
      auto brush = reinterpret_cast<HBRUSH>(SendMessageA(h, WM_CTLCOLORDLG, w, reinterpret_cast<LPARAM>(h)));
      RECT rc;
      GetClientRect(h, &rc);
      FillRect(dc, &rc, brush ? brush : GetSysColorBrush(COLOR_3DFACE));
      return TRUE;
    }
    case WM_SETFONT: {
      auto st = ensureState(h);
      // A null font leaves both the font and the units as they were. A new one changes what
      // MapDialogRect returns from then on.
      if (w) {
        st->font = reinterpret_cast<HFONT>(w);
        st->base = dialogBaseUnits(st->font);
      }
      return 0;
    }
    case WM_GETFONT: {
      // Must not call ensureState, which sends this very message while it builds the state and
      // would recurse without end.
      auto st = stateOf(h);
      return st ? reinterpret_cast<LRESULT>(st->font) : 0;
    }
    case WM_ACTIVATE: {
      auto st = ensureState(h);
      if (LOWORD(w) == WA_INACTIVE) {
        HWND focus = GetFocus();
        // A focus outside the dialog is not recorded, so an earlier saved control stays valid.
        if (focus && IsChild(h, focus)) st->savedFocus = focus;
      } else if (!IsIconic(h)) {
        restoreFocus(h, *st);
      }
      return 0;
    }
    // The dialog window passes the focus on to one of its controls.
    case WM_SETFOCUS: {
      auto st = ensureState(h);
      restoreFocus(h, *st);
      return 0;
    }
    // Closing becomes a cancel command, and the dialog procedure decides what it means. Nothing is
    // destroyed here. A disabled cancel button blocks closing.
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(h, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return 0;
      }
      PostMessageA(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_NEXTDLGCTL: {
      HWND target;
      // The low word of l tells how to read w: nonzero means w is the control to focus, zero means
      // w is a direction, with nonzero for backwards.
      if (LOWORD(l)) {
        target = reinterpret_cast<HWND>(w);
      } else {
        HWND focus = GetFocus();
        // Without a focus inside the dialog the search starts from the first item, or from the
        // last when going backwards.
        if (focus && !IsChild(h, focus)) focus = nullptr;
        target = GetNextDlgTabItem(h, focus, w != 0);
      }
      if (target && IsChild(h, target)) focusControl(h, target);
      return 0;
    }
    case DM_GETDEFID: {
      auto st = ensureState(h);
      // The marker in the high word distinguishes a set id from none. With defId 5 the low word is
      // 5 and the high word DC_HASDEFID; with 0 the answer is plain 0.
      return st->defId ? MAKELRESULT(st->defId, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: {
      auto st = ensureState(h);
      st->defId = static_cast<int>(w);
      HWND focus = GetFocus();
      // Redraws the buttons at once. A push button that has the focus keeps the default look until
      // it loses it.
      updateDefaultLook(h, focus && IsChild(h, focus) ? focus : nullptr);
      return TRUE;
    }
    case DM_REPOSITION: {
      if (GetWindowLongA(h, GWL_STYLE) & WS_CHILD) return 0;
      RECT rc, work;
      GetWindowRect(h, &rc);
      SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
      // The maximum is taken last, so a window wider than the work area lines up with its left
      // edge. With a work area from 0 to 1000, width 1200 and left 50, the minimum is -200 and the
      // result 0. The next line does the same for the top.
      int x = std::max(work.left, std::min<int>(rc.left, work.right - (rc.right - rc.left)));
      int y = std::max(work.top, std::min<int>(rc.top, work.bottom - (rc.bottom - rc.top)));
      SetWindowPos(h, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_INITDIALOG:
      return TRUE;  // no dialog procedure: the focus goes to the first control
    case WM_NCDESTROY: {
      LRESULT r = DefWindowProcA(h, m, w, l);
      // Locked only after DefWindowProcA has returned, since messages handled inside it may need
      // the mutex. Erasing last also keeps them from leaving a new entry behind.
      std::lock_guard<std::mutex> g(g_mutex);
      dialogs().erase(h);
      return r;
    }
    default:
      return DefWindowProcA(h, m, w, l);
  }
}

// Outer window rectangle in pixels, frame included: parent coordinates for a child, screen
// coordinates for a popup.
struct Placement {
  int x, y, cx, cy;
};

// Where a popup dialog of `style` with the client size in pixels goes.
Placement placeDialog(const DialogTemplate& t, DWORD style, DWORD exStyle, HWND owner, SIZE base) {
  // Template units become pixels here. With base units of 6 by 13, a dialog 200 units wide and 80
  // high gets a client area of 300 by 130, to which the frame is then added.
  RECT rc{MulDiv(t.x, base.cx, 4), MulDiv(t.y, base.cy, 8), 0, 0};
  rc.right = rc.left + MulDiv(t.cx, base.cx, 4);
  rc.bottom = rc.top + MulDiv(t.cy, base.cy, 8);
  AdjustWindowRectEx(&rc, style, FALSE, exStyle);
  Placement p{rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top};
  // A child stays relative to its parent; the steps below work in screen coordinates.
  if (style & WS_CHILD) return p;
  if (owner && !(style & DS_ABSALIGN)) {
    POINT o{p.x, p.y};
    ClientToScreen(owner, &o);
    p.x = o.x;
    p.y = o.y;
  }
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  if (style & DS_CENTER) {
    RECT area = work;
    // A hidden or minimized owner has no useful rectangle to centre on, so the work area is used
    // then.
    if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &area);
    p.x = area.left + ((area.right - area.left) - p.cx) / 2;
    p.y = area.top + ((area.bottom - area.top) - p.cy) / 2;
  }
  // Applied after centring too, so a dialog over an owner near the screen edge is moved back in.
  p.x = std::max<int>(work.left, std::min<int>(p.x, work.right - p.cx));
  p.y = std::max<int>(work.top, std::min<int>(p.y, work.bottom - p.cy));
  return p;
}

HWND resolveOwner(HWND owner, DWORD style) {
  if (style & WS_CHILD) return owner;
  if (!owner) owner = defaultDialogOwner();
  if (owner && !IsWindow(owner)) owner = nullptr;
  // A control given as owner is replaced by its top-level window, which is the one a modal dialog
  // has to disable. Resolving that window again gives the same window.
  if (owner) owner = GetAncestor(owner, GA_ROOT);
  return owner;
}

// Returns null when a window cannot be created, and also when the dialog is destroyed during
// setup. The order counts: state before procedure, font before controls, controls before
// WM_INITDIALOG, and showing last.
HWND makeDialog(const DialogTemplate& t, HINSTANCE instance, HWND owner, DLGPROC proc, LPARAM param, bool modal,
                std::shared_ptr<DialogState>* stateOut, HWND disabledOwner = nullptr) {
  DWORD style = t.style;
  DWORD exStyle = t.exStyle;
  if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  if (style & DS_CONTROL) {
    style = (style & ~(WS_CAPTION | WS_SYSMENU | WS_POPUP)) | WS_CHILD;
    // Lets the tab order of the surrounding dialog descend into this one.
    exStyle |= WS_EX_CONTROLPARENT;
  }
  owner = resolveOwner(owner, style);
  if ((style & WS_CHILD) && !owner) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  HFONT font = dialogFont(t.pointSize, t.face);
  SIZE base = dialogBaseUnits(font);
  Placement p = placeDialog(t, style, exStyle, owner, base);
  // A modal dialog is shown even if its template lacks WS_VISIBLE.
  bool visible = modal || (style & WS_VISIBLE);
  // Created hidden, so that the controls and WM_INITDIALOG are done before the window appears.
  HWND h = CreateWindowExA(exStyle, kDialogClass, t.caption.c_str(), style & ~WS_VISIBLE, p.x, p.y, p.cx, p.cy,
                           owner, nullptr, instance, nullptr);
  if (!h) return nullptr;
  auto st = ensureState(h);
  st->font = font;
  st->base = base;
  st->modal = modal;
  // Stored before WM_INITDIALOG, because a procedure that calls EndDialog there already needs the
  // owner enabled again.
  st->disabledOwner = disabledOwner;
  // Installed after creation, so the procedure does not see the creation messages.
  SetWindowLongPtrA(h, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (const DialogItemTemplate& item : t.items) {
    // The messages of the previous round may have led to the dialog being destroyed.
    if (!IsWindow(h)) return nullptr;
    int x = MulDiv(item.x, base.cx, 4), y = MulDiv(item.y, base.cy, 8);
    int cx = MulDiv(item.cx, base.cx, 4), cy = MulDiv(item.cy, base.cy, 8);
    HWND c = CreateWindowExA(item.exStyle | WS_EX_NOPARENTNOTIFY, item.className.c_str(), item.text.c_str(),
                             item.style, x, y, cx, cy, h,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), instance, nullptr);
    if (!c) {
      if (style & DS_NOFAILCREATE) continue;
      DestroyWindow(h);
      // Set after DestroyWindow, which could change the last error on its way.
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    // Template order is z-order, and z-order is tab order.
    SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  // Searched again because ensureState ran before there were controls. It comes before
  // WM_INITDIALOG, so that a DM_SETDEFID sent from there is not overwritten.
  st->defId = initialDefaultId(h);
  HWND first = firstTabItem(h);
  // A nonzero answer asks for the focus on the first item; zero means the procedure has chosen the
  // focus itself.
  LRESULT focusFirst = SendMessageA(h, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsWindow(h)) return nullptr;
  if (!(style & WS_CHILD)) {
    HWND focus = GetFocus();
    if (focusFirst && first && IsChild(h, first)) st->savedFocus = first;
    else if (focus && IsChild(h, focus)) st->savedFocus = focus;
  }
  updateDefaultLook(h, nullptr);
  // A procedure may have called EndDialog during WM_INITDIALOG. The dialog is then not shown, but
  // its handle is still returned so that modalLoop can deliver the result.
  if (visible && !st->ended) {
    bool wasActive = GetActiveWindow() == h;
    ShowWindow(h, SW_SHOWNORMAL);
    // A window that was active already may get no new WM_ACTIVATE from being shown, so the focus
    // is placed here.
    if (!(style & WS_CHILD) && wasActive) restoreFocus(h, *st);
    // restoreFocus sets the focus without selecting; this adds the selection an edit gets on
    // keyboard entry.
    if (focusFirst && st->savedFocus == first && GetFocus() == first) focusControl(h, first);
    UpdateWindow(h);
  }
  if (stateOut) *stateOut = st;
  return h;
}

// The dialog a message belongs to for keyboard navigation: the top-level
// window of its target when that is a dialog.
HWND dialogOf(HWND target) {
  if (!target) return nullptr;
  HWND root = GetAncestor(target, GA_ROOT);
  return root && isDialogWindow(root) ? root : nullptr;
}

// Gives the owner back before the dialog goes away, so that the owner and
// not some other window becomes active.
void releaseOwner(HWND dialog, DialogState& st) {
  // EndDialog and modalLoop both come here, and the second call must not enable or activate
  // anything again.
  if (st.ownerReleased) return;
  st.ownerReleased = true;
  HWND owner = st.disabledOwner;
  // Enabled before the activation below, since a disabled window should not become the active one.
  if (owner && IsWindow(owner)) EnableWindow(owner, TRUE);
  HWND active = GetActiveWindow();
  HWND realOwner = GetWindow(dialog, GW_OWNER);
  // Only when this thread has no active window or the dialog is it, so that the activation is not
  // taken from another window.
  if (realOwner && IsWindow(realOwner) && (!active || active == dialog)) SetActiveWindow(realOwner);
}

// `disabled`: the owner the caller disabled already (before WM_INITDIALOG).
INT_PTR modalLoop(HWND h, std::shared_ptr<DialogState> st, HWND disabled = nullptr) {
  st->modal = true;
  HWND owner = GetWindow(h, GW_OWNER);
  if (disabled) {
    st->disabledOwner = disabled;
  } else if (owner && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    st->disabledOwner = owner;
  }
  // makeDialog has normally shown a new modal dialog; a modeless one turned modal may still be
  // hidden.
  if (!st->ended && !IsWindowVisible(h)) {
    bool wasActive = GetActiveWindow() == h;
    ShowWindow(h, SW_SHOWNORMAL);
    if (wasActive) restoreFocus(h, *st);
    UpdateWindow(h);
  } else if (!st->ended && GetActiveWindow() != h) {
    SetActiveWindow(h);
  }
  MSG msg;
  // Ends through EndDialog or because the window was destroyed by other means. In the second case
  // the result is still 0 unless something stored one.
  while (!st->ended && IsWindow(h)) {
    // Takes messages of all the thread's windows, so the rest of them keep painting and reacting.
    BOOL r = GetMessageA(&msg, nullptr, 0, 0);
    if (r == 0) {
      st->result = static_cast<INT_PTR>(msg.wParam);
      st->ended = true;
      // The quit message is used up here, so it is posted again for the loop outside, which has to
      // end as well.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (r == -1) break;
    std::function<bool(MSG&)> filter;
    {
      std::lock_guard<std::mutex> g(g_mutex);
      // Copied for each message: a new filter takes effect at once, and the call runs without the
      // lock, so a filter may replace itself.
      filter = g_filter;
    }
    if (filter && filter(msg)) continue;
    // Chosen by the message and not fixed to h, so modeless dialogs on this thread keep their
    // keyboard navigation during the loop.
    HWND dlg = dialogOf(msg.hwnd);
    if (dlg && IsDialogMessageA(dlg, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  INT_PTR result = st->result;
  if (IsWindow(h)) {
    releaseOwner(h, *st);
    ShowWindow(h, SW_HIDE);
    DestroyWindow(h);
  } else if (st->disabledOwner && IsWindow(st->disabledOwner) && !st->ownerReleased) {
    // With the window gone there is nothing left to hide or to take the activation from; only the
    // owner must become usable again.
    EnableWindow(st->disabledOwner, TRUE);
  }
  return result;
}

bool loadTemplate(HINSTANCE instance, LPCSTR name, DialogTemplate& out) {
  const res::EntryView* e = res::find(instance, name, RT_DIALOG);
  if (!e) return false;  // the lookup's error stays
  std::vector<DialogTemplate> parsed;
  std::string error;
  // A resource must hold exactly one dialog. None or several count as invalid data, just like a
  // parse error, and the reason goes to the debug output.
  if (!parseDialogTemplates(std::string_view(reinterpret_cast<const char*>(e->data), e->size), parsed, error) ||
      parsed.size() != 1) {
    std::string text = "dialog template: " + (error.empty() ? std::string("not exactly one dialog") : error) + "\n";
    OutputDebugStringA(text.c_str());
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  out = std::move(parsed.front());
  return true;
}

}  // namespace

// ---- public hooks and helpers -------------------------------------------------------

void setDefaultDialogOwner(std::function<HWND()> hook) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_ownerHook = std::move(hook);
}

HWND defaultDialogOwner() {
  std::function<HWND()> hook;
  {
    std::lock_guard<std::mutex> g(g_mutex);
    hook = g_ownerHook;
  }
  // Called after the lock is released, because the hook may use dialog functions that take it.
  return hook ? hook() : nullptr;
}

void setDialogMessageFilter(std::function<bool(MSG&)> filter) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_filter = std::move(filter);
}

HWND createDialog(const DialogTemplate& dlg, HINSTANCE instance, HWND owner, DLGPROC proc, LPARAM param) {
  return makeDialog(dlg, instance, owner, proc, param, false, nullptr);
}

INT_PTR dialogBox(const DialogTemplate& dlg, HINSTANCE instance, HWND owner, DLGPROC proc, LPARAM param) {
  // The owner is disabled before the dialog is made, so that WM_INITDIALOG
  // already sees the dialog as modal.
  HWND realOwner = resolveOwner(owner, dlg.style);
  HWND disabled = nullptr;
  // An owner that is disabled already, for example by an outer modal dialog, is left alone and is
  // not enabled at the end.
  if (realOwner && !(dlg.style & WS_CHILD) && IsWindowEnabled(realOwner)) {
    EnableWindow(realOwner, FALSE);
    disabled = realOwner;
  }
  std::shared_ptr<DialogState> st;
  HWND h = makeDialog(dlg, instance, realOwner, proc, param, true, &st, disabled);
  if (!h) {
    // Without a dialog no loop will run to give the owner back.
    if (disabled && IsWindow(disabled)) EnableWindow(disabled, TRUE);
    return -1;
  }
  return modalLoop(h, st, disabled);
}

// Turns an existing dialog into a modal one and destroys it at the end. One that has already ended
// skips the loop and gives its stored result.
INT_PTR runModalDialog(HWND dialog) {
  if (!isDialogWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  return modalLoop(dialog, ensureState(dialog));
}

SIZE dialogBaseUnits(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  // The previous object is selected back before DeleteDC, so that the shared font is not left
  // selected in a context that goes away.
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE ext{};
  GetTextExtentPoint32A(dc, kLetters, 52, &ext);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  // The average width of the 52 letters, rounded to the nearest pixel. An extent of 312 gives 12,
  // then 13 / 2 = 6; an extent of 338 gives 13, then 14 / 2 = 7.
  SIZE base{(ext.cx / 26 + 1) / 2, tm.tmHeight};
  // Keeps the units at 1 or more when measuring fails, so that controls do not shrink to nothing.
  if (base.cx <= 0) base.cx = 1;
  if (base.cy <= 0) base.cy = 1;
  return base;
}

// A window of another class counts once it has a state, and one of the dialog class counts even
// before that.
bool isDialogWindow(HWND window) {
  if (!window || !IsWindow(window)) return false;
  if (stateOf(window)) return true;
  return hasDialogClass(window);
}

bool inModalLoop(HWND dialog) {
  if (!dialog || !IsWindow(dialog)) return false;
  auto st = stateOf(dialog);
  // Already true during WM_INITDIALOG, since makeDialog sets modal first, and false as soon as
  // EndDialog has been called.
  return st && st->modal && !st->ended;
}

}  // namespace vistrel::win32

using namespace vistrel::win32;

LRESULT DefDlgProcA(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(h, DWLP_DLGPROC));
  if (proc) {
    // Cleared first, so that a procedure which sets no result answers 0 and not the value of an
    // earlier message.
    SetWindowLongPtrA(h, DWLP_MSGRESULT, 0);
    INT_PTR r = CallWindowProcA(reinterpret_cast<WNDPROC>(proc), h, m, w, l);
    if (r) {
      if (answersDirectly(m)) return r;
      return IsWindow(h) ? GetWindowLongPtrA(h, DWLP_MSGRESULT) : 0;
    }
    // The default answer would be TRUE and would move the focus, against a procedure that answered
    // FALSE to keep its own choice.
    if (m == WM_INITDIALOG) return 0;
    if (!IsWindow(h)) return 0;
  }
  return defaultHandling(h, m, w, l);
}

// ---- making and ending dialogs --------------------------------------------------------

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  DialogTemplate t;
  if (!loadTemplate(instance, templateName, t)) return -1;
  return dialogBox(t, instance, owner, proc, param);
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  DialogTemplate t;
  if (!loadTemplate(instance, templateName, t)) return nullptr;
  return createDialog(t, instance, owner, proc, param);
}

// Marks the dialog as ended and leaves its destruction to modalLoop. A modeless dialog is merely
// hidden and still has to be destroyed by its user.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  if (!isDialogWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  auto st = ensureState(dialog);
  // Written before ended, because a loop on another thread may read the result as soon as it sees
  // the flag.
  st->result = result;
  st->ended = true;
  bool ownThread = st->threadId == GetCurrentThreadId();
  // Activation belongs to the thread of the window. When called from another thread, the modal
  // loop gives the owner back itself.
  if (st->modal && ownThread) releaseOwner(dialog, *st);
  if (ownThread || !st->modal) ShowWindow(dialog, SW_HIDE);
  // Wakes a modal loop that waits for messages.
  if (st->modal) PostMessageA(dialog, WM_NULL, 0, 0);
  return TRUE;
}

// TRUE means the message is finished, dispatched included, so the caller must not dispatch it
// again. FALSE is returned for messages that do not belong to this dialog.
BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
  if (!dialog || !msg || !msg->hwnd) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    LRESULT code = dlgCode(msg->hwnd, msg);
    if (!(code & DLGC_WANTALLKEYS)) {
      bool shift = GetKeyState(VK_SHIFT) < 0;
      switch (msg->wParam) {
        case VK_TAB:
          // Leaves the switch, so a control that wants the key gets it through the normal dispatch
          // below.
          if (code & DLGC_WANTTAB) break;
          // Sent to the dialog instead of moving the focus directly, so that its procedure can
          // step in.
          SendMessageA(dialog, WM_NEXTDLGCTL, shift ? 1 : 0, 0);
          return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          bool previous = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
          HWND next = GetNextDlgGroupItem(dialog, msg->hwnd, previous);
          if (next && next != msg->hwnd) {
            focusControl(dialog, next);
            // Moving onto a radio button with the arrows also selects it; other controls just get
            // the focus.
            if (dlgCode(next) & DLGC_RADIOBUTTON) SendMessageA(next, BM_CLICK, 0, 0);
          }
          return TRUE;
        }
        case VK_RETURN: {
          // A focused push button takes Enter ahead of the dialog's default button. A disabled one
          // does not, and the default is clicked.
          if (isPushButton(code) && IsWindowEnabled(msg->hwnd)) {
            notifyCommand(dialog, GetDlgCtrlID(msg->hwnd), msg->hwnd);
            return TRUE;
          }
          LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
          clickFromKeyboard(dialog, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
          return TRUE;
        }
        case VK_ESCAPE:
          clickFromKeyboard(dialog, IDCANCEL);
          return TRUE;
        default:
          break;
      }
    }
  } else if (msg->message == WM_CHAR) {
    // The characters of the navigation keys that were not passed on.
    WPARAM c = msg->wParam;
    if ((c == '\t' || c == '\r' || c == 0x1B) && !(dlgCode(msg->hwnd, msg) & (DLGC_WANTALLKEYS | DLGC_WANTCHARS)))
      return TRUE;
  }
  TranslateMessage(msg);
  DispatchMessageA(msg);
  return TRUE;
}

// ---- navigation -------------------------------------------------------------------------

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  if (!dialog || !IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::vector<HWND> items;
  collectItems(dialog, items);
  auto stop = [](HWND h) { return usable(h) && (GetWindowLongA(h, GWL_STYLE) & WS_TABSTOP); };
  auto n = static_cast<std::ptrdiff_t>(items.size());
  std::ptrdiff_t at = control ? indexOf(items, control) : -1;
  // No starting control, or one that is not in this dialog: take the first stop, or the last when
  // going backwards.
  if (at < 0) {
    if (previous) {
      for (std::ptrdiff_t i = n - 1; i >= 0; --i)
        if (stop(items[static_cast<size_t>(i)])) return items[static_cast<size_t>(i)];
    } else {
      for (HWND h : items)
        if (stop(h)) return h;
    }
    return control;
  }
  // Running up to n makes the control itself the last candidate, so a dialog with a single tab
  // stop returns that one.
  for (std::ptrdiff_t k = 1; k <= n; ++k) {
    // In C++ the remainder of a negative number is negative, hence the added n. With 5 items, at 0
    // and going back one: -1 % 5 + 5 = 4, the last item.
    std::ptrdiff_t i = ((at + (previous ? -k : k)) % n + n) % n;
    if (stop(items[static_cast<size_t>(i)])) return items[static_cast<size_t>(i)];
  }
  return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  if (!dialog || !IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The group: siblings of the control from the nearest WS_GROUP at or
  // before it up to the next WS_GROUP.
  HWND start = control;
  // Climbs from an inner window, such as the edit of a combo box, to the control that is a direct
  // child of the dialog or of a nested container.
  while (start && start != dialog && GetParent(start) != dialog &&
         !(GetWindowLongA(GetParent(start), GWL_EXSTYLE) & WS_EX_CONTROLPARENT))
    start = GetParent(start);
  if (!start || start == dialog) start = GetWindow(dialog, GW_CHILD);
  if (!start) return nullptr;
  HWND parent = GetParent(start);
  std::vector<HWND> siblings;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) siblings.push_back(c);
  auto n = static_cast<std::ptrdiff_t>(siblings.size());
  std::ptrdiff_t at = 0;
  while (at < n && siblings[static_cast<size_t>(at)] != start) ++at;
  if (at == n) return control;
  auto grouped = [&](std::ptrdiff_t i) { return GetWindowLongA(siblings[static_cast<size_t>(i)], GWL_STYLE) & WS_GROUP; };
  // The group starts at the nearest WS_GROUP going back, or at the first sibling if there is none.
  std::ptrdiff_t first = at;
  while (first > 0 && !grouped(first)) --first;
  std::ptrdiff_t last = at;
  while (last + 1 < n && !grouped(last + 1)) ++last;
  std::ptrdiff_t size = last - first + 1;
  for (std::ptrdiff_t k = 1; k < size; ++k) {
    // Wraps inside the group. With first 2, last 4 and at 4, the next is 2 + (2 + 1) % 3 = 2, the
    // start of the group.
    std::ptrdiff_t i = first + (((at - first) + (previous ? -k : k)) % size + size) % size;
    if (usable(siblings[static_cast<size_t>(i)])) return siblings[static_cast<size_t>(i)];
  }
  // No other member is usable, so the focus stays where it is.
  return start;
}

// ---- items ----------------------------------------------------------------------------

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  return SendMessageA(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  // Emptied before the lookup, so the caller has a valid string even when the control is missing.
  if (buffer && size > 0) buffer[0] = '\0';
  HWND c = GetDlgItem(dialog, id);
  if (!c || !buffer || size <= 0) return 0;
  return static_cast<UINT>(SendMessageA(c, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // The longest text is "-2147483648", 11 characters and the terminator.
  char text[16];
  if (isSigned)
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  else
    std::snprintf(text, sizeof text, "%u", value);
  return SetDlgItemTextA(dialog, id, text);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  // Failures below return 0 and leave this FALSE, which is how a caller tells them from a field
  // that really holds 0.
  if (translated) *translated = FALSE;
  HWND c = GetDlgItem(dialog, id);
  if (!c) return 0;
  int length = static_cast<int>(SendMessageA(c, WM_GETTEXTLENGTH, 0, 0));
  std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
  SendMessageA(c, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  // Cuts the buffer to the text received, so the end test below does not trip over trailing zero
  // characters.
  text.resize(std::char_traits<char>::length(text.c_str()));
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    if (text[i] == '-' && !isSigned) return 0;
    negative = text[i] == '-';
    ++i;
  }
  size_t digits = i;
  unsigned long long value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
    // Tested after each digit: the value is at most 0xFFFFFFFF before the next multiplication, so
    // 64 bits cannot overflow however long the text is.
    if (value > 0xFFFFFFFFull) return 0;
    ++i;
  }
  // A sign alone or an empty field is no number.
  if (i == digits) return 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i != text.size()) return 0;
  if (isSigned) {
    // The negative range reaches one further: "-2147483648" is accepted, "2147483648" is not. For
    // "-5" the return value is 4294967291, which the caller casts back to int.
    if (negative ? value > 0x80000000ull : value > 0x7FFFFFFFull) return 0;
    long long v = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
    if (translated) *translated = TRUE;
    return static_cast<UINT>(static_cast<int>(v));
  }
  if (translated) *translated = TRUE;
  return static_cast<UINT>(value);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessageA(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  return c ? static_cast<UINT>(SendMessageA(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  if (!dialog || !IsWindow(dialog)) return FALSE;
  // Gaps in the id range are skipped. A check outside the range clears the whole group.
  for (int id = first; id <= last; ++id)
    if (HWND c = GetDlgItem(dialog, id)) SendMessageA(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

// ---- dialog units -----------------------------------------------------------------------

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  if (!rect || !isDialogWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Uses the dialog's current font. With base units of 6 by 13, 50 units across become 75 pixels
  // and 8 units down become 13.
  SIZE b = ensureState(dialog)->base;
  rect->left = MulDiv(rect->left, b.cx, 4);
  rect->right = MulDiv(rect->right, b.cx, 4);
  rect->top = MulDiv(rect->top, b.cy, 8);
  rect->bottom = MulDiv(rect->bottom, b.cy, 8);
  return TRUE;
}

LONG GetDialogBaseUnits() {
  // Measured once from the default dialog font. A dialog with another font has different units,
  // which MapDialogRect applies.
  static const SIZE base = dialogBaseUnits(dialogFont(8, "MS Sans Serif"));
  return MAKELONG(base.cx, base.cy);
}
