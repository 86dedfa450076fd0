// The split-screen view captured into a new 24-bit DIB section with its
// on-screen data: the composed picture as the view shows it, or the current
// camera's whole decoded frame with tile 0's data laid over it.
#include <algorithm>
#include <cstring>

#include "display/IDDraw.h"
#include "display/IDisplay.h"
#include "display/TileLayout.h"
#include "display/Views.h"
#include "display/image_ops.h"
#include "searchcore/ISearchCore.h"
#include "windows.h"

namespace {

constexpr COLORREF kTileFrame = RGB(192, 192, 192);

// A bottom-up 24-bit DIB section of w x h against the screen DC, filled from
// `rows` (bottom row first, w * 3 bytes a row) at the section's own stride.
HBITMAP MakeSection(HDC screen, const BYTE* rows, int w, int h) {
  BITMAPINFO info{};
  BITMAPINFOHEADER& bih = info.bmiHeader;
  bih.biSize = sizeof(BITMAPINFOHEADER);
  bih.biWidth = w;
  bih.biHeight = h;
  bih.biPlanes = 1;
  bih.biBitCount = 24;
  bih.biCompression = BI_RGB;
  bih.biSizeImage = static_cast<DWORD>(w) * h * 3;
  void* bits = nullptr;
  HBITMAP section = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!section || !bits) {
    if (section) ::DeleteObject(section);
    return nullptr;
  }
  const std::size_t row = static_cast<std::size_t>(w) * 3;
  // A DIB pads each row to a multiple of 4 bytes while `rows` is packed, hence the copy row by
  // row: at w = 638 a row holds 1914 bytes and the next one starts 1916 bytes on.
  const std::size_t stride = (row + 3) & ~static_cast<std::size_t>(3);
  for (int y = 0; y < h; ++y) std::memcpy(static_cast<BYTE*>(bits) + y * stride, rows + y * row, row);
  return section;
}

}  // namespace

bool CMultiView::CaptureBitmap(CBitmap& bitmap, bool fullResolution) {
  int w = 0, h = 0;
  BYTE* rgb = nullptr;
  if (!fullResolution) {
    if (!m_pDDraw) return false;
    // Layout 0 takes just tile 0's rectangle, put through ToComposition; the other layouts take a
    // fixed 640x480 area.
    const RECT capture = m_nScreenMode == 0 ? ToComposition(m_tiles[0].rc) : RECT{0, 0, 640, 480};
    w = capture.right - capture.left;
    h = capture.bottom - capture.top;
    if (w <= 0 || h <= 0) return false;
    // I420 holds a full luma plane and two quarter-size chroma planes, 1.5 bytes a pixel: 640x480
    // needs 460800.
    BYTE* planar = ippsMalloc_8u(static_cast<int>(static_cast<double>(w) * h * 1.5));
    rgb = ippsMalloc_8u(w * h * 3);
    if (!planar || !rgb || !m_pDDraw->CopyImageOut(planar, capture)) {
      ippsFree(planar);
      ippsFree(rgb);
      return false;
    }
    ImageI420ToBGR(rgb, planar, w, h);
    ippsFree(planar);
  } else {
    if (!g_pSearchCore || !m_pDisplay) return false;
    const searchcore::OSDData* d = g_pSearchCore->GetOSDData(static_cast<int>(g_pSearchCore->m_nCurrentCamera), false);
    if (!d) return false;
    if (!g_pSearchCore->getCurWidthHeight(w, h, d->resolution & 0x7F) || w <= 0 || h <= 0) return false;
    rgb = ippsMalloc_8u(w * h * 3);
    if (!rgb) return false;
    const BYTE* picture = m_pDisplay->GetCurrentImageRGB(w, h);
    if (!picture) {
      ippsFree(rgb);
      return false;
    }
    // The picture is copied because the mirror below works in place and must not turn the
    // display's own buffer upside down.
    std::memcpy(rgb, picture, static_cast<std::size_t>(w) * h * 3);
  }
  // Swapping the packed rows top to bottom gives the bottom-first order that MakeSection needs for
  // its positive biHeight.
  ippiMirror_8u_C3IR(rgb, w * 3, IppiSize{w, h}, ippAxsHorizontal);

  HDC screen = ::GetDC(nullptr);
  if (!screen) {
    ippsFree(rgb);
    return false;
  }
  HBITMAP section = MakeSection(screen, rgb, w, h);
  ippsFree(rgb);
  if (!section) {
    ::ReleaseDC(nullptr, screen);
    return false;
  }
  // The caller's old bitmap goes only once the new section exists, so every failure above leaves
  // it as it was. After Attach, `bitmap` owns the section.
  if (bitmap.GetSafeHandle()) bitmap.DeleteObject();
  bitmap.Attach(section);
  HDC memory = ::CreateCompatibleDC(screen);
  HGDIOBJ previousBitmap = memory ? ::SelectObject(memory, section) : nullptr;
  HDC previousDC = m_hOSDDC;
  if (memory) {
    // The base class's text and border primitives paint through m_hOSDDC, so this sends them to
    // the section. Without a memory DC the capture still succeeds, with the picture alone.
    m_hOSDDC = memory;
    // Opaque text would lay a background box over the captured picture.
    m_bOpaqueText = false;
    if (fullResolution) {
      DrawFrameRect(RECT{0, 0, w, h}, kTileFrame);
      DrawOSDToDC(0, true, w, h);
    } else {
      const int count = m_nScreenMode == 0 ? 1 : std::min(m_nTiles, kMaxTiles);
      for (int i = 0; i < count; ++i) {
        DrawFrameRect(CaptureRect(m_tiles[i].rc), kTileFrame);
        DrawOSDToDC(i, true, 0, 0);
      }
    }
    ::SelectObject(memory, previousBitmap);
    ::DeleteDC(memory);
  }
  // The memory DC is already deleted here, so the member must not keep it. Opaque text goes back
  // to the setting Create makes.
  m_hOSDDC = previousDC;
  m_bOpaqueText = true;
  ::ReleaseDC(nullptr, screen);
  return true;
}
