// Bitmaps, icons and cursors loaded from resource modules, and drawing of
// icons with their alpha.
#include "resource_image.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>

#include "le_fields.h"

namespace vistrel::win32::img {
namespace {

// Turns BMP data from resource modules into GDI bitmaps and into icon records of top-down ARGB
// pixels, and draws those records by blending them in memory. An icon handle is looked up in a set
// of known records before anything is read through it. Resource icons are also cached by the size
// asked for, so a repeated load gives the same handle. This mutex guards both the set and the
// cache; it is not recursive, so keep and iconImage must be called without it held.
std::mutex g_mutex;
// Every icon made here; the handle is the record's address.
std::set<const IconImage*>& icons() {
  static std::set<const IconImage*> s;
  return s;
}

// Takes ownership of a finished record and makes it a valid handle. Fill in the record before this
// call, since other threads can find it as soon as it is in the set.
HICON keep(std::unique_ptr<IconImage> image) {
  std::lock_guard<std::mutex> g(g_mutex);
  const IconImage* p = image.release();
  icons().insert(p);
  return reinterpret_cast<HICON>(const_cast<IconImage*>(p));
}

// Bytes per row with rows padded to 32 bits: 5 pixels at 24 bpp are 120 bits, which round up to 4
// words, so 16 bytes.
int stride(int width, int bpp) { return ((width * bpp + 31) / 32) * 4; }

// A BMP file in memory, as a BMP file on disk is read, up to 32768 pixels
// a side.
bool readBmp(const unsigned char* data, size_t size, BitmapFileBytes& out) {
  // The limit on each side also keeps the int arithmetic in stride and the row offsets far from
  // overflow.
  return readBitmapFileBytes(data, size, out) && out.width <= 32768 && out.height <= 32768;
}

// The pixels of a 24- or 32-bpp BMP as top-down ARGB. Alpha all zero reads
// as opaque (a picture saved without alpha).
bool readPixels(const BitmapFileBytes& bmp, std::vector<std::uint32_t>& argb) {
  // Palette and compressed pictures are refused here, so they cannot become icons;
  // loadResourceBitmap does not pass through this check.
  if ((bmp.bpp != 32 && bmp.bpp != 24) || bmp.bmi()->bmiHeader.biCompression != BI_RGB) return false;
  argb.assign(static_cast<size_t>(bmp.width) * static_cast<size_t>(bmp.height), 0);
  int pitch = stride(bmp.width, bmp.bpp);
  bool anyAlpha = false;
  for (int y = 0; y < bmp.height; ++y) {
    // BMP rows run bottom-up unless the header says otherwise, so output row 0 of a 10-row
    // bottom-up picture is read from stored row 9.
    const unsigned char* row = bmp.bits + static_cast<size_t>(bmp.topDown ? y : bmp.height - 1 - y) * pitch;
    for (int x = 0; x < bmp.width; ++x) {
      std::uint32_t px;
      if (bmp.bpp == 32) {
        px = le_get32(row + x * 4);
      } else {
        const unsigned char* p = row + x * 3;
        // The bytes are stored blue, green, red. Alpha is set to 255 here, so the all-zero-alpha
        // case below can only arise for 32 bpp.
        px = 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
      }
      anyAlpha |= (px >> 24) != 0;
      argb[static_cast<size_t>(y) * bmp.width + x] = px;
    }
  }
  if (!anyAlpha)
    for (auto& px : argb) px |= 0xFF000000u;
  return true;
}

// Nearest-neighbour scaling of ARGB pixels.
std::vector<std::uint32_t> scaled(const std::vector<std::uint32_t>& in, int w, int h, int cx, int cy) {
  std::vector<std::uint32_t> out(static_cast<size_t>(cx) * static_cast<size_t>(cy));
  for (int y = 0; y < cy; ++y) {
    // y stays below cy, so sy stays below h: scaling 32 rows to 48, the last row 47 reads 47 * 32
    // / 48 = 31. The product is taken in 64 bits so that it cannot overflow.
    int sy = static_cast<int>(static_cast<long long>(y) * h / cy);
    for (int x = 0; x < cx; ++x) {
      int sx = static_cast<int>(static_cast<long long>(x) * w / cx);
      out[static_cast<size_t>(y) * cx + x] = in[static_cast<size_t>(sy) * w + sx];
    }
  }
  return out;
}

// Handles of loaded icons by (pack data, cursor, size): resource icons are
// shared like the system's.
using IconKey = std::tuple<const unsigned char*, bool, int, int>;
std::map<IconKey, HICON>& iconCache() {
  static std::map<IconKey, HICON> m;
  return m;
}

// A 32-bpp top-down picture of w x h.
BITMAPINFO topDown32(int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  // A negative height marks the rows as top-down, which lets the pixel vectors be copied and
  // indexed without flipping.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}

// The rows of a bitmap as top-down 32-bpp pixels; false when unreadable.
bool readRows(HBITMAP bitmap, int w, int h, std::vector<std::uint32_t>& out) {
  BITMAPINFO bi = topDown32(w, h);
  out.assign(static_cast<size_t>(w) * h, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  // GDI converts whatever depth the bitmap has to 32 bpp, so callers need only one pixel layout,
  // even for a monochrome mask.
  int got = GetDIBits(dc, bitmap, 0, static_cast<UINT>(h), out.data(), &bi, DIB_RGB_COLORS);
  DeleteDC(dc);
  return got > 0;
}

// Makes a new DIB section holding the pixels, or returns null when GDI cannot create one. The
// caller owns the bitmap and must delete it.
HBITMAP dibFromArgb(const std::vector<std::uint32_t>& argb, int w, int h) {
  BITMAPINFO bi = topDown32(w, h);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  // One copy is enough because 32-bpp rows need no padding: the section's rows lie as tightly as
  // the vector's.
  if (dib && bits) std::memcpy(bits, argb.data(), argb.size() * 4);
  return dib;
}

}  // namespace

// Checks a handle by its address alone, so a null, stale or foreign value is never dereferenced
// and simply gives null.
const IconImage* iconImage(HICON icon) {
  auto* p = reinterpret_cast<const IconImage*>(icon);
  std::lock_guard<std::mutex> g(g_mutex);
  return icons().count(p) ? p : nullptr;
}

// Looks in the cache, decodes without the lock on a miss, then registers and caches the record.
// The key holds the size as asked for, so 0 x 0 and the picture's own size written out are
// separate entries.
HICON loadResourceIcon(HINSTANCE instance, LPCSTR name, bool cursor, int cx, int cy) {
  const res::EntryView* e = res::find(instance, name, cursor ? RT_CURSOR : RT_ICON);
  if (!e) return nullptr;
  IconKey key{e->data, cursor, cx, cy};
  {
    std::lock_guard<std::mutex> g(g_mutex);
    if (auto it = iconCache().find(key); it != iconCache().end()) return it->second;
  }
  const unsigned char* data = e->data;
  size_t size = e->size;
  auto image = std::make_unique<IconImage>();
  image->isIcon = !cursor;
  if (cursor) {
    // Cursor data starts with two 16-bit hotspot coordinates, x then y, ahead of the BMP. Shorter
    // data has no room for them.
    if (size < 4) {
      SetLastError(ERROR_BAD_FORMAT);
      return nullptr;
    }
    image->hotX = le_get16(data);
    image->hotY = le_get16(data + 2);
    data += 4;
    size -= 4;
  }
  BitmapFileBytes bmp;
  if (!readBmp(data, size, bmp) || !readPixels(bmp, image->argb)) {
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  image->width = bmp.width;
  image->height = bmp.height;
  // Scaling needs both sizes; if either is zero or negative the picture keeps its own size.
  if (cx > 0 && cy > 0 && (cx != bmp.width || cy != bmp.height)) {
    image->argb = scaled(image->argb, bmp.width, bmp.height, cx, cy);
    // The hotspot moves with the pixels, rounded down: x = 5 in a 32-wide cursor scaled to 48
    // becomes 5 * 48 / 32 = 7.
    image->hotX = image->hotX * cx / bmp.width;
    image->hotY = image->hotY * cy / bmp.height;
    image->width = cx;
    image->height = cy;
  }
  // keep takes the mutex itself, so it has to finish before the lock below is taken.
  HICON icon = keep(std::move(image));
  std::lock_guard<std::mutex> g(g_mutex);
  // Another thread may have cached the same key during decoding. emplace then leaves the earlier
  // entry in place, and both callers get that handle.
  return iconCache().emplace(key, icon).first->second;
}

// Gives a DIB section in the picture's own format when no scaling is asked for; the other cases
// are drawn into a new 32-bpp bitmap. The caller owns the result.
HBITMAP loadResourceBitmap(HINSTANCE instance, LPCSTR name, bool dibSection, int cx, int cy) {
  const res::EntryView* e = res::find(instance, name, RT_BITMAP);
  if (!e) return nullptr;
  BitmapFileBytes bmp;
  if (!readBmp(e->data, e->size, bmp)) {
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  const BITMAPINFO* bmi = bmp.bmi();
  bool stretch = cx > 0 && cy > 0 && (cx != bmp.width || cy != bmp.height);
  int w = stretch ? cx : bmp.width, h = stretch ? cy : bmp.height;
  HBITMAP out;
  if (dibSection && !stretch) {
    void* bits = nullptr;
    out = CreateDIBSection(nullptr, bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The section is made from the same header as the source, so row order and padding agree and
    // the bits can be copied whole.
    if (out && bits) std::memcpy(bits, bmp.bits, static_cast<size_t>(stride(bmp.width, bmp.bpp)) * bmp.height);
    return out;
  }
  if (dibSection) {
    BITMAPINFO bi{};
    bi.bmiHeader = bmi->bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    // The header was copied from the source, which may count palette entries; the 32-bpp target
    // has no colour table.
    bi.bmiHeader.biClrUsed = 0;
    void* bits = nullptr;
    out = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  } else {
    out = CreateBitmap(w, h, 1, 32, nullptr);
  }
  if (!out) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, out);
  // COLORONCOLOR drops surplus rows and columns when shrinking instead of combining their bits,
  // which would spoil the colours.
  SetStretchBltMode(dc, COLORONCOLOR);
  // This also serves the unscaled device bitmap: source and target sizes are then equal, and the
  // call only converts the format.
  StretchDIBits(dc, 0, 0, w, h, 0, 0, bmp.width, bmp.height, bmp.bits, bmi, DIB_RGB_COLORS, SRCCOPY);
  // The bitmap must be out of the DC before it is handed over, because a bitmap can be selected
  // into only one DC at a time.
  SelectObject(dc, old);
  DeleteDC(dc);
  return out;
}

}  // namespace vistrel::win32::img

using vistrel::win32::img::IconImage;
using vistrel::win32::img::iconImage;

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
  return vistrel::win32::img::loadResourceBitmap(instance, name, false);
}

// Builds a fresh colour bitmap and mask on each successful call; the caller must delete both.
BOOL GetIconInfo(HICON icon, PICONINFO info) {
  const IconImage* image = iconImage(icon);
  if (!image || !info) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  info->fIcon = image->isIcon ? TRUE : FALSE;
  // An icon has no hotspot of its own in this answer and reports its centre, while a cursor
  // reports the stored point.
  info->xHotspot = static_cast<DWORD>(image->isIcon ? image->width / 2 : image->hotX);
  info->yHotspot = static_cast<DWORD>(image->isIcon ? image->height / 2 : image->hotY);
  info->hbmColor = vistrel::win32::img::dibFromArgb(image->argb, image->width, image->height);
  // The mask: 1 where the icon lets the background through.
  int rowBytes = ((image->width + 15) / 16) * 2;
  std::vector<BYTE> mask(static_cast<size_t>(rowBytes) * image->height, 0);
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x)
      if ((image->argb[static_cast<size_t>(y) * image->width + x] >> 24) == 0)
        mask[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
  info->hbmMask = CreateBitmap(image->width, image->height, 1, 1, mask.data());
  return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) { return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH flickerFree, UINT flags) {
  const IconImage* image = iconImage(icon);
  if (!image || !hdc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A size of zero or less means the system icon size with DI_DEFAULTSIZE, else the record's own
  // size. Each side is decided separately.
  if (cx <= 0) cx = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : image->width;
  if (cy <= 0) cy = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : image->height;
  // With neither the image nor the mask bit given, both are drawn.
  if (!(flags & DI_NORMAL)) flags |= DI_NORMAL;
  std::vector<std::uint32_t> src = cx == image->width && cy == image->height
                                       ? image->argb
                                       : vistrel::win32::img::scaled(image->argb, image->width, image->height, cx, cy);
  // The pixels under the icon (or the flicker-free brush), blended in
  // memory and put back.
  std::vector<std::uint32_t> none(src.size(), 0);
  HBITMAP under = vistrel::win32::img::dibFromArgb(none, cx, cy);
  if (!under) return FALSE;
  DIBSECTION ds{};
  GetObjectA(under, sizeof ds, &ds);
  // The section was made top-down with cx pixels a row, so px[i] and src[i] are the same point of
  // the picture.
  auto* px = static_cast<std::uint32_t*>(ds.dsBm.bmBits);
  HDC mem = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(mem, under);
  // With a brush the icon is blended over the brush colour, so what was on the target under that
  // area is replaced.
  if (flickerFree) {
    RECT r{0, 0, cx, cy};
    FillRect(mem, &r, flickerFree);
  } else {
    BitBlt(mem, 0, 0, cx, cy, hdc, x, y, SRCCOPY);
  }
  for (size_t i = 0; i < src.size(); ++i) {
    std::uint32_t s = src[i], d = px[i];
    std::uint32_t a = s >> 24;
    // Mask only: pixels with some alpha turn black and the rest keep the background.
    if ((flags & DI_NORMAL) == DI_MASK) {
      if (a) px[i] = 0;
      continue;
    }
    // Image only: alpha is ignored, so transparent pixels are painted with their stored colour
    // too.
    if ((flags & DI_NORMAL) == DI_IMAGE) a = 255;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      std::uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
      // The 127 rounds to the nearest value. Source 200 at alpha 128 over 100 gives (25600 + 12700
      // + 127) / 255 = 150.
      out |= ((sc * a + dc * (255 - a) + 127) / 255) << shift;
    }
    px[i] = out;
  }
  BOOL ok = BitBlt(hdc, x, y, cx, cy, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(under);
  return ok;
}

// Copies the pixels of the given bitmaps into a new record and does not take the bitmaps over;
// they stay with the caller.
HICON CreateIconIndirect(PICONINFO info) {
  if (!info || !info->hbmColor) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  BITMAP bm{};
  if (!GetObjectA(info->hbmColor, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto image = std::make_unique<IconImage>();
  image->isIcon = info->fIcon != FALSE;
  image->hotX = static_cast<int>(info->xHotspot);
  image->hotY = static_cast<int>(info->yHotspot);
  image->width = bm.bmWidth;
  image->height = bm.bmHeight;
  image->argb.assign(static_cast<size_t>(bm.bmWidth) * bm.bmHeight, 0);
  if (bm.bmBits && bm.bmBitsPixel == 32) {
    // A 32-bpp DIB section: its alpha counts.
    DIBSECTION ds{};
    GetObjectA(info->hbmColor, sizeof ds, &ds);
    bool topDown = ds.dsBmih.biHeight < 0;
    auto* base = static_cast<const unsigned char*>(bm.bmBits);
    for (int y = 0; y < bm.bmHeight; ++y) {
      // Image rows are picked by the sign of the section's height and stepped by its own row width
      // in bytes.
      const unsigned char* row = base + static_cast<size_t>(topDown ? y : bm.bmHeight - 1 - y) * bm.bmWidthBytes;
      std::memcpy(&image->argb[static_cast<size_t>(y) * bm.bmWidth], row, static_cast<size_t>(bm.bmWidth) * 4);
    }
  } else {
    vistrel::win32::img::readRows(info->hbmColor, bm.bmWidth, bm.bmHeight, image->argb);
    // Bitmaps of this kind carry no usable alpha, so each pixel starts opaque and only the mask
    // can clear it.
    for (auto& p : image->argb) p |= 0xFF000000u;
  }
  // This test must come before the mask is applied. Afterwards, a fully masked icon would have no
  // alpha left and would be turned opaque.
  bool anyAlpha = std::any_of(image->argb.begin(), image->argb.end(), [](std::uint32_t p) { return p >> 24; });
  if (!anyAlpha)
    for (auto& p : image->argb) p |= 0xFF000000u;
  if (info->hbmMask) {
    // Mask bits set: transparent.
    std::vector<std::uint32_t> mask;
    if (vistrel::win32::img::readRows(info->hbmMask, bm.bmWidth, bm.bmHeight, mask))
      for (size_t i = 0; i < mask.size(); ++i)
        if ((mask[i] & 0xFFFFFF) != 0) image->argb[i] &= 0x00FFFFFFu;
  }
  return vistrel::win32::img::keep(std::move(image));
}

// LoadImage of resource modules and of bitmap files: icons and cursors are
// windows-layer objects, so the entry lives here beside them.
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  // Images of resource modules (the program's own with a null module).
  if (!(flags & LR_LOADFROMFILE) && name) {
    // The system size fills in only a side given as zero, and bitmaps keep their own size.
    if (flags & LR_DEFAULTSIZE) {
      if (type != IMAGE_BITMAP && cx == 0) cx = GetSystemMetrics(type == IMAGE_CURSOR ? SM_CXCURSOR : SM_CXICON);
      if (type != IMAGE_BITMAP && cy == 0) cy = GetSystemMetrics(type == IMAGE_CURSOR ? SM_CYCURSOR : SM_CYICON);
    }
    switch (type) {
      case IMAGE_BITMAP:
        return vistrel::win32::img::loadResourceBitmap(instance, name, (flags & LR_CREATEDIBSECTION) != 0, cx, cy);
      case IMAGE_ICON:
      case IMAGE_CURSOR:
        return vistrel::win32::img::loadResourceIcon(instance, name, type == IMAGE_CURSOR, cx, cy);
      default:
        break;
    }
  }
  // Image types not handled above also arrive here, as do icons and cursors asked for from a file.
  if (type != IMAGE_BITMAP || !(flags & LR_LOADFROMFILE) || !name) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  return vistrel::win32::loadBitmapFile(name, (flags & LR_CREATEDIBSECTION) != 0);
}
