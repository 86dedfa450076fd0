// Device contexts: CDC over an output and an attribute DC, and the paint,
// client and window DCs.
#include <algorithm>
#include <memory>
#include <unordered_map>

#include "afxwin.h"
#include "wnd_internal.h"

using vistrel::mfc::handleOf;

// Wraps Windows device contexts in CDC, which holds two handles: m_hDC receives the drawing, while
// m_hAttribDC answers queries about colours, mapping and text size. Both are normally the same
// handle; when they differ, state setters act on both and return the attribute DC's previous
// value. m_owned decides what the destructor does with the handle, and Detach gives that duty up.
// FromHandle lends out wrappers kept in a per-thread map, which never free the DC they stand for.
// The paint, client and window DCs obtain their handle in the constructor, give it back in their
// own destructor and leave the base nothing to free.
IMPLEMENT_DYNAMIC(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

namespace {

// Deletes a borrowed wrapper without harming its DC: after Detach the handle is null, and ~CDC
// returns at once.
struct DetachDc {
  void operator()(CDC* dc) const {
    dc->Detach();
    delete dc;
  }
};
// The map owns the wrappers, keyed by handle. purgeAt is the map size at which FromHandle next
// looks for dead entries.
struct TempDc {
  std::unordered_map<HDC, std::unique_ptr<CDC, DetachDc>> map;
  std::size_t purgeAt = 256;
};
TempDc& tempDcs() {
  // One map per thread means no locking is needed, but a pointer from FromHandle must not outlive
  // the thread that asked for it.
  thread_local TempDc t;
  return t;
}

}  // namespace

CDC* vistrel::mfc::dcFromHandle(HDC h) { return CDC::FromHandle(h); }

CDC::~CDC() {
  if (!m_hDC) return;
  // The handle and the ownership are copied first because Detach clears both members. It leaves
  // m_hWndOwner alone, so that can still be read below.
  HDC h = m_hDC;
  const Owned owned = m_owned;
  Detach();
  // The two ways of freeing are not interchangeable: a created DC is deleted, and one obtained
  // from a window is released with that window's handle. With Owned::None neither runs.
  if (owned == Owned::Delete) ::DeleteDC(h);
  if (owned == Owned::Release) ::ReleaseDC(m_hWndOwner, h);
}

// Returns the same wrapper for the same handle as long as its entry stays in the map. The map owns
// the object, so callers must not delete it or keep it past the life of the DC.
CDC* CDC::FromHandle(HDC hDC) {
  if (!hDC) return nullptr;
  auto& t = tempDcs();
  auto it = t.map.find(hDC);
  if (it != t.map.end()) return it->second.get();
  // The purge comes before the new wrapper is made, so it cannot touch the entry about to be
  // returned.
  if (t.map.size() >= t.purgeAt) {
    // Wrappers of DCs that are gone are dropped; live ones stay valid.
    vistrel::mfc::dropGone(t.map, t.purgeAt, 256, [](HDC h) { return ::GetObjectType(h) == 0; });
  }
  std::unique_ptr<CDC, DetachDc> dc(new CDC);
  // Both members get the one handle, so the methods that compare them make a single system call.
  dc->m_hDC = dc->m_hAttribDC = hDC;
  dc->m_bTemporary = true;
  // Taken before the move, after which dc is empty. The pointer stays valid when the map grows,
  // since only the unique_ptr moves and not the CDC.
  CDC* raw = dc.get();
  t.map.emplace(hDC, std::move(dc));
  return raw;
}

// Takes ownership: the destructor will call DeleteDC on the handle unless Detach is called first.
// Refuses a null handle, and refuses when a DC is already held, so the old one is not lost.
BOOL CDC::Attach(HDC hDC) {
  if (!hDC || m_hDC) return FALSE;
  m_hDC = m_hAttribDC = hDC;
  m_owned = Owned::Delete;
  return TRUE;
}

// Hands back the output handle, and the caller now has to free it. A separate attribute handle is
// merely forgotten, not returned.
HDC CDC::Detach() {
  HDC h = m_hDC;
  m_hDC = m_hAttribDC = nullptr;
  m_owned = Owned::None;
  return h;
}

// Only swaps the stored handle; nothing is freed and m_owned does not change. After this the two
// DCs may differ, which is the case the m_hDC != m_hAttribDC tests handle.
void CDC::SetAttribDC(HDC hDC) { m_hAttribDC = hDC; }
void CDC::SetOutputDC(HDC hDC) { m_hDC = hDC; }
void CDC::ReleaseAttribDC() { m_hAttribDC = nullptr; }
void CDC::ReleaseOutputDC() { m_hDC = nullptr; }
CWnd* CDC::GetWindow() const { return CWnd::FromHandle(::WindowFromDC(m_hDC)); }

// A null pDC asks for a memory DC that matches the screen. The new DC starts with a one-pixel
// monochrome bitmap, so a real bitmap must be selected before drawing.
BOOL CDC::CreateCompatibleDC(CDC* pDC) {
  if (!Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr))) return FALSE;
  return TRUE;
}
BOOL CDC::CreateDC(LPCTSTR driver, LPCTSTR device, LPCTSTR output, const void* init) {
  if (!Attach(::CreateDCA(driver, device, output, static_cast<const DEVMODEA*>(init)))) return FALSE;
  // Only raster printers set the flag. CreateIC does not touch it, as an information context
  // cannot be drawn on.
  m_bPrinting = ::GetDeviceCaps(m_hDC, TECHNOLOGY) == DT_RASPRINTER;
  return TRUE;
}
BOOL CDC::CreateIC(LPCTSTR driver, LPCTSTR device, LPCTSTR output, const void* init) {
  return Attach(::CreateICA(driver, device, output, static_cast<const DEVMODEA*>(init)));
}
BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  // Detach empties the object before the handle is deleted, so the destructor does not delete it a
  // second time.
  return ::DeleteDC(Detach());
}
// With one DC the result is its save level. With two, their levels may differ, so -1 is returned,
// which RestoreDC reads as the most recent save on each.
int CDC::SaveDC() {
  int r = 0;
  if (m_hAttribDC) r = ::SaveDC(m_hAttribDC);
  if (m_hDC != m_hAttribDC && ::SaveDC(m_hDC) != 0) r = -1;
  return r;
}
BOOL CDC::RestoreDC(int n) {
  BOOL ok = TRUE;
  // The output DC goes back one save whatever n is, so while the DCs differ, nested saves should
  // be undone one at a time with the -1 that SaveDC returned.
  if (m_hDC != m_hAttribDC) ok = ::RestoreDC(m_hDC, -1);
  if (m_hAttribDC) ok = ::RestoreDC(m_hAttribDC, n) && ok;
  return ok;
}
int CDC::GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hAttribDC, nIndex); }

// ---- objects ----------------------------------------------------------------------------

HGDIOBJ CDC::SelectObject(HGDIOBJ h) {
  HGDIOBJ old = nullptr;
  if (m_hDC != m_hAttribDC && m_hDC) old = ::SelectObject(m_hDC, h);
  // Runs second so that the attribute DC's former object is the one returned when both DCs are
  // set.
  if (m_hAttribDC) old = ::SelectObject(m_hAttribDC, h);
  return old;
}
// The result is the pen selected before. Keep it and select it back before p is destroyed, since
// GDI does not delete an object that is still selected in a DC. The brush, font and bitmap
// overloads follow the same rule.
CPen* CDC::SelectObject(CPen* p) { return CPen::FromHandle(static_cast<HPEN>(SelectObject(handleOf(p)))); }
CBrush* CDC::SelectObject(CBrush* p) {
  return CBrush::FromHandle(static_cast<HBRUSH>(SelectObject(handleOf(p))));
}
CFont* CDC::SelectObject(CFont* p) { return CFont::FromHandle(static_cast<HFONT>(SelectObject(handleOf(p)))); }
CBitmap* CDC::SelectObject(CBitmap* p) {
  return CBitmap::FromHandle(static_cast<HBITMAP>(SelectObject(handleOf(p))));
}
// Unlike the other overloads this returns the kind of clip region, not a previous object, because
// GDI copies the region. There is nothing to select back.
int CDC::SelectObject(CRgn* p) { return SelectClipRgn(p); }
CGdiObject* CDC::SelectObject(CGdiObject* p) { return CGdiObject::FromHandle(SelectObject(handleOf(p))); }
CGdiObject* CDC::SelectStockObject(int nIndex) { return CGdiObject::FromHandle(SelectObject(::GetStockObject(nIndex))); }
// Goes to the output DC alone, as does RealizePalette, which must follow before the colours take
// effect.
CPalette* CDC::SelectPalette(CPalette* p, BOOL bForceBackground) {
  return CPalette::FromHandle(::SelectPalette(m_hDC, static_cast<HPALETTE>(handleOf(p)), bForceBackground));
}
UINT CDC::RealizePalette() { return ::RealizePalette(m_hDC); }

// ---- attributes ----------------------------------------------------------------------------

namespace {
// Sets an attribute on both DCs and returns the attribute DC's previous value.
template <class T, class F>
T setBoth(HDC out, HDC attr, F f) {
  // Stays zero if neither handle is set.
  T old{};
  // When both handles are equal, a second call would return the value just set instead of the
  // earlier one: changing black to red twice would report red as the old colour.
  if (out && out != attr) old = f(out);
  if (attr) old = f(attr);
  return old;
}
}  // namespace

COLORREF CDC::SetTextColor(COLORREF c) {
  return setBoth<COLORREF>(m_hDC, m_hAttribDC, [c](HDC h) { return ::SetTextColor(h, c); });
}
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hAttribDC); }
COLORREF CDC::SetBkColor(COLORREF c) {
  return setBoth<COLORREF>(m_hDC, m_hAttribDC, [c](HDC h) { return ::SetBkColor(h, c); });
}
COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hAttribDC); }
int CDC::SetBkMode(int m) { return setBoth<int>(m_hDC, m_hAttribDC, [m](HDC h) { return ::SetBkMode(h, m); }); }
int CDC::GetBkMode() const { return ::GetBkMode(m_hAttribDC); }
int CDC::SetROP2(int m) { return setBoth<int>(m_hDC, m_hAttribDC, [m](HDC h) { return ::SetROP2(h, m); }); }
int CDC::GetROP2() const { return ::GetROP2(m_hAttribDC); }
int CDC::SetStretchBltMode(int m) {
  return setBoth<int>(m_hDC, m_hAttribDC, [m](HDC h) { return ::SetStretchBltMode(h, m); });
}
int CDC::GetStretchBltMode() const { return ::GetStretchBltMode(m_hAttribDC); }

// ---- mapping ------------------------------------------------------------------------------

int CDC::SetMapMode(int m) { return setBoth<int>(m_hDC, m_hAttribDC, [m](HDC h) { return ::SetMapMode(h, m); }); }
int CDC::GetMapMode() const { return ::GetMapMode(m_hAttribDC); }
CPoint CDC::SetWindowOrg(int x, int y) {
  // The attribute DC's call comes last and overwrites p, so its former origin is returned. With
  // neither DC set the result is (0, 0). The other origin and extent setters work the same way.
  POINT p{};
  if (m_hDC && m_hDC != m_hAttribDC) ::SetWindowOrgEx(m_hDC, x, y, &p);
  if (m_hAttribDC) ::SetWindowOrgEx(m_hAttribDC, x, y, &p);
  return CPoint(p);
}
CPoint CDC::SetWindowOrg(POINT pt) { return SetWindowOrg(pt.x, pt.y); }
CPoint CDC::GetWindowOrg() const {
  POINT p{};
  ::GetWindowOrgEx(m_hAttribDC, &p);
  return CPoint(p);
}
CPoint CDC::SetViewportOrg(int x, int y) {
  POINT p{};
  if (m_hDC && m_hDC != m_hAttribDC) ::SetViewportOrgEx(m_hDC, x, y, &p);
  if (m_hAttribDC) ::SetViewportOrgEx(m_hAttribDC, x, y, &p);
  return CPoint(p);
}
CPoint CDC::SetViewportOrg(POINT pt) { return SetViewportOrg(pt.x, pt.y); }
CPoint CDC::GetViewportOrg() const {
  POINT p{};
  ::GetViewportOrgEx(m_hAttribDC, &p);
  return CPoint(p);
}
// Extents count only in the isotropic and anisotropic mapping modes; in the others GDI ignores the
// call. In isotropic mode set the window extent before the viewport extent, because GDI adjusts
// the latter to keep the axes equal.
CSize CDC::SetWindowExt(int cx, int cy) {
  SIZE s{};
  if (m_hDC && m_hDC != m_hAttribDC) ::SetWindowExtEx(m_hDC, cx, cy, &s);
  if (m_hAttribDC) ::SetWindowExtEx(m_hAttribDC, cx, cy, &s);
  return CSize(s);
}
CSize CDC::SetWindowExt(SIZE size) { return SetWindowExt(size.cx, size.cy); }
CSize CDC::GetWindowExt() const {
  SIZE s{};
  ::GetWindowExtEx(m_hAttribDC, &s);
  return CSize(s);
}
CSize CDC::SetViewportExt(int cx, int cy) {
  SIZE s{};
  if (m_hDC && m_hDC != m_hAttribDC) ::SetViewportExtEx(m_hDC, cx, cy, &s);
  if (m_hAttribDC) ::SetViewportExtEx(m_hAttribDC, cx, cy, &s);
  return CSize(s);
}
CSize CDC::SetViewportExt(SIZE size) { return SetViewportExt(size.cx, size.cy); }
CSize CDC::GetViewportExt() const {
  SIZE s{};
  ::GetViewportExtEx(m_hAttribDC, &s);
  return CSize(s);
}
void CDC::DPtoLP(LPPOINT p, int n) const { ::DPtoLP(m_hAttribDC, p, n); }
// A RECT is four LONGs laid out like two POINTs, so its corners are converted as an array of two.
// In a mode whose y axis points up, top can end up greater than bottom.
void CDC::DPtoLP(LPRECT r) const { ::DPtoLP(m_hAttribDC, reinterpret_cast<LPPOINT>(r), 2); }
void CDC::DPtoLP(LPSIZE s) const {
  // A size has no position, so it is converted as the distance between the origin and a corner;
  // the origin offsets cancel in the subtraction.
  POINT p[2] = {{0, 0}, {s->cx, s->cy}};
  ::DPtoLP(m_hAttribDC, p, 2);
  s->cx = p[1].x - p[0].x;
  s->cy = p[1].y - p[0].y;
}
void CDC::LPtoDP(LPPOINT p, int n) const { ::LPtoDP(m_hAttribDC, p, n); }
void CDC::LPtoDP(LPRECT r) const { ::LPtoDP(m_hAttribDC, reinterpret_cast<LPPOINT>(r), 2); }
void CDC::LPtoDP(LPSIZE s) const {
  // For example, in text mode with a viewport origin of (10, 10), a size of 50 by 20 maps to the
  // points (10, 10) and (60, 30), and the difference is 50 by 20 again. Where the axes run
  // opposite ways, the result is negative.
  POINT p[2] = {{0, 0}, {s->cx, s->cy}};
  ::LPtoDP(m_hAttribDC, p, 2);
  s->cx = p[1].x - p[0].x;
  s->cy = p[1].y - p[0].y;
}

// ---- lines and shapes -------------------------------------------------------------------------

CPoint CDC::MoveTo(int x, int y) {
  POINT p{};
  if (m_hDC && m_hDC != m_hAttribDC) ::MoveToEx(m_hDC, x, y, &p);
  if (m_hAttribDC) ::MoveToEx(m_hAttribDC, x, y, &p);
  return CPoint(p);
}
CPoint CDC::MoveTo(POINT pt) { return MoveTo(pt.x, pt.y); }
BOOL CDC::LineTo(int x, int y) {
  // Nothing is drawn on a separate attribute DC, but its position is moved to the line's end so
  // that GetCurrentPosition, which reads that DC, stays in step with the output.
  if (m_hAttribDC && m_hAttribDC != m_hDC) ::MoveToEx(m_hAttribDC, x, y, nullptr);
  return ::LineTo(m_hDC, x, y);
}
BOOL CDC::LineTo(POINT pt) { return LineTo(pt.x, pt.y); }
CPoint CDC::GetCurrentPosition() const {
  POINT p{};
  ::GetCurrentPositionEx(m_hAttribDC, &p);
  return CPoint(p);
}
BOOL CDC::Polyline(const POINT* p, int n) { return ::Polyline(m_hDC, p, n); }
BOOL CDC::Polygon(const POINT* p, int n) { return ::Polygon(m_hDC, p, n); }
BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }
BOOL CDC::Rectangle(LPCRECT r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
BOOL CDC::Ellipse(int x1, int y1, int x2, int y2) { return ::Ellipse(m_hDC, x1, y1, x2, y2); }
BOOL CDC::Ellipse(LPCRECT r) { return ::Ellipse(m_hDC, r->left, r->top, r->right, r->bottom); }
void CDC::FillRect(LPCRECT r, CBrush* b) { ::FillRect(m_hDC, r, static_cast<HBRUSH>(handleOf(b))); }
void CDC::FrameRect(LPCRECT r, CBrush* b) { ::FrameRect(m_hDC, r, static_cast<HBRUSH>(handleOf(b))); }
void CDC::InvertRect(LPCRECT r) { ::InvertRect(m_hDC, r); }
BOOL CDC::FillRgn(CRgn* rgn, CBrush* b) {
  return ::FillRgn(m_hDC, static_cast<HRGN>(handleOf(rgn)), static_cast<HBRUSH>(handleOf(b)));
}
// An opaque text call with no characters fills r without needing a brush. The output DC keeps clr
// as its background colour afterwards, so callers that draw opaque text later must set their own.
void CDC::FillSolidRect(LPCRECT r, COLORREF clr) {
  // The background colour paints the rectangle, as the class library does.
  ::SetBkColor(m_hDC, clr);
  ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, r, nullptr, 0, nullptr);
}
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
  RECT r{x, y, x + cx, y + cy};
  FillSolidRect(&r, clr);
}
void CDC::Draw3dRect(LPCRECT r, COLORREF tl, COLORREF br) {
  Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, tl, br);
}
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF tl, COLORREF br) {
  // The top and left strips stop one pixel short, leaving the top right and bottom left corners to
  // br. For a 10 by 5 box at (0, 0), tl covers columns 0 to 8 of row 0 and rows 0 to 3 of column
  // 0.
  FillSolidRect(x, y, cx - 1, 1, tl);
  FillSolidRect(x, y, 1, cy - 1, tl);
  // A width of -1 reaches back inside the box: with x + cx = 10 the strip runs from 10 to 9 and
  // fills column 9. The bottom strip does the same with its height and fills row 4.
  FillSolidRect(x + cx, y, -1, cy, br);
  FillSolidRect(x, y + cy, cx, -1, br);
}
// Drawn by XOR, so a second call with the same rectangle removes it.
void CDC::DrawFocusRect(LPCRECT r) { ::DrawFocusRect(m_hDC, r); }
BOOL CDC::DrawEdge(LPRECT r, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, r, edge, flags); }
BOOL CDC::DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
BOOL CDC::DrawIcon(POINT p, HICON hIcon) { return ::DrawIcon(m_hDC, p.x, p.y, hIcon); }

// ---- bits ------------------------------------------------------------------------------------

BOOL CDC::PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
  // src may be null for raster operations that use no source, such as plain fills. Pixels are read
  // from the source's output DC, not from its attribute DC.
  return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, rop);
}
BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop) {
  return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, rop);
}
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
COLORREF CDC::GetPixel(POINT p) const { return ::GetPixel(m_hDC, p.x, p.y); }
COLORREF CDC::SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
COLORREF CDC::SetPixel(POINT p, COLORREF c) { return ::SetPixel(m_hDC, p.x, p.y, c); }
// Reports only success and not the colour actually set, which spares GDI the work SetPixel does to
// return it.
BOOL CDC::SetPixelV(int x, int y, COLORREF c) { return ::SetPixelV(m_hDC, x, y, c); }
BOOL CDC::SetPixelV(POINT p, COLORREF c) { return ::SetPixelV(m_hDC, p.x, p.y, c); }

// ---- text -------------------------------------------------------------------------------------

BOOL CDC::TextOut(int x, int y, LPCTSTR s, int n) { return ::TextOutA(m_hDC, x, y, s, n); }
BOOL CDC::TextOut(int x, int y, const CString& s) { return ::TextOutA(m_hDC, x, y, s, s.GetLength()); }
BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT r, LPCTSTR s, UINT n, LPINT dx) {
  return ::ExtTextOutA(m_hDC, x, y, options, r, s, n, dx);
}
// A count of -1 means s ends with a null. With DT_CALCRECT nothing is drawn, and r is changed to
// fit the text.
int CDC::DrawText(LPCTSTR s, int n, LPRECT r, UINT format) { return ::DrawTextA(m_hDC, s, n, r, format); }
int CDC::DrawText(const CString& s, LPRECT r, UINT format) {
  return ::DrawTextA(m_hDC, s, s.GetLength(), r, format);
}
// Measures with the font of the attribute DC, whereas GetOutputTextExtent asks the DC that is
// drawn on. The two can disagree when the handles differ. A failed call leaves the size at zero.
CSize CDC::GetTextExtent(LPCTSTR s, int n) const {
  SIZE size{};
  ::GetTextExtentPoint32A(m_hAttribDC, s, n, &size);
  return CSize(size);
}
CSize CDC::GetTextExtent(const CString& s) const { return GetTextExtent(s, s.GetLength()); }
CSize CDC::GetOutputTextExtent(LPCTSTR s, int n) const {
  SIZE size{};
  ::GetTextExtentPoint32A(m_hDC, s, n, &size);
  return CSize(size);
}
CSize CDC::GetOutputTextExtent(const CString& s) const { return GetOutputTextExtent(s, s.GetLength()); }
BOOL CDC::GetTextMetrics(LPTEXTMETRIC tm) const { return ::GetTextMetricsA(m_hAttribDC, tm); }
BOOL CDC::GetOutputTextMetrics(LPTEXTMETRIC tm) const { return ::GetTextMetricsA(m_hDC, tm); }

// ---- clipping ---------------------------------------------------------------------------------

int CDC::GetClipBox(LPRECT r) const { return ::GetClipBox(m_hDC, r); }
int CDC::SelectClipRgn(CRgn* rgn) {
  HRGN h = static_cast<HRGN>(handleOf(rgn));
  // ERROR is what the caller gets if no DC is set. Otherwise the result is the kind of region left
  // on the attribute DC, or on the output DC when that is the only one.
  int r = ERROR;
  if (m_hDC && m_hDC != m_hAttribDC) r = ::SelectClipRgn(m_hDC, h);
  if (m_hAttribDC) r = ::SelectClipRgn(m_hAttribDC, h);
  return r;
}
// Can only shrink the current clip area, so wrap it in SaveDC and RestoreDC to get the wider area
// back.
int CDC::IntersectClipRect(int x1, int y1, int x2, int y2) {
  int r = ERROR;
  if (m_hDC && m_hDC != m_hAttribDC) r = ::IntersectClipRect(m_hDC, x1, y1, x2, y2);
  if (m_hAttribDC) r = ::IntersectClipRect(m_hAttribDC, x1, y1, x2, y2);
  return r;
}
int CDC::IntersectClipRect(LPCRECT r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }
int CDC::ExcludeClipRect(int x1, int y1, int x2, int y2) {
  int r = ERROR;
  if (m_hDC && m_hDC != m_hAttribDC) r = ::ExcludeClipRect(m_hDC, x1, y1, x2, y2);
  if (m_hAttribDC) r = ::ExcludeClipRect(m_hAttribDC, x1, y1, x2, y2);
  return r;
}
int CDC::ExcludeClipRect(LPCRECT r) { return ExcludeClipRect(r->left, r->top, r->right, r->bottom); }
BOOL CDC::PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
BOOL CDC::RectVisible(LPCRECT r) const { return ::RectVisible(m_hDC, r); }

// ---- printing ------------------------------------------------------------------------------------

int CDC::StartDoc(LPDOCINFO info) { return ::StartDocA(m_hDC, info); }
int CDC::StartDoc(LPCTSTR name) {
  // Zeroing leaves the output name null, so the job goes to the DC's own device and not to a file.
  DOCINFOA info{};
  info.cbSize = static_cast<int>(sizeof info);
  info.lpszDocName = name;
  return ::StartDocA(m_hDC, &info);
}
// Pages belong between StartDoc and EndDoc, and each StartPage needs its EndPage. AbortDoc ends
// the job instead of EndDoc, and an abort procedure has to be set before StartDoc.
int CDC::StartPage() { return ::StartPage(m_hDC); }
int CDC::EndPage() { return ::EndPage(m_hDC); }
int CDC::EndDoc() { return ::EndDoc(m_hDC); }
int CDC::AbortDoc() { return ::AbortDoc(m_hDC); }
int CDC::SetAbortProc(ABORTPROC proc) { return ::SetAbortProc(m_hDC, proc); }

// ---- paint, client and window DCs ---------------------------------------------------------------

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd()) {
  m_hDC = m_hAttribDC = ::BeginPaint(m_hWnd, &m_ps);
}
CPaintDC::~CPaintDC() {
  if (m_hDC) ::EndPaint(m_hWnd, &m_ps);
  // Clears the handle that EndPaint has already given back, so ~CDC, which runs next, finds
  // nothing to free.
  Detach();
}

// The DC covers the client area only. If m_hWnd is null, GetDC returns a DC for the whole screen,
// and ReleaseDC accepts the same null handle.
CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd()) { m_hDC = m_hAttribDC = ::GetDC(m_hWnd); }
CClientDC::~CClientDC() {
  if (m_hDC) ::ReleaseDC(m_hWnd, m_hDC);
  Detach();
}

// This DC covers the whole window including frame and caption, with its origin at the window's top
// left corner, so coordinates differ from those of CClientDC.
CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd()) { m_hDC = m_hAttribDC = ::GetWindowDC(m_hWnd); }
CWindowDC::~CWindowDC() {
  if (m_hDC) ::ReleaseDC(m_hWnd, m_hDC);
  // As in the other two destructors, this comes after the release, which still needs m_hDC.
  Detach();
}
