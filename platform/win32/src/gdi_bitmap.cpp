// Bitmaps, DIB sections, DIB transfers and BMP files.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>

#include "gdi_internal.h"
#include "le_fields.h"
#include "print_device.h"
#include "win32/errors.h"
#include "win32/paths.h"

namespace vistrel::win32::gdi {
namespace {

constexpr long long kMaxBitmapBytes = 1LL << 30;

bool supportedDepth(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32; }

std::vector<Px> defaultPalette(int bpp) {
  std::vector<Px> p;
  if (bpp == 1) return {0x000000, 0xFFFFFF};
  if (bpp == 4) {
    // The sixteen VGA colours.
    static const Px vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                               0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    return std::vector<Px>(vga, vga + 16);
  }
  if (bpp == 8) {
    // 3-3-2 colour cube.
    for (int i = 0; i < 256; ++i) {
      int r = (i >> 5) & 7, g = (i >> 2) & 7, b = i & 3;
      p.push_back(static_cast<Px>((r * 255 / 7) << 16 | (g * 255 / 7) << 8 | (b * 255 / 3)));
    }
  }
  return p;
}

int dibStride(int width, int bpp) { return ((width * bpp + 31) / 32) * 4; }

// Standard masks only: 5-5-5 for 16 bits, 8-8-8 for 32.
bool acceptedCompression(const BITMAPINFOHEADER& h, const BITMAPINFO* info) {
  if (h.biCompression == BI_RGB) return true;
  if (h.biCompression != BI_BITFIELDS || (h.biBitCount != 16 && h.biBitCount != 32)) return false;
  const std::uint8_t* m = reinterpret_cast<const std::uint8_t*>(info) + h.biSize;
  DWORD masks[3];
  std::memcpy(masks, m, sizeof masks);
  if (h.biBitCount == 32) return masks[0] == 0xFF0000u && masks[1] == 0xFF00u && masks[2] == 0xFFu;
  return masks[0] == 0x7C00u && masks[1] == 0x3E0u && masks[2] == 0x1Fu;
}

bool validHeader(const BITMAPINFO* info) {
  if (!info) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < 40 || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1 || !supportedDepth(h.biBitCount))
    return false;
  long long bytes = static_cast<long long>(dibStride(h.biWidth, h.biBitCount)) * std::llabs(h.biHeight);
  return bytes <= kMaxBitmapBytes && acceptedCompression(h, info);
}

}  // namespace

std::shared_ptr<Bitmap> newBitmap(int width, int height, int bpp, bool dib, bool topDown, int strideAlign) {
  if (width <= 0 || height <= 0 || !supportedDepth(bpp)) return nullptr;
  int alignBits = strideAlign * 8;
  long long stride = ((static_cast<long long>(width) * bpp + alignBits - 1) / alignBits) * strideAlign;
  if (stride * height > kMaxBitmapBytes) return nullptr;
  auto b = std::make_shared<Bitmap>();
  b->width = width;
  b->height = height;
  b->bpp = bpp;
  b->stride = static_cast<int>(stride);
  b->dib = dib;
  b->topDown = topDown;
  b->memory.reset(new (std::nothrow) std::uint8_t[stride * height]());
  if (!b->memory) return nullptr;
  b->bits = b->memory.get();
  b->palette = defaultPalette(bpp);
  return b;
}

std::vector<Px> colourTable(const BITMAPINFO* info, UINT usage, DC* dc) {
  const BITMAPINFOHEADER& h = info->bmiHeader;
  std::vector<Px> table;
  if (h.biBitCount > 8) return table;
  size_t count = h.biClrUsed ? std::min<size_t>(h.biClrUsed, 1u << h.biBitCount) : (1u << h.biBitCount);
  const std::uint8_t* p = reinterpret_cast<const std::uint8_t*>(info) + h.biSize;
  for (size_t i = 0; i < count; ++i) {
    if (usage == DIB_PAL_COLORS) {
      WORD index;
      std::memcpy(&index, p + 2 * i, 2);
      Px v = 0;
      if (dc && dc->s.palette && index < dc->s.palette->entries.size()) {
        const PALETTEENTRY& e = dc->s.palette->entries[index];
        v = static_cast<Px>(e.peRed) << 16 | static_cast<Px>(e.peGreen) << 8 | e.peBlue;
      }
      table.push_back(v);
    } else {
      RGBQUAD q;
      std::memcpy(&q, p + 4 * i, 4);
      table.push_back(static_cast<Px>(q.rgbRed) << 16 | static_cast<Px>(q.rgbGreen) << 8 | q.rgbBlue);
    }
  }
  return table;
}

Canvas dibCanvas(const BITMAPINFO* info, const void* bits, UINT usage, std::vector<Px>& palette, DC* dc) {
  if (!validHeader(info) || !bits) return Canvas{};
  const BITMAPINFOHEADER& h = info->bmiHeader;
  palette = colourTable(info, usage, dc);
  Canvas c;
  c.width = h.biWidth;
  c.height = static_cast<int>(std::llabs(h.biHeight));
  c.bpp = h.biBitCount;
  c.palette = &palette;
  std::ptrdiff_t stride = dibStride(h.biWidth, h.biBitCount);
  auto* base = static_cast<std::uint8_t*>(const_cast<void*>(bits));
  if (h.biHeight < 0) {
    c.base = base;
    c.pitch = stride;
  } else {
    c.base = base + stride * (c.height - 1);
    c.pitch = -stride;
  }
  return c;
}

}  // namespace vistrel::win32::gdi

using namespace vistrel::win32::gdi;

namespace {

std::shared_ptr<Bitmap> bitmapOf(HBITMAP h) { return find<Bitmap>(h, Kind::Bitmap); }

HBITMAP monoDefault() {
  auto b = newBitmap(1, 1, 1, false, true, 2);
  b->deviceMono = true;
  return static_cast<HBITMAP>(addObject(b));
}

void copyCanvas(const Canvas& from, const Canvas& to, int width, int rows) {
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < width; ++x) to.put(x, y, from.get(x, y));
}

// Copies scan lines between a bitmap and DIB rows in memory, into the bitmap
// when `toBitmap`. Memory row k holds scan start + k; scans count from the
// bottom of a bottom-up DIB. Returns the lines copied.
int transferScans(Bitmap& b, std::uint8_t* memory, int stride, int memWidth, int bpp, const std::vector<Px>& table,
                  UINT start, UINT lines, bool topDown, bool toBitmap) {
  Canvas picture = b.canvas();
  Canvas line;
  line.width = memWidth;
  line.height = 1;
  line.bpp = bpp;
  line.palette = &table;
  line.pitch = stride;
  int width = std::min(memWidth, b.width);
  bool sameBytes = bpp == b.bpp && bpp > 8;
  int copied = 0;
  for (UINT k = 0; k < lines; ++k) {
    long scan = static_cast<long>(start) + static_cast<long>(k);
    if (scan >= b.height) break;
    int row = topDown ? static_cast<int>(scan) : b.height - 1 - static_cast<int>(scan);
    line.base = memory + static_cast<std::ptrdiff_t>(stride) * k;
    if (sameBytes) {
      size_t bytes = static_cast<size_t>(width) * bpp / 8;
      if (toBitmap) std::memcpy(picture.row(row), line.base, bytes);
      else std::memcpy(line.base, picture.row(row), bytes);
    } else {
      for (int x = 0; x < width; ++x) {
        if (toBitmap) picture.put(x, row, line.get(x, 0));
        else line.put(x, 0, picture.get(x, row));
      }
    }
    ++copied;
  }
  return copied;
}

}  // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (width < 0 || height < 0 || planes != 1 ||
      (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (width == 0 || height == 0) return monoDefault();
  auto b = newBitmap(width, height, static_cast<int>(bitsPerPixel), false, true, 2);
  if (!b) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  b->deviceMono = bitsPerPixel == 1;
  if (bits) std::memcpy(b->bits, bits, static_cast<size_t>(b->stride) * height);
  return static_cast<HBITMAP>(addObject(b));
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  auto dc = findDC(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (width == 0 || height == 0) return monoDefault();
  int bpp = 32;
  {
    std::lock_guard lock(dc->mutex);
    if (dc->type == DC::Type::Memory && dc->s.bitmap) {
      bpp = dc->s.bitmap->bpp;
      if (bpp != 1 && bpp != 24) bpp = 32;
    } else if (dc->type == DC::Type::Target && dc->target.pixels.bpp == 24) {
      bpp = 24;
    }
  }
  return CreateBitmap(width, height, 1, static_cast<UINT>(bpp), nullptr);
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
  if (bits) *bits = nullptr;
  if (section) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (!validHeader(info)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  auto dc = findDC(hdc);
  bool topDown = h.biHeight < 0;
  auto b = newBitmap(h.biWidth, static_cast<int>(std::llabs(h.biHeight)), h.biBitCount, true, topDown, 4);
  if (!b) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (h.biBitCount <= 8) {
    auto table = colourTable(info, usage, dc.get());
    table.resize(1u << h.biBitCount, 0);
    b->palette = std::move(table);
  }
  b->header = h;
  b->header.biSize = 40;
  b->header.biSizeImage = static_cast<DWORD>(b->stride) * b->height;
  if (bits) *bits = b->bits;
  return static_cast<HBITMAP>(addObject(b));
}

namespace {

// The bitmap's bits as GetBitmapBits and SetBitmapBits exchange them: rows
// of the bitmap's stride, top row first, whatever order the memory holds
// (a bottom-up DIB section keeps its bottom row first). `toBitmap` copies
// from `other` into the bitmap; returns the bytes copied.
long long exchangeBits(Bitmap& b, long long bytes, std::uint8_t* other, bool toBitmap) {
  const long long stride = static_cast<long long>(b.stride);
  const long long n = std::min<long long>(bytes, stride * b.height);
  for (long long at = 0; at < n; at += stride) {
    const long long row = at / stride;
    const long long memoryRow = b.topDown ? row : b.height - 1 - row;
    std::uint8_t* bitmapRow = static_cast<std::uint8_t*>(b.bits) + memoryRow * stride;
    const auto length = static_cast<std::size_t>(std::min(stride, n - at));
    if (toBitmap)
      std::memcpy(bitmapRow, other + at, length);
    else
      std::memcpy(other + at, bitmapRow, length);
  }
  return n;
}

}  // namespace

LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, LPVOID out) {
  auto b = bitmapOf(bitmap);
  if (!b || bytes < 0) return 0;
  long long total = static_cast<long long>(b->stride) * b->height;
  if (!out) return static_cast<LONG>(total);
  return static_cast<LONG>(exchangeBits(*b, bytes, static_cast<std::uint8_t*>(out), false));
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD bytes, const void* in) {
  auto b = bitmapOf(bitmap);
  if (!b || !in) return 0;
  return static_cast<LONG>(
      exchangeBits(*b, bytes, static_cast<std::uint8_t*>(const_cast<void*>(in)), true));
}

int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage) {
  auto b = bitmapOf(bitmap);
  if (!b || !info || info->bmiHeader.biSize < 40) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biBitCount == 0) {
    // Describe the bitmap.
    h.biWidth = b->width;
    h.biHeight = b->dib && b->topDown ? -b->height : b->height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(b->bpp);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(dibStride(b->width, b->bpp)) * b->height;
    h.biClrUsed = 0;
    return b->height;
  }
  if (h.biWidth <= 0 || h.biHeight == 0 || !supportedDepth(h.biBitCount) ||
      (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (h.biCompression == BI_BITFIELDS) {
    DWORD* masks = reinterpret_cast<DWORD*>(reinterpret_cast<std::uint8_t*>(info) + h.biSize);
    if (h.biBitCount == 32) masks[0] = 0xFF0000u, masks[1] = 0xFF00u, masks[2] = 0xFFu;
    else if (h.biBitCount == 16) masks[0] = 0x7C00u, masks[1] = 0x3E0u, masks[2] = 0x1Fu;
    else return 0;
  }
  int outBpp = h.biBitCount;
  int stride = dibStride(h.biWidth, outBpp);
  h.biSizeImage = static_cast<DWORD>(stride) * static_cast<DWORD>(std::llabs(h.biHeight));
  // The colour table of an indexed output: the bitmap's own at the same
  // depth, the default one otherwise.
  std::vector<Px> table;
  if (outBpp <= 8) {
    table = (b->bpp == outBpp) ? b->palette : defaultPalette(outBpp);
    table.resize(1u << outBpp, 0);
    if (usage == DIB_RGB_COLORS) {
      auto* q = reinterpret_cast<RGBQUAD*>(reinterpret_cast<std::uint8_t*>(info) + h.biSize);
      for (size_t i = 0; i < table.size(); ++i)
        q[i] = RGBQUAD{static_cast<BYTE>(table[i] & 0xFF), static_cast<BYTE>((table[i] >> 8) & 0xFF),
                       static_cast<BYTE>((table[i] >> 16) & 0xFF), 0};
    }
    h.biClrUsed = 0;
  }
  if (!bits) return b->height;
  return transferScans(*b, static_cast<std::uint8_t*>(bits), stride, h.biWidth, outBpp, table, start, lines,
                       h.biHeight < 0, false);
}

int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage) {
  auto b = bitmapOf(bitmap);
  if (!b || !bits || !validHeader(info)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto dc = findDC(hdc);
  const BITMAPINFOHEADER& h = info->bmiHeader;
  std::vector<Px> table = colourTable(info, usage, dc.get());
  return transferScans(*b, static_cast<std::uint8_t*>(const_cast<void*>(bits)), dibStride(h.biWidth, h.biBitCount),
                       h.biWidth, h.biBitCount, table, start, lines, h.biHeight < 0, true);
}

int StretchDIBits(HDC hdc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
  auto dc = findDC(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  {
    std::lock_guard lock(dc->mutex);
    std::vector<Px> palette;
    BlitSource src;
    src.canvas = dibCanvas(info, bits, usage, palette, dc.get());
    if (!src.canvas.valid()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    src.bkColour = pxFromColorref(dc->s.bkColour);
    // Source rows of a bottom-up DIB count from its bottom.
    if (info->bmiHeader.biHeight > 0) sy = src.canvas.height - sy - sh;
    if (dc->device) dc->device->blit(*dc, x, y, w, h, &src, sx, sy, sw, sh, rop);
    else blit(*dc, x, y, w, h, &src, sx, sy, sw, sh, rop);
  }
  notifyChange(*dc);
  return std::abs(sh);
}

int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT start, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage) {
  auto dc = findDC(hdc);
  if (!dc || !validHeader(info) || !bits) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  {
    std::lock_guard lock(dc->mutex);
    // `bits` holds `lines` scan lines from scan `start` on.
    BITMAPINFOHEADER part = info->bmiHeader;
    bool bottomUp = part.biHeight > 0;
    part.biHeight = bottomUp ? static_cast<LONG>(lines) : -static_cast<LONG>(lines);
    if (lines == 0) return 0;
    std::vector<std::uint8_t> header(info->bmiHeader.biSize + 256 * 4);
    std::memcpy(header.data(), info, info->bmiHeader.biSize);
    size_t extra = info->bmiHeader.biBitCount <= 8 || info->bmiHeader.biCompression == BI_BITFIELDS
                       ? (info->bmiHeader.biBitCount <= 8
                              ? (info->bmiHeader.biClrUsed ? info->bmiHeader.biClrUsed : (1u << info->bmiHeader.biBitCount)) *
                                    (usage == DIB_PAL_COLORS ? 2 : 4)
                              : 12)
                       : 0;
    extra = std::min<size_t>(extra, 256 * 4);
    std::memcpy(header.data() + info->bmiHeader.biSize, reinterpret_cast<const std::uint8_t*>(info) + info->bmiHeader.biSize,
                extra);
    std::memcpy(header.data(), &part, sizeof part);
    std::vector<Px> palette;
    BlitSource src;
    src.canvas = dibCanvas(reinterpret_cast<const BITMAPINFO*>(header.data()), bits, usage, palette, dc.get());
    if (!src.canvas.valid()) return 0;
    src.bkColour = pxFromColorref(dc->s.bkColour);
    int top = bottomUp ? static_cast<int>(start) + static_cast<int>(lines) - sy - static_cast<int>(h)
                       : sy - static_cast<int>(start);
    if (dc->device)
      dc->device->blit(*dc, x, y, static_cast<int>(w), static_cast<int>(h), &src, sx, top, static_cast<int>(w),
                       static_cast<int>(h), SRCCOPY);
    else
      blit(*dc, x, y, static_cast<int>(w), static_cast<int>(h), &src, sx, top, static_cast<int>(w),
           static_cast<int>(h), SRCCOPY);
  }
  notifyChange(*dc);
  return static_cast<int>(lines);
}

// ---- BMP files -------------------------------------------------------------------------

namespace vistrel::win32 {
namespace {

std::string hostPathOf(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::string host;
  return toHostPath(path, host) ? host : std::string();
}

}  // namespace

void storeBitmapFileHeader(const BITMAPFILEHEADER& h, BYTE out[kBitmapFileHeaderBytes]) {
  le_put16(out, h.bfType);
  le_put32(out + 2, h.bfSize);
  le_put16(out + 6, h.bfReserved1);
  le_put16(out + 8, h.bfReserved2);
  le_put32(out + 10, h.bfOffBits);
}

BITMAPFILEHEADER loadBitmapFileHeader(const BYTE in[kBitmapFileHeaderBytes]) {
  BITMAPFILEHEADER h;
  h.bfType = static_cast<WORD>(le_get16(in));
  h.bfSize = le_get32(in + 2);
  h.bfReserved1 = static_cast<WORD>(le_get16(in + 6));
  h.bfReserved2 = static_cast<WORD>(le_get16(in + 8));
  h.bfOffBits = le_get32(in + 10);
  return h;
}

void storeBitmapInfoHeader(const BITMAPINFOHEADER& h, BYTE out[kBitmapInfoHeaderBytes]) {
  le_put32(out, h.biSize);
  le_put32(out + 4, static_cast<std::uint32_t>(h.biWidth));
  le_put32(out + 8, static_cast<std::uint32_t>(h.biHeight));
  le_put16(out + 12, h.biPlanes);
  le_put16(out + 14, h.biBitCount);
  le_put32(out + 16, h.biCompression);
  le_put32(out + 20, h.biSizeImage);
  le_put32(out + 24, static_cast<std::uint32_t>(h.biXPelsPerMeter));
  le_put32(out + 28, static_cast<std::uint32_t>(h.biYPelsPerMeter));
  le_put32(out + 32, h.biClrUsed);
  le_put32(out + 36, h.biClrImportant);
}

BITMAPINFOHEADER loadBitmapInfoHeader(const BYTE in[kBitmapInfoHeaderBytes]) {
  BITMAPINFOHEADER h;
  h.biSize = le_get32(in);
  h.biWidth = static_cast<LONG>(le_get32(in + 4));
  h.biHeight = static_cast<LONG>(le_get32(in + 8));
  h.biPlanes = static_cast<WORD>(le_get16(in + 12));
  h.biBitCount = static_cast<WORD>(le_get16(in + 14));
  h.biCompression = le_get32(in + 16);
  h.biSizeImage = le_get32(in + 20);
  h.biXPelsPerMeter = static_cast<LONG>(le_get32(in + 24));
  h.biYPelsPerMeter = static_cast<LONG>(le_get32(in + 28));
  h.biClrUsed = le_get32(in + 32);
  h.biClrImportant = le_get32(in + 36);
  return h;
}

bool readBitmapFileBytes(const BYTE* data, size_t size, BitmapFileBytes& out) {
  if (!data || size < kBitmapFileHeaderBytes + kBitmapInfoHeaderBytes) return false;
  BITMAPFILEHEADER fh = loadBitmapFileHeader(data);
  BITMAPINFOHEADER ih = loadBitmapInfoHeader(data + kBitmapFileHeaderBytes);
  if (fh.bfType != 0x4D42 || ih.biSize < 40 || ih.biSize > size - kBitmapFileHeaderBytes) return false;
  if (ih.biWidth <= 0 || ih.biHeight == 0 || ih.biHeight == std::numeric_limits<LONG>::min() || ih.biPlanes != 1 ||
      !supportedDepth(ih.biBitCount) || (ih.biCompression != BI_RGB && ih.biCompression != BI_BITFIELDS))
    return false;
  long long rows = std::llabs(static_cast<long long>(ih.biHeight));
  long long stride = dibStride(ih.biWidth, ih.biBitCount);
  if (stride * rows > kMaxBitmapBytes) return false;
  size_t tableAt = kBitmapFileHeaderBytes + ih.biSize;
  size_t tableBytes = 0;
  if (ih.biCompression == BI_BITFIELDS) tableBytes = ih.biSize >= 52 ? 0 : 12;
  else if (ih.biBitCount <= 8)
    tableBytes = 4 * static_cast<size_t>(ih.biClrUsed ? std::min<DWORD>(ih.biClrUsed, 1u << ih.biBitCount)
                                                       : (1u << ih.biBitCount));
  if (tableAt + tableBytes > size) return false;
  if (fh.bfOffBits < tableAt || fh.bfOffBits > size || size - fh.bfOffBits < static_cast<size_t>(stride * rows))
    return false;
  // Bit-field masks follow the first 40 bytes of the header, inside a
  // longer header or after a short one.
  std::memset(out.info, 0, sizeof out.info);
  if (ih.biCompression == BI_BITFIELDS) {
    if (kBitmapFileHeaderBytes + 52 > size) return false;
    std::memcpy(out.info + 40, data + kBitmapFileHeaderBytes + 40, 12);
  } else {
    std::memcpy(out.info + 40, data + tableAt, tableBytes);
  }
  ih.biSize = 40;
  std::memcpy(out.info, &ih, 40);
  if (!validHeader(out.bmi())) return false;
  out.bits = data + fh.bfOffBits;
  out.width = ih.biWidth;
  out.height = static_cast<int>(rows);
  out.topDown = ih.biHeight < 0;
  out.bpp = ih.biBitCount;
  return true;
}

HBITMAP loadBitmapFile(const std::string& path, bool dibSection) {
  std::string host = hostPathOf(path);
  std::ifstream in(host, std::ios::binary);
  if (host.empty() || !in) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  std::vector<BYTE> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  BitmapFileBytes bmp;
  if (!readBitmapFileBytes(data.data(), data.size(), bmp)) {
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, bmp.bmi(), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib) return nullptr;
  std::memcpy(bits, bmp.bits, static_cast<size_t>(dibStride(bmp.width, bmp.bpp)) * static_cast<size_t>(bmp.height));
  if (dibSection) return dib;
  auto from = bitmapOf(dib);
  HBITMAP ddb = CreateBitmap(bmp.width, bmp.height, 1, 32, nullptr);
  if (ddb) copyCanvas(from->canvas(), bitmapOf(ddb)->canvas(), bmp.width, bmp.height);
  DeleteObject(dib);
  return ddb;
}

bool saveBitmapFile(HBITMAP bitmap, const std::string& path, bool keep32) {
  auto b = bitmapOf(bitmap);
  std::string host = hostPathOf(path);
  if (!b || host.empty()) {
    SetLastError(b ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_HANDLE);
    return false;
  }
  int outBpp = b->bpp;
  if (outBpp == 16 || (outBpp == 32 && !b->dib && !keep32)) outBpp = 24;
  int stride = dibStride(b->width, outBpp);
  size_t tableEntries = outBpp <= 8 ? (1u << outBpp) : 0;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = static_cast<DWORD>(kBitmapFileHeaderBytes + kBitmapInfoHeaderBytes + 4 * tableEntries);
  fh.bfSize = fh.bfOffBits + static_cast<DWORD>(stride) * b->height;
  ih.biSize = 40;
  ih.biWidth = b->width;
  ih.biHeight = b->height;
  ih.biPlanes = 1;
  ih.biBitCount = static_cast<WORD>(outBpp);
  ih.biCompression = BI_RGB;
  ih.biSizeImage = static_cast<DWORD>(stride) * b->height;
  ih.biXPelsPerMeter = ih.biYPelsPerMeter = 3780;  // 96 dpi
  ih.biClrUsed = static_cast<DWORD>(tableEntries);
  std::vector<BYTE> out(fh.bfSize, 0);
  storeBitmapFileHeader(fh, out.data());
  storeBitmapInfoHeader(ih, out.data() + kBitmapFileHeaderBytes);
  std::vector<Px> table = b->palette;
  table.resize(tableEntries, 0);
  for (size_t i = 0; i < tableEntries; ++i) {
    BYTE* q = out.data() + kBitmapFileHeaderBytes + kBitmapInfoHeaderBytes + 4 * i;
    q[0] = table[i] & 0xFF, q[1] = (table[i] >> 8) & 0xFF, q[2] = (table[i] >> 16) & 0xFF, q[3] = 0;
  }
  Canvas from = b->canvas();
  Canvas to;
  to.width = b->width;
  to.height = b->height;
  to.bpp = outBpp;
  to.palette = &table;
  // Bottom-up: the file's first row is the picture's last.
  to.base = out.data() + fh.bfOffBits + static_cast<std::ptrdiff_t>(stride) * (b->height - 1);
  to.pitch = -stride;
  if (outBpp == b->bpp && outBpp >= 8) {
    for (int y = 0; y < b->height; ++y) std::memcpy(to.row(y), from.row(y), static_cast<size_t>(b->width) * outBpp / 8);
  } else if (outBpp == b->bpp) {
    for (int y = 0; y < b->height; ++y) std::memcpy(to.row(y), from.row(y), (static_cast<size_t>(b->width) * outBpp + 7) / 8);
  } else {
    copyCanvas(from, to, b->width, b->height);
  }
  std::string temp = host + ".tmp";
  {
    // Private to the owner, like every file the program writes.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
    bool ok = true;
    for (std::size_t done = 0; ok && done < out.size();) {
      ssize_t n = ::write(fd, out.data() + done, out.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
      std::remove(temp.c_str());
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
  }
  if (std::rename(temp.c_str(), host.c_str()) != 0) {
    std::remove(temp.c_str());
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

}  // namespace vistrel::win32
