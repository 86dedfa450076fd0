// Tool tips: a top-level, topmost pop-up that shows a tool's text when the
// mouse rests on the tool. Mouse messages reach the control through
// TTM_RELAYEVENT (or by subclassing the tool's window, TTF_SUBCLASS). The tip
// shows after the initial delay (the double-click time), hides after the
// auto-pop delay, on a click, or when the mouse leaves the tool; a timer
// checks for the leaving, since the tool's window gets no message then.
// Timers run on the layer's replaceable clock.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cc_common.h"
#include "control_procs.h"
#include "win32/controls.h"
#include "win32/kernel.h"
#include "win32/resource.h"

namespace vistrel::win32::ctl {
namespace {

// One registered tool, identified by hwnd and id together. With TTF_IDISHWND the id is itself a
// window handle and the tool is that whole window; otherwise the tool is rect in client
// coordinates of hwnd. Its text has one source at a time: callback, resourceId or text.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE hinst = nullptr;
  std::string text;
  bool callback = false;  // LPSTR_TEXTCALLBACK: asks hwnd each time
  UINT_PTR resourceId = 0;
  LPARAM lParam = 0;
};

// State of one tip window. A visit to a tool begins in relay, which sets current and starts the
// timers, and ends in leave, which clears both current and suppressed.
struct ToolTip {
  std::vector<Tool> tools;
  bool active = true;
  int initial = -1, autopop = -1, reshow = -1;  // -1: from the double-click time
  int maxWidth = -1;
  COLORREF back = CLR_DEFAULT, text = CLR_DEFAULT;
  RECT margin{};
  // An index into tools, -1 for none. Removing a tool has to keep it in step, as TTM_DELTOOLA
  // does.
  int current = -1;      // tool the mouse is on
  bool shown = false;
  bool suppressed = false;  // a click hid the tip until the mouse leaves the tool
  // Tick count of the last hide, used by relay to choose the short delay.
  DWORD lastHide = 0;
  // Copy taken when the tip shows, so that painting does not ask the tool's window for its text
  // again.
  std::string shownText;
  HFONT font = nullptr;
};
cc::StateMap<ToolTip> gTips;

constexpr UINT_PTR kShowTimer = 1, kPopTimer = 2, kLeaveTimer = 3;
constexpr int kPad = 3;

// Gives the set delay, or one derived from the double-click time. At 500 ms these are 500 to show,
// 100 to show again and 5000 until the tip hides. A delay of 0 counts as set, since only negative
// values mean unset.
int delay(const ToolTip& s, WPARAM which) {
  int base = static_cast<int>(GetDoubleClickTime());
  switch (which) {
    case TTDT_AUTOPOP: return s.autopop >= 0 ? s.autopop : base * 10;
    case TTDT_RESHOW: return s.reshow >= 0 ? s.reshow : base / 5;
    default: return s.initial >= 0 ? s.initial : base;
  }
}

bool sameTool(const Tool& t, HWND hwnd, UINT_PTR id) { return t.hwnd == hwnd && t.id == id; }
int find(const ToolTip& s, HWND hwnd, UINT_PTR id) {
  for (size_t i = 0; i < s.tools.size(); ++i)
    if (sameTool(s.tools[i], hwnd, id)) return static_cast<int>(i);
  return -1;
}

// The tool under a point of window `w` (client coordinates).
int toolAt(const ToolTip& s, HWND w, POINT p) {
  for (size_t i = 0; i < s.tools.size(); ++i) {
    const Tool& t = s.tools[i];
    if (t.flags & TTF_IDISHWND) {
      if (reinterpret_cast<HWND>(t.id) == w) return static_cast<int>(i);
    } else if (t.hwnd == w && PtInRect(&t.rect, p)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Clears all three sources before it sets one, so no old text survives a change. A null text
// leaves the tool without any, and show then displays nothing.
void setText(Tool& t, LPSTR text, HINSTANCE hinst) {
  t.callback = text == LPSTR_TEXTCALLBACKA;
  t.resourceId = 0;
  t.text.clear();
  // Must return before the tests below: LPSTR_TEXTCALLBACKA is a marker, not an address, and
  // copying from it would read invalid memory.
  if (t.callback || !text) return;
  if (IS_INTRESOURCE(text) && hinst) {
    // Only the id is kept here; the string is loaded each time the text is needed.
    t.resourceId = reinterpret_cast<UINT_PTR>(text);
    return;
  }
  if (!IS_INTRESOURCE(text)) t.text = text;
}

// Resolves the tool's text at the moment of use. A callback tool's window may answer
// TTN_GETDISPINFOA with a pointer, with a resource id and its module, or by filling szText.
std::string textOf(HWND h, Tool& t) {
  if (t.resourceId) {
    char buf[512] = {};
    LoadStringA(t.hinst, static_cast<UINT>(t.resourceId), buf, sizeof buf);
    return buf;
  }
  if (!t.callback) return t.text;
  NMTTDISPINFOA di{};
  di.hdr.hwndFrom = h;
  di.hdr.idFrom = t.id;
  di.hdr.code = TTN_GETDISPINFOA;
  di.hinst = t.hinst;
  di.uFlags = t.flags;
  di.lParam = t.lParam;
  SendMessageA(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&di));
  if (di.lpszText && di.lpszText != LPSTR_TEXTCALLBACKA) {
    if (IS_INTRESOURCE(di.lpszText)) {
      char buf[512] = {};
      LoadStringA(di.hinst, static_cast<UINT>(reinterpret_cast<UINT_PTR>(di.lpszText)), buf, sizeof buf);
      return buf;
    }
    return di.lpszText;
  }
  // The handler may have filled szText to its last character, so the end is forced before it is
  // read as a string.
  di.szText[sizeof di.szText - 1] = '\0';
  return di.szText;
}

void notifyTool(HWND h, const Tool& t, UINT code) {
  NMHDR hdr{h, t.id, code};
  if (t.hwnd) SendMessageA(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&hdr));
}

// Safe to call when nothing shows: it then just stops the pop timer and sends no TTN_POP. The
// current tool is kept, so the visit goes on.
void hide(HWND h, ToolTip& s) {
  KillTimer(h, kPopTimer);
  if (!s.shown) return;
  // Cleared before the window is hidden and the tool's window notified, so a nested call from a
  // handler returns early and does not notify twice.
  s.shown = false;
  s.lastHide = GetTickCount();
  ShowWindow(h, SW_HIDE);
  if (s.current >= 0 && s.current < static_cast<int>(s.tools.size()))
    notifyTool(h, s.tools[static_cast<size_t>(s.current)], TTN_POP);
}

// Leaves the current tool: nothing shows until the mouse reaches a tool.
void leave(HWND h, ToolTip& s) {
  // Has to run before current is reset, because hide uses it to find the window that gets TTN_POP.
  hide(h, s);
  KillTimer(h, kShowTimer);
  KillTimer(h, kLeaveTimer);
  s.current = -1;
  s.suppressed = false;
}

// Computes the window size for a text. Without a maximum width the text is one line, and 10000 is
// merely a wide limit. A text of 60 by 13 with no margins gives 60 + 6 + 2 = 68 by 13 + 6 = 19.
SIZE measure(HWND h, const ToolTip& s, const std::string& text) {
  HDC dc = GetDC(h);
  // The font must be the one paint selects, or the measured size would not fit the drawn text.
  HGDIOBJ old = SelectObject(dc, look::fontOr(s.font));
  RECT r{0, 0, s.maxWidth > 0 ? s.maxWidth : 10000, 0};
  UINT format = DT_CALCRECT | DT_NOPREFIX | (s.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return SIZE{r.right - r.left + 2 * kPad + s.margin.left + s.margin.right + 2,
              r.bottom - r.top + 2 * kPad + s.margin.top + s.margin.bottom};
}

// Shows the tip for the current tool, or does nothing if the tip is inactive, suppressed or has no
// text. The text is fetched first because the size, and from it the position, depend on it.
void show(HWND h, ToolTip& s) {
  if (s.current < 0 || s.current >= static_cast<int>(s.tools.size()) || !s.active || s.suppressed) return;
  Tool& t = s.tools[static_cast<size_t>(s.current)];
  if (!(cc::styleOf(h) & TTS_ALWAYSTIP)) {
    // Only over the active window.
    HWND root = GetAncestor(t.hwnd, GA_ROOT);
    if (GetActiveWindow() != root) return;
  }
  std::string text = textOf(h, t);
  if (text.empty()) return;
  s.shownText = text;
  SIZE size = measure(h, s, text);
  POINT p{};
  GetCursorPos(&p);
  // 20 pixels below the pointer's hot spot, so that the pointer does not cover the text.
  int x = p.x, y = p.y + 20;
  if (t.flags & TTF_CENTERTIP) {
    RECT r = t.rect;
    if (t.flags & TTF_IDISHWND) GetClientRect(reinterpret_cast<HWND>(t.id), &r);
    // The middle of the tool's lower edge. The rectangle is in client coordinates of the tool's
    // window, which is the window named by id for TTF_IDISHWND, so the conversion has to use that
    // same window.
    POINT below{(r.left + r.right) / 2, r.bottom};
    ClientToScreen((t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd, &below);
    x = below.x - size.cx / 2;
    y = below.y + 2;
  }
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // Keeps the tip within the width of the screen. The inner max stops the upper bound from falling
  // below 0 for a tip wider than the screen, which std::clamp does not allow.
  x = std::clamp(x, 0, std::max(0, sw - static_cast<int>(size.cx)));
  // A tip that would pass the bottom edge goes above the pointer. On a screen 768 high, with the
  // pointer at 760 and a tip 19 high, y = 780 does not fit and becomes 760 - 19 - 2 = 739.
  if (y + size.cy > sh) y = p.y - static_cast<int>(size.cy) - 2;
  notifyTool(h, t, TTN_SHOW);
  // SWP_NOACTIVATE leaves the activation with the user's window; taking it would disturb typing
  // there.
  SetWindowPos(h, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  s.shown = true;
  InvalidateRect(h, nullptr, TRUE);
  SetTimer(h, kPopTimer, static_cast<UINT>(delay(s, TTDT_AUTOPOP)), nullptr);
}

// A mouse message of a tool's window.
void relay(HWND h, ToolTip& s, const MSG& msg) {
  if (!s.active) return;
  switch (msg.message) {
    case WM_MOUSEMOVE: {
      POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
      int t = toolAt(s, msg.hwnd, p);
      // Moves within the same tool do not restart the show delay, and they leave suppressed set,
      // so a tip hidden by a click stays hidden.
      if (t == s.current) return;
      // Read before leave, which hides the tip and clears shown.
      bool wasShown = s.shown;
      leave(h, s);
      if (t < 0) return;
      s.current = t;
      // Moving straight from one tip to the next shows it after the short delay.
      bool recent = wasShown || (GetTickCount() - s.lastHide) < static_cast<DWORD>(delay(s, TTDT_RESHOW));
      SetTimer(h, kShowTimer, static_cast<UINT>(recent ? delay(s, TTDT_RESHOW) : delay(s, TTDT_INITIAL)), nullptr);
      // Keeps firing every 100 ms until leave stops it, so a tip goes away soon after the mouse
      // has left the tool.
      SetTimer(h, kLeaveTimer, 100, nullptr);
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
      hide(h, s);
      KillTimer(h, kShowTimer);
      // Without a current tool there is no visit to suppress, and setting the flag would serve
      // nothing.
      if (s.current >= 0) s.suppressed = true;
      return;
    default:
      return;
  }
}

// Whether the mouse still is on the current tool of tip `h`: over its
// rectangle, and on the tool itself, not on a window that stands over it (a
// dialog or a full-screen view opened by a click on the tool). A tool that
// lets the mouse through to the window beneath it (a static text) counts as
// under the mouse when that window is one it lies in.
bool stillOnTool(HWND h, const ToolTip& s) {
  if (s.current < 0 || s.current >= static_cast<int>(s.tools.size())) return false;
  const Tool& t = s.tools[static_cast<size_t>(s.current)];
  POINT p{};
  GetCursorPos(&p);
  // The window the tool lies in: the tool itself for TTF_IDISHWND, else the owner of the
  // rectangle.
  HWND w = (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd;
  if (!IsWindow(w)) return false;
  RECT wr{};
  GetWindowRect(w, &wr);
  if (!PtInRect(&wr, p)) return false;
  const HWND under = WindowFromPoint(p);
  // The tip itself counts as on the tool, as it may lie under the pointer; otherwise showing it
  // could end the visit at once.
  if (!under || (under != h && under != w && !IsChild(w, under) && !IsChild(under, w))) return false;
  if (t.flags & TTF_IDISHWND) return true;
  // Changes p to client coordinates, so it must come after the tests above, which need screen
  // coordinates.
  ScreenToClient(w, &p);
  return PtInRect(&t.rect, p) != 0;
}

// ---- windows whose mouse messages go to tool tips on their own -------------------------

struct Subclass {
  WNDPROC old = nullptr;
  std::vector<HWND> tips;
};
// Guards gSubs. It is not recursive, so it must not be held while a message is sent that could
// lead back to this code.
std::mutex gSubLock;
std::map<HWND, Subclass> gSubs;

// Stands in for the window's own procedure: it relays mouse messages to the tips first and then
// calls the former procedure, whose result it returns.
LRESULT subclassProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  Subclass sub;
  {
    std::lock_guard lock(gSubLock);
    auto it = gSubs.find(w);
    if (it == gSubs.end()) return DefWindowProcA(w, m, wp, lp);
    // A copy, so that the lock is free before any message goes out. A handler may add a tool or
    // destroy a tip, which takes the lock and changes the list.
    sub = it->second;
    if (m == WM_NCDESTROY) gSubs.erase(it);
  }
  if ((m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || m == WM_NCDESTROY) {
    MSG msg{w, m, wp, lp, 0, {}};
    for (HWND tip : sub.tips)
      if (IsWindow(tip) && m != WM_NCDESTROY) SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
  }
  // The entry is gone from gSubs by now, so the former procedure is put back before it gets this
  // last message.
  if (m == WM_NCDESTROY) SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sub.old));
  return CallWindowProcA(sub.old, w, m, wp, lp);
}

// Hooks a window once, however many tips or tools want it. A second hook would store subclassProc
// as its own former procedure, and the call at its end would never stop.
void subclass(HWND w, HWND tip) {
  if (!IsWindow(w)) return;
  std::lock_guard lock(gSubLock);
  auto it = gSubs.find(w);
  if (it == gSubs.end()) {
    Subclass sub;
    sub.old = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_WNDPROC));
    sub.tips.push_back(tip);
    // The entry goes in before the procedure is swapped, since subclassProc treats a window
    // without one as unknown and bypasses its former procedure.
    gSubs.emplace(w, sub);
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&subclassProc));
  } else if (std::find(it->second.tips.begin(), it->second.tips.end(), tip) == it->second.tips.end()) {
    it->second.tips.push_back(tip);
  }
}

// Removes the tip from each list but leaves the windows hooked. With an empty list subclassProc
// just passes messages on, and the hook ends when the window is destroyed.
void unsubclassTip(HWND tip) {
  std::lock_guard lock(gSubLock);
  for (auto& [w, sub] : gSubs) sub.tips.erase(std::remove(sub.tips.begin(), sub.tips.end(), tip), sub.tips.end());
}

// Fills the caller's record from a tool. The caller sets cbSize and lpszText beforehand: the first
// tells whether lParam exists in the record, the second is the text buffer or null for no text.
void fillInfo(const Tool& t, TOOLINFOA& ti) {
  ti.uFlags = t.flags;
  ti.hwnd = t.hwnd;
  ti.uId = t.id;
  ti.rect = t.rect;
  ti.hinst = t.hinst;
  if (ti.cbSize >= TTTOOLINFOA_V2_SIZE) ti.lParam = t.lParam;
  if (t.callback) ti.lpszText = LPSTR_TEXTCALLBACKA;
  else if (t.resourceId) ti.lpszText = reinterpret_cast<LPSTR>(t.resourceId);
  else if (ti.lpszText) cc::copyOut(t.text, ti.lpszText, 80);
}

void paint(HWND h, ToolTip& s) {
  cc::PaintBuffer pb(h);
  HDC dc = pb.dc;
  RECT r = pb.rect();
  HBRUSH b = CreateSolidBrush(s.back == CLR_DEFAULT ? GetSysColor(COLOR_INFOBK) : s.back);
  FillRect(dc, &r, b);
  DeleteObject(b);
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_INFOTEXT));
  FrameRect(dc, &r, frame);
  DeleteObject(frame);
  // Mirrors the padding and margins that measure added, with one more pixel on the left for the
  // frame. A change to one of the two needs the same change in the other.
  RECT tr{r.left + kPad + s.margin.left + 1, r.top + kPad + s.margin.top, r.right - kPad - s.margin.right,
          r.bottom - kPad - s.margin.bottom};
  HGDIOBJ old = SelectObject(dc, look::fontOr(s.font));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, s.text == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : s.text);
  DrawTextA(dc, s.shownText.c_str(), static_cast<int>(s.shownText.size()), &tr,
            DT_NOPREFIX | (s.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, old);
}

}  // namespace

LRESULT toolTipProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_CREATE: {
      // Always a hidden, topmost pop-up, whatever the creator asked for, and
      // of no size until a tip shows (it takes the tip's size then): made at
      // the default size, each of a window's many tips held a drawing
      // surface of most of the screen for nothing.
      LONG style = GetWindowLongA(h, GWL_STYLE);
      style = (style & ~static_cast<LONG>(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_CAPTION)) | static_cast<LONG>(WS_POPUP);
      SetWindowLongA(h, GWL_STYLE, style);
      SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
      gTips.get(h);
      break;
    }
    case WM_DESTROY:
      // Done while the window's state still exists, so no relayed mouse message comes for a tip
      // that has dropped it.
      unsubclassTip(h);
      break;
    case WM_NCDESTROY:
      gTips.drop(h);
      break;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_NCHITTEST:
      // Lets the mouse through to the window beneath, so that a tip lying over its tool does not
      // cut the tool off from its messages.
      return HTTRANSPARENT;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paint(h, *gTips.get(h));
      return 0;
    case WM_SETFONT:
      gTips.get(h)->font = reinterpret_cast<HFONT>(w);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(gTips.get(h)->font);
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      hide(h, *gTips.get(h));
      return 0;
    case WM_TIMER: {
      ToolTip& s = *gTips.get(h);
      if (w == kShowTimer) {
        // Win32 timers repeat, so the show timer is stopped at its first tick.
        KillTimer(h, kShowTimer);
        // The mouse may have left during the delay without any message arriving here, so the
        // position is checked again before the tip appears.
        if (stillOnTool(h, s)) show(h, s);
        else leave(h, s);
      } else if (w == kPopTimer) {
        hide(h, s);
        s.suppressed = true;  // shown once per visit
      } else if (w == kLeaveTimer) {
        if (!stillOnTool(h, s)) leave(h, s);
      }
      return 0;
    }
    case TTM_ACTIVATE: {
      ToolTip& s = *gTips.get(h);
      s.active = w != 0;
      // Ends the visit as well, and relay ignores messages while inactive, so no tool becomes
      // current until the tip is active again.
      if (!s.active) leave(h, s);
      return 0;
    }
    case TTM_ADDTOOLA: {
      ToolTip& s = *gTips.get(h);
      auto* ti = reinterpret_cast<const TOOLINFOA*>(l);
      if (!ti || ti->cbSize < TTTOOLINFOA_V1_SIZE) return FALSE;
      // A second tool with the same window and id is refused; find returns the first match, so the
      // later one could never be reached.
      if (find(s, ti->hwnd, ti->uId) >= 0) return FALSE;
      Tool t;
      t.flags = ti->uFlags;
      t.hwnd = ti->hwnd;
      t.id = ti->uId;
      t.rect = ti->rect;
      t.hinst = ti->hinst;
      // The older, shorter record ends before lParam, and reading it there would go past the
      // caller's memory.
      t.lParam = ti->cbSize >= TTTOOLINFOA_V2_SIZE ? ti->lParam : 0;
      setText(t, ti->lpszText, ti->hinst);
      s.tools.push_back(t);
      if (t.flags & TTF_SUBCLASS) subclass((t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd, h);
      return TRUE;
    }
    case TTM_DELTOOLA: {
      ToolTip& s = *gTips.get(h);
      auto* ti = reinterpret_cast<const TOOLINFOA*>(l);
      if (!ti) return 0;
      int i = find(s, ti->hwnd, ti->uId);
      if (i < 0) return 0;
      // Must come before the erase, because hide still looks up the tool to send TTN_POP. For an
      // earlier tool the index moves down instead: with current 3, deleting tool 1 makes it 2.
      if (i == s.current) leave(h, s);
      else if (i < s.current) --s.current;
      s.tools.erase(s.tools.begin() + i);
      return 0;
    }
    case TTM_NEWTOOLRECTA:
    case TTM_UPDATETIPTEXTA:
    case TTM_SETTOOLINFOA: {
      ToolTip& s = *gTips.get(h);
      auto* ti = reinterpret_cast<const TOOLINFOA*>(l);
      if (!ti) return 0;
      int i = find(s, ti->hwnd, ti->uId);
      if (i < 0) return 0;
      Tool& t = s.tools[static_cast<size_t>(i)];
      if (m == TTM_NEWTOOLRECTA) {
        t.rect = ti->rect;
        return 0;
      }
      if (m == TTM_SETTOOLINFOA) {
        t.flags = ti->uFlags;
        t.rect = ti->rect;
        t.hinst = ti->hinst;
      }
      setText(t, ti->lpszText, ti->hinst ? ti->hinst : t.hinst);
      // A tip on display takes the new text at once, resized where it stands, and an empty text
      // hides it. For a tool that is not showing, the text waits until the next show.
      if (s.shown && i == s.current) {
        std::string text = textOf(h, t);
        if (text.empty()) {
          hide(h, s);
        } else {
          s.shownText = text;
          SIZE size = measure(h, s, text);
          SetWindowPos(h, HWND_TOPMOST, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOACTIVATE);
          InvalidateRect(h, nullptr, TRUE);
        }
      }
      return 0;
    }
    case TTM_RELAYEVENT: {
      auto* msg = reinterpret_cast<const MSG*>(l);
      if (msg) relay(h, *gTips.get(h), *msg);
      return 0;
    }
    case TTM_GETTOOLINFOA: {
      ToolTip& s = *gTips.get(h);
      auto* ti = reinterpret_cast<TOOLINFOA*>(l);
      if (!ti) return FALSE;
      int i = find(s, ti->hwnd, ti->uId);
      if (i < 0) return FALSE;
      fillInfo(s.tools[static_cast<size_t>(i)], *ti);
      return TRUE;
    }
    case TTM_ENUMTOOLSA: {
      ToolTip& s = *gTips.get(h);
      auto* ti = reinterpret_cast<TOOLINFOA*>(l);
      if (!ti || w >= s.tools.size()) return FALSE;
      fillInfo(s.tools[w], *ti);
      return TRUE;
    }
    case TTM_GETCURRENTTOOLA: {
      ToolTip& s = *gTips.get(h);
      auto* ti = reinterpret_cast<TOOLINFOA*>(l);
      if (!s.shown || s.current < 0) return FALSE;
      if (ti) fillInfo(s.tools[static_cast<size_t>(s.current)], *ti);
      return TRUE;
    }
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(gTips.get(h)->tools.size());
    case TTM_GETTEXTA: {
      // wParam: the buffer's size (0: 80 characters, as older callers assume).
      ToolTip& s = *gTips.get(h);
      auto* ti = reinterpret_cast<TOOLINFOA*>(l);
      if (!ti || !ti->lpszText) return 0;
      int i = find(s, ti->hwnd, ti->uId);
      std::string text = i >= 0 ? textOf(h, s.tools[static_cast<size_t>(i)]) : std::string();
      cc::copyOut(text, ti->lpszText, w ? static_cast<int>(w) : 80);
      return 0;
    }
    case TTM_HITTESTA: {
      ToolTip& s = *gTips.get(h);
      auto* hi = reinterpret_cast<TTHITTESTINFOA*>(l);
      if (!hi) return FALSE;
      int i = toolAt(s, hi->hwnd, hi->pt);
      if (i < 0) return FALSE;
      hi->ti.cbSize = sizeof(TOOLINFOA);
      // Null keeps fillInfo from copying the text into whatever the caller left in this field. A
      // callback marker or a resource id is still reported.
      hi->ti.lpszText = nullptr;
      fillInfo(s.tools[static_cast<size_t>(i)], hi->ti);
      return TRUE;
    }
    case TTM_WINDOWFROMPOINT: {
      auto* p = reinterpret_cast<const POINT*>(l);
      return p ? reinterpret_cast<LRESULT>(WindowFromPoint(*p)) : 0;
    }
    case TTM_SETDELAYTIME: {
      ToolTip& s = *gTips.get(h);
      // The low word is read as signed, so -1 survives the message and restores the delay derived
      // from the double-click time.
      int v = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(l)));
      if (v < 0) v = -1;
      switch (w) {
        case TTDT_AUTOMATIC:
          s.initial = v;
          // The same ratios as in delay: a value of 400 gives 4000 for the auto-pop and 80 for
          // showing again.
          s.autopop = v < 0 ? -1 : v * 10;
          s.reshow = v < 0 ? -1 : v / 5;
          break;
        case TTDT_INITIAL: s.initial = v; break;
        case TTDT_AUTOPOP: s.autopop = v; break;
        case TTDT_RESHOW: s.reshow = v; break;
        default: break;
      }
      return 0;
    }
    case TTM_GETDELAYTIME:
      return delay(*gTips.get(h), w);
    case TTM_SETMAXTIPWIDTH: {
      ToolTip& s = *gTips.get(h);
      int old = s.maxWidth;
      // 0 or less means a single line; measure and paint wrap the text only for a positive width.
      s.maxWidth = static_cast<int>(l);
      return old;
    }
    case TTM_GETMAXTIPWIDTH:
      return gTips.get(h)->maxWidth;
    case TTM_SETTIPBKCOLOR:
      gTips.get(h)->back = static_cast<COLORREF>(w);
      cc::invalidate(h);
      return 0;
    case TTM_SETTIPTEXTCOLOR:
      gTips.get(h)->text = static_cast<COLORREF>(w);
      cc::invalidate(h);
      return 0;
    case TTM_GETTIPBKCOLOR: {
      COLORREF c = gTips.get(h)->back;
      return c == CLR_DEFAULT ? GetSysColor(COLOR_INFOBK) : c;
    }
    case TTM_GETTIPTEXTCOLOR: {
      COLORREF c = gTips.get(h)->text;
      return c == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : c;
    }
    case TTM_SETMARGIN: {
      auto* r = reinterpret_cast<const RECT*>(l);
      if (r) gTips.get(h)->margin = *r;
      return 0;
    }
    case TTM_GETMARGIN: {
      auto* r = reinterpret_cast<RECT*>(l);
      if (r) *r = gTips.get(h)->margin;
      return 0;
    }
    case TTM_POP:
      // Leaves the tool current, so further moves on it do not bring the tip back; the mouse has
      // to leave and return.
      hide(h, *gTips.get(h));
      return 0;
    case TTM_UPDATE:
      cc::invalidate(h);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(h, m, w, l);
}

}  // namespace vistrel::win32::ctl
