// Mouse and keyboard input from the desktop, the key state, focus,
// activation, capture and cursors.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>

#include "bus.h"
#include "user_core.h"
#include "resource_image.h"

namespace vistrel::win32::user {

namespace bus = vistrel::win32::bus;

namespace {

using vistrel::desktop::InputEvent;

// Key state as of the key and button messages taken from the queues.
std::array<std::atomic<BYTE>, 256>& keyTable() {
  static auto* t = new std::array<std::atomic<BYTE>, 256>();
  return *t;
}

void setKey(unsigned vk, bool down) {
  if (vk > 255) return;
  auto& k = keyTable()[vk];
  BYTE v = k.load();
  if (down) {
    if (!(v & 0x80)) v ^= 1;  // toggles with every press
    v |= 0x80;
  } else {
    v &= static_cast<BYTE>(~0x80);
  }
  k.store(v);
}

struct LastClick {
  HWND hwnd = nullptr;
  int button = -1;
  DWORD tick = 0;
  int x = 0, y = 0;
};
LastClick g_lastClick;  // under userLock()

bool isButtonDown(UINT m) {
  return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_LBUTTONDBLCLK ||
         m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDBLCLK;
}

WPARAM mouseKeys(unsigned modifiers) {
  auto& d = vistrel::desktop::desktop();
  WPARAM k = 0;
  if (d.keyDown(VK_LBUTTON)) k |= MK_LBUTTON;
  if (d.keyDown(VK_RBUTTON)) k |= MK_RBUTTON;
  if (d.keyDown(VK_MBUTTON)) k |= MK_MBUTTON;
  if (modifiers & InputEvent::kShift) k |= MK_SHIFT;
  if (modifiers & InputEvent::kCtrl) k |= MK_CONTROL;
  return k;
}

// Where a screen point falls in a window (userLock() held).
LRESULT hitOf(Window& w, POINT screen) {
  POINT c = clientOrigin(w.hwnd);
  LONG x = screen.x - c.x, y = screen.y - c.y;
  if (x >= 0 && y >= 0 && x < w.client.right - w.client.left && y < w.client.bottom - w.client.top) return HTCLIENT;
  POINT o = windowOrigin(w.hwnd);
  if ((w.style & WS_CAPTION) == WS_CAPTION && screen.y >= o.y && screen.y < c.y) return HTCAPTION;
  return HTBORDER;
}

void postInput(HWND target, const QueuedMessage& m, bool coalesce) {
  DWORD tid;
  {
    Lock g(userLock());
    Window* w = find(target);
    if (!w) return;
    tid = w->threadId;
    if (coalesce) {
      // Moves that nobody took yet collapse into the newest.
      auto q = queueOf(tid);
      if (q && !q->posted.empty()) {
        auto& last = q->posted.back();
        if (last.kind == Entry::Mouse && last.msg.message == WM_MOUSEMOVE && last.msg.hwnd == target) {
          last = m;
          q->bump();
          q->wake();
          return;
        }
      }
    }
  }
  postTo(tid, m);
}

void onMouse(const InputEvent& e) {
  POINT pt{e.x, e.y};
  QueuedMessage m;
  m.kind = Entry::Mouse;
  m.modifiers = e.modifiers;
  m.msg.time = GetTickCount();
  m.msg.pt = pt;
  HWND target;
  {
    Lock g(userLock());
    auto& s = state();
    target = s.capture;
    if (e.kind == InputEvent::Wheel && s.focus) target = s.focus;
    // By the rectangles here; the thread of the window found asks it (and
    // those beneath) WM_NCHITTEST when it takes the message.
    if (!target) target = windowAtPoint(pt, {});
    Window* w = find(target);
    if (!w) return;
    // Which window takes a click, and whether a disabled one does, is
    // judged again when its thread takes the click (see cookInput).
    if (!s.capture && e.kind != InputEvent::Wheel) m.hit = hitOf(*w, pt);
    POINT c = clientOrigin(target);
    m.msg.hwnd = target;
    m.msg.wParam = mouseKeys(e.modifiers);
    m.msg.lParam = MAKELPARAM(pt.x - c.x, pt.y - c.y);
    static const UINT downs[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const UINT ups[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    int b = std::clamp(e.button, 0, 2);
    switch (e.kind) {
      case InputEvent::MouseMove:
        m.msg.message = WM_MOUSEMOVE;
        break;
      case InputEvent::ButtonDown: {
        m.msg.message = downs[b];
        DWORD now = m.msg.time;
        auto& lc = g_lastClick;
        bool dbl = (w->cls && (w->cls->style & CS_DBLCLKS)) && m.hit == HTCLIENT && lc.hwnd == target &&
                   lc.button == b && now - lc.tick <= s.doubleClickTime &&
                   std::abs(lc.x - pt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                   std::abs(lc.y - pt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        if (dbl) {
          m.msg.message = downs[b] + 2;  // the DBLCLK message of that button
          lc = LastClick{};
        } else {
          lc = LastClick{target, b, now, pt.x, pt.y};
        }
        break;
      }
      case InputEvent::ButtonUp:
        m.msg.message = ups[b];
        break;
      case InputEvent::Wheel:
        m.msg.message = WM_MOUSEWHEEL;
        m.msg.wParam = MAKEWPARAM(static_cast<int>(m.msg.wParam), e.wheelDelta);
        m.msg.lParam = MAKELPARAM(pt.x, pt.y);
        break;
      default:
        return;
    }
  }
  postInput(target, m, e.kind == InputEvent::MouseMove);
}

void onKey(const InputEvent& e) {
  HWND target;
  {
    Lock g(userLock());
    auto& s = state();
    target = s.focus ? s.focus : s.active;
    if (!find(target)) return;
  }
  QueuedMessage m;
  m.modifiers = e.modifiers;
  m.msg.hwnd = target;
  m.msg.time = GetTickCount();
  m.msg.pt = {vistrel::desktop::desktop().cursorX(), vistrel::desktop::desktop().cursorY()};
  if (e.kind == InputEvent::Char) {
    // ASCII characters come from TranslateMessage; the rest arrive here.
    if (e.ch < 0x80) return;
    m.kind = Entry::Char;
    m.msg.message = WM_CHAR;
    m.msg.wParam = e.ch;
    m.msg.lParam = 1;
    postInput(target, m, false);
    return;
  }
  bool up = e.kind == InputEvent::KeyUp;
  bool alt = (e.modifiers & InputEvent::kAlt) != 0, ctrl = (e.modifiers & InputEvent::kCtrl) != 0;
  bool sys = (alt && !ctrl) || e.vk == VK_MENU || e.vk == VK_F10;
  m.kind = Entry::Key;
  m.msg.message = sys ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
  m.msg.wParam = e.vk;
  DWORD l = 1;
  if (alt) l |= 1u << 29;
  if (up || e.repeat) l |= 1u << 30;
  if (up) l |= 1u << 31;
  m.msg.lParam = static_cast<LPARAM>(l);
  postInput(target, m, false);
}

void onInput(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::MouseMove:
    case InputEvent::ButtonDown:
    case InputEvent::ButtonUp:
    case InputEvent::Wheel:
      onMouse(e);
      break;
    default:
      onKey(e);
      break;
  }
}

HWND threadOfAsWindow(HWND h, DWORD& tid) {
  Lock g(userLock());
  Window* w = find(h);
  tid = w ? w->threadId : 0;
  return w ? h : nullptr;
}

// Moves the activation to `top` (null: no window is active).
HWND activate(HWND top, WORD how, DWORD otherThread = 0) {
  HWND old;
  {
    Lock g(userLock());
    auto& s = state();
    old = s.active;
    if (old == top) {
      // Already active here, but the foreground comes from another
      // process: its windows are still told.
      if (!top || !otherThread) return old;
      old = nullptr;
    }
    if (top && !find(top)) return nullptr;
    s.active = top;
  }
  DWORD oldTid = 0, newTid = 0;
  threadOfAsWindow(old, oldTid);
  threadOfAsWindow(top, newTid);
  // The other side is a window of another process.
  if (!old) oldTid = otherThread;
  if (!top) newTid = otherThread;
  // One of ours takes the foreground back from another process: it is told.
  if (top) {
    if (HWND foreign = foreignForeground()) {
      setForeignForeground(nullptr);
      bus::send(foreign, kBusLoseForeground, newTid, 0, nullptr, 1000);
    }
  }
  if (old && IsWindow(old)) {
    SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
    SendMessageA(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(top));
  }
  if (oldTid != newTid) {
    std::vector<HWND> oldTops, newTops;
    {
      Lock g(userLock());
      for (HWND h : state().topLevels) {
        Window* w = find(h);
        if (!w) continue;
        if (oldTid && w->threadId == oldTid) oldTops.push_back(h);
        if (newTid && w->threadId == newTid) newTops.push_back(h);
      }
    }
    for (HWND h : oldTops) SendMessageA(h, WM_ACTIVATEAPP, FALSE, static_cast<LPARAM>(newTid));
    for (HWND h : newTops) SendMessageA(h, WM_ACTIVATEAPP, TRUE, static_cast<LPARAM>(oldTid));
  }
  if (top) {
    SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageA(top, WM_NCACTIVATE, TRUE, 0);
    SendMessageA(top, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(top) ? 1 : 0), reinterpret_cast<LPARAM>(old));
  } else {
    HWND focus;
    {
      Lock g(userLock());
      focus = state().focus;
    }
    if (focus) SetFocus(nullptr);
  }
  return old;
}

struct SystemCursor {
  int id;
};
SystemCursor g_cursors[] = {{32512}, {32513}, {32514}, {32515}, {32516}, {32642}, {32643}, {32644},
                            {32645}, {32646}, {32648}, {32649}, {32650}, {32651}};
SystemCursor g_icons[] = {{32512}, {32513}, {32514}, {32515}, {32516}, {32517}};

}  // namespace

// Asks the window under the mouse WM_NCHITTEST on its own thread and keeps
// the answer as the message's hit; a window that answers HTTRANSPARENT (a
// static, a tool tip) passes the message to the window beneath it, handed to
// that window's thread when it is another. False when the message goes
// elsewhere or nobody takes it.
bool routeByHitTest(QueuedMessage& m) {
  std::vector<HWND> passed;
  const POINT pt = m.msg.pt;
  for (;;) {
    HWND h = m.msg.hwnd;
    LRESULT hit = SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    if (hit != HTTRANSPARENT) {
      m.hit = hit;
      return true;
    }
    if (m.handedOn) return false;
    passed.push_back(h);
    HWND next = windowAtPoint(pt, passed);
    DWORD thread = 0;
    {
      Lock g(userLock());
      Window* w = find(next);
      if (!w || (w->style & WS_DISABLED)) return false;
      thread = w->threadId;
      POINT c = clientOrigin(next);
      m.msg.hwnd = next;
      m.msg.lParam = MAKELPARAM(pt.x - c.x, pt.y - c.y);
    }
    if (thread != GetCurrentThreadId()) {
      m.handedOn = true;
      postTo(thread, m);
      return false;
    }
  }
}

// The window a mouse message goes to is chosen as the thread takes it, not
// as the desktop sent it: the window with the capture then, else the window
// under the mouse then. A program busy between a dialog's end and enabling
// its buttons again takes a click made in between on the button enabled by
// then (the button's capture taking the release), as a quick user expects;
// a click on a button disabled since goes to the window beneath. Only a
// window of the taking thread takes the message over (another thread's
// stays with the window the desktop found). False when the window chosen is
// disabled.
bool retargetAtTake(QueuedMessage& m, bool captured) {
  if (m.handedOn) return true;  // already judged by the thread that passed it on
  const POINT pt = m.msg.pt;
  HWND now = captured ? GetCapture() : windowAtPoint(pt, {});
  Lock g(userLock());
  Window* w = find(now);
  if (w && now != m.msg.hwnd && w->threadId == GetCurrentThreadId()) {
    POINT c = clientOrigin(now);
    m.msg.hwnd = now;
    m.msg.lParam = MAKELPARAM(pt.x - c.x, pt.y - c.y);
    if (!captured) m.hit = hitOf(*w, pt);
  }
  Window* target = find(m.msg.hwnd);
  return target && (captured || !(target->style & WS_DISABLED));
}

void installInput() { vistrel::desktop::desktop().setInputSink(onInput); }

bool cookInput(QueuedMessage& m) {
  if (m.kind == Entry::Key || m.kind == Entry::Char) {
    // A key goes to the window that has the focus when the key is taken
    // from the queue, not when it was typed: a click queued before it may
    // still move the focus (a busy program takes both late).
    Lock g(userLock());
    auto& s = state();
    const HWND now = s.focus ? s.focus : s.active;
    const Window* w = find(now);
    if (w && w->threadId == GetCurrentThreadId()) m.msg.hwnd = now;
  }
  HWND h = m.msg.hwnd;
  if (!IsWindow(h)) return false;
  if (m.kind == Entry::Key) {
    setKey(VK_SHIFT, m.modifiers & InputEvent::kShift);
    setKey(VK_CONTROL, m.modifiers & InputEvent::kCtrl);
    setKey(VK_MENU, m.modifiers & InputEvent::kAlt);
    bool down = m.msg.message == WM_KEYDOWN || m.msg.message == WM_SYSKEYDOWN;
    setKey(static_cast<unsigned>(m.msg.wParam), down);
    return true;
  }
  if (m.kind != Entry::Mouse) return true;
  UINT msg = m.msg.message;
  switch (msg) {
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: setKey(VK_LBUTTON, true); break;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: setKey(VK_RBUTTON, true); break;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: setKey(VK_MBUTTON, true); break;
    case WM_LBUTTONUP: setKey(VK_LBUTTON, false); break;
    case WM_RBUTTONUP: setKey(VK_RBUTTON, false); break;
    case WM_MBUTTONUP: setKey(VK_MBUTTON, false); break;
    default: break;
  }
  setKey(VK_SHIFT, m.modifiers & InputEvent::kShift);
  setKey(VK_CONTROL, m.modifiers & InputEvent::kCtrl);
  if (msg == WM_MOUSEWHEEL) return true;
  bool captured = GetCapture() != nullptr;
  if (!retargetAtTake(m, captured)) return false;
  h = m.msg.hwnd;
  if (!captured) {
    if (!routeByHitTest(m)) return false;
    h = m.msg.hwnd;
  }
  if (!captured && (msg == WM_MOUSEMOVE || isButtonDown(msg)))
    SendMessageA(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(static_cast<int>(m.hit), static_cast<int>(msg)));
  if (isButtonDown(msg) && !captured) {
    HWND top = GetAncestor(h, GA_ROOT);
    if (top && top != GetActiveWindow()) {
      LRESULT r = SendMessageA(h, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                               MAKELPARAM(static_cast<int>(m.hit), static_cast<int>(msg)));
      if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) activate(top, WA_CLICKACTIVE);
      if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) return false;
    }
  }
  // The frame takes no mouse messages of its own here.
  return captured || m.hit == HTCLIENT;
}

void forgetWindowInput(HWND h) {
  HWND active, next = nullptr;
  {
    Lock g(userLock());
    auto& s = state();
    active = s.active;
    if (active && isDescendant(h, active)) {
      Window* w = find(active);
      Window* o = w ? find(w->owner) : nullptr;
      if (o && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED) && !o->destroying) {
        next = o->hwnd;
      } else {
        for (HWND t : s.topLevels) {
          Window* c = find(t);
          if (!c || t == active || c->destroying || !(c->style & WS_VISIBLE) || (c->style & WS_MINIMIZE)) continue;
          if (w && c->threadId != w->threadId) continue;
          next = t;
          break;
        }
      }
    } else {
      active = nullptr;
    }
  }
  if (active) activate(next, WA_ACTIVE);
  Lock g(userLock());
  auto& s = state();
  if (s.focus && isDescendant(h, s.focus)) s.focus = nullptr;
  if (s.capture && isDescendant(h, s.capture)) s.capture = nullptr;
  if (s.active && isDescendant(h, s.active)) s.active = nullptr;
  if (g_lastClick.hwnd && isDescendant(h, g_lastClick.hwnd)) g_lastClick = LastClick{};
}

namespace {
std::atomic<HWND> g_foreignForeground{nullptr};
}  // namespace

HWND activateTop(HWND top, WORD how, DWORD otherThread) { return activate(top, how, otherThread); }
HWND foreignForeground() { return g_foreignForeground.load(); }
void setForeignForeground(HWND window) { g_foreignForeground.store(window); }

}  // namespace vistrel::win32::user

using namespace vistrel::win32::user;

// ---- focus, activation, capture ------------------------------------------------------

HWND SetFocus(HWND window) {
  if (window && isForeignHandle(window)) return nullptr;
  HWND old;
  {
    Lock g(userLock());
    if (window && (!find(window) || isDesktop(window))) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    old = state().focus;
    if (old == window) return old;
  }
  if (window) {
    HWND top = GetAncestor(window, GA_ROOT);
    if (top != GetActiveWindow()) activate(top, WA_ACTIVE);
  }
  {
    Lock g(userLock());
    auto& s = state();
    old = s.focus;
    if (old == window) return old;
    if (window && !find(window)) return nullptr;
    s.focus = window;
  }
  if (old && IsWindow(old)) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  bool still;
  {
    Lock g(userLock());
    still = window && state().focus == window;
  }
  if (still) SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  Lock g(userLock());
  return state().focus;
}

HWND SetActiveWindow(HWND window) {
  if (window && isForeignHandle(window)) return nullptr;
  HWND top = window ? GetAncestor(window, GA_ROOT) : nullptr;
  if (window && !top) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return activate(top, WA_ACTIVE);
}

HWND GetActiveWindow() {
  Lock g(userLock());
  return state().active;
}

BOOL SetForegroundWindow(HWND window) {
  // Another process's window: that process activates it, and ours lose the
  // activation.
  if (isForeignHandle(window)) {
    LRESULT done = 0;
    if (!bus::send(window, kBusSetForeground, GetCurrentThreadId(), 0, &done, 5000) || !done) return FALSE;
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    activate(nullptr, WA_INACTIVE, thread);
    setForeignForeground(window);
    return TRUE;
  }
  HWND top = GetAncestor(window, GA_ROOT);
  if (!top) return FALSE;
  activate(top, WA_ACTIVE);
  return TRUE;
}

HWND GetForegroundWindow() {
  HWND active = GetActiveWindow();
  if (active) return active;
  HWND foreign = foreignForeground();
  return foreign && IsWindow(foreign) ? foreign : nullptr;
}

HWND SetCapture(HWND window) {
  HWND old;
  {
    Lock g(userLock());
    if (window && (!find(window) || isDesktop(window))) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    auto& s = state();
    old = s.capture;
    s.capture = window;
  }
  if (old && old != window && IsWindow(old))
    SendMessageA(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return old;
}

BOOL ReleaseCapture() {
  HWND old;
  {
    Lock g(userLock());
    auto& s = state();
    old = s.capture;
    s.capture = nullptr;
  }
  if (old && IsWindow(old)) SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  Lock g(userLock());
  return state().capture;
}

// ---- key state -----------------------------------------------------------------------

SHORT GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  BYTE v = keyTable()[static_cast<size_t>(vk)].load();
  return static_cast<SHORT>(((v & 0x80) ? 0xFF80 : 0) | (v & 1));
}

SHORT GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  return vistrel::desktop::desktop().keyDown(static_cast<unsigned>(vk)) ? static_cast<SHORT>(0x8000) : 0;
}

BOOL GetKeyboardState(PBYTE out) {
  if (!out) return FALSE;
  for (size_t i = 0; i < 256; ++i) out[i] = keyTable()[i].load();
  return TRUE;
}

UINT GetDoubleClickTime() {
  Lock g(userLock());
  return state().doubleClickTime;
}

BOOL SetDoubleClickTime(UINT ms) {
  Lock g(userLock());
  state().doubleClickTime = ms ? ms : 500;
  return TRUE;
}

// ---- cursors -----------------------------------------------------------------------

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  auto& d = vistrel::desktop::desktop();
  *point = {d.cursorX(), d.cursorY()};
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  auto& d = vistrel::desktop::desktop();
  x = std::clamp(x, 0, std::max(0, d.width() - 1));
  y = std::clamp(y, 0, std::max(0, d.height() - 1));
  InputEvent e;
  e.kind = InputEvent::MouseMove;
  e.x = x;
  e.y = y;
  d.inject(e);
  return TRUE;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (!instance && IS_INTRESOURCE(name)) {
    int id = static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
    for (auto& c : g_cursors)
      if (c.id == id) return reinterpret_cast<HCURSOR>(&c);
  }
  // Otherwise a cursor of a resource module (the program's own with a null
  // module).
  return vistrel::win32::img::loadResourceIcon(instance, name, true);
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  if (!instance && IS_INTRESOURCE(name)) {
    int id = static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
    for (auto& c : g_icons)
      if (c.id == id) return reinterpret_cast<HICON>(&c);
  }
  return vistrel::win32::img::loadResourceIcon(instance, name, false);
}

HCURSOR SetCursor(HCURSOR cursor) {
  Lock g(userLock());
  auto& s = state();
  HCURSOR old = s.cursor;
  s.cursor = cursor;
  return old;
}

HCURSOR GetCursor() {
  Lock g(userLock());
  return state().cursor;
}

int ShowCursor(BOOL show) {
  Lock g(userLock());
  auto& s = state();
  s.cursorCount += show ? 1 : -1;
  return s.cursorCount;
}

BOOL ClipCursor(const RECT*) { return TRUE; }
BOOL DestroyCursor(HCURSOR) { return TRUE; }
BOOL DestroyIcon(HICON) { return TRUE; }
