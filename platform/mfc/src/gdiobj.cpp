// The GDI object classes and their temporary wrappers.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <unordered_map>

#include "afxwin.h"
#include "wnd_internal.h"

// Wraps GDI handles in objects that own them. The creating methods pass a new handle to Attach,
// and the destructor deletes whatever is still attached. The FromHandle methods instead return
// temporary wrappers for handles owned elsewhere, kept in a per-thread map and detached before
// they are destroyed. Such a pointer should not be stored, since a purge or a request for the same
// handle as another class can destroy the wrapper.
IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)

namespace {

// The wrapper's destructor would delete the GDI object, which belongs to someone else, so the
// handle is taken out first.
struct DetachDeleter {
  void operator()(CGdiObject* o) const {
    o->Detach();
    delete o;
  }
};
struct TempGdi {
  std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject, DetachDeleter>> map;
  // The map size at which tempObject purges before adding another wrapper.
  std::size_t purgeAt = 256;
};
// Each thread has its own map, so no lock is needed, and its wrappers go when the thread ends.
TempGdi& tempGdi() {
  thread_local TempGdi t;
  return t;
}

// A temporary wrapper of class T for `h`; the wrapper of an earlier kind for
// the same handle is replaced.
template <class T>
T* tempObject(HGDIOBJ h) {
  if (!h) return nullptr;
  auto& t = tempGdi();
  auto it = t.map.find(h);
  // The exact class is compared, which makes the downcast valid. A plain CGdiObject wrapper does
  // not serve a request for a CPen on the same handle.
  if (it != t.map.end() && typeid(*it->second) == typeid(T)) return static_cast<T*>(it->second.get());
  // Purging comes before the new wrapper is stored, so that one cannot be dropped by its own
  // insertion. The purge may change the map, so the iterator is not used after it.
  if (t.map.size() >= t.purgeAt) vistrel::mfc::purgeTemporaryGdi();
  std::unique_ptr<CGdiObject, DetachDeleter> o(new T);
  o->m_hObject = h;
  T* raw = static_cast<T*>(o.get());
  // Assigning over an existing entry destroys the earlier wrapper, and pointers to it become
  // invalid.
  t.map[h] = std::move(o);
  return raw;
}

}  // namespace

void vistrel::mfc::purgeTemporaryGdi() {
  auto& t = tempGdi();
  // A handle counts as gone when GetObjectType no longer recognises it and returns 0.
  dropGone(t.map, t.purgeAt, 256, [](HGDIOBJ h) { return ::GetObjectType(h) == 0; });
}

CGdiObject::~CGdiObject() { DeleteObject(); }

// The handle's actual type picks the wrapper class. A null handle has no type, falls to the
// default and yields null.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ h) {
  switch (::GetObjectType(h)) {
    case OBJ_PEN: return tempObject<CPen>(h);
    case OBJ_BRUSH: return tempObject<CBrush>(h);
    case OBJ_FONT: return tempObject<CFont>(h);
    case OBJ_BITMAP: return tempObject<CBitmap>(h);
    case OBJ_REGION: return tempObject<CRgn>(h);
    case OBJ_PAL: return tempObject<CPalette>(h);
    default: return tempObject<CGdiObject>(h);
  }
}

// A null handle is refused, so a failed creation shows up as FALSE. A held handle is never
// overwritten: an object must be emptied with DeleteObject or Detach before it is created again.
BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (!hObject || m_hObject) return FALSE;
  m_hObject = hObject;
  return TRUE;
}
HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  m_hObject = nullptr;
  return h;
}
BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // Detach clears the member first, so the object is empty afterwards even if the platform refuses
  // the deletion, and a second call returns FALSE.
  return ::DeleteObject(Detach());
}
int CGdiObject::GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectA(m_hObject, nCount, lpObject); }
UINT CGdiObject::GetObjectType() const { return ::GetObjectType(m_hObject); }
// The stock handle is attached like an owned one; deleting a stock object has no effect, so the
// destructor does it no harm.
BOOL CGdiObject::CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }

// ---- pens and brushes ----------------------------------------------------------------

CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
CPen* CPen::FromHandle(HPEN h) { return tempObject<CPen>(h); }
BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
  return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}
BOOL CPen::CreatePenIndirect(LPLOGPEN p) {
  // The width is stored as a POINT, of which only x counts.
  return p ? Attach(::CreatePen(static_cast<int>(p->lopnStyle), p->lopnWidth.x, p->lopnColor)) : FALSE;
}
int CPen::GetLogPen(LOGPEN* p) const { return ::GetObjectA(m_hObject, sizeof(LOGPEN), p); }

// A constructor cannot return the result, so a failed creation shows only as an object without a
// handle.
CBrush::CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
CBrush::CBrush(CBitmap* pBitmap) { CreatePatternBrush(pBitmap); }
CBrush* CBrush::FromHandle(HBRUSH h) { return tempObject<CBrush>(h); }
BOOL CBrush::CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) {
  return pBitmap ? Attach(::CreatePatternBrush(static_cast<HBITMAP>(pBitmap->GetSafeHandle()))) : FALSE;
}
// Makes a brush of its own from the current colour, because the system's shared colour brushes
// must not be deleted by their users. It does not follow later colour changes.
BOOL CBrush::CreateSysColorBrush(int nIndex) { return Attach(::CreateSolidBrush(::GetSysColor(nIndex))); }
int CBrush::GetLogBrush(LOGBRUSH* p) const { return ::GetObjectA(m_hObject, sizeof(LOGBRUSH), p); }

// ---- fonts ----------------------------------------------------------------------------

CFont* CFont::FromHandle(HFONT h) { return tempObject<CFont>(h); }
BOOL CFont::CreateFontIndirect(const LOGFONT* lf) { return lf ? Attach(::CreateFontIndirectA(lf)) : FALSE; }
BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                       BYTE nQuality, BYTE nPitchAndFamily, LPCTSTR lpszFacename) {
  return Attach(::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline, cStrikeOut,
                              nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily, lpszFacename));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC) {
  LOGFONT lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  // The height field carries tenths of a point for now; CreatePointFontIndirect converts it.
  lf.lfHeight = nPointSize;
  if (lpszFaceName) {
    // snprintf cuts a face name that is too long and still terminates it.
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", lpszFaceName);
  }
  return CreatePointFontIndirect(&lf, pDC);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC) {
  if (!lpLogFont) return FALSE;
  LOGFONT lf = *lpLogFont;
  // Tenths of a point to the device's pixels (logical units of a mapped DC).
  HDC hdc = pDC ? pDC->m_hAttribDC : nullptr;
  // The screen stands in only when the caller gave no usable DC, and only this borrowed one is
  // released below.
  HDC screen = hdc ? nullptr : ::GetDC(nullptr);
  HDC use = hdc ? hdc : screen;
  const int dpi = use ? ::GetDeviceCaps(use, LOGPIXELSY) : 96;
  // There are 720 tenths of a point to the inch, so 12 points (120) at 96 dpi gives 96 * 120 / 720
  // = 16 pixels.
  POINT pt{0, ::MulDiv(dpi > 0 ? dpi : 96, lf.lfHeight, 720)};
  POINT origin{0, 0};
  if (hdc) {
    ::DPtoLP(hdc, &pt, 1);
    ::DPtoLP(hdc, &origin, 1);
  }
  // Subtracting the mapped origin leaves a pure distance: with a window origin of y = 100, 16 maps
  // to 116 and 0 to 100, giving 16 again. The absolute value covers mappings whose y axis points
  // up, and the minus sign asks for character height, not cell height.
  lf.lfHeight = -std::abs(pt.y - origin.y);
  if (screen) ::ReleaseDC(nullptr, screen);
  return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* p) const { return ::GetObjectA(m_hObject, sizeof(LOGFONT), p); }

// ---- bitmaps ---------------------------------------------------------------------------

CBitmap* CBitmap::FromHandle(HBITMAP h) { return tempObject<CBitmap>(h); }
BOOL CBitmap::LoadBitmap(LPCTSTR name) {
  // The module that holds the resource is looked up first, so the bitmap need not be in the main
  // program.
  HINSTANCE module = AfxFindResourceHandle(name, RT_BITMAP);
  return Attach(::LoadBitmapA(module, name));
}
BOOL CBitmap::LoadBitmap(UINT id) { return LoadBitmap(MAKEINTRESOURCEA(id)); }
BOOL CBitmap::CreateBitmap(int w, int h, UINT planes, UINT bits, const void* data) {
  return Attach(::CreateBitmap(w, h, planes, bits, data));
}
BOOL CBitmap::CreateBitmapIndirect(LPBITMAP b) {
  return b ? Attach(::CreateBitmap(b->bmWidth, b->bmHeight, b->bmPlanes, b->bmBitsPixel, b->bmBits)) : FALSE;
}
BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int w, int h) {
  return Attach(::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, w, h));
}
// The count n is in bytes, not pixels.
DWORD CBitmap::GetBitmapBits(DWORD n, LPVOID bits) const {
  return static_cast<DWORD>(::GetBitmapBits(static_cast<HBITMAP>(m_hObject), static_cast<LONG>(n), bits));
}
DWORD CBitmap::SetBitmapBits(DWORD n, const void* bits) {
  return static_cast<DWORD>(::SetBitmapBits(static_cast<HBITMAP>(m_hObject), n, bits));
}
int CBitmap::GetBitmap(BITMAP* p) const { return ::GetObjectA(m_hObject, sizeof(BITMAP), p); }

// ---- regions and palettes ------------------------------------------------------------------

CRgn* CRgn::FromHandle(HRGN h) { return tempObject<CRgn>(h); }
BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }
BOOL CRgn::CreateRectRgnIndirect(LPCRECT r) { return r ? Attach(::CreateRectRgnIndirect(r)) : FALSE; }
// The result is written into this object's region, which must already exist, for example as an
// empty one from CreateRectRgn(0, 0, 0, 0). CopyRgn needs the same.
int CRgn::CombineRgn(CRgn* a, CRgn* b, int mode) {
  return ::CombineRgn(*this, a ? static_cast<HRGN>(*a) : nullptr, b ? static_cast<HRGN>(*b) : nullptr, mode);
}
int CRgn::CopyRgn(CRgn* src) { return ::CombineRgn(*this, src ? static_cast<HRGN>(*src) : nullptr, nullptr, RGN_COPY); }
void CRgn::SetRectRgn(int x1, int y1, int x2, int y2) { ::SetRectRgn(*this, x1, y1, x2, y2); }
void CRgn::SetRectRgn(LPCRECT r) { ::SetRectRgn(*this, r->left, r->top, r->right, r->bottom); }
int CRgn::OffsetRgn(int x, int y) { return ::OffsetRgn(*this, x, y); }
int CRgn::GetRgnBox(LPRECT r) const { return ::GetRgnBox(*this, r); }
BOOL CRgn::PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
BOOL CRgn::PtInRegion(POINT p) const { return ::PtInRegion(*this, p.x, p.y); }
BOOL CRgn::RectInRegion(LPCRECT r) const { return ::RectInRegion(*this, r); }
// A null argument compares as unequal.
BOOL CRgn::EqualRgn(CRgn* other) const { return other ? ::EqualRgn(*this, *other) : FALSE; }

CPalette* CPalette::FromHandle(HPALETTE h) { return tempObject<CPalette>(h); }
BOOL CPalette::CreatePalette(LPLOGPALETTE lp) { return lp ? Attach(::CreatePalette(lp)) : FALSE; }
UINT CPalette::GetPaletteEntries(UINT start, UINT n, LPPALETTEENTRY out) const {
  return ::GetPaletteEntries(*this, start, n, out);
}
int CPalette::GetEntryCount() {
  WORD n = 0;
  // For a palette, GetObject stores a 16-bit entry count; a failed call gives 0, the same as an
  // empty palette.
  return ::GetObjectA(m_hObject, sizeof n, &n) ? n : 0;
}
