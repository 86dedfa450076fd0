// Up-down control: two arrow buttons that step a position within a range,
// optionally shown in a buddy window (UDS_SETBUDDYINT) and placed beside it
// (UDS_ALIGNRIGHT / UDS_ALIGNLEFT). Each step asks the parent with
// UDN_DELTAPOS (a non-zero answer refuses it) and then reports the new
// position with WM_VSCROLL (WM_HSCROLL for UDS_HORZ) SB_THUMBPOSITION;
// SB_ENDSCROLL follows when the button is let go. With UDS_ARROWKEYS the
// Up and Down keys in the buddy step too.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "cc_common.h"
#include "control_procs.h"
#include "win32/controls.h"
#include "win32/kernel.h"

namespace vistrel::win32::ctl {
namespace {

// Per-window state. `lower` may be greater than `upper`, so code that needs ordered bounds goes
// through lo() and hi().
struct UpDown {
  int lower = 100, upper = 0;  // the platform's default: the up arrow counts down
  int pos = 0;
  int base = 10;
  HWND buddy = nullptr;
  // Pairs of seconds held and step size. The default steps by 1 from the start; increment() picks
  // the entry.
  std::vector<UDACCEL> accel{{0, 1}};
  // 0 when no button is held. It also tells WM_TIMER whether to go on repeating.
  int pressed = 0;  // +1 up, -1 down
  DWORD pressTick = 0;
};
cc::StateMap<UpDown> gUpDowns;

// Buddies whose keys we watch: buddy -> (up-down, its own procedure).
struct BuddyHook {
  HWND upDown;
  WNDPROC old;
};
// Guards gHooks. The mutex is not recursive, so buddyProc releases it before stepping or calling
// the old procedure, both of which can send messages that lead back to it.
std::mutex gHookLock;
std::map<HWND, BuddyHook> gHooks;

constexpr UINT_PTR kRepeatTimer = 1;

bool horizontal(HWND h) { return (cc::styleOf(h) & UDS_HORZ) != 0; }
int lo(const UpDown& s) { return std::min(s.lower, s.upper); }
int hi(const UpDown& s) { return std::max(s.lower, s.upper); }

// Base 16 shows at least four digits: 255 is 0x00FF, and -1 comes out as the 32-bit pattern
// 0xFFFFFFFF. Decimal text is grouped in threes unless UDS_NOTHOUSANDS is set.
std::string format(HWND h, const UpDown& s, int v) {
  char buf[32];
  if (s.base == 16) {
    std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(v));
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%d", std::abs(v));
  std::string digits = buf, out;
  bool group = !(cc::styleOf(h) & UDS_NOTHOUSANDS);
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the number of digits left is a multiple of 3. For 1234567
    // that is at i = 1 (6 left) and i = 4 (3 left), giving 1,234,567.
    if (group && i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  // The sign is added last so that it does not count as a digit in the grouping.
  return v < 0 ? "-" + out : out;
}

// The buddy's text as a number; false when it is not one.
bool parse(const UpDown& s, const std::string& text, int& v) {
  // Dropping commas and spaces lets the grouped text made by format() be read back.
  std::string t;
  for (char c : text)
    if (c != ',' && c != ' ') t += c;
  if (t.empty()) return false;
  char* end = nullptr;
  long n = std::strtol(t.c_str(), &end, s.base == 16 ? 16 : 10);
  // The number must use up the whole text, so "12a" is refused in base 10 instead of being read as
  // 12. The 0x prefix is accepted in base 16.
  if (!end || *end) return false;
  v = static_cast<int>(n);
  return true;
}

void showInBuddy(HWND h, const UpDown& s) {
  if (s.buddy && (cc::styleOf(h) & UDS_SETBUDDYINT)) SetWindowTextA(s.buddy, format(h, s, s.pos).c_str());
}

// Takes a number the user typed into the buddy as the position.
bool readBuddy(HWND h, UpDown& s) {
  // With no buddy text to read, the stored position stands, and that counts as success.
  if (!s.buddy || !(cc::styleOf(h) & UDS_SETBUDDYINT)) return true;
  int v = 0;
  if (!parse(s, look::windowText(s.buddy), v)) return false;
  // Typing 500 with a range of 0..100 gives 100. The buddy's text is not rewritten here.
  s.pos = std::clamp(v, lo(s), hi(s));
  return true;
}

// The last entry whose time has passed wins, so the list has to be in ascending order of nSec.
// With {0,1}, {2,5}, {5,20} a button held for 3.4 s counts as 3 s and steps by 5. Key presses
// leave `pressed` at 0 and count as 0 s.
int increment(const UpDown& s) {
  // Unsigned subtraction gives the right span even when the tick counter wraps during the press.
  DWORD held = s.pressed ? (GetTickCount() - s.pressTick) / 1000 : 0;
  int inc = 1;
  for (const UDACCEL& a : s.accel)
    if (held >= a.nSec) inc = static_cast<int>(a.nInc);
  return inc;
}

void step(HWND h, UpDown& s, int dir) {
  // Starts from what the user typed. Text that is not a number is ignored and the step starts from
  // the stored position.
  readBuddy(h, s);
  int delta = dir * increment(s);
  // With the default 100..0 an up step of 1 becomes -1.
  if (s.lower > s.upper) delta = -delta;  // the up arrow moves toward `upper`
  NMUPDOWN nm{};
  nm.iPos = s.pos;
  nm.iDelta = delta;
  // Asked before anything changes: iPos is still the old position, and a refusal leaves both the
  // position and the buddy's text without the step.
  if (cc::notify(h, UDN_DELTAPOS, &nm.hdr)) return;
  delta = nm.iDelta;  // the parent may change the step
  long next = static_cast<long>(s.pos) + delta;
  if (next < lo(s) || next > hi(s)) {
    // Wrapping lands on the opposite end and drops the overshoot: in 0..10, a step of 5 from 8
    // gives 0, not 2. Without UDS_WRAP the same step stops at 10.
    if (cc::styleOf(h) & UDS_WRAP) next = next < lo(s) ? hi(s) : lo(s);
    else next = std::clamp(next, static_cast<long>(lo(s)), static_cast<long>(hi(s)));
  }
  s.pos = static_cast<int>(next);
  // The buddy is updated before the parent is told, so a handler that reads its text sees the new
  // value.
  showInBuddy(h, s);
  HWND parent = GetParent(h);
  if (parent)
    SendMessageA(parent, horizontal(h) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, s.pos),
                 reinterpret_cast<LPARAM>(h));
}

void endScroll(HWND h) {
  HWND parent = GetParent(h);
  if (parent)
    SendMessageA(parent, horizontal(h) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, gUpDowns.get(h)->pos),
                 reinterpret_cast<LPARAM>(h));
}

// Stands in for the buddy's own procedure while UDS_ARROWKEYS is in use. It takes Up and Down for
// a vertical up-down and passes the rest on.
LRESULT buddyProc(HWND b, UINT m, WPARAM w, LPARAM l) {
  BuddyHook hook{};
  {
    std::lock_guard lock(gHookLock);
    auto it = gHooks.find(b);
    if (it == gHooks.end()) return DefWindowProcA(b, m, w, l);
    // A copy, because the map entry may be gone by the time the message has been handled.
    hook = it->second;
  }
  if (m == WM_KEYDOWN && (w == VK_UP || w == VK_DOWN) && IsWindow(hook.upDown)) {
    // Up is a step toward the top arrow's end; left/right stay the edit's.
    bool horz = horizontal(hook.upDown);
    if (!horz) {
      step(hook.upDown, *gUpDowns.get(hook.upDown), w == VK_UP ? 1 : -1);
      // The key ends here, so the buddy's own procedure does not see it and move its caret.
      return 0;
    }
  }
  if (m == WM_KEYUP && (w == VK_UP || w == VK_DOWN) && IsWindow(hook.upDown) && !horizontal(hook.upDown)) {
    endScroll(hook.upDown);
    return 0;
  }
  // The buddy is going away: drop its entry and restore its procedure. The local copy in `hook`
  // still lets the old procedure handle this last message below, after the lock is released.
  if (m == WM_NCDESTROY) {
    std::lock_guard lock(gHookLock);
    gHooks.erase(b);
    SetWindowLongPtrA(b, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hook.old));
  }
  return CallWindowProcA(hook.old, b, m, w, l);
}

void unhook(HWND buddy) {
  std::lock_guard lock(gHookLock);
  auto it = gHooks.find(buddy);
  if (it == gHooks.end()) return;
  // A buddy that has already been destroyed has no procedure to restore; its entry is just
  // removed.
  if (IsWindow(buddy)) SetWindowLongPtrA(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.old));
  gHooks.erase(it);
}

HWND setBuddy(HWND h, UpDown& s, HWND buddy) {
  HWND old = s.buddy;
  // This has to come before the hooking below. If the same buddy were set again while still
  // hooked, buddyProc would be saved as its own old procedure and would call itself without end.
  if (old) unhook(old);
  // A null or dead handle clears the buddy.
  s.buddy = buddy && IsWindow(buddy) ? buddy : nullptr;
  if (!s.buddy) return old;
  DWORD style = cc::styleOf(h);
  if (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
    // Sits inside the buddy's rectangle at one end; the buddy gives up that width.
    RECT br{}, me{};
    GetWindowRect(s.buddy, &br);
    GetWindowRect(h, &me);
    int width = std::max(1, static_cast<int>(me.right - me.left));
    HWND parent = GetParent(s.buddy);
    POINT tl{br.left, br.top};
    // SetWindowPos takes a child's position in its parent's client coordinates, while
    // GetWindowRect returns screen coordinates.
    ScreenToClient(parent, &tl);
    int bw = br.right - br.left, bh = br.bottom - br.top;
    // A buddy 100 wide and an up-down 16 wide leave the buddy 84. Aligned right, the up-down
    // starts 84 pixels in; aligned left, the buddy moves 16 to the right.
    int newBuddyWidth = std::max(0, bw - width);
    if (style & UDS_ALIGNRIGHT) {
      SetWindowPos(s.buddy, nullptr, tl.x, tl.y, newBuddyWidth, bh, SWP_NOZORDER | SWP_NOACTIVATE);
      SetWindowPos(h, nullptr, tl.x + newBuddyWidth, tl.y, width, bh, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
      SetWindowPos(s.buddy, nullptr, tl.x + width, tl.y, newBuddyWidth, bh, SWP_NOZORDER | SWP_NOACTIVATE);
      SetWindowPos(h, nullptr, tl.x, tl.y, width, bh, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (style & UDS_ARROWKEYS) {
    std::lock_guard lock(gHookLock);
    // This inner `old` is the buddy's procedure; the function still returns the outer one, the
    // previous buddy window.
    auto old = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(s.buddy, GWLP_WNDPROC));
    // Entered before the procedure is swapped, so buddyProc finds its entry from the first message
    // on.
    gHooks[s.buddy] = BuddyHook{h, old};
    SetWindowLongPtrA(s.buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&buddyProc));
  }
  // The buddy keeps its text until the position changes.
  return old;
}

// The halves meet without a gap, and an odd pixel goes to the second one: a height of 21 gives 10
// for up and 11 for down. paint and the mouse handling share these rectangles, so what is drawn is
// what can be hit.
void arrowRects(HWND h, RECT& up, RECT& down) {
  RECT c = cc::clientRect(h);
  if (horizontal(h)) {
    int mid = c.right / 2;
    down = RECT{0, 0, mid, c.bottom};  // left arrow counts down
    up = RECT{mid, 0, c.right, c.bottom};
  } else {
    int mid = c.bottom / 2;
    up = RECT{0, 0, c.right, mid};
    down = RECT{0, mid, c.right, c.bottom};
  }
}

void paint(HWND h, UpDown& s) {
  cc::PaintBuffer pb(h);
  RECT up{}, down{};
  arrowRects(h, up, down);
  bool disabled = !IsWindowEnabled(h);
  look::drawArrowButton(pb.dc, up, horizontal(h) ? look::Arrow::Right : look::Arrow::Up, s.pressed > 0, disabled);
  look::drawArrowButton(pb.dc, down, horizontal(h) ? look::Arrow::Left : look::Arrow::Down, s.pressed < 0,
                        disabled);
}

}  // namespace

LRESULT upDownProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_CREATE:
      if (cc::styleOf(h) & UDS_AUTOBUDDY) {
        UpDown& s = *gUpDowns.get(h);
        // The sibling made just before: the one before this window in the
        // z-order, or after it when new children go on top.
        HWND before = GetWindow(h, GW_HWNDPREV);
        setBuddy(h, s, before ? before : GetWindow(h, GW_HWNDNEXT));
      }
      break;
    // The buddy may outlive this window, so it gets its own procedure back now. The state itself
    // stays until WM_NCDESTROY, since messages can still arrive in between.
    case WM_DESTROY: {
      UpDown& s = *gUpDowns.get(h);
      if (s.buddy) unhook(s.buddy);
      s.buddy = nullptr;
      break;
    }
    case WM_NCDESTROY:
      gUpDowns.drop(h);
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paint(h, *gUpDowns.get(h));
      return 0;
    case WM_LBUTTONDOWN: {
      UpDown& s = *gUpDowns.get(h);
      if (!IsWindowEnabled(h)) return 0;
      RECT up{}, down{};
      arrowRects(h, up, down);
      int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
      int dir = cc::inRect(up, x, y) ? 1 : cc::inRect(down, x, y) ? -1 : 0;
      if (!dir) return 0;
      // Puts the caret in the buddy, so the user can go on typing or use its keys after a click.
      if (s.buddy && IsWindowEnabled(s.buddy)) SetFocus(s.buddy);
      // Set before the first step, so that increment() measures from this press and starts with
      // the entry for 0 seconds.
      s.pressed = dir;
      s.pressTick = GetTickCount();
      SetCapture(h);
      cc::invalidate(h);
      step(h, s, dir);
      SetTimer(h, kRepeatTimer, 500, nullptr);
      return 0;
    }
    case WM_TIMER:
      if (w == kRepeatTimer) {
        UpDown& s = *gUpDowns.get(h);
        // Ends the timer when the press is over. That also covers a press that lost the capture
        // during the first step, before WM_LBUTTONDOWN started the timer.
        if (!s.pressed) {
          KillTimer(h, kRepeatTimer);
          return 0;
        }
        SetTimer(h, kRepeatTimer, 100, nullptr);
        step(h, s, s.pressed);
        return 0;
      }
      break;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
      UpDown& s = *gUpDowns.get(h);
      // Clearing `pressed` before ReleaseCapture makes the WM_CAPTURECHANGED it sends return here,
      // so the parent gets a single SB_ENDSCROLL.
      if (!s.pressed) return 0;
      s.pressed = 0;
      KillTimer(h, kRepeatTimer);
      if (m == WM_LBUTTONUP && GetCapture() == h) ReleaseCapture();
      cc::invalidate(h);
      endScroll(h);
      return 0;
    }
    // For when the up-down itself has the focus; keys typed in the buddy come through buddyProc.
    case WM_KEYDOWN:
      if ((cc::styleOf(h) & UDS_ARROWKEYS) && (w == VK_UP || w == VK_DOWN)) {
        step(h, *gUpDowns.get(h), w == VK_UP ? 1 : -1);
        return 0;
      }
      break;
    case WM_KEYUP:
      if ((cc::styleOf(h) & UDS_ARROWKEYS) && (w == VK_UP || w == VK_DOWN)) {
        endScroll(h);
        return 0;
      }
      break;
    case UDM_SETRANGE: {
      UpDown& s = *gUpDowns.get(h);
      // The low word is the upper end and the high word the lower one, both signed 16-bit values.
      // UDM_GETRANGE packs them the same way.
      s.upper = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(l)));
      s.lower = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(l)));
      s.pos = std::clamp(s.pos, lo(s), hi(s));
      return 0;
    }
    case UDM_SETRANGE32: {
      UpDown& s = *gUpDowns.get(h);
      s.lower = static_cast<int>(w);
      s.upper = static_cast<int>(l);
      s.pos = std::clamp(s.pos, lo(s), hi(s));
      return 0;
    }
    case UDM_GETRANGE: {
      UpDown& s = *gUpDowns.get(h);
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(s.upper), static_cast<WORD>(s.lower)));
    }
    case UDM_GETRANGE32: {
      UpDown& s = *gUpDowns.get(h);
      if (w) *reinterpret_cast<int*>(w) = s.lower;
      if (l) *reinterpret_cast<int*>(l) = s.upper;
      return 0;
    }
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      UpDown& s = *gUpDowns.get(h);
      int old = s.pos;
      int v = m == UDM_SETPOS ? static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(l))) : static_cast<int>(l);
      // Returns the old position. The buddy's text follows, but the parent gets neither
      // UDN_DELTAPOS nor a scroll message.
      s.pos = std::clamp(v, lo(s), hi(s));
      showInBuddy(h, s);
      return old;
    }
    case UDM_GETPOS: {
      UpDown& s = *gUpDowns.get(h);
      bool ok = readBuddy(h, s);
      // A high word of 1 says the buddy's text was not a number; the low word is then the last
      // valid position.
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(s.pos), ok ? 0 : 1));
    }
    case UDM_GETPOS32: {
      UpDown& s = *gUpDowns.get(h);
      bool ok = readBuddy(h, s);
      // The flag reports an error, so it is the opposite of `ok`.
      if (l) *reinterpret_cast<BOOL*>(l) = ok ? FALSE : TRUE;
      return s.pos;
    }
    case UDM_SETBUDDY:
      return reinterpret_cast<LRESULT>(setBuddy(h, *gUpDowns.get(h), reinterpret_cast<HWND>(w)));
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(gUpDowns.get(h)->buddy);
    case UDM_SETBASE: {
      UpDown& s = *gUpDowns.get(h);
      // 0 cannot be a previous base, so it marks a refusal.
      if (w != 10 && w != 16) return 0;
      int old = s.base;
      s.base = static_cast<int>(w);
      showInBuddy(h, s);
      return old;
    }
    case UDM_GETBASE:
      return gUpDowns.get(h)->base;
    case UDM_SETACCEL: {
      auto* a = reinterpret_cast<const UDACCEL*>(l);
      // An empty list is refused, so `accel` keeps at least one entry.
      if (!a || w == 0) return FALSE;
      gUpDowns.get(h)->accel.assign(a, a + w);
      return TRUE;
    }
    case UDM_GETACCEL: {
      UpDown& s = *gUpDowns.get(h);
      auto* a = reinterpret_cast<UDACCEL*>(l);
      // Copies no more than the caller has room for but returns the full count, so a call with no
      // buffer tells how much room is needed.
      size_t n = std::min(static_cast<size_t>(w), s.accel.size());
      if (a) std::copy(s.accel.begin(), s.accel.begin() + static_cast<std::ptrdiff_t>(n), a);
      return static_cast<LRESULT>(s.accel.size());
    }
    default:
      break;
  }
  return DefWindowProcA(h, m, w, l);
}

}  // namespace vistrel::win32::ctl
