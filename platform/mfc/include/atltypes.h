// CPoint, CSize and CRect: POINT, SIZE and RECT with member operations.
// A rectangle holds the points with left <= x < right and top <= y < bottom;
// it is empty when its width or height is not positive.
#pragma once

#include <algorithm>

#include "win32/types.h"

// Integer geometry built on the Win32 structs: the classes add operations but no data, so an
// object can be passed wherever its base struct is expected. A CSize doubles as a displacement,
// which is why subtracting two points yields one. In CRect, points and sizes move the rectangle
// through OffsetRect, while RECT pointers act as four margins through InflateRect. Edges are
// stored as given and may be swapped; NormalizeRect must be called first if the emptiness, hit or
// overlap tests are to see such a rectangle as having area.
class CPoint;
class CRect;

class CSize : public SIZE {
 public:
  CSize() : SIZE{0, 0} {}
  CSize(int x, int y) : SIZE{x, y} {}
  CSize(SIZE s) : SIZE(s) {}
  explicit CSize(POINT p) : SIZE{p.x, p.y} {}

  bool operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
  bool operator!=(SIZE s) const { return !(*this == s); }
  void operator+=(SIZE s) {
    cx += s.cx;
    cy += s.cy;
  }
  void operator-=(SIZE s) {
    cx -= s.cx;
    cy -= s.cy;
  }
  void SetSize(int x, int y) {
    cx = x;
    cy = y;
  }
  CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
  CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
  CSize operator-() const { return CSize(-cx, -cy); }
};

class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int x, int y) : POINT{x, y} {}
  CPoint(POINT p) : POINT(p) {}
  explicit CPoint(SIZE s) : POINT{s.cx, s.cy} {}
  // Low word x, high word y (signed), as mouse messages pack a point.
  explicit CPoint(LPARAM packed)
      : POINT{static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(packed))),
              static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(packed)))} {}

  void Offset(int dx, int dy) {
    x += dx;
    y += dy;
  }
  void Offset(POINT p) { Offset(p.x, p.y); }
  void Offset(SIZE s) { Offset(s.cx, s.cy); }
  void SetPoint(int px, int py) {
    x = px;
    y = py;
  }

  bool operator==(POINT p) const { return x == p.x && y == p.y; }
  bool operator!=(POINT p) const { return !(*this == p); }
  void operator+=(SIZE s) { Offset(s); }
  void operator-=(SIZE s) { Offset(-s.cx, -s.cy); }
  void operator+=(POINT p) { Offset(p); }
  void operator-=(POINT p) { Offset(-p.x, -p.y); }
  CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
  CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
  CPoint operator-() const { return CPoint(-x, -y); }
  CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
  CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
  // Only declared here because CRect is still incomplete; the body follows that class.
  CRect operator+(const RECT* r) const;
  CRect operator-(const RECT* r) const;
};

class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}
  // A null pointer gives the all-zero rectangle, so the operators that convert through here accept
  // null.
  CRect(const RECT* r) : RECT(r ? *r : RECT{0, 0, 0, 0}) {}
  // Right and bottom are exclusive edges: (10, 20) with size 30 by 40 gives (10, 20, 40, 60).
  CRect(POINT topLeft, SIZE size) : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
  CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  // The corners as points that share the rectangle's storage.
  CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
  // Relies on right and bottom being adjacent in RECT, in the order of x and y in POINT. Writing
  // through the reference moves this corner alone, so the size changes.
  CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
  const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(&left); }
  const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
  // Integer division truncates toward zero: edges 0 and 5 give 2, edges -5 and 0 give -2.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }

  BOOL IsRectEmpty() const { return left >= right || top >= bottom; }
  // Stricter than IsRectEmpty: (5, 5, 5, 5) is empty but not null.
  BOOL IsRectNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
  BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  // Compares edges, not area, so two empty rectangles at different places are unequal. Null
  // compares as unequal.
  BOOL EqualRect(const RECT* r) const {
    return r && left == r->left && top == r->top && right == r->right && bottom == r->bottom;
  }

  void SetRect(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  void SetRect(POINT topLeft, POINT bottomRight) { SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  // Null leaves the rectangle unchanged, unlike the pointer constructor, which zeroes it.
  void CopyRect(const RECT* r) {
    if (r) *static_cast<RECT*>(this) = *r;
  }

  // Both opposite edges move, so the width grows by twice dx: (10, 10, 20, 20) inflated by 2, 3
  // becomes (8, 7, 22, 23).
  void InflateRect(int dx, int dy) {
    left -= dx;
    top -= dy;
    right += dx;
    bottom += dy;
  }
  void InflateRect(SIZE s) { InflateRect(s.cx, s.cy); }
  // The fields of r are margins for the four sides, not a position; null does nothing.
  void InflateRect(const RECT* r) {
    if (r) InflateRect(r->left, r->top, r->right, r->bottom);
  }
  void InflateRect(int l, int t, int r, int b) {
    left -= l;
    top -= t;
    right += r;
    bottom += b;
  }
  // Nothing stops the edges from crossing: a width of 10 deflated by 6 becomes -2, and the
  // rectangle counts as empty.
  void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  void DeflateRect(SIZE s) { InflateRect(-s.cx, -s.cy); }
  void DeflateRect(const RECT* r) {
    if (r) InflateRect(-r->left, -r->top, -r->right, -r->bottom);
  }
  void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }

  void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }

  void OffsetRect(int dx, int dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
  void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
  void MoveToX(int x) {
    // Right must be set while left still holds its old value, since Width() reads both. Moving
    // edges 10 and 30 to x = 50 gives 50 and 70; with left set first, right would stay at 30.
    right = Width() + x;
    left = x;
  }
  void MoveToY(int y) {
    bottom = Height() + y;
    top = y;
  }
  void MoveToXY(int x, int y) {
    MoveToX(x);
    MoveToY(y);
  }
  void MoveToXY(POINT p) { MoveToXY(p.x, p.y); }

  // The common part of a and b; empty (all zero) and FALSE when they do not
  // overlap.
  BOOL IntersectRect(const RECT* a, const RECT* b) {
    if (!a || !b) {
      SetRectEmpty();
      return FALSE;
    }
    // The result is built in a local, so a or b may point to this rectangle. Edges that merely
    // touch do not overlap: 0 to 10 with 10 to 20 gives left 10 and right 10, which is empty.
    CRect r(std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
            std::min(a->bottom, b->bottom));
    if (r.IsRectEmpty()) {
      SetRectEmpty();
      return FALSE;
    }
    *this = r;
    return TRUE;
  }
  // The smallest rectangle holding a and b; an empty one is ignored. Both
  // empty: all zero and FALSE.
  BOOL UnionRect(const RECT* a, const RECT* b) {
    // Null counts as empty, so the branches below dereference only pointers that are set.
    const bool aEmpty = !a || CRect(a).IsRectEmpty();
    const bool bEmpty = !b || CRect(b).IsRectEmpty();
    if (aEmpty && bEmpty) {
      SetRectEmpty();
      return FALSE;
    }
    // An empty operand must stay out of the min/max below: (0, 0, 0, 0) with (50, 50, 60, 60)
    // would otherwise stretch to (0, 0, 60, 60).
    if (aEmpty) {
      *this = *b;
    } else if (bEmpty) {
      *this = *a;
    } else {
      SetRect(std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
              std::max(a->bottom, b->bottom));
    }
    return TRUE;
  }

  bool operator==(const RECT& r) const { return EqualRect(&r) != 0; }
  bool operator!=(const RECT& r) const { return !(*this == r); }
  void operator+=(POINT p) { OffsetRect(p); }
  void operator+=(SIZE s) { OffsetRect(s); }
  void operator+=(const RECT* r) { InflateRect(r); }
  void operator-=(POINT p) { OffsetRect(-p.x, -p.y); }
  void operator-=(SIZE s) { OffsetRect(-s.cx, -s.cy); }
  void operator-=(const RECT* r) { DeflateRect(r); }
  // Without overlap this rectangle becomes all zero rather than keeping its old value.
  void operator&=(const RECT& r) {
    CRect a(*this);
    IntersectRect(&a, &r);
  }
  // An empty rectangle takes on r, so a default CRect can start a running union.
  void operator|=(const RECT& r) {
    CRect a(*this);
    UnionRect(&a, &r);
  }
  CRect operator+(POINT p) const {
    CRect r(*this);
    r.OffsetRect(p);
    return r;
  }
  CRect operator-(POINT p) const {
    CRect r(*this);
    r.OffsetRect(-p.x, -p.y);
    return r;
  }
  CRect operator+(SIZE s) const {
    CRect r(*this);
    r.OffsetRect(s);
    return r;
  }
  CRect operator-(SIZE s) const {
    CRect r(*this);
    r.OffsetRect(-s.cx, -s.cy);
    return r;
  }
  // Grows by margins instead of moving: (10, 10, 20, 20) plus (1, 2, 3, 4) gives (9, 8, 23, 24).
  CRect operator+(const RECT* o) const {
    CRect r(*this);
    r.InflateRect(o);
    return r;
  }
  CRect operator-(const RECT* o) const {
    CRect r(*this);
    r.DeflateRect(o);
    return r;
  }
  CRect operator&(const RECT& o) const {
    CRect r;
    r.IntersectRect(this, &o);
    return r;
  }
  CRect operator|(const RECT& o) const {
    CRect r;
    r.UnionRect(this, &o);
    return r;
  }
};

inline CRect CPoint::operator+(const RECT* r) const { return CRect(r) + *this; }
// Shifts the rectangle back by the point, despite the operand order: point (3, 4) minus (10, 10,
// 20, 20) gives (7, 6, 17, 16).
inline CRect CPoint::operator-(const RECT* r) const { return CRect(r) - *this; }
