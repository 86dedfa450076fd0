// Scroll-bar controls (SBS_HORZ / SBS_VERT) and the geometry and drawing
// they share with the scroll bars of windows.
#include <algorithm>

#include "control_look.h"
#include "control_procs.h"
#include "ctl_scroll.h"
#include "ctl_state.h"

namespace vistrel::win32::ctl {

// ---- shared geometry and drawing -------------------------------------------------

BarGeometry barGeometry(const RECT& bar, bool vertical, const BarState& s) {
  BarGeometry g;
  g.bar = bar;
  // The geometry is worked out along the bar (length) and across it (thickness), so one set of
  // sums serves both directions. Arrows are square until the bar gets shorter than two of them;
  // then each takes half the length and the track shrinks to nothing.
  int length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
  int thickness = vertical ? bar.right - bar.left : bar.bottom - bar.top;
  int arrow = std::min(thickness, length / 2);
  if (vertical) {
    g.arrowUp = {bar.left, bar.top, bar.right, bar.top + arrow};
    g.arrowDown = {bar.left, bar.bottom - arrow, bar.right, bar.bottom};
    g.track = {bar.left, bar.top + arrow, bar.right, bar.bottom - arrow};
  } else {
    g.arrowUp = {bar.left, bar.top, bar.left + arrow, bar.bottom};
    g.arrowDown = {bar.right - arrow, bar.top, bar.right, bar.bottom};
    g.track = {bar.left + arrow, bar.top, bar.right - arrow, bar.bottom};
  }
  int trackLen = length - 2 * arrow;
  int range = s.max - s.min + 1;
  // A track under 8 pixels or an empty range gives a bar without a thumb. The arrows and track are
  // already filled in, so callers must test hasThumb before they use the thumb rectangle.
  if (trackLen < 8 || s.max <= s.min) return g;
  // With a page set, the thumb takes the page's share of the track; without one it is as long as
  // the bar is thick. A 68-pixel track with page 10 in a range of 101 gives 6, which the clamp
  // below raises to 8 so that it can still be grabbed. The product is 64-bit because track length
  // times page can overflow an int.
  int thumbLen = s.page ? static_cast<int>(static_cast<long long>(trackLen) * s.page / range) : thickness;
  thumbLen = std::clamp(thumbLen, std::min(8, trackLen), trackLen);
  int span = maxPos(s) - s.min;
  // During a drag the thumb follows the tracked position, while pos keeps its value until a
  // message sets it.
  int pos = (s.tracking ? s.track : s.pos) - s.min;
  // The thumb's free travel is shared out over the span: with 52 free pixels, a span of 100 and
  // position 25 the offset is 13. A span of zero would divide by zero, so the thumb then stays at
  // the start.
  int offset = span > 0 ? static_cast<int>(static_cast<long long>(trackLen - thumbLen) * std::clamp(pos, 0, span) / span) : 0;
  if (vertical)
    g.thumb = {bar.left, g.track.top + offset, bar.right, g.track.top + offset + thumbLen};
  else
    g.thumb = {g.track.left + offset, bar.top, g.track.left + offset + thumbLen, bar.bottom};
  g.hasThumb = true;
  return g;
}

BarPart hitBar(const BarGeometry& g, POINT p) {
  // PtInRect leaves out the right and bottom edges, so a point on the border between two parts
  // belongs to just one of them.
  if (!PtInRect(&g.bar, p)) return BarPart::None;
  if (PtInRect(&g.arrowUp, p)) return BarPart::ArrowUp;
  if (PtInRect(&g.arrowDown, p)) return BarPart::ArrowDown;
  // Without a thumb there is nothing to page towards, so the track ignores the press while the
  // arrows still answer.
  if (!g.hasThumb) return BarPart::None;
  if (PtInRect(&g.thumb, p)) return BarPart::Thumb;
  bool vertical = g.bar.bottom - g.bar.top > g.bar.right - g.bar.left;
  bool before = vertical ? p.y < g.thumb.top : p.x < g.thumb.left;
  return before ? BarPart::PageUp : BarPart::PageDown;
}

void drawBar(HDC dc, const BarGeometry& g, bool vertical, const BarState& s, BarPart pressed, bool enabled) {
  using look::Arrow;
  // An arrow is drawn greyed when the window is disabled, when its own ESB_DISABLE bit is set, or
  // when the range leaves nothing to scroll.
  bool upOff = !enabled || (s.disabledArrows & ESB_DISABLE_LTUP) || s.max <= s.min;
  bool downOff = !enabled || (s.disabledArrows & ESB_DISABLE_RTDN) || s.max <= s.min;
  look::drawArrowButton(dc, g.arrowUp, vertical ? Arrow::Up : Arrow::Left, pressed == BarPart::ArrowUp, upOff);
  look::drawArrowButton(dc, g.arrowDown, vertical ? Arrow::Down : Arrow::Right, pressed == BarPart::ArrowDown, downOff);
  look::fillColour(dc, g.track, COLOR_3DLIGHT);
  if (g.hasThumb && enabled) {
    if (pressed == BarPart::PageUp || pressed == BarPart::PageDown) {
      RECT page = g.track;
      // Darkens just the stretch between the pressed side's arrow and the thumb. The conditional
      // picks which edge of the rectangle to move, so the same statement serves both directions.
      if (pressed == BarPart::PageUp) (vertical ? page.bottom : page.right) = vertical ? g.thumb.top : g.thumb.left;
      else (vertical ? page.top : page.left) = vertical ? g.thumb.bottom : g.thumb.right;
      look::fillColour(dc, page, COLOR_3DDKSHADOW);
    }
    look::drawPushFace(dc, g.thumb, false, false);
  }
}

int dragPosition(const BarGeometry& g, bool vertical, const BarState& s, POINT startPoint, int startPos, POINT p) {
  if (!g.hasThumb) return s.pos;
  int trackLen = vertical ? g.track.bottom - g.track.top : g.track.right - g.track.left;
  int thumbLen = vertical ? g.thumb.bottom - g.thumb.top : g.thumb.right - g.thumb.left;
  // Uses only the lengths of track and thumb, which don't depend on the position. Geometry rebuilt
  // in the middle of a drag therefore gives the same answer as that of the first press.
  int free = trackLen - thumbLen;
  int span = maxPos(s) - s.min;
  if (free <= 0 || span <= 0) return s.pos;
  int moved = vertical ? p.y - startPoint.y : p.x - startPoint.x;
  long long delta = static_cast<long long>(moved) * span;
  // Adds half the divisor, with the sign of the movement, to round to the nearest position in both
  // directions. With 52 free pixels and a span of 100, one pixel gives (100 + 26) / 52 = 2, where
  // plain division would give 1.
  int change = static_cast<int>((delta >= 0 ? delta + free / 2 : delta - free / 2) / free);
  // The change is counted from where the drag began, not from the last mouse move, so rounding
  // errors don't add up.
  return std::clamp(startPos + change, s.min, maxPos(s));
}

// ---- the control -------------------------------------------------------------------

namespace {

// What a press must remember until its release. pressed is None when no press is under way;
// dragStart and dragStartPos are the fixed origin that dragPosition measures from.
struct ScrollControl {
  BarState bar;
  BarPart pressed = BarPart::None;
  POINT dragStart{};
  int dragStartPos = 0;
};

StateMap<ScrollControl>& controls() {
  static StateMap<ScrollControl> m;
  return m;
}

bool isVertical(HWND h) { return (styleOf(h) & SBS_VERT) != 0; }

BarGeometry geometryOf(HWND h, const BarState& s) {
  RECT r{};
  GetClientRect(h, &r);
  return barGeometry(r, isVertical(h), s);
}

void request(HWND h, WORD code, int pos) {
  HWND parent = GetParent(h);
  if (!parent) return;
  // The control only asks: the parent answers by setting a new position. MAKEWPARAM keeps the low
  // 16 bits of pos, so 70000 would arrive as 4464. The handle in lParam tells the parent which
  // control is asking.
  SendMessageA(parent, isVertical(h) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(h));
}

void requestForPart(HWND h, BarPart part) {
  switch (part) {
    case BarPart::ArrowUp: request(h, SB_LINEUP, 0); break;
    case BarPart::ArrowDown: request(h, SB_LINEDOWN, 0); break;
    case BarPart::PageUp: request(h, SB_PAGEUP, 0); break;
    case BarPart::PageDown: request(h, SB_PAGEDOWN, 0); break;
    // Pressing the thumb sends nothing by itself; its requests come from WM_MOUSEMOVE and from the
    // release.
    default: break;
  }
}

void paint(HWND h, ScrollControl& c) {
  look::paintWindow(h, [&](HDC dc) {
    look::controlColours(h, dc, WM_CTLCOLORSCROLLBAR, COLOR_SCROLLBAR);
    drawBar(dc, geometryOf(h, c.bar), isVertical(h), c.bar, c.pressed, IsWindowEnabled(h));
  });
}

}  // namespace

LRESULT scrollProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Handled before the lookup below, since get() would make a fresh record for a window that is
  // going away.
  if (m == WM_NCDESTROY) {
    controls().drop(h);
    return DefWindowProcA(h, m, w, l);
  }
  // Holding the shared pointer keeps the record alive if the parent destroys this window while it
  // handles a request.
  auto cp = controls().get(h);
  ScrollControl& c = *cp;
  auto redrawIf = [&](bool redraw) {
    if (redraw) InvalidateRect(h, nullptr, FALSE);
  };
  switch (m) {
    case SBM_SETPOS: {
      int old = c.bar.pos;
      c.bar.pos = std::clamp(static_cast<int>(w), c.bar.min, maxPos(c.bar));
      redrawIf(l != 0 && old != c.bar.pos);
      return old;
    }
    case SBM_GETPOS: return c.bar.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = c.bar.pos;
      // The mask names the range alone, so the zeros for page and position are ignored. The
      // position may still move to fit the new range, which is why the old one is saved first.
      SCROLLINFO info{sizeof info, SIF_RANGE, static_cast<int>(w), static_cast<int>(l), 0, 0, 0};
      applyInfo(c.bar, info);
      redrawIf(m == SBM_SETRANGEREDRAW);
      return old;
    }
    case SBM_GETRANGE:
      if (w) *reinterpret_cast<int*>(w) = c.bar.min;
      if (l) *reinterpret_cast<int*>(l) = c.bar.max;
      return 0;
    case SBM_ENABLE_ARROWS:
      c.bar.disabledArrows = static_cast<UINT>(w) & ESB_DISABLE_BOTH;
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    case SBM_SETSCROLLINFO: {
      auto* info = reinterpret_cast<const SCROLLINFO*>(l);
      if (!info) return c.bar.pos;
      int pos = applyInfo(c.bar, *info);
      redrawIf(w != 0);
      return pos;
    }
    case SBM_GETSCROLLINFO: {
      auto* info = reinterpret_cast<SCROLLINFO*>(l);
      if (!info) return FALSE;
      fillInfo(c.bar, *info);
      return TRUE;
    }
    case WM_PAINT: paint(h, c); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_ENABLE: InvalidateRect(h, nullptr, FALSE); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      BarPart part = hitBar(geometryOf(h, c.bar), p);
      if (part == BarPart::None) return 0;
      if (GetWindowLongA(h, GWL_STYLE) & WS_TABSTOP) SetFocus(h);
      c.pressed = part;
      c.dragStart = p;
      c.dragStartPos = c.bar.pos;
      if (part == BarPart::Thumb) {
        c.bar.tracking = true;
        // Starting from the current position keeps the thumb from jumping, and a release without
        // any movement then reports that same position.
        c.bar.track = c.bar.pos;
      }
      // Capture keeps moves and the release coming when the mouse leaves the control. It is taken
      // before the request, whose handler may run any code in the parent.
      SetCapture(h);
      InvalidateRect(h, nullptr, FALSE);
      requestForPart(h, part);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (c.pressed == BarPart::Thumb) {
        POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        int pos = dragPosition(geometryOf(h, c.bar), isVertical(h), c.bar, c.dragStart, c.dragStartPos, p);
        // Moves too small to change the position send nothing and cause no redraw.
        if (pos != c.bar.track) {
          c.bar.track = pos;
          InvalidateRect(h, nullptr, FALSE);
          request(h, SB_THUMBTRACK, pos);
        }
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
      if (c.pressed == BarPart::None) return 0;
      BarPart part = c.pressed;
      // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED straight back into this
      // procedure. That nested call finds None and returns, so SB_ENDSCROLL goes out once.
      c.pressed = BarPart::None;
      bool wasTracking = c.bar.tracking;
      c.bar.tracking = false;
      if (m == WM_LBUTTONUP && GetCapture() == h) ReleaseCapture();
      // Sent on release and on lost capture alike. Tracking is already off, so unless the parent
      // stores this position the thumb is next drawn back at pos.
      if (part == BarPart::Thumb && wasTracking) request(h, SB_THUMBPOSITION, c.bar.track);
      request(h, SB_ENDSCROLL, 0);
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case WM_KEYDOWN: {
      bool vertical = isVertical(h);
      switch (w) {
        case VK_UP: if (vertical) request(h, SB_LINEUP, 0); break;
        case VK_LEFT: if (!vertical) request(h, SB_LINELEFT, 0); break;
        case VK_DOWN: if (vertical) request(h, SB_LINEDOWN, 0); break;
        case VK_RIGHT: if (!vertical) request(h, SB_LINERIGHT, 0); break;
        case VK_PRIOR: request(h, SB_PAGEUP, 0); break;
        case VK_NEXT: request(h, SB_PAGEDOWN, 0); break;
        case VK_HOME: request(h, SB_TOP, 0); break;
        case VK_END: request(h, SB_BOTTOM, 0); break;
        default: return 0;
      }
      // A key has no separate release step here, so its request is closed at once.
      request(h, SB_ENDSCROLL, 0);
      return 0;
    }
    default: return DefWindowProcA(h, m, w, l);
  }
}

}  // namespace vistrel::win32::ctl
