// Trackbar: a thumb on a channel between a minimum and a maximum, tick marks
// every `ticFreq` positions. Every move by the user is reported to the
// parent as WM_HSCROLL (WM_VSCROLL for TBS_VERT) with a TB_* code: keys and
// clicks on the channel move by a line or a page, dragging the thumb sends
// TB_THUMBTRACK then TB_THUMBPOSITION, and each action ends with
// TB_ENDTRACK.
#include <algorithm>
#include <vector>

#include "cc_common.h"
#include "control_procs.h"
#include "win32/dialog.h"

namespace vistrel::win32::ctl {
namespace {

// Per-window state. `pos` is kept within [min, max] by clampPos wherever it is stored. A drag and
// a page click exclude each other: a button press sets either `dragging` or a non-zero `pageDir`,
// and release or loss of capture clears both.
struct Trackbar {
  int min = 0, max = 100, pos = 0;
  int line = 1, page = 20;
  int ticFreq = 1;
  // Kept in the order TBM_SETTIC added them, unsorted and with duplicates. The ticks at `min` and
  // `max` are not stored here; paint adds them itself.
  std::vector<int> tics;  // without TBS_AUTOTICKS
  int selStart = 0, selEnd = 0;
  // 0 means automatic. A positive value takes effect only while the window also has
  // TBS_FIXEDLENGTH.
  int thumbLength = 0;
  // Index 0 is the left or top buddy, index 1 the right or bottom one.
  HWND buddies[2] = {};
  bool dragging = false;
  // Distance along the channel from the thumb's centre to the point where it was grabbed.
  int dragOffset = 0;
  int pageDir = 0;  // -1 / +1 while a page click repeats
};
cc::StateMap<Trackbar> gBars;

constexpr UINT_PTR kRepeatTimer = 1;
// The size along the channel. Being odd, it leaves 5 pixels on either side of the centre pixel: a
// centre at 45 gives a thumb covering [40, 51).
constexpr int kThumbWidth = 11;

bool vertical(HWND h) { return (cc::styleOf(h) & TBS_VERT) != 0; }

// The thumb's size across the channel. The automatic size leaves 8 pixels of the client area free
// and stays within 8..21: a control 20 pixels high gets 12, one 30 high gets 21, one 10 high gets
// 8.
int thumbLength(HWND h, const Trackbar& s) {
  if (s.thumbLength > 0 && (cc::styleOf(h) & TBS_FIXEDLENGTH)) return s.thumbLength;
  RECT c = cc::clientRect(h);
  int across = vertical(h) ? c.right : c.bottom;
  return std::clamp(across - 8, 8, 21);
}

// Channel along the long side: [from, to) in pixels where the thumb centre
// can go.
void span(HWND h, int& from, int& to) {
  RECT c = cc::clientRect(h);
  int len = vertical(h) ? c.bottom : c.right;
  // Half a thumb plus 4 pixels stays free at each end, so a control 200 pixels long gives from = 9
  // and to = 191. `to` is held above `from` even in a tiny window, because toPos divides by their
  // difference.
  from = kThumbWidth / 2 + 4;
  to = std::max(from + 1, len - kThumbWidth / 2 - 4);
}

// Maps a position to the pixel of the thumb's centre. With the range 0..100 and a span of 9..191,
// position 20 is 20 * 182 / 100 = 36 pixels in, so pixel 45, or 155 with TBS_REVERSED.
int toPixel(HWND h, const Trackbar& s, int pos) {
  int from = 0, to = 0;
  span(h, from, to);
  // An empty or inverted range would divide by zero or a negative number below, so the thumb rests
  // at the start.
  if (s.max <= s.min) return from;
  long off = static_cast<long>(pos - s.min) * (to - from) / (s.max - s.min);
  if (cc::styleOf(h) & TBS_REVERSED) return to - static_cast<int>(off);
  return from + static_cast<int>(off);
}

// The inverse of toPixel. A reversed pixel is mirrored first and then takes the normal path: 155
// becomes 191 - (155 - 9) = 45.
int toPos(HWND h, const Trackbar& s, int px) {
  int from = 0, to = 0;
  span(h, from, to);
  if (cc::styleOf(h) & TBS_REVERSED) px = to - (px - from);
  // A pointer dragged past either end of the channel counts as being at that end.
  px = std::clamp(px, from, to);
  long range = static_cast<long>(s.max) - s.min;
  // Adding half the divisor rounds to the nearest position. Pixel 45 gives (36 * 100 + 91) / 182 =
  // 20, so the truncation in toPixel does not make the thumb slip back a position.
  return s.min + static_cast<int>(((px - from) * range + (to - from) / 2) / (to - from));
}

RECT thumbRect(HWND h, const Trackbar& s) {
  RECT c = cc::clientRect(h);
  int centre = toPixel(h, s, s.pos);
  int len = thumbLength(h, s);
  if (vertical(h)) {
    int x = (c.right - len) / 2;
    // The far edge is the near edge plus kThumbWidth, not centre + kThumbWidth / 2, which would
    // lose the odd pixel.
    return RECT{x, centre - kThumbWidth / 2, x + len, centre - kThumbWidth / 2 + kThumbWidth};
  }
  int y = (c.bottom - len) / 2;
  return RECT{centre - kThumbWidth / 2, y, centre - kThumbWidth / 2 + kThumbWidth, y + len};
}

// The channel is 4 pixels thick and reaches 2 pixels beyond the thumb centre's travel at both
// ends.
RECT channelRect(HWND h, const Trackbar& s) {
  RECT c = cc::clientRect(h);
  int from = 0, to = 0;
  span(h, from, to);
  (void)s;
  if (vertical(h)) {
    int x = c.right / 2 - 2;
    return RECT{x, from - 2, x + 4, to + 2};
  }
  int y = c.bottom / 2 - 2;
  return RECT{from - 2, y, to + 2, y + 4};
}

// std::clamp requires its low bound not to exceed the high one. When the range is inverted the
// upper bound is lifted to `min`, and the result is `min`.
int clampPos(const Trackbar& s, int v) { return std::clamp(v, s.min, std::max(s.min, s.max)); }

// Callers may pass `pos` with any code; it goes into the high word just for the two thumb codes
// and is 0 for the rest. That word holds 16 bits, so a parent with a wider range has to ask with
// TBM_GETPOS.
void tell(HWND h, int code, int pos = 0) {
  HWND parent = GetParent(h);
  if (!parent) return;
  bool withPos = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
  SendMessageA(parent, vertical(h) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, withPos ? pos : 0),
               reinterpret_cast<LPARAM>(h));
}

// Moves the thumb as the user asked and reports it with `code`.
void userMove(HWND h, Trackbar& s, int to, int code) {
  to = clampPos(s, to);
  if (to != s.pos) {
    // Stored before the parent is told, so a TBM_GETPOS sent from its handler already returns the
    // new position.
    s.pos = to;
    cc::invalidate(h);
  }
  // Sent even when clamping left the position where it was, for example on an arrow key at the end
  // of the range.
  tell(h, code, s.pos);
}

// Draws from back to front: background, channel, selection, ticks, thumb, focus frame. The order
// matters because the thumb has to cover the channel and the selection.
void paint(HWND h, Trackbar& s) {
  cc::PaintBuffer pb(h);
  HDC dc = pb.dc;
  HBRUSH back = look::controlColours(h, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &pb.rect(), back);
  DWORD style = cc::styleOf(h);
  RECT ch = channelRect(h, s);
  look::drawFrame(dc, ch, look::Frame::Sunken);
  if ((style & TBS_ENABLESELRANGE) && s.selEnd > s.selStart) {
    RECT sel = ch;
    // One pixel in on each side, so the highlight does not paint over the sunken frame.
    InflateRect(&sel, -1, -1);
    if (vertical(h)) {
      sel.top = toPixel(h, s, s.selStart);
      sel.bottom = toPixel(h, s, s.selEnd);
    } else {
      sel.left = toPixel(h, s, s.selStart);
      sel.right = toPixel(h, s, s.selEnd);
    }
    look::fillColour(dc, sel, COLOR_HIGHLIGHT);
  }
  if (!(style & TBS_NOTICKS)) {
    // The two ends get a tick in both modes, so the loop below starts after `min` and stops before
    // `max`.
    std::vector<int> at = {s.min, s.max};
    if (style & TBS_AUTOTICKS) {
      // For 0..100 with ticFreq 20 this adds 20, 40, 60 and 80, six ticks with the ends. The limit
      // of 2000 entries keeps a huge range with a small step from stalling the paint.
      for (int p = s.min + std::max(1, s.ticFreq); p < s.max && at.size() < 2000; p += std::max(1, s.ticFreq))
        at.push_back(p);
    } else {
      at.insert(at.end(), s.tics.begin(), s.tics.end());
    }
    // Ticks start 2 pixels outside the thumb's edge across the channel, so they stay visible
    // beside it at every position.
    RECT th = thumbRect(h, s);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    // TBS_TOP and TBS_LEFT are the same bit, so one test serves both orientations.
    bool both = (style & TBS_BOTH) != 0, topLeft = (style & TBS_TOP) != 0;
    for (int p : at) {
      int px = toPixel(h, s, p);
      int len = (p == s.min || p == s.max) ? 4 : 3;
      if (vertical(h)) {
        if (!topLeft || both) { MoveToEx(dc, th.right + 2, px, nullptr); LineTo(dc, th.right + 2 + len, px); }
        if (topLeft || both) { MoveToEx(dc, th.left - 2, px, nullptr); LineTo(dc, th.left - 2 - len, px); }
      } else {
        if (!topLeft || both) { MoveToEx(dc, px, th.bottom + 2, nullptr); LineTo(dc, px, th.bottom + 2 + len); }
        if (topLeft || both) { MoveToEx(dc, px, th.top - 2, nullptr); LineTo(dc, px, th.top - 2 - len); }
      }
    }
    // GDI will not delete a pen properly while it is selected into a device context, so the old
    // one goes back first.
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  if (!(style & TBS_NOTHUMB)) {
    RECT th = thumbRect(h, s);
    look::fillFace(dc, th);
    look::drawFrame(dc, th, s.dragging ? look::Frame::Flat : look::Frame::Raised);
  }
  if (GetFocus() == h) {
    RECT f = pb.rect();
    look::drawFocus(dc, f);
  }
}

// With TBS_REVERSED the arrow keys change the position the other way while the code stays that of
// the key. Left at 50 gives 51 with TB_LINEUP, and since toPixel mirrors too, the thumb still
// moves left.
void keyDown(HWND h, Trackbar& s, WPARAM vk) {
  bool reversed = (cc::styleOf(h) & TBS_REVERSED) != 0;
  switch (vk) {
    case VK_LEFT:
    case VK_UP:
      userMove(h, s, s.pos + (reversed ? s.line : -s.line), TB_LINEUP);
      break;
    case VK_RIGHT:
    case VK_DOWN:
      userMove(h, s, s.pos + (reversed ? -s.line : s.line), TB_LINEDOWN);
      break;
    case VK_PRIOR:
      userMove(h, s, s.pos - s.page, TB_PAGEUP);
      break;
    case VK_NEXT:
      userMove(h, s, s.pos + s.page, TB_PAGEDOWN);
      break;
    case VK_HOME:
      userMove(h, s, s.min, TB_TOP);
      break;
    case VK_END:
      userMove(h, s, s.max, TB_BOTTOM);
      break;
    default:
      return;
  }
}

// One page toward the point, unless the thumb has reached it.
void pageToward(HWND h, Trackbar& s, POINT p) {
  // Measured afresh on each call, since the last page moved the thumb. The direction comes from
  // `pageDir`, fixed at the press, so a thumb that jumps over the point does not page back.
  RECT th = thumbRect(h, s);
  int at = vertical(h) ? p.y : p.x;
  int lo = vertical(h) ? th.top : th.left, hi = vertical(h) ? th.bottom : th.right;
  bool reversed = (cc::styleOf(h) & TBS_REVERSED) != 0;
  // Example with 0..100, span 9..191 and page 20: from position 20 a press at pixel 100 pages to
  // 40 (thumb [76, 87)) and then to 60 (thumb [113, 124)), where it stops. `hi` lies just outside
  // the thumb, hence `>=`.
  if (s.pageDir < 0 && at < lo) userMove(h, s, s.pos + (reversed ? s.page : -s.page), TB_PAGEUP);
  else if (s.pageDir > 0 && at >= hi) userMove(h, s, s.pos + (reversed ? -s.page : s.page), TB_PAGEDOWN);
}

// Stores the buddy and returns the previous one. The new one is moved only when both windows have
// the same parent, because the position is computed in that parent's client coordinates.
LRESULT setBuddy(HWND h, Trackbar& s, WPARAM w, LPARAM l) {
  int side = w ? 0 : 1;  // TRUE: left/top
  HWND old = s.buddies[side];
  s.buddies[side] = reinterpret_cast<HWND>(l);
  HWND buddy = s.buddies[side];
  if (buddy && GetParent(buddy) == GetParent(h)) {
    RECT me{}, br{};
    GetWindowRect(h, &me);
    GetWindowRect(buddy, &br);
    POINT p{};
    int bw = br.right - br.left, bh = br.bottom - br.top;
    // The buddy touches the trackbar's end and is centred across it; its own size is kept.
    if (vertical(h)) p = POINT{me.left + (me.right - me.left - bw) / 2, side == 0 ? me.top - bh : me.bottom};
    else p = POINT{side == 0 ? me.left - bw : me.right, me.top + (me.bottom - me.top - bh) / 2};
    ScreenToClient(GetParent(h), &p);
    SetWindowPos(buddy, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return reinterpret_cast<LRESULT>(old);
}

}  // namespace

LRESULT trackbarProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    // The last message a window receives, so no later message needs the state.
    case WM_NCDESTROY:
      gBars.drop(h);
      break;
    // paint fills the whole background, so erasing beforehand would merely cause flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paint(h, *gBars.get(h));
      return 0;
    case WM_GETDLGCODE:
      // Without this a dialog would take the arrow keys to move the focus between controls.
      return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      cc::invalidate(h);
      return 0;
    case WM_KEYDOWN:
      keyDown(h, *gBars.get(h), w);
      return 0;
    // The same keys that keyDown handles. A held key repeats WM_KEYDOWN, so one TB_ENDTRACK can
    // close a series of moves.
    case WM_KEYUP:
      if (w == VK_LEFT || w == VK_RIGHT || w == VK_UP || w == VK_DOWN || w == VK_PRIOR || w == VK_NEXT ||
          w == VK_HOME || w == VK_END)
        tell(h, TB_ENDTRACK);
      return 0;
    case WM_LBUTTONDOWN: {
      Trackbar& s = *gBars.get(h);
      SetFocus(h);
      POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      RECT th = thumbRect(h, s);
      SetCapture(h);
      // With TBS_NOTHUMB there is nothing to grab, so a press at the thumb's place is handled as a
      // channel click.
      if (cc::inRect(th, p.x, p.y) && !(cc::styleOf(h) & TBS_NOTHUMB)) {
        s.dragging = true;
        // Keeps the grabbed point under the pointer. Grabbed at 48 with the centre at 45 the
        // offset is 3, and a move to 139 is read as pixel 136, position 70. Without it the thumb
        // would jump on the first move.
        s.dragOffset = (vertical(h) ? p.y : p.x) - toPixel(h, s, s.pos);
        cc::invalidate(h);
      } else {
        int at = vertical(h) ? p.y : p.x;
        s.pageDir = at < (vertical(h) ? th.top : th.left) ? -1 : 1;
        pageToward(h, s, p);
        // The first page happens at once and repeats begin after half a second; WM_TIMER then
        // shortens the interval.
        SetTimer(h, kRepeatTimer, 500, nullptr);
      }
      return 0;
    }
    case WM_MOUSEMOVE: {
      Trackbar& s = *gBars.get(h);
      if (!s.dragging) return 0;
      int at = (vertical(h) ? GET_Y_LPARAM(l) : GET_X_LPARAM(l)) - s.dragOffset;
      int pos = toPos(h, s, at);
      // Many pixels can map to one position, so the parent hears of a drag only when the position
      // changes.
      if (pos != s.pos) userMove(h, s, pos, TB_THUMBTRACK);
      return 0;
    }
    case WM_TIMER:
      if (w == kRepeatTimer) {
        Trackbar& s = *gBars.get(h);
        // A WM_TIMER already queued still arrives after KillTimer, so the release may come before
        // it.
        if (s.pageDir == 0) {
          KillTimer(h, kRepeatTimer);
          return 0;
        }
        // Setting a timer with the same id replaces it, which turns the first 500 ms delay into a
        // 100 ms rhythm.
        SetTimer(h, kRepeatTimer, 100, nullptr);
        POINT p{};
        // WM_TIMER carries no pointer position. Asking for it each time lets paging go on when the
        // pointer moves further along the channel.
        GetCursorPos(&p);
        ScreenToClient(h, &p);
        pageToward(h, s, p);
        return 0;
      }
      break;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
      Trackbar& s = *gBars.get(h);
      // ReleaseCapture below sends WM_CAPTURECHANGED back to this procedure before it returns. The
      // flags are cleared by then, so the nested call stops here and TB_ENDTRACK goes out once.
      if (!s.dragging && s.pageDir == 0) return 0;
      bool dragged = s.dragging;
      s.dragging = false;
      s.pageDir = 0;
      KillTimer(h, kRepeatTimer);
      if (m == WM_LBUTTONUP && GetCapture() == h) ReleaseCapture();
      cc::invalidate(h);
      if (dragged) tell(h, TB_THUMBPOSITION, s.pos);
      tell(h, TB_ENDTRACK);
      return 0;
    }
    case TBM_GETPOS:
      return gBars.get(h)->pos;
    // A change made by the program is clamped but not reported; the parent hears of moves by the
    // user.
    case TBM_SETPOS: {
      Trackbar& s = *gBars.get(h);
      s.pos = clampPos(s, static_cast<int>(l));
      if (w) cc::invalidate(h);
      return 0;
    }
    case TBM_SETRANGE: {
      Trackbar& s = *gBars.get(h);
      // Both ends travel as 16-bit halves. The cast through SHORT keeps the sign: 0xFFF6 becomes
      // -10, not 65526.
      s.min = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(l)));
      s.max = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(l)));
      s.pos = clampPos(s, s.pos);
      if (w) cc::invalidate(h);
      return 0;
    }
    // Sets one end with its full 32 bits, so the range may be inverted between two messages. Going
    // from 0..100 to 200..300, the new minimum puts `pos` at 200, and the new maximum then leaves
    // it there.
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX: {
      Trackbar& s = *gBars.get(h);
      (m == TBM_SETRANGEMIN ? s.min : s.max) = static_cast<int>(l);
      s.pos = clampPos(s, s.pos);
      if (w) cc::invalidate(h);
      return 0;
    }
    case TBM_GETRANGEMIN:
      return gBars.get(h)->min;
    case TBM_GETRANGEMAX:
      return gBars.get(h)->max;
    case TBM_SETTICFREQ:
      gBars.get(h)->ticFreq = std::max(1, static_cast<int>(w));
      cc::invalidate(h);
      return 0;
    case TBM_SETTIC: {
      Trackbar& s = *gBars.get(h);
      int p = static_cast<int>(l);
      if (p < s.min || p > s.max) return FALSE;
      s.tics.push_back(p);
      cc::invalidate(h);
      return TRUE;
    }
    case TBM_CLEARTICS:
      gBars.get(h)->tics.clear();
      if (w) cc::invalidate(h);
      return 0;
    case TBM_GETNUMTICS: {
      Trackbar& s = *gBars.get(h);
      DWORD style = cc::styleOf(h);
      if (style & TBS_NOTICKS) return 0;
      // Subtracting 1 keeps a tick that would fall on `max` from being counted twice: 0..100 by 20
      // gives 2 + 99 / 20 = 6. An empty range gives 2.
      if (style & TBS_AUTOTICKS) return 2 + std::max(0, (s.max - s.min - 1) / std::max(1, s.ticFreq));
      return 2 + static_cast<LRESULT>(s.tics.size());
    }
    case TBM_GETTIC: {
      Trackbar& s = *gBars.get(h);
      // The index runs over the stored ticks alone, without the two end ticks that TBM_GETNUMTICS
      // counts.
      return w < s.tics.size() ? s.tics[w] : -1;
    }
    case TBM_GETTICPOS: {
      Trackbar& s = *gBars.get(h);
      return w < s.tics.size() ? toPixel(h, s, s.tics[w]) : -1;
    }
    case TBM_SETPAGESIZE: {
      Trackbar& s = *gBars.get(h);
      int old = s.page;
      s.page = static_cast<int>(l);
      return old;
    }
    case TBM_GETPAGESIZE:
      return gBars.get(h)->page;
    case TBM_SETLINESIZE: {
      Trackbar& s = *gBars.get(h);
      int old = s.line;
      s.line = static_cast<int>(l);
      return old;
    }
    case TBM_GETLINESIZE:
      return gBars.get(h)->line;
    case TBM_SETSEL: {
      Trackbar& s = *gBars.get(h);
      s.selStart = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(l)));
      s.selEnd = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(l)));
      if (w) cc::invalidate(h);
      return 0;
    }
    case TBM_SETSELSTART:
    case TBM_SETSELEND:
      (m == TBM_SETSELSTART ? gBars.get(h)->selStart : gBars.get(h)->selEnd) = static_cast<int>(l);
      if (w) cc::invalidate(h);
      return 0;
    case TBM_GETSELSTART:
      return gBars.get(h)->selStart;
    case TBM_GETSELEND:
      return gBars.get(h)->selEnd;
    case TBM_CLEARSEL:
      // Equal ends mean no selection: paint draws one only when `selEnd` is greater than
      // `selStart`.
      gBars.get(h)->selStart = gBars.get(h)->selEnd = 0;
      if (w) cc::invalidate(h);
      return 0;
    case TBM_GETTHUMBRECT:
    case TBM_GETCHANNELRECT: {
      auto* r = reinterpret_cast<RECT*>(l);
      if (r) *r = m == TBM_GETTHUMBRECT ? thumbRect(h, *gBars.get(h)) : channelRect(h, *gBars.get(h));
      return 0;
    }
    case TBM_SETTHUMBLENGTH:
      gBars.get(h)->thumbLength = static_cast<int>(w);
      cc::invalidate(h);
      return 0;
    case TBM_GETTHUMBLENGTH:
      // Returns the length in use, which can differ from the stored one when TBS_FIXEDLENGTH is
      // not set.
      return thumbLength(h, *gBars.get(h));
    case TBM_SETBUDDY:
      return setBuddy(h, *gBars.get(h), w, l);
    case TBM_GETBUDDY:
      return reinterpret_cast<LRESULT>(gBars.get(h)->buddies[w ? 0 : 1]);
    default:
      break;
  }
  return DefWindowProcA(h, m, w, l);
}

}  // namespace vistrel::win32::ctl
