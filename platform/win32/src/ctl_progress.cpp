// Progress bar: a range, a position and a step; drawn as a sunken well
// filled from the left (bottom with PBS_VERTICAL) in the highlight colour.
#include <algorithm>

#include "cc_common.h"
#include "control_procs.h"

namespace vistrel::win32::ctl {
namespace {

// State kept for one window. low may exceed high, since the range messages store the limits as
// given, while a colour left at CLR_DEFAULT selects the system look when painting.
struct Progress {
  int low = 0, high = 100, pos = 0, step = 10;
  COLORREF bar = CLR_DEFAULT, back = CLR_DEFAULT;
};
cc::StateMap<Progress> gBars;

// std::clamp needs ordered bounds, so a reversed range is sorted first: with low 100 and high 0, a
// value of 150 gives 100.
int clampPos(const Progress& p, int v) {
  int lo = std::min(p.low, p.high), hi = std::max(p.low, p.high);
  return std::clamp(v, lo, hi);
}

// Returns the previous position, which callers pass on as the message result. Repaints only if the
// clamped value differs: at 100 in 0..100, a request for 120 changes nothing.
LRESULT setPos(HWND h, Progress& p, int v) {
  int old = p.pos;
  p.pos = clampPos(p, v);
  if (p.pos != old) cc::invalidate(h);
  return old;
}

void paint(HWND h, const Progress& p) {
  cc::PaintBuffer pb(h);
  RECT r = pb.rect();
  if (p.back == CLR_DEFAULT) {
    look::fillFace(pb.dc, r);
  } else {
    HBRUSH b = CreateSolidBrush(p.back);
    FillRect(pb.dc, &r, b);
    DeleteObject(b);
  }
  RECT in = look::drawFrame(pb.dc, r, look::Frame::SunkenThin);
  InflateRect(&in, -1, -1);
  long span = static_cast<long>(p.high) - p.low;
  // An empty or reversed range shows just the well, and leaving here also keeps span from being a
  // zero divisor below.
  if (span <= 0 || in.right <= in.left || in.bottom <= in.top) return;
  long done = static_cast<long>(p.pos) - p.low;
  RECT fill = in;
  // Position 30 in 0..100 fills 60 pixels of a 200 pixel width; the vertical form raises the top
  // edge from the bottom instead.
  if (cc::styleOf(h) & PBS_VERTICAL)
    fill.top = in.bottom - static_cast<int>((in.bottom - in.top) * done / span);
  else
    fill.right = in.left + static_cast<int>((in.right - in.left) * done / span);
  if (fill.right <= fill.left || fill.bottom <= fill.top) return;
  HBRUSH b = CreateSolidBrush(p.bar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : p.bar);
  FillRect(pb.dc, &fill, b);
  DeleteObject(b);
}

}  // namespace

LRESULT progressProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_NCDESTROY:
      gBars.drop(h);
      break;
    // Claims the erase as done, because paint() fills the background itself.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paint(h, *gBars.get(h));
      return 0;
    case PBM_SETRANGE: {
      Progress& p = *gBars.get(h);
      LRESULT old = MAKELRESULT(p.low, p.high);
      p.low = LOWORD(static_cast<DWORD_PTR>(l));
      p.high = HIWORD(static_cast<DWORD_PTR>(l));
      // The old position may lie outside the new limits: 80 becomes 50 when the range shrinks to
      // 0..50.
      p.pos = clampPos(p, p.pos);
      cc::invalidate(h);
      return old;
    }
    case PBM_SETRANGE32: {
      Progress& p = *gBars.get(h);
      // The result packs 16 bits per limit, so an old high of 70000 comes back as 4464.
      // PBM_GETRANGE gives full values.
      LRESULT old = MAKELRESULT(p.low, p.high);
      p.low = static_cast<int>(w);
      p.high = static_cast<int>(l);
      p.pos = clampPos(p, p.pos);
      cc::invalidate(h);
      return old;
    }
    case PBM_GETRANGE: {
      Progress& p = *gBars.get(h);
      if (l) {
        auto* r = reinterpret_cast<PBRANGE*>(l);
        r->iLow = p.low;
        r->iHigh = p.high;
      }
      return w ? p.low : p.high;
    }
    case PBM_SETPOS:
      return setPos(h, *gBars.get(h), static_cast<int>(w));
    case PBM_DELTAPOS: {
      Progress& p = *gBars.get(h);
      // The cast lets a negative delta move back; the sum stops at the limits instead of wrapping
      // as PBM_STEPIT does.
      return setPos(h, p, p.pos + static_cast<int>(w));
    }
    case PBM_GETPOS:
      return gBars.get(h)->pos;
    case PBM_SETSTEP: {
      Progress& p = *gBars.get(h);
      int old = p.step;
      p.step = static_cast<int>(w);
      return old;
    }
    case PBM_STEPIT: {
      // Past the high end the bar starts again from the low end.
      Progress& p = *gBars.get(h);
      int old = p.pos;
      long next = static_cast<long>(p.pos) + p.step;
      // In 0..100, stepping 10 from 95 gives 105 and wraps to 5, while exactly 100 stays. The
      // minimum divisor of 1 covers low equal to high.
      if (next > p.high) next = p.low + (next - p.high) % std::max(1L, static_cast<long>(p.high) - p.low);
      // A negative step that passes the low end lands on high itself, dropping the overshoot.
      if (next < p.low) next = p.high;
      p.pos = static_cast<int>(next);
      cc::invalidate(h);
      return old;
    }
    case PBM_SETBARCOLOR: {
      Progress& p = *gBars.get(h);
      COLORREF old = p.bar;
      p.bar = static_cast<COLORREF>(l);
      cc::invalidate(h);
      return static_cast<LRESULT>(old);
    }
    case PBM_SETBKCOLOR: {
      Progress& p = *gBars.get(h);
      COLORREF old = p.back;
      p.back = static_cast<COLORREF>(l);
      cc::invalidate(h);
      return static_cast<LRESULT>(old);
    }
    default:
      break;
  }
  return DefWindowProcA(h, m, w, l);
}

}  // namespace vistrel::win32::ctl
