// The scroll-bar functions of windows (ShowScrollBar, SetScrollInfo, ...):
// the state of each window's bars, and the bars' mouse handling for the
// controls that show them.
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "control_look.h"
#include "ctl_scroll.h"

namespace vistrel::win32::ctl {

namespace {

// Both bars of one window plus the press in progress. `dragBar` holds SB_HORZ (0) or SB_VERT (1),
// which is why -1 stands for no press.
struct WindowBars {
  BarState horz, vert;
  // A press on one of the bars, until release.
  int dragBar = -1;
  BarPart dragPart = BarPart::None;
  // Where the press began and the position at that time. A drag is worked out from this fixed
  // origin, not from the previous mouse move.
  POINT dragStart{};
  int dragStartPos = 0;
};

// A local static is built on first use, so the lock and the map below are ready even if called
// during static initialisation.
std::mutex& barsLock() {
  static std::mutex m;
  return m;
}
std::unordered_map<HWND, WindowBars>& bars() {
  static std::unordered_map<HWND, WindowBars> m;
  return m;
}

DWORD barStyle(int bar) { return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }

void redrawBars(HWND window) { InvalidateRect(window, nullptr, FALSE); }

// Runs `f` on the stored bar with the lock held, creating default state for a window seen for the
// first time. `f` must not send messages or call windowBar and the like, because the mutex is not
// recursive.
template <typename F>
auto withBar(HWND window, int bar, F f) {
  std::lock_guard<std::mutex> g(barsLock());
  auto& wb = bars()[window];
  return f(bar == SB_VERT ? wb.vert : wb.horz);
}

}  // namespace

// The last position at which a full page still fits. With max 99 and page 10 it is 90; with page 0
// or 1 it is 99. It does not go below `min`, so it can serve as the upper bound of a clamp.
int maxPos(const BarState& s) {
  int m = s.max - std::max(static_cast<int>(s.page) - 1, 0);
  return std::max(m, s.min);
}

// The order is range, page, position, as each is limited by the ones before it. Returns the
// position after clamping, which may differ from the one asked for.
int applyInfo(BarState& s, const SCROLLINFO& info) {
  if (info.fMask & SIF_RANGE) {
    s.min = info.nMin;
    // An inverted range shrinks to the single value nMin.
    s.max = std::max(info.nMin, info.nMax);
  }
  if (info.fMask & SIF_PAGE) {
    // Computed in 64 bits because the full int range has more values than an int can hold. A page
    // of 200 on 0..99 becomes 100.
    long long span = static_cast<long long>(s.max) - s.min + 1;
    s.page = static_cast<UINT>(std::min<long long>(info.nPage, span));
  }
  if (info.fMask & SIF_POS) s.pos = info.nPos;
  // Done even without SIF_POS, so that a smaller range or a larger page pulls the old position
  // back into bounds.
  s.pos = std::clamp(s.pos, s.min, maxPos(s));
  return s.pos;
}

// Writes the fields named in fMask and leaves the others as the caller had them. Outside a thumb
// drag the track position is the normal position.
void fillInfo(const BarState& s, SCROLLINFO& info) {
  if (info.fMask & SIF_RANGE) {
    info.nMin = s.min;
    info.nMax = s.max;
  }
  if (info.fMask & SIF_PAGE) info.nPage = s.page;
  if (info.fMask & SIF_POS) info.nPos = s.pos;
  if (info.fMask & SIF_TRACKPOS) info.nTrackPos = s.tracking ? s.track : s.pos;
}

// Returns a copy, so callers can use it without the lock. Unlike withBar it adds no entry for an
// unknown window and returns the defaults.
BarState windowBar(HWND window, int bar) {
  std::lock_guard<std::mutex> g(barsLock());
  auto it = bars().find(window);
  if (it == bars().end()) return {};
  return bar == SB_VERT ? it->second.vert : it->second.horz;
}

// The window's style bits alone decide whether a bar is shown; the stored state has no flag for
// it.
bool windowBarShown(HWND window, int bar) {
  return (static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & barStyle(bar)) != 0;
}

void forgetWindowBars(HWND window) {
  std::lock_guard<std::mutex> g(barsLock());
  bars().erase(window);
}

// The bars lie inside the client area, so content gets what they leave: a client width of 200 with
// a vertical bar of 17 leaves 183.
RECT contentRect(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  if (windowBarShown(window, SB_VERT)) r.right = std::max(r.left, r.right - GetSystemMetrics(SM_CXVSCROLL));
  if (windowBarShown(window, SB_HORZ)) r.bottom = std::max(r.top, r.bottom - GetSystemMetrics(SM_CYHSCROLL));
  return r;
}

RECT windowBarRect(HWND window, int bar) {
  // An empty rectangle contains no point, so windowBarMouse passes over a hidden bar without a
  // test of its own.
  if (!windowBarShown(window, bar)) return {};
  RECT client{};
  GetClientRect(window, &client);
  RECT content = contentRect(window);
  // Ends at the bottom of the content, not of the client area, which leaves the corner free when
  // both bars are shown.
  if (bar == SB_VERT) return {content.right, client.top, client.right, content.bottom};
  return {client.left, content.bottom, content.right, client.bottom};
}

void paintWindowBars(HWND window, HDC dc) {
  bool enabled = IsWindowEnabled(window);
  int dragBar;
  BarPart dragPart;
  BarState v, h;
  {
    // State is copied under the lock and drawn after it is released, because the calls below may
    // come back to functions that take it.
    std::lock_guard<std::mutex> g(barsLock());
    auto& wb = bars()[window];
    v = wb.vert;
    h = wb.horz;
    dragBar = wb.dragBar;
    dragPart = wb.dragPart;
  }
  if (windowBarShown(window, SB_VERT)) {
    RECT r = windowBarRect(window, SB_VERT);
    // The pressed part belongs to one bar; the other is drawn with none.
    drawBar(dc, barGeometry(r, true, v), true, v, dragBar == SB_VERT ? dragPart : BarPart::None, enabled);
  }
  if (windowBarShown(window, SB_HORZ)) {
    RECT r = windowBarRect(window, SB_HORZ);
    drawBar(dc, barGeometry(r, false, h), false, h, dragBar == SB_HORZ ? dragPart : BarPart::None, enabled);
  }
  // Neither bar covers the square where they meet, so it is filled here.
  if (windowBarShown(window, SB_VERT) && windowBarShown(window, SB_HORZ)) {
    RECT client{};
    GetClientRect(window, &client);
    RECT content = contentRect(window);
    RECT corner{content.right, content.bottom, client.right, client.bottom};
    look::fillFace(dc, corner);
  }
}

// Returns true when the message belonged to a bar and the control should not handle it. Presses
// become scroll requests to the window itself; the stored position changes only when the window
// answers with SetScrollInfo or a similar call.
bool windowBarMouse(HWND window, UINT message, WPARAM, LPARAM lParam) {
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  auto sendRequest = [&](int bar, WORD code, int pos) {
    SendMessageA(window, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), 0);
  };
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
    for (int bar : {SB_VERT, SB_HORZ}) {
      RECT r = windowBarRect(window, bar);
      if (!PtInRect(&r, p)) continue;
      BarState s = windowBar(window, bar);
      BarGeometry g = barGeometry(r, bar == SB_VERT, s);
      BarPart part = hitBar(g, p);
      // A press on a disabled window's bar is still consumed, so it does not reach the content as
      // a click.
      if (part == BarPart::None || !IsWindowEnabled(window)) return true;
      {
        std::lock_guard<std::mutex> lk(barsLock());
        auto& wb = bars()[window];
        wb.dragBar = bar;
        wb.dragPart = part;
        wb.dragStart = p;
        wb.dragStartPos = s.pos;
        // Tracking starts from the current position, so a press and release without a move reports
        // the position unchanged.
        if (part == BarPart::Thumb) {
          auto& st = bar == SB_VERT ? wb.vert : wb.horz;
          st.tracking = true;
          st.track = st.pos;
        }
      }
      // The lock is released before the capture and the requests, since the window's handlers will
      // usually call SetScrollInfo, which takes it again.
      SetCapture(window);
      switch (part) {
        case BarPart::ArrowUp: sendRequest(bar, SB_LINEUP, 0); break;
        case BarPart::ArrowDown: sendRequest(bar, SB_LINEDOWN, 0); break;
        case BarPart::PageUp: sendRequest(bar, SB_PAGEUP, 0); break;
        case BarPart::PageDown: sendRequest(bar, SB_PAGEDOWN, 0); break;
        default: break;
      }
      redrawBars(window);
      return true;
    }
    return false;
  }
  int bar;
  BarPart part;
  POINT start;
  int startPos;
  {
    std::lock_guard<std::mutex> lk(barsLock());
    auto it = bars().find(window);
    // No press on a bar is in progress, so the move or release belongs to the control's content.
    if (it == bars().end() || it->second.dragBar < 0) return false;
    bar = it->second.dragBar;
    part = it->second.dragPart;
    start = it->second.dragStart;
    startPos = it->second.dragStartPos;
  }
  if (message == WM_MOUSEMOVE) {
    if (part == BarPart::Thumb) {
      BarState s = windowBar(window, bar);
      int pos = dragPosition(barGeometry(windowBarRect(window, bar), bar == SB_VERT, s), bar == SB_VERT, s, start,
                             startPos, p);
      // The new position is stored and compared under the lock, and the request is sent after it.
      // Mouse moves that give the same position send nothing.
      bool changed = withBar(window, bar, [&](BarState& st) {
        bool c = st.track != pos;
        st.track = pos;
        return c;
      });
      if (changed) sendRequest(bar, SB_THUMBTRACK, pos);
    }
    return true;
  }
  if (message == WM_LBUTTONUP || message == WM_CAPTURECHANGED) {
    int track = 0;
    {
      std::lock_guard<std::mutex> lk(barsLock());
      auto& wb = bars()[window];
      // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED comes back here, finds `dragBar` at
      // -1 and returns false. Otherwise SB_ENDSCROLL would be sent twice.
      wb.dragBar = -1;
      wb.dragPart = BarPart::None;
      auto& st = bar == SB_VERT ? wb.vert : wb.horz;
      track = st.track;
      st.tracking = false;
    }
    if (message == WM_LBUTTONUP && GetCapture() == window) ReleaseCapture();
    if (part == BarPart::Thumb) sendRequest(bar, SB_THUMBPOSITION, track);
    sendRequest(bar, SB_ENDSCROLL, 0);
    redrawBars(window);
    return true;
  }
  return false;
}

}  // namespace vistrel::win32::ctl

using namespace vistrel::win32::ctl;

BOOL ShowScrollBar(HWND window, int bar, BOOL show) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // For SB_CTL the handle is the scroll-bar control itself, so the whole window is shown or
  // hidden.
  if (bar == SB_CTL) {
    ShowWindow(window, show ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  DWORD bits = bar == SB_BOTH ? (WS_VSCROLL | WS_HSCROLL) : bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  DWORD next = show ? (style | bits) : (style & ~bits);
  // Without a change of style nothing is repainted, so repeated calls cost little.
  if (next != style) {
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(next));
    InvalidateRect(window, nullptr, TRUE);
  }
  return TRUE;
}

BOOL EnableScrollBar(HWND window, UINT bar, UINT arrows) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (bar == SB_CTL) return static_cast<BOOL>(SendMessageA(window, SBM_ENABLE_ARROWS, arrows, 0));
  for (int b : {SB_HORZ, SB_VERT}) {
    // SB_BOTH updates both bars; otherwise just the one that matches.
    if (bar != static_cast<UINT>(SB_BOTH) && bar != static_cast<UINT>(b)) continue;
    withBar(window, b, [&](BarState& s) {
      s.disabledArrows = arrows & ESB_DISABLE_BOTH;
      return 0;
    });
  }
  redrawBars(window);
  return TRUE;
}

int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw) {
  if (!info || !IsWindow(window)) {
    SetLastError(info ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (bar == SB_CTL)
    return static_cast<int>(SendMessageA(window, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
  if (bar != SB_HORZ && bar != SB_VERT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The lock is released when withBar returns, before any redraw. The result is the position in
  // effect after clamping.
  int pos = withBar(window, bar, [&](BarState& s) { return applyInfo(s, *info); });
  if (redraw) redrawBars(window);
  return pos;
}

BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info) {
  if (!info || !IsWindow(window)) {
    SetLastError(info ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (bar == SB_CTL) return static_cast<BOOL>(SendMessageA(window, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
  if (bar != SB_HORZ && bar != SB_VERT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Works on a copy, so asking about a window that has no state yet answers with the defaults and
  // does not create any.
  BarState s = windowBar(window, bar);
  fillInfo(s, *info);
  return TRUE;
}

int SetScrollPos(HWND window, int bar, int pos, BOOL redraw) {
  if (bar == SB_CTL) return static_cast<int>(SendMessageA(window, SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
  if (!IsWindow(window) || (bar != SB_HORZ && bar != SB_VERT)) {
    SetLastError(IsWindow(window) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Returns the position from before the call, unlike SetScrollInfo, which returns the new one.
  // With 0..99 and page 10, asking for 95 stores 90.
  int previous = withBar(window, bar, [&](BarState& s) {
    int old = s.pos;
    s.pos = std::clamp(pos, s.min, maxPos(s));
    return old;
  });
  if (redraw) redrawBars(window);
  return previous;
}

int GetScrollPos(HWND window, int bar) {
  if (bar == SB_CTL) return static_cast<int>(SendMessageA(window, SBM_GETPOS, 0, 0));
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return windowBar(window, bar).pos;
}

BOOL SetScrollRange(HWND window, int bar, int minPos, int maxPosition, BOOL redraw) {
  // SIF_RANGE alone leaves the page as it is, while applyInfo still pulls the position into the
  // new range.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, minPos, maxPosition, 0, 0, 0};
  if (bar == SB_CTL) {
    SendMessageA(window, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(minPos), maxPosition);
    return TRUE;
  }
  if (!IsWindow(window) || (bar != SB_HORZ && bar != SB_VERT)) {
    SetLastError(IsWindow(window) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  SetScrollInfo(window, bar, &info, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND window, int bar, int* minPos, int* maxPosition) {
  if (!minPos || !maxPosition) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
  // Handles SB_CTL and the handle checks too. On failure the caller's two variables are left
  // untouched.
  if (!GetScrollInfo(window, bar, &info)) return FALSE;
  *minPos = info.nMin;
  *maxPosition = info.nMax;
  return TRUE;
}
