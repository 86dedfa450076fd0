// Inside GDI: the objects behind the handles, the DC state and the pixel
// access every drawing call goes through (internal to platform/win32).
//
// Pixel values inside are 0x00RRGGBB words (the byte order of a 32-bpp DIB
// read as a little-endian word); COLORREF values (0x00BBGGRR) are converted
// at the API edge.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "gdi_target.h"
#include "win32/gdi.h"

namespace vistrel::win32::gdi {

using Px = std::uint32_t;

constexpr Px pxFromColorref(COLORREF c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr COLORREF colorrefFromPx(Px p) {
  return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}

// A view of rows of pixels in any of the layouts we draw into. Row 0 is the
// top row of the picture; `pitch` is negative for a bottom-up DIB.
struct Canvas {
  std::uint8_t* base = nullptr;
  std::ptrdiff_t pitch = 0;
  int width = 0, height = 0, bpp = 32;
  const std::vector<Px>* palette = nullptr;  // 1, 4 and 8 bpp

  bool valid() const { return base != nullptr && width > 0 && height > 0; }
  std::uint8_t* row(int y) const { return base + y * pitch; }
  Px get(int x, int y) const;
  void put(int x, int y, Px value) const;
  // Nearest palette entry (indexed formats).
  int nearest(Px value) const;
};

enum class Kind { Pen, Brush, Font, Bitmap, Palette, Region, DC };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  const Kind kind;
  bool stock = false;
  HGDIOBJ handle = nullptr;
};

struct Bitmap : Object {
  Bitmap() : Object(Kind::Bitmap) {}
  int width = 0, height = 0, bpp = 32;
  int stride = 0;        // bytes per row in memory
  bool topDown = true;   // memory row 0 is the top row
  bool dib = false;      // a DIB section
  bool deviceMono = false;  // a device-dependent 1-bpp bitmap (text/background colours apply)
  std::vector<Px> palette;  // indexed formats
  std::unique_ptr<std::uint8_t[]> memory;
  std::uint8_t* bits = nullptr;
  BITMAPINFOHEADER header{};  // DIB sections
  std::atomic<int> selectedIn{0};

  Canvas canvas() {
    Canvas c;
    c.width = width;
    c.height = height;
    c.bpp = bpp;
    c.palette = &palette;
    c.pitch = topDown ? stride : -static_cast<std::ptrdiff_t>(stride);
    c.base = topDown ? bits : bits + static_cast<std::ptrdiff_t>(stride) * (height - 1);
    return c;
  }
};

struct Pen : Object {
  Pen() : Object(Kind::Pen) {}
  int style = PS_SOLID;
  int width = 1;
  COLORREF colour = 0;
};

struct Brush : Object {
  Brush() : Object(Kind::Brush) {}
  UINT style = BS_SOLID;
  COLORREF colour = 0;
  std::shared_ptr<Bitmap> pattern;  // BS_PATTERN (a copy)
};

struct FontFace;  // gdi_text.cpp

struct Font : Object {
  Font() : Object(Kind::Font) {}
  LOGFONT log{};
  std::shared_ptr<FontFace> face;
  bool synthBold = false, synthItalic = false;
};

struct Palette : Object {
  Palette() : Object(Kind::Palette) {}
  std::vector<PALETTEENTRY> entries;
};

// Rectangles that do not overlap, each non-empty.
using RectList = std::vector<RECT>;

struct Region : Object {
  Region() : Object(Kind::Region) {}
  RectList rects;
};

class PrintDevice;  // print_device.h: what a printer DC draws on

struct DCState {
  std::shared_ptr<Pen> pen;
  std::shared_ptr<Brush> brush;
  std::shared_ptr<Font> font;
  std::shared_ptr<Bitmap> bitmap;  // memory DCs
  std::shared_ptr<Palette> palette;
  COLORREF textColour = 0x000000, bkColour = 0xFFFFFF;
  int bkMode = OPAQUE, rop2 = R2_COPYPEN, stretchMode = BLACKONWHITE;
  int mapMode = MM_TEXT;
  POINT winOrg{0, 0}, vpOrg{0, 0}, curPos{0, 0};
  SIZE winExt{1, 1}, vpExt{1, 1};
  std::optional<RectList> clip;  // device coordinates
};

struct DC : Object {
  enum class Type { Memory, Target, Screen, Printer };
  DC() : Object(Kind::DC) {}
  ~DC() override;
  Type type = Type::Memory;
  std::recursive_mutex mutex;
  DrawTarget target;
  HWND owner = nullptr;
  DCState s;
  std::vector<DCState> saved;
  std::unique_ptr<desktop::Surface> screen;  // the screen DC's copy of the desktop
  // Printer DCs: the drawing calls go to the device instead of pixels.
  std::shared_ptr<PrintDevice> device;

  // Pixels drawn into, and where device (0,0) lies in them.
  Canvas canvas();
  int originX() const { return type == Type::Target ? target.originX : 0; }
  int originY() const { return type == Type::Target ? target.originY : 0; }
  // What may be drawn, in canvas coordinates.
  const RectList& clipRects();
  void clipChanged() { clipValid_ = false; }
  // The screen DC reads the composed desktop first.
  void refreshForRead();

  // Logical -> device coordinates and back; scale of lengths.
  POINT toDevice(int x, int y) const;
  POINT toLogical(int x, int y) const;
  double scaleX() const;
  double scaleY() const;
  // Logical -> canvas.
  POINT toCanvas(int x, int y) const {
    POINT p = toDevice(x, y);
    return POINT{p.x + originX(), p.y + originY()};
  }
  // A logical rectangle -> canvas rectangle (normalised: left <= right).
  RECT rectToCanvas(const RECT& r) const;

 private:
  RectList clipCache_;
  bool clipValid_ = false;
};

// ---- the handle table ---------------------------------------------------------

HGDIOBJ addObject(std::shared_ptr<Object> object);
std::shared_ptr<Object> findObject(HGDIOBJ handle);
template <class T>
std::shared_ptr<T> find(HGDIOBJ handle, Kind kind) {
  auto o = findObject(handle);
  if (!o || o->kind != kind) return nullptr;
  return std::static_pointer_cast<T>(o);
}
inline std::shared_ptr<DC> findDC(HDC hdc) { return find<DC>(hdc, Kind::DC); }
std::shared_ptr<Object> stockObject(int index);
std::shared_ptr<Font> defaultFont();

// Runs a DC's change notification (outside the DC lock).
void notifyChange(DC& dc);

// ---- regions -----------------------------------------------------------------------

RectList intersect(const RectList& a, const RectList& b);
RectList combine(const RectList& a, const RectList& b, int mode);
RECT boundsOf(const RectList& rects);
int regionType(const RectList& rects);
inline bool emptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline RECT intersectRect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return r;
}

// ---- text (gdi_text.cpp) -------------------------------------------------------------

// Guards FreeType and the glyph caches.
std::mutex& textLock();
// The font file, face and glyph that draw `ch` in `font` (a fallback face
// for characters the font lacks); an empty file when none has it. Caller
// holds textLock().
struct GlyphSource {
  std::string file;
  int faceIndex = 0;
  unsigned glyph = 0;
  bool synthBold = false, synthItalic = false;
};
GlyphSource glyphSource(const Font& font, char32_t ch);

// ---- drawing helpers (gdi_draw.cpp) ---------------------------------------------------

Px rop2(int mode, Px pen, Px dst);
Px rop3(DWORD rop, Px pat, Px src, Px dst);
// Fills canvas rectangle `r` (clipped) with the DC's brush through ROP2 (or a
// plain copy when rop2mode is R2_COPYPEN). Caller holds the DC lock.
void fillWithBrush(DC& dc, const Brush& brush, RECT r, int rop2mode);
// Fills a solid colour straight (no raster operation), clipped.
void fillSolid(DC& dc, RECT r, Px colour);

// ---- bitmaps (gdi_bitmap.cpp) ------------------------------------------------------------

std::shared_ptr<Bitmap> newBitmap(int width, int height, int bpp, bool dib, bool topDown, int strideAlign);
// A view of caller-owned DIB bits described by `info` (null canvas on a bad
// header); `palette` receives the colour table.
Canvas dibCanvas(const BITMAPINFO* info, const void* bits, UINT usage, std::vector<Px>& palette, DC* dc);
std::vector<Px> colourTable(const BITMAPINFO* info, UINT usage, DC* dc);

// ---- blits (gdi_draw.cpp) ----------------------------------------------------------------

struct BlitSource {
  Canvas canvas;
  bool deviceMono = false;  // 0/1 -> text/background colour of the destination
  Px bkColour = 0xFFFFFF;   // the source DC's background colour (colour -> mono)
};
// Copies srcRect of `src` (canvas coordinates; a negative extent mirrors) to
// the logical rectangle of `dst`. Caller holds the DC lock.
bool blit(DC& dst, int x, int y, int w, int h, const BlitSource* src, int sx, int sy, int sw, int sh,
          DWORD rop);

}  // namespace vistrel::win32::gdi
