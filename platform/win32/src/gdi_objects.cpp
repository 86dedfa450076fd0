// GDI handles, stock objects, pens, brushes, palettes, DCs and their state,
// mapping modes and device capabilities.
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "gdi_internal.h"
#include "print_device.h"
#include "win32/errors.h"

namespace vistrel::win32::gdi {
namespace {

// Implements the handle side of GDI: a locked table maps handle values to shared objects, and the
// API functions resolve a handle there before touching the object. A new DC gets its pen, brush,
// font and palette from the stock objects, and a memory DC also gets the shared default bitmap.
// Attribute and mapping calls then edit the DC's state under its own mutex, while SaveDC and
// RestoreDC copy that state to and from a stack. Drawing code takes its pixels from canvas(), its
// limits from clipRects() and its coordinates from the mapping helpers. Changes to the bitmap, the
// clip or the target must call clipChanged(), because the clip list is cached.
struct Table {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, std::shared_ptr<Object>> objects;
  // Stepped by 4 before each use, so the first handle is 0x10004. The value only grows, so a stale
  // handle finds nothing instead of reaching a newer object.
  std::uintptr_t next = 0x10000;
};

// The table is allocated once and left in place, so static destructors elsewhere can still look up
// handles during shutdown.
Table& table() {
  static Table* t = new Table;  // lives to the end of the process
  return *t;
}

// Size of the stock array; every stock index written below must be smaller than this.
constexpr int kStockCount = 20;

}  // namespace

// Gives the object its handle and stores it in the table, which then holds a reference until the
// handle is removed. A null object yields a null handle. The handle is written into the object
// under the lock, before another thread can find the entry.
HGDIOBJ addObject(std::shared_ptr<Object> object) {
  if (!object) return nullptr;
  Table& t = table();
  std::lock_guard lock(t.mutex);
  t.next += 4;
  HGDIOBJ h = reinterpret_cast<HGDIOBJ>(t.next);
  object->handle = h;
  t.objects.emplace(t.next, std::move(object));
  return h;
}

// Returns a counted reference rather than a bare pointer, so an object found here stays alive for
// the caller even if another thread deletes its handle meanwhile. Unknown and null handles give
// null.
std::shared_ptr<Object> findObject(HGDIOBJ handle) {
  if (!handle) return nullptr;
  Table& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

// Drops only the table's reference. Each caller still holds its own shared_ptr from the lookup, so
// the destructor cannot run while the table mutex is held. The result is false when another thread
// removed the handle first.
static bool removeObject(HGDIOBJ handle) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  return t.objects.erase(reinterpret_cast<std::uintptr_t>(handle)) > 0;
}

// Builds the stock objects on first use, exactly once even with several threads, and registers
// them so they have ordinary handles. Slots that are not filled stay null, and asking for one of
// them returns null.
std::shared_ptr<Object> stockObject(int index) {
  static std::once_flag once;
  static std::shared_ptr<Object> stock[kStockCount];
  std::call_once(once, [] {
    auto brush = [](UINT style, COLORREF c) {
      auto b = std::make_shared<Brush>();
      b->style = style;
      b->colour = c;
      return b;
    };
    auto pen = [](int style, COLORREF c) {
      auto p = std::make_shared<Pen>();
      p->style = style;
      p->colour = c;
      return p;
    };
    stock[WHITE_BRUSH] = brush(BS_SOLID, 0xFFFFFF);
    stock[LTGRAY_BRUSH] = brush(BS_SOLID, 0xC0C0C0);
    stock[GRAY_BRUSH] = brush(BS_SOLID, 0x808080);
    stock[DKGRAY_BRUSH] = brush(BS_SOLID, 0x404040);
    stock[BLACK_BRUSH] = brush(BS_SOLID, 0x000000);
    stock[NULL_BRUSH] = brush(BS_NULL, 0);
    stock[WHITE_PEN] = pen(PS_SOLID, 0xFFFFFF);
    stock[BLACK_PEN] = pen(PS_SOLID, 0x000000);
    stock[NULL_PEN] = pen(PS_NULL, 0);
    auto palette = std::make_shared<Palette>();
    // The twenty static colours of the default palette.
    static const BYTE colours[20][3] = {
        {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
        {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
        {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
        {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    for (auto& c : colours) palette->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
    stock[DEFAULT_PALETTE] = palette;
    // The stock flag is what makes DeleteObject leave these alone, so it is set before the object
    // becomes reachable through the table.
    for (int i = 0; i < kStockCount; ++i) {
      if (stock[i]) {
        stock[i]->stock = true;
        addObject(stock[i]);
      }
    }
  });
  // The font indexes share one default font instead of having slots of their own. DEFAULT_PALETTE
  // lies inside that range of numbers and has to be excluded, or a palette request would return a
  // font.
  if (index >= OEM_FIXED_FONT && index <= DEFAULT_GUI_FONT && index != DEFAULT_PALETTE) {
    return defaultFont();
  }
  if (index < 0 || index >= kStockCount) return nullptr;
  return stock[index];
}

// Only target DCs carry a callback, and it may be unset; for the other types this does nothing.
void notifyChange(DC& dc) {
  if (dc.type == DC::Type::Target && dc.target.onChange) dc.target.onChange();
}

// ---- DC --------------------------------------------------------------------------

DC::~DC() {
  // Each saved state holds its own count on its bitmap, taken by SaveDC, so the current state and
  // every saved one must give theirs back. Otherwise a bitmap would still look selected after its
  // DC is gone and DeleteObject would refuse it.
  if (s.bitmap) s.bitmap->selectedIn--;
  for (auto& st : saved)
    if (st.bitmap) st.bitmap->selectedIn--;
}

// Builds a fresh view on each call, because the selected bitmap, the target or the desktop size
// may have changed since the last one. The view does not own the pixels. An invalid canvas means
// there is nothing to draw into, which is the normal case for a printer DC.
Canvas DC::canvas() {
  switch (type) {
    case Type::Memory:
      return s.bitmap ? s.bitmap->canvas() : Canvas{};
    case Type::Target: {
      Canvas c;
      c.base = target.pixels.bits;
      c.pitch = target.pixels.pitch;
      c.width = target.pixels.width;
      c.height = target.pixels.height;
      c.bpp = target.pixels.bpp;
      return c;
    }
    case Type::Screen: {
      int w = desktop::desktop().width(), h = desktop::desktop().height();
      // The private copy is created on first use and follows the desktop's size. A resize may move
      // the pixels, so a canvas obtained earlier must not be kept across this call.
      if (!screen) screen = std::make_unique<desktop::Surface>(w, h);
      if (screen->width() != w || screen->height() != h) screen->resize(w, h);
      Canvas c;
      c.base = screen->bits();
      c.pitch = screen->pitch();
      c.width = w;
      c.height = h;
      return c;
    }
    case Type::Printer:
      return Canvas{};  // drawing goes to the device
  }
  return Canvas{};
}

// Composes the desktop into the screen DC's copy. canvas() only provides the memory, so code that
// reads screen pixels calls this first; on other DC types it does nothing.
void DC::refreshForRead() {
  if (type != Type::Screen) return;
  if (!screen) screen = std::make_unique<desktop::Surface>();
  desktop::desktop().compose(*screen);
}

// Starts from the whole drawing area, then narrows it by the target's own clip and by the clip
// selected by the user. The returned reference points at the cache, so a later rebuild replaces
// its contents. An area without valid pixels or a device gives an empty list, which means nothing
// may be drawn.
const RectList& DC::clipRects() {
  // SelectObject (a bitmap, a region), the clip calls and retargetDC drop
  // the cache; the screen follows the desktop's size.
  if (clipValid_ && type != Type::Screen) return clipCache_;
  Canvas c = canvas();
  RectList out;
  if (c.valid() || device) {
    out.push_back(device ? device->bounds() : RECT{0, 0, c.width, c.height});
    if (type == Type::Target && !target.clip.empty()) out = intersect(out, target.clip);
    // No value means no user clip, while a present but empty list clips everything away. The user
    // clip is in device coordinates, so it is moved by the origin first: with origin (10, 20), the
    // rectangle 0,0,50,50 becomes 10,20,60,70. The shift is made on a copy, so the stored clip
    // stays valid when the target moves.
    if (s.clip) {
      RectList user = *s.clip;
      for (RECT& r : user) {
        r.left += originX();
        r.right += originX();
        r.top += originY();
        r.bottom += originY();
      }
      out = intersect(out, user);
    }
  }
  clipCache_ = std::move(out);
  clipValid_ = true;
  return clipCache_;
}

// Device pixels per logical unit; negative when the two extents differ in sign, as on the y axis
// of the metric modes.
double DC::scaleX() const {
  if (s.mapMode == MM_TEXT || s.winExt.cx == 0) return 1.0;
  return static_cast<double>(s.vpExt.cx) / s.winExt.cx;
}
double DC::scaleY() const {
  if (s.mapMode == MM_TEXT || s.winExt.cy == 0) return 1.0;
  return static_cast<double>(s.vpExt.cy) / s.winExt.cy;
}

// Subtracts the window origin, scales, then adds the viewport origin. In MM_LOMETRIC with zero
// origins the extents are 254 to 96 and 254 to -96, so logical (254, 254) becomes device (96,
// -96). MM_TEXT stays in integers because its scale is 1. The result does not include the target's
// origin; toCanvas adds that.
POINT DC::toDevice(int x, int y) const {
  if (s.mapMode == MM_TEXT) return POINT{x - s.winOrg.x + s.vpOrg.x, y - s.winOrg.y + s.vpOrg.y};
  double dx = (static_cast<double>(x) - s.winOrg.x) * scaleX() + s.vpOrg.x;
  double dy = (static_cast<double>(y) - s.winOrg.y) * scaleY() + s.vpOrg.y;
  return POINT{static_cast<LONG>(std::lround(dx)), static_cast<LONG>(std::lround(dy))};
}

// The inverse of toDevice, with the steps in reverse order. Rounding in both directions means a
// round trip need not return the exact starting point.
POINT DC::toLogical(int x, int y) const {
  if (s.mapMode == MM_TEXT) return POINT{x - s.vpOrg.x + s.winOrg.x, y - s.vpOrg.y + s.winOrg.y};
  // A scale can really be 0: fixIsotropic may round a viewport extent down to nothing. With window
  // extents 1 x 100 over a 10 x 10 viewport, the new x extent is lround(1 * 0.1) = 0. The whole
  // axis then maps to logical 0 instead of dividing by zero.
  double sx = scaleX(), sy = scaleY();
  double lx = sx == 0 ? 0 : (static_cast<double>(x) - s.vpOrg.x) / sx + s.winOrg.x;
  double ly = sy == 0 ? 0 : (static_cast<double>(y) - s.vpOrg.y) / sy + s.winOrg.y;
  return POINT{static_cast<LONG>(std::lround(lx)), static_cast<LONG>(std::lround(ly))};
}

// Converts two opposite corners and sorts them, because a negative scale swaps left with right or
// top with bottom.
RECT DC::rectToCanvas(const RECT& r) const {
  POINT a = toCanvas(r.left, r.top), b = toCanvas(r.right, r.bottom);
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Fills the slots that SelectObject and SelectPalette dereference to report the previous object,
// so these must be set before the DC's handle is given out.
static void initState(DCState& s) {
  s.pen = std::static_pointer_cast<Pen>(stockObject(BLACK_PEN));
  s.brush = std::static_pointer_cast<Brush>(stockObject(WHITE_BRUSH));
  s.font = defaultFont();
  s.palette = std::static_pointer_cast<Palette>(stockObject(DEFAULT_PALETTE));
}

std::shared_ptr<Bitmap> defaultBitmap();

// Creates and registers a DC of the given type. Only memory DCs have a bitmap in their state; the
// others take their pixels from the target, the screen copy or the device.
static HDC newDC(DC::Type type) {
  auto dc = std::make_shared<DC>();
  dc->type = type;
  initState(dc->s);
  if (type == DC::Type::Memory) {
    dc->s.bitmap = defaultBitmap();
  }
  return static_cast<HDC>(addObject(dc));
}

// The device is attached after registration, which works because no one else knows the handle
// until this returns. Once it is set, clipRects() and GetDeviceCaps() ask the device.
HDC newPrinterDC(std::shared_ptr<PrintDevice> device) {
  HDC h = newDC(DC::Type::Printer);
  findDC(h)->device = std::move(device);
  return h;
}

}  // namespace vistrel::win32::gdi

using namespace vistrel::win32::gdi;
using vistrel::win32::DrawTarget;

// ---- internal DCs -----------------------------------------------------------------

namespace vistrel::win32 {

// Makes a DC that draws into the given target; the owner is the window that WindowFromDC reports.
HDC makeDC(const DrawTarget& target, HWND owner) {
  HDC h = newDC(DC::Type::Target);
  auto dc = findDC(h);
  dc->target = target;
  dc->owner = owner;
  return h;
}

// Points an existing target DC at new pixels while keeping its selected objects and attributes.
// The cached clip was computed from the old size, origin and clip, so it has to be dropped in the
// same locked section.
void retargetDC(HDC hdc, const DrawTarget& target) {
  auto dc = findDC(hdc);
  if (!dc || dc->type != DC::Type::Target) return;
  std::lock_guard lock(dc->mutex);
  dc->target = target;
  dc->clipChanged();
}

// Ends target and screen DCs only. Memory and printer DCs are ignored here and are ended with
// DeleteDC.
void destroyDC(HDC hdc) {
  auto dc = findDC(hdc);
  if (!dc || dc->type == DC::Type::Memory || dc->type == DC::Type::Printer) return;
  removeObject(hdc);
}

HDC makeScreenDC() { return newDC(DC::Type::Screen); }

// Also true for screen DCs, so it covers exactly the types that destroyDC accepts.
bool isTargetDC(HDC hdc) {
  auto dc = findDC(hdc);
  return dc && (dc->type == DC::Type::Target || dc->type == DC::Type::Screen);
}

}  // namespace vistrel::win32

// ---- DCs ----------------------------------------------------------------------------

HDC CreateCompatibleDC(HDC hdc) {
  // The reference DC is only checked for existence. The new DC does not depend on it and always
  // starts with the 1 x 1 monochrome bitmap, so a caller must select a bitmap of its own to get a
  // larger area.
  if (hdc && !findDC(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return newDC(DC::Type::Memory);
}

BOOL DeleteDC(HDC hdc) {
  auto dc = findDC(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A window DC is ended by ReleaseDC, but deleting one must not leave it
  // dangling either; the windows layer drops its own reference.
  return removeObject(hdc) ? TRUE : FALSE;
}

// Pushes a copy of the state; the objects in it are shared, not duplicated. The returned level is
// the new depth, counted from 1, and can be passed to RestoreDC. The copy takes one more count on
// the bitmap, so the bitmap cannot be deleted while a saved state may bring it back.
int SaveDC(HDC hdc) {
  auto dc = findDC(hdc);
  if (!dc) return 0;
  std::lock_guard lock(dc->mutex);
  dc->saved.push_back(dc->s);
  if (dc->s.bitmap) dc->s.bitmap->selectedIn++;
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int savedLevel) {
  auto dc = findDC(hdc);
  if (!dc) return FALSE;
  std::lock_guard lock(dc->mutex);
  int depth = static_cast<int>(dc->saved.size());
  // A negative level counts back from the top and a positive one names a level from SaveDC. At
  // depth 3, -1 gives target 3, the newest state, and -3 gives target 1. Zero and levels outside 1
  // to depth fail without changing anything.
  int target = savedLevel < 0 ? depth + savedLevel + 1 : savedLevel;
  if (savedLevel == 0 || target < 1 || target > depth) return FALSE;
  // States above the target are discarded unused, and each gives back its bitmap count. The target
  // state itself stays on the stack for the move below.
  while (static_cast<int>(dc->saved.size()) > target) {
    if (dc->saved.back().bitmap) dc->saved.back().bitmap->selectedIn--;
    dc->saved.pop_back();
  }
  // The outgoing state's count must be released before the move overwrites its bitmap pointer.
  if (dc->s.bitmap) dc->s.bitmap->selectedIn--;
  dc->s = std::move(dc->saved.back());  // keeps the selectedIn count taken by SaveDC
  dc->saved.pop_back();
  dc->clipChanged();
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  auto dc = findDC(hdc);
  if (!dc) return 0;
  // A printer DC answers entirely through its device; everything below describes the desktop.
  if (dc->device) return dc->device->caps(index);
  auto& desk = vistrel::desktop::desktop();
  int w = desk.width(), h = desk.height(), bpp = desk.bitsPerPixel();
  if (dc->type == DC::Type::Target && dc->target.pixels.bpp == 24) bpp = 24;
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Physical size in millimetres, derived from the fixed 96 dpi: a width of 1920 pixels gives
    // 1920 * 25.4 / 96 = 508.
    case HORZSIZE: return static_cast<int>(std::lround(w * 25.4 / 96));
    case VERTSIZE: return static_cast<int>(std::lround(h * 25.4 / 96));
    case HORZRES: case DESKTOPHORZRES: return w;
    case VERTRES: case DESKTOPVERTRES: return h;
    case BITSPIXEL: return bpp;
    case PLANES: return 1;
    case NUMBRUSHES: case NUMPENS: case NUMCOLORS: return -1;
    case NUMFONTS: return 0;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
             (bpp <= 8 ? RC_PALETTE : 0);
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    case SIZEPALETTE: return bpp <= 8 ? 256 : 0;
    case NUMRESERVED: return 20;
    case COLORRES: return 24;
    case VREFRESH: return 60;
    default: return 0;
  }
}

// Puts an object into the DC's slot for its kind and returns the previous one's handle. The DC
// holds a reference of its own, so a pen, brush or font whose handle is deleted keeps working here
// until it is replaced; the previous handle returned may therefore no longer resolve.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  auto dc = findDC(hdc);
  auto obj = findObject(object);
  if (!dc || !obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::lock_guard lock(dc->mutex);
  DCState& s = dc->s;
  switch (obj->kind) {
    case Kind::Pen: {
      HGDIOBJ prev = s.pen->handle;
      s.pen = std::static_pointer_cast<Pen>(obj);
      return prev;
    }
    case Kind::Brush: {
      HGDIOBJ prev = s.brush->handle;
      s.brush = std::static_pointer_cast<Brush>(obj);
      return prev;
    }
    case Kind::Font: {
      HGDIOBJ prev = s.font->handle;
      s.font = std::static_pointer_cast<Font>(obj);
      return prev;
    }
    case Kind::Bitmap: {
      // Other DC types draw into pixels they do not choose through a bitmap, so selecting one is
      // refused.
      if (dc->type != DC::Type::Memory) return nullptr;
      auto bmp = std::static_pointer_cast<Bitmap>(obj);
      auto deflt = defaultBitmap();
      HGDIOBJ prev = s.bitmap ? s.bitmap->handle : deflt->handle;
      // Has to come before the count check, because a bitmap already selected here has a count
      // above zero and would be refused by its own selection.
      if (bmp == s.bitmap) return object;
      // A bitmap is selected into one DC at a time (the shared default one
      // into any number).
      if (bmp != deflt && bmp->selectedIn.load() > 0) return nullptr;
      if (s.bitmap && s.bitmap != deflt) s.bitmap->selectedIn--;
      s.bitmap = bmp;
      if (bmp != deflt) bmp->selectedIn++;
      dc->clipChanged();
      return prev;
    }
    case Kind::Region: {
      // The rectangles are copied, so the region can be changed or deleted afterwards without
      // affecting the clip. The return value is the region type cast to a handle, not the handle
      // of a previous object.
      s.clip = std::static_pointer_cast<Region>(obj)->rects;
      dc->clipChanged();
      return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(regionType(*s.clip)));
    }
    default:
      return nullptr;
  }
}

BOOL DeleteObject(HGDIOBJ object) {
  auto obj = findObject(object);
  // DCs are refused because they are ended with DeleteDC.
  if (!obj || obj->kind == Kind::DC) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Reports success but leaves the object registered. This must precede the selection check, since
  // the default bitmap is also marked as stock.
  if (obj->stock) return TRUE;
  // A bitmap selected into a DC cannot be deleted. Other objects go at once;
  // a DC still using one keeps it alive until it lets go.
  if (obj->kind == Kind::Bitmap && static_cast<Bitmap&>(*obj).selectedIn.load() > 0) return FALSE;
  return removeObject(object) ? TRUE : FALSE;
}

// The 1 x 1 monochrome bitmap a new memory DC starts with. Selecting it back
// into a DC deselects the DC's bitmap, so the usual "select, draw, select the
// previous one back" releases the bitmap again.
std::shared_ptr<Bitmap> vistrel::win32::gdi::defaultBitmap() {
  static std::shared_ptr<Bitmap> bitmap = [] {
    // Rows are aligned to 2 bytes, and the deviceMono flag makes blits use the text and background
    // colours.
    auto b = newBitmap(1, 1, 1, false, true, 2);
    b->deviceMono = true;
    b->stock = true;
    addObject(b);
    return b;
  }();
  return bitmap;
}

HGDIOBJ GetStockObject(int index) {
  auto o = stockObject(index);
  return o ? o->handle : nullptr;
}

DWORD GetObjectType(HGDIOBJ object) {
  auto obj = findObject(object);
  if (!obj) return 0;
  switch (obj->kind) {
    case Kind::Pen: return OBJ_PEN;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Font: return OBJ_FONT;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Palette: return OBJ_PAL;
    case Kind::Region: return OBJ_REGION;
    case Kind::DC: return static_cast<DC&>(*obj).type == DC::Type::Memory ? OBJ_MEMDC : OBJ_DC;
  }
  return 0;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID out) {
  auto obj = findObject(object);
  if (!obj) return 0;
  // Without a buffer the caller gets the size needed; with one, the data is cut to the buffer's
  // size. A size of zero or less copies nothing and returns 0.
  auto give = [&](const void* data, int bytes) {
    if (!out) return bytes;
    int n = std::min(size, bytes);
    if (n <= 0) return 0;
    std::memcpy(out, data, n);
    return n;
  };
  switch (obj->kind) {
    case Kind::Bitmap: {
      auto& b = static_cast<Bitmap&>(*obj);
      DIBSECTION ds{};
      ds.dsBm.bmType = 0;
      ds.dsBm.bmWidth = b.width;
      ds.dsBm.bmHeight = b.height;
      ds.dsBm.bmWidthBytes = b.stride;
      ds.dsBm.bmPlanes = 1;
      ds.dsBm.bmBitsPixel = static_cast<WORD>(b.bpp);
      ds.dsBm.bmBits = b.dib ? b.bits : nullptr;
      // Only a buffer large enough for the full DIBSECTION gets the header as well. A smaller
      // buffer, or a size query with size 0, is answered with the plain BITMAP, which is the first
      // member of the same structure.
      if (b.dib && size >= static_cast<int>(sizeof(DIBSECTION))) {
        ds.dsBmih = b.header;
        return give(&ds, sizeof(DIBSECTION));
      }
      return give(&ds.dsBm, sizeof(BITMAP));
    }
    case Kind::Pen: {
      auto& p = static_cast<Pen&>(*obj);
      LOGPEN lp{static_cast<UINT>(p.style), POINT{p.width, 0}, p.colour};
      return give(&lp, sizeof lp);
    }
    case Kind::Brush: {
      auto& b = static_cast<Brush&>(*obj);
      LOGBRUSH lb{b.style, b.colour, 0};
      return give(&lb, sizeof lb);
    }
    case Kind::Font:
      return give(&static_cast<Font&>(*obj).log, sizeof(LOGFONT));
    case Kind::Palette: {
      // For a palette the result is only the number of entries; GetPaletteEntries returns the
      // colours.
      WORD n = static_cast<WORD>(static_cast<Palette&>(*obj).entries.size());
      return give(&n, sizeof n);
    }
    default:
      return 0;
  }
}

BOOL GdiFlush() { return TRUE; }

HWND WindowFromDC(HDC hdc) {
  auto dc = findDC(hdc);
  return dc ? dc->owner : nullptr;
}

// ---- attributes ---------------------------------------------------------------------

template <class T, class F>
static T withDC(HDC hdc, T failed, F f) {
  auto dc = findDC(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return failed;
  }
  std::lock_guard lock(dc->mutex);
  return f(*dc);
}

template <class T>
static T exchange(T& slot, T value) {
  T old = slot;
  slot = value;
  return old;
}

COLORREF SetTextColor(HDC hdc, COLORREF c) {
  // Only the low 24 bits are kept, so a stored colour can never equal CLR_INVALID and the failure
  // value stays unambiguous. SetBkColor does the same.
  return withDC(hdc, CLR_INVALID, [&](DC& dc) { return exchange(dc.s.textColour, c & 0xFFFFFF); });
}
COLORREF GetTextColor(HDC hdc) { return withDC(hdc, CLR_INVALID, [](DC& dc) { return dc.s.textColour; }); }
COLORREF SetBkColor(HDC hdc, COLORREF c) {
  return withDC(hdc, CLR_INVALID, [&](DC& dc) { return exchange(dc.s.bkColour, c & 0xFFFFFF); });
}
COLORREF GetBkColor(HDC hdc) { return withDC(hdc, CLR_INVALID, [](DC& dc) { return dc.s.bkColour; }); }
int SetBkMode(HDC hdc, int mode) {
  // A bad mode returns 0 before the DC is looked up, so the last error is set only for a bad
  // handle. The other mode setters follow the same order.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return withDC(hdc, 0, [&](DC& dc) { return exchange(dc.s.bkMode, mode); });
}
int GetBkMode(HDC hdc) { return withDC(hdc, 0, [](DC& dc) { return dc.s.bkMode; }); }
int SetROP2(HDC hdc, int mode) {
  if (mode < R2_BLACK || mode > R2_WHITE) return 0;
  return withDC(hdc, 0, [&](DC& dc) { return exchange(dc.s.rop2, mode); });
}
int GetROP2(HDC hdc) { return withDC(hdc, 0, [](DC& dc) { return dc.s.rop2; }); }
int SetStretchBltMode(HDC hdc, int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return withDC(hdc, 0, [&](DC& dc) { return exchange(dc.s.stretchMode, mode); });
}
int GetStretchBltMode(HDC hdc) { return withDC(hdc, 0, [](DC& dc) { return dc.s.stretchMode; }); }
// ---- mapping --------------------------------------------------------------------------

int SetMapMode(HDC hdc, int mode) {
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  return withDC(hdc, 0, [&](DC& dc) {
    int old = exchange(dc.s.mapMode, mode);
    // Fixed metric modes: logical units per device pixel at 96 dpi, y up.
    auto metric = [&](double unitsPerInch) {
      dc.s.winExt = SIZE{static_cast<LONG>(std::lround(unitsPerInch)), static_cast<LONG>(std::lround(unitsPerInch))};
      dc.s.vpExt = SIZE{96, -96};
    };
    switch (mode) {
      case MM_TEXT: dc.s.winExt = dc.s.vpExt = SIZE{1, 1}; break;
      case MM_LOMETRIC: metric(254); break;
      case MM_HIMETRIC: metric(2540); break;
      case MM_LOENGLISH: metric(100); break;
      case MM_HIENGLISH: metric(1000); break;
      case MM_TWIPS: metric(1440); break;
      case MM_ISOTROPIC:
        // Coming from MM_ANISOTROPIC keeps the caller's extents; from any other mode they restart
        // at a neutral ratio of 1.
        if (old != MM_ANISOTROPIC) { dc.s.winExt = SIZE{10, 10}; dc.s.vpExt = SIZE{10, 10}; }
        break;
      case MM_ANISOTROPIC:
        break;  // keeps the current extents
    }
    return old;
  });
}
int GetMapMode(HDC hdc) { return withDC(hdc, 0, [](DC& dc) { return dc.s.mapMode; }); }

// Isotropic mode keeps one unit the same size on both axes: the viewport
// extent shrinks on the axis that would be stretched more.
static void fixIsotropic(DCState& s) {
  // A zero extent has no usable ratio, so it is left alone.
  if (s.mapMode != MM_ISOTROPIC || !s.winExt.cx || !s.winExt.cy || !s.vpExt.cx || !s.vpExt.cy) return;
  double sx = std::abs(static_cast<double>(s.vpExt.cx) / s.winExt.cx);
  double sy = std::abs(static_cast<double>(s.vpExt.cy) / s.winExt.cy);
  // Scales are compared without sign, and the sign of the reduced extent is kept so that a flipped
  // axis stays flipped. With a 100 x 100 window and a 200 x 100 viewport, the scales are 2 and 1,
  // so the viewport x extent becomes 100.
  if (sx > sy) {
    long v = std::lround(std::abs(static_cast<double>(s.winExt.cx)) * sy);
    s.vpExt.cx = s.vpExt.cx < 0 ? -v : v;
  } else if (sy > sx) {
    long v = std::lround(std::abs(static_cast<double>(s.winExt.cy)) * sx);
    s.vpExt.cy = s.vpExt.cy < 0 ? -v : v;
  }
}

// Sets an origin, giving the previous one.
static BOOL moveOrigin(HDC hdc, POINT DCState::*origin, int x, int y, LPPOINT previous) {
  return withDC(hdc, FALSE, [&](DC& dc) {
    POINT& o = dc.s.*origin;
    if (previous) *previous = o;
    o = POINT{x, y};
    return TRUE;
  });
}
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
  return moveOrigin(hdc, &DCState::winOrg, x, y, previous);
}
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
  return moveOrigin(hdc, &DCState::vpOrg, x, y, previous);
}
// Extents only change in the scalable modes; zero extents are refused.
static BOOL setExtent(HDC hdc, SIZE DCState::*extent, int x, int y, LPSIZE previous) {
  return withDC(hdc, FALSE, [&](DC& dc) {
    // The old extent is reported even when the call then changes nothing. In the fixed modes the
    // call still counts as a success; only a zero extent in a scalable mode fails.
    if (previous) *previous = dc.s.*extent;
    if (dc.s.mapMode != MM_ISOTROPIC && dc.s.mapMode != MM_ANISOTROPIC) return TRUE;
    if (x == 0 || y == 0) return FALSE;
    dc.s.*extent = SIZE{x, y};
    // Needed after either extent changes, because the ratio depends on both. In isotropic mode the
    // stored viewport extent can therefore be smaller than the one just passed in.
    fixIsotropic(dc.s);
    return TRUE;
  });
}
BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE previous) {
  return setExtent(hdc, &DCState::winExt, x, y, previous);
}
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE previous) {
  return setExtent(hdc, &DCState::vpExt, x, y, previous);
}
BOOL GetWindowOrgEx(HDC hdc, LPPOINT out) {
  return withDC(hdc, FALSE, [&](DC& dc) { return out ? (*out = dc.s.winOrg, TRUE) : FALSE; });
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT out) {
  return withDC(hdc, FALSE, [&](DC& dc) { return out ? (*out = dc.s.vpOrg, TRUE) : FALSE; });
}
BOOL GetWindowExtEx(HDC hdc, LPSIZE out) {
  return withDC(hdc, FALSE, [&](DC& dc) { return out ? (*out = dc.s.winExt, TRUE) : FALSE; });
}
BOOL GetViewportExtEx(HDC hdc, LPSIZE out) {
  return withDC(hdc, FALSE, [&](DC& dc) { return out ? (*out = dc.s.vpExt, TRUE) : FALSE; });
}
BOOL LPtoDP(HDC hdc, LPPOINT points, int count) {
  return withDC(hdc, FALSE, [&](DC& dc) {
    // Converts the points in place. Results are relative to the DC's own origin, not to the
    // canvas. A null array converts nothing and still succeeds.
    for (int i = 0; points && i < count; ++i) points[i] = dc.toDevice(points[i].x, points[i].y);
    return TRUE;
  });
}
BOOL DPtoLP(HDC hdc, LPPOINT points, int count) {
  return withDC(hdc, FALSE, [&](DC& dc) {
    for (int i = 0; points && i < count; ++i) points[i] = dc.toLogical(points[i].x, points[i].y);
    return TRUE;
  });
}

// Computes a * b / c with a 64-bit product, so the product cannot overflow. A zero divisor or a
// result outside int returns -1, which is also a possible genuine result.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  long long p = static_cast<long long>(a) * b;
  // Rounds half away from zero.
  long long q = (std::llabs(p) + std::llabs(static_cast<long long>(c)) / 2) / std::llabs(static_cast<long long>(c));
  if ((p < 0) != (c < 0)) q = -q;
  if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min()) return -1;
  return static_cast<int>(q);
}

// ---- pens, brushes, palettes ----------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF colour) {
  // Only the style bits are kept; other flags passed in the same value are dropped. A negative
  // width is stored as 0.
  int base = style & PS_STYLE_MASK;
  if (base > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<Pen>();
  p->style = base;
  p->width = std::max(width, 0);
  p->colour = colour & 0xFFFFFF;
  return static_cast<HPEN>(addObject(p));
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  auto b = std::make_shared<Brush>();
  b->colour = colour & 0xFFFFFF;
  return static_cast<HBRUSH>(addObject(b));
}

// The brush gets its own copy of the pixels, so the source bitmap can be redrawn or deleted
// afterwards. The copy has no handle and lives as long as the brush does.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  auto src = find<Bitmap>(bitmap, Kind::Bitmap);
  if (!src) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto copy = newBitmap(src->width, src->height, src->bpp, false, true, 4);
  if (!copy) return nullptr;
  copy->palette = src->palette;
  copy->deviceMono = src->deviceMono;
  Canvas from = src->canvas(), to = copy->canvas();
  // Rounds up to whole bytes: 9 pixels at 1 bpp need (9 + 7) / 8 = 2. Rows are copied one at a
  // time because the source may be bottom-up or padded differently from the top-down copy.
  size_t rowBytes = (static_cast<size_t>(src->width) * src->bpp + 7) / 8;
  for (int y = 0; y < src->height; ++y) std::memcpy(to.row(y), from.row(y), rowBytes);
  auto b = std::make_shared<Brush>();
  b->style = BS_PATTERN;
  b->pattern = copy;
  return static_cast<HBRUSH>(addObject(b));
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  // The entry count is checked before the array is read; an empty palette or one of more than 256
  // entries is refused.
  if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0 || palette->palNumEntries > 256) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<Palette>();
  p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return static_cast<HPALETTE>(addObject(p));
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL forceBackground) {
  auto dc = findDC(hdc);
  auto pal = find<Palette>(palette, Kind::Palette);
  if (!dc || !pal) return nullptr;
  std::lock_guard lock(dc->mutex);
  // The slot is never null here, because initState fills it with the default palette.
  HPALETTE prev = static_cast<HPALETTE>(dc->s.palette->handle);
  dc->s.palette = pal;
  return prev;
}

// The screen is a true-colour device: nothing to map.
UINT RealizePalette(HDC hdc) { return findDC(hdc) ? 0 : GDI_ERROR; }

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out) {
  auto pal = find<Palette>(palette, Kind::Palette);
  if (!pal) return 0;
  UINT n = static_cast<UINT>(pal->entries.size());
  // Without a buffer the answer is the total number of entries, whatever the start index.
  if (!out) return n;
  if (start >= n) return 0;
  // The check above keeps n - start from wrapping around. With 256 entries, start 250 and count
  // 10, only 6 are copied and 6 is returned.
  count = std::min(count, n - start);
  std::copy_n(pal->entries.begin() + start, count, out);
  return count;
}
