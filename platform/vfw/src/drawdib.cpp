// DrawDib: stretched drawing of a DIB into a DC, on GDI's StretchDIBits.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include <vfw.h>

namespace {

struct DrawDib {
  int unused = 0;
};

std::atomic<bool> g_openFails{false}, g_drawFails{false};

std::mutex& lock() {
  static auto* m = new std::mutex;
  return *m;
}
std::set<HDRAWDIB>& handles() {
  static auto* s = new std::set<HDRAWDIB>;
  return *s;
}

bool known(HDRAWDIB hdd) {
  std::lock_guard g(lock());
  return handles().count(hdd) != 0;
}

// Colour table entries that follow the header.
std::size_t colourCount(const BITMAPINFOHEADER& h) {
  if (h.biBitCount <= 8) return h.biClrUsed ? std::min<DWORD>(h.biClrUsed, 1u << h.biBitCount) : 1u << h.biBitCount;
  return h.biClrUsed;
}

}  // namespace

HDRAWDIB DrawDibOpen() {
  if (g_openFails) return nullptr;
  auto hdd = reinterpret_cast<HDRAWDIB>(new DrawDib);
  std::lock_guard g(lock());
  handles().insert(hdd);
  return hdd;
}

BOOL DrawDibClose(HDRAWDIB hdd) {
  {
    std::lock_guard g(lock());
    if (!handles().erase(hdd)) return FALSE;
  }
  delete reinterpret_cast<DrawDib*>(hdd);
  return TRUE;
}

BOOL DrawDibDraw(HDRAWDIB hdd, HDC dc, int xDst, int yDst, int dxDst, int dyDst, LPBITMAPINFOHEADER header,
                 LPVOID bits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT flags) {
  if (!known(hdd) || !header || header->biSize < 40 || header->biWidth <= 0 || header->biHeight == 0)
    return FALSE;
  if (g_drawFails) return FALSE;
  const BITMAPINFOHEADER& h = *header;
  const int height = std::abs(h.biHeight);
  // Bits right after the colour table when none are given (a packed DIB).
  const BYTE* data = static_cast<const BYTE*>(bits);
  std::size_t masks = h.biCompression == BI_BITFIELDS ? 12 : 0;
  if (!data) data = reinterpret_cast<const BYTE*>(header) + h.biSize + masks + colourCount(h) * 4;
  if (dxSrc < 0) dxSrc = h.biWidth;
  if (dySrc < 0) dySrc = height;
  if (dxDst < 0) dxDst = dxSrc;
  if (dyDst < 0) dyDst = dySrc;
  // GDI takes a BITMAPINFO: a header of 40 with the table after it. A longer
  // header is cut to 40 with its table moved up behind it.
  const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(header);
  std::vector<BYTE> copy;
  if (h.biSize != 40) {
    const std::size_t table = masks + colourCount(h) * 4;
    copy.resize(40 + table);
    std::memcpy(copy.data(), header, 40);
    reinterpret_cast<BITMAPINFOHEADER*>(copy.data())->biSize = 40;
    std::memcpy(copy.data() + 40, reinterpret_cast<const BYTE*>(header) + h.biSize, table);
    info = reinterpret_cast<const BITMAPINFO*>(copy.data());
  }
  // The source rectangle counts from the top row; StretchDIBits counts the
  // rows of a bottom-up DIB from its bottom, and turns that round itself.
  const int sy = h.biHeight > 0 ? height - ySrc - dySrc : ySrc;
  const int previous = SetStretchBltMode(dc, COLORONCOLOR);
  const int lines = StretchDIBits(dc, xDst, yDst, dxDst, dyDst, xSrc, sy, dxSrc, dySrc, data, info,
                                  DIB_RGB_COLORS, SRCCOPY);
  if (previous) SetStretchBltMode(dc, previous);
  return lines > 0 ? TRUE : FALSE;
}

namespace vistrel::vfw::testing {

void setDrawDibOpenFails(bool fail) { g_openFails = fail; }
void setDrawDibDrawFails(bool fail) { g_drawFails = fail; }

}  // namespace vistrel::vfw::testing
