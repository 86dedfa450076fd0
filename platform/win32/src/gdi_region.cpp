// Regions (lists of rectangles that do not overlap) and the clip region of a
// DC.
#include <algorithm>
#include <cmath>

#include "gdi_internal.h"
#include "win32/errors.h"

namespace vistrel::win32::gdi {
namespace {

using Span = std::pair<LONG, LONG>;  // [first, second)

// Returns the x spans of the rectangles that reach over the whole strip [y0, y1), sorted and
// merged. combine cuts its strips at every top and bottom edge, so a rectangle either covers a
// strip fully or misses it; one covering a strip in part would be ignored here.
std::vector<Span> spansIn(const RectList& rects, LONG y0, LONG y1) {
  std::vector<Span> spans;
  for (const RECT& r : rects)
    if (r.top <= y0 && r.bottom >= y1) spans.emplace_back(r.left, r.right);
  std::sort(spans.begin(), spans.end());
  std::vector<Span> merged;
  for (const Span& s : spans) {
    // The <= also joins spans that only touch: [0, 5) and [5, 9) become [0, 9).
    if (!merged.empty() && s.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, s.second);
    else
      merged.push_back(s);
  }
  return merged;
}

bool inside(const std::vector<Span>& spans, LONG x) {
  for (const Span& s : spans)
    if (x >= s.first && x < s.second) return true;
  return false;
}

// Decides whether a cell belongs to the result, given whether it lies in a and in b. A mode
// outside the four listed keeps a unchanged.
bool keep(int mode, bool a, bool b) {
  switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    default: return a;
  }
}

}  // namespace

// Intersects each pair. If neither input has overlapping rectangles, the result has none either,
// but unlike combine it does not merge neighbours, so touching pieces stay separate.
RectList intersect(const RectList& a, const RectList& b) {
  RectList out;
  for (const RECT& x : a)
    for (const RECT& y : b) {
      RECT r = intersectRect(x, y);
      if (!emptyRect(r)) out.push_back(r);
    }
  return out;
}

// Sweeps horizontal bands between all distinct y edges and decides each cell of a band with keep.
// For {0,0,10,10} and {5,5,15,15} the edges are 0, 5, 10, 15; RGN_OR yields [0,10), [0,15) and
// [5,15) for the three bands, while RGN_AND yields the single rectangle {5,5,10,10}.
RectList combine(const RectList& a, const RectList& b, int mode) {
  std::vector<LONG> ys;
  for (const RectList* list : {&a, &b})
    for (const RECT& r : *list) {
      ys.push_back(r.top);
      ys.push_back(r.bottom);
    }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  RectList out;
  std::vector<Span> previous;
  size_t previousStart = 0;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    LONG y0 = ys[i], y1 = ys[i + 1];
    auto sa = spansIn(a, y0, y1), sb = spansIn(b, y0, y1);
    std::vector<LONG> xs;
    for (auto* spans : {&sa, &sb})
      for (const Span& s : *spans) {
        xs.push_back(s.first);
        xs.push_back(s.second);
      }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<Span> band;
    for (size_t j = 0; j + 1 < xs.size(); ++j) {
      // No span starts or ends inside a cell, so testing its left edge answers for the whole cell.
      if (!keep(mode, inside(sa, xs[j]), inside(sb, xs[j]))) continue;
      if (!band.empty() && band.back().second == xs[j])
        band.back().second = xs[j + 1];
      else
        band.emplace_back(xs[j], xs[j + 1]);
    }
    // A band that repeats the one just above grows it instead.
    if (!band.empty() && band == previous && previousStart < out.size() && out.back().bottom == y0) {
      for (size_t k = previousStart; k < out.size(); ++k) out[k].bottom = y1;
      // previous and previousStart stay as they are, so a third equal band can grow the same
      // rectangles again.
      continue;
    }
    // Index of the first rectangle of this band; the growing step above stretches everything from
    // here to the end of out.
    previousStart = out.size();
    for (const Span& s : band) out.push_back(RECT{s.first, y0, s.second, y1});
    previous = std::move(band);
  }
  return out;
}

// The empty list needs its own answer, since front() on it would be undefined.
RECT boundsOf(const RectList& rects) {
  if (rects.empty()) return RECT{0, 0, 0, 0};
  RECT b = rects.front();
  for (const RECT& r : rects) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

// Counts rectangles rather than looking at the shape, so a plain rectangle must be held as one
// entry to be SIMPLEREGION. The merging in combine provides that.
int regionType(const RectList& rects) {
  if (rects.empty()) return NULLREGION;
  return rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace vistrel::win32::gdi

using namespace vistrel::win32::gdi;

namespace {

// "No clip region" stands for a region that covers any device.
constexpr LONG kFar = 1 << 27;
// Gives set operations a finite start when the DC has no clip. Taking {0,0,10,10} out of it with
// RGN_DIFF leaves four rectangles: above, left, right and below.
const RectList kEverything{RECT{-kFar, -kFar, kFar, kFar}};

// Accepts corners in any order, so (10, 10, 0, 0) gives {0,0,10,10}. An empty rectangle becomes an
// empty list, which keeps regionType and the empty() tests meaningful.
RectList normalised(int l, int t, int r, int b) {
  RECT x{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
  return emptyRect(x) ? RectList{} : RectList{x};
}

std::shared_ptr<Region> region(HRGN h) { return find<Region>(h, Kind::Region); }

// A logical rectangle -> device coordinates.
RECT toDeviceRect(const DC& dc, int l, int t, int r, int b) {
  // The mapping may flip an axis, so the corners are put back in order after it.
  POINT a = dc.toDevice(l, t), c = dc.toDevice(r, b);
  return RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

// Reports on the DC's effective clip, not on s.clip alone. Callers that changed s.clip call
// clipChanged() first.
int clipResult(DC& dc) { return regionType(dc.clipRects()); }

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto r = std::make_shared<Region>();
  r->rects = normalised(left, top, right, bottom);
  return static_cast<HRGN>(addObject(r));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) return nullptr;
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

int CombineRgn(HRGN result, HRGN a, HRGN b, int mode) {
  auto out = region(result), ra = region(a), rb = region(b);
  if (!out || !ra || (mode != RGN_COPY && !rb) || mode < RGN_AND || mode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  // The result is built in a local list first, so the target handle may also be one of the
  // sources. RGN_COPY goes through combine with an empty second list, which brings the copy into
  // merged bands.
  RectList rects = mode == RGN_COPY ? combine(ra->rects, {}, RGN_OR) : combine(ra->rects, rb->rects, mode);
  out->rects = std::move(rects);
  return regionType(out->rects);
}

BOOL SetRectRgn(HRGN h, int left, int top, int right, int bottom) {
  auto r = region(h);
  if (!r) return FALSE;
  r->rects = normalised(left, top, right, bottom);
  return TRUE;
}

int OffsetRgn(HRGN h, int dx, int dy) {
  auto r = region(h);
  if (!r) return ERROR;
  // Moving all rectangles by the same amount cannot make them overlap or change their order, so no
  // new combine is needed.
  for (RECT& x : r->rects) {
    x.left += dx;
    x.right += dx;
    x.top += dy;
    x.bottom += dy;
  }
  return regionType(r->rects);
}

int GetRgnBox(HRGN h, LPRECT box) {
  auto r = region(h);
  if (!r || !box) return ERROR;
  *box = boundsOf(r->rects);
  return regionType(r->rects);
}

// Right and bottom edges are outside: a region {0,0,10,10} holds (9, 9) but not (10, 9).
BOOL PtInRegion(HRGN h, int x, int y) {
  auto r = region(h);
  if (!r) return FALSE;
  for (const RECT& x0 : r->rects)
    if (x >= x0.left && x < x0.right && y >= x0.top && y < x0.bottom) return TRUE;
  return FALSE;
}

// Rectangles that merely share an edge do not count as overlapping. The corners of rect may come
// in any order.
BOOL RectInRegion(HRGN h, const RECT* rect) {
  auto r = region(h);
  if (!r || !rect) return FALSE;
  return intersect(r->rects, normalised(rect->left, rect->top, rect->right, rect->bottom)).empty() ? FALSE : TRUE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
  auto ra = region(a), rb = region(b);
  if (!ra || !rb) return FALSE;
  // Compares the covered area, not the lists: the exclusive-or is empty exactly when both cover
  // the same points, however each is cut up. Two empty regions are equal.
  return combine(ra->rects, rb->rects, RGN_XOR).empty() ? TRUE : FALSE;
}

int ExtSelectClipRgn(HDC hdc, HRGN h, int mode) {
  auto dc = findDC(hdc);
  if (!dc) return ERROR;
  std::lock_guard lock(dc->mutex);
  auto r = region(h);
  if (!r) {
    // Only a null handle together with RGN_COPY removes the clip. A handle that is not null but
    // names no region is an error and leaves the clip as it was.
    if (mode != RGN_COPY || h) return ERROR;
    dc->s.clip.reset();
  } else if (mode == RGN_COPY) {
    // The DC takes the rectangles themselves, so later changes to the region object do not move
    // the clip.
    dc->s.clip = r->rects;
  } else {
    dc->s.clip = combine(dc->s.clip ? *dc->s.clip : kEverything, r->rects, mode);
  }
  dc->clipChanged();
  return clipResult(*dc);
}

int SelectClipRgn(HDC hdc, HRGN h) { return ExtSelectClipRgn(hdc, h, RGN_COPY); }

// Answers -1 for a bad handle, 0 when the DC has no clip (out is left untouched) and 1 after
// copying the clip into out.
int GetClipRgn(HDC hdc, HRGN out) {
  auto dc = findDC(hdc);
  auto r = region(out);
  if (!dc || !r) return -1;
  std::lock_guard lock(dc->mutex);
  if (!dc->s.clip) return 0;
  r->rects = *dc->s.clip;
  return 1;
}

// Combines the clip region with a logical rectangle.
static int clipWithRect(HDC hdc, int left, int top, int right, int bottom, int mode) {
  auto dc = findDC(hdc);
  if (!dc) return ERROR;
  std::lock_guard lock(dc->mutex);
  // s.clip is kept in device coordinates, so the logical rectangle is converted before it is
  // combined.
  RECT d = toDeviceRect(*dc, left, top, right, bottom);
  dc->s.clip = combine(dc->s.clip ? *dc->s.clip : kEverything, normalised(d.left, d.top, d.right, d.bottom), mode);
  dc->clipChanged();
  return clipResult(*dc);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return clipWithRect(hdc, left, top, right, bottom, RGN_AND);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return clipWithRect(hdc, left, top, right, bottom, RGN_DIFF);
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
  auto dc = findDC(hdc);
  if (!dc) return ERROR;
  std::lock_guard lock(dc->mutex);
  if (dc->s.clip) {
    // A distance is only scaled, without any origin: at a scale of 2, dx = 5 moves the clip by 10
    // device units. Without a clip there is nothing to move.
    LONG ox = std::lround(dx * dc->scaleX()), oy = std::lround(dy * dc->scaleY());
    for (RECT& r : *dc->s.clip) {
      r.left += ox;
      r.right += ox;
      r.top += oy;
      r.bottom += oy;
    }
    dc->clipChanged();
  }
  return clipResult(*dc);
}

int GetClipBox(HDC hdc, LPRECT out) {
  auto dc = findDC(hdc);
  if (!dc || !out) return ERROR;
  std::lock_guard lock(dc->mutex);
  const RectList& rects = dc->clipRects();
  RECT b = boundsOf(rects);
  // clipRects() is in canvas coordinates, so the DC's origin is taken off before toLogical. The
  // corners are sorted again below because the mapping may flip an axis.
  POINT a = dc->toLogical(b.left - dc->originX(), b.top - dc->originY());
  POINT c = dc->toLogical(b.right - dc->originX(), b.bottom - dc->originY());
  *out = RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
  return regionType(rects);
}

BOOL PtVisible(HDC hdc, int x, int y) {
  auto dc = findDC(hdc);
  if (!dc) return FALSE;
  std::lock_guard lock(dc->mutex);
  // The point goes to canvas coordinates because clipRects() is given in them; s.clip would not
  // match.
  POINT p = dc->toCanvas(x, y);
  for (const RECT& r : dc->clipRects())
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return TRUE;
  return FALSE;
}

BOOL RectVisible(HDC hdc, const RECT* rect) {
  auto dc = findDC(hdc);
  if (!dc || !rect) return FALSE;
  std::lock_guard lock(dc->mutex);
  RECT r = dc->rectToCanvas(*rect);
  return intersect(dc->clipRects(), RectList{r}).empty() ? FALSE : TRUE;
}
