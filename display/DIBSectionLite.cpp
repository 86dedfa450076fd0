// CDIBSectionLite: copy of a bitmap into a DIB section, palette, drawing and
// .bmp writing.
#include "display/DIBSectionLite.h"

#include <cstring>
#include <vector>

#include "afxfile.h"
#include "le_fields.h"
#include "windows.h"

// Release tests m_hBitmap before clearing it, so the member must already be null when this body
// runs.
CDIBSectionLite::CDIBSectionLite() { Release(); }

CDIBSectionLite::~CDIBSectionLite() {
  Release();
  // Release leaves the palette alone, so it is deleted separately.
  m_palette.DeleteObject();
}

// Empties the object except for its palette. Deleting the section also frees the pixels m_pBits
// points at, so the pointer is dropped with it.
void CDIBSectionLite::Release() {
  if (m_hBitmap) DeleteObject(m_hBitmap);
  m_hBitmap = nullptr;
  std::memset(&m_info, 0, sizeof m_info);
  m_pBits = nullptr;
  m_nUsage = 0;
  m_nColorEntries = 0;
}

int CDIBSectionLite::PaletteEntries(int bitCount) {
  switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

// Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, 120 + 31 = 151 is cut
// to 128, and the row takes 16 bytes.
int CDIBSectionLite::StrideBytes(int width, int bitCount) { return ((width * bitCount + 31) & ~31) / 8; }

// Fills the palette with fixed colours, not with those of the picture. A count of 0, as for
// bitmaps above 8 bits, gives the full 256 entries.
void CDIBSectionLite::BuildPalette(int entries, CPalette* palette) {
  if (!palette) return;
  palette->DeleteObject();
  const int n = (entries <= 0 || entries > 256) ? 256 : entries;
  std::vector<BYTE> store(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * 256);
  auto* log = reinterpret_cast<LOGPALETTE*>(store.data());
  log->palVersion = 0x300;
  log->palNumEntries = static_cast<WORD>(n);
  static const BYTE kFixed[16][3] = {{0, 0, 0},     {255, 255, 255}, {0, 0, 255},   {0, 255, 0},
                                     {0, 255, 255}, {255, 0, 0},     {255, 0, 255}, {255, 255, 0},
                                     {0, 0, 128},   {0, 128, 0},     {0, 128, 128}, {128, 0, 0},
                                     {128, 0, 128}, {128, 128, 0},   {128, 128, 128}, {192, 192, 192}};
  PALETTEENTRY* e = log->palPalEntry;
  for (int i = 0; i < n; ++i) {
    BYTE r, g, b;
    if (i < 16) {
      r = kFixed[i][0];
      g = kFixed[i][1];
      b = kFixed[i][2];
    } else if (i < 232) {
      // A 6 x 6 x 6 colour cube with red changing fastest: i = 100 gives k = 84, so red 0, green
      // 102 and blue 102.
      const int k = i - 16;
      r = static_cast<BYTE>(51 * (k % 6));
      g = static_cast<BYTE>(51 * ((k / 6) % 6));
      b = static_cast<BYTE>(51 * (k / 36));
    } else {
      // Greys from black at 232 to white at 255; i = 240 gives 255 * 8 / 23 = 88.
      r = g = b = static_cast<BYTE>(255 * (i - 232) / 23);
    }
    e[i] = PALETTEENTRY{r, g, b, 0};
  }
  palette->CreatePalette(log);
}

// Makes its own copy, so the source stays the caller's to delete. The old picture is released
// first, so the object is empty after a failure, and the source must not be this object's own
// bitmap.
BOOL CDIBSectionLite::AttachBitmap(HBITMAP source) {
  Release();
  BITMAP bm{};
  if (!source || !GetObjectA(source, sizeof bm, &bm)) return FALSE;

  HDC screen = ::GetDC(nullptr);
  HDC mem1 = nullptr, mem2 = nullptr;
  HPALETTE oldScreenPal = nullptr;
  // Undoes what has been set up so far; handles not yet obtained are still null and are skipped.
  auto fail = [&]() -> BOOL {
    if (oldScreenPal) SelectPalette(screen, oldScreenPal, FALSE);
    if (mem1) DeleteDC(mem1);
    if (mem2) DeleteDC(mem2);
    if (screen) ::ReleaseDC(nullptr, screen);
    Release();
    return FALSE;
  };
  if (!screen) return fail();

  m_nUsage = DIB_RGB_COLORS;
  const int bits = bm.bmBitsPixel * bm.bmPlanes;
  m_nColorEntries = PaletteEntries(bits);
  BITMAPINFOHEADER& h = m_info.header;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = bm.bmWidth;
  // A positive height makes the section bottom-up, the row order SaveBmp relies on.
  h.biHeight = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<DWORD>(StrideBytes(h.biWidth, bits) * h.biHeight);

  // Without a pixel buffer this only completes the header and, up to 8 bits, the colour table that
  // CreateDIBSection uses below.
  if (!GetDIBits(screen, source, 0, static_cast<UINT>(h.biHeight), nullptr, InfoPtr(), m_nUsage)) return fail();
  if (h.biSizeImage == 0) h.biSizeImage = static_cast<DWORD>(StrideBytes(h.biWidth, h.biBitCount) * h.biHeight);

  BuildPalette(m_nColorEntries, &m_palette);
  HPALETTE pal = static_cast<HPALETTE>(m_palette.GetSafeHandle());
  if (pal) {
    oldScreenPal = SelectPalette(screen, pal, FALSE);
    RealizePalette(screen);
  }
  void* pixels = nullptr;
  m_hBitmap = CreateDIBSection(screen, InfoPtr(), m_nUsage, &pixels, nullptr, 0);
  m_pBits = static_cast<BYTE*>(pixels);
  if (oldScreenPal) {
    SelectPalette(screen, oldScreenPal, FALSE);
    // Cleared so that a later fail() does not select it a second time.
    oldScreenPal = nullptr;
  }
  if (!m_hBitmap) return fail();

  mem1 = CreateCompatibleDC(screen);
  mem2 = CreateCompatibleDC(screen);
  if (!mem1 || !mem2) return fail();
  if (pal) {
    SelectPalette(mem1, pal, FALSE);
    RealizePalette(mem1);
    SelectPalette(mem2, pal, FALSE);
    RealizePalette(mem2);
  }
  GdiFlush();
  HGDIOBJ old1 = SelectObject(mem1, source);
  HGDIOBJ old2 = SelectObject(mem2, m_hBitmap);
  BitBlt(mem2, 0, 0, h.biWidth, h.biHeight, mem1, 0, 0, SRCCOPY);
  // A bitmap can be in only one DC at a time and cannot be deleted while selected, so both are
  // taken out again here.
  SelectObject(mem1, old1);
  SelectObject(mem2, old2);
  if (pal) {
    HPALETTE stock = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    SelectPalette(mem1, stock, FALSE);
    SelectPalette(mem2, stock, FALSE);
  }
  DeleteDC(mem1);
  DeleteDC(mem2);
  ::ReleaseDC(nullptr, screen);
  return TRUE;
}

// A name that does not load leaves the present picture in place. A loaded bitmap is only a
// temporary, deleted once AttachBitmap has copied it.
BOOL CDIBSectionLite::LoadResourceBitmap(const char* name) {
  if (!name) return FALSE;
  HBITMAP loaded =
      static_cast<HBITMAP>(LoadImageA(AfxGetResourceHandle(), name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!loaded) return FALSE;
  const BOOL ok = AttachBitmap(loaded);
  DeleteObject(loaded);
  return ok;
}

int CDIBSectionLite::Draw(CDC* dc, int x, int y, int width, int height) {
  if (!m_hBitmap || !dc || !dc->GetSafeHdc()) return 0;
  CPalette* old = nullptr;
  if (m_palette.GetSafeHandle() && (dc->GetDeviceCaps(RASTERCAPS) & RC_PALETTE)) {
    old = dc->SelectPalette(&m_palette, FALSE);
    dc->RealizePalette();
  }
  // Surplus rows and columns are dropped, not blended, when shrinking; the mode stays set in the
  // caller's DC.
  dc->SetStretchBltMode(COLORONCOLOR);
  const int result = StretchDIBits(dc->GetSafeHdc(), x, y, width, height, 0, 0, m_info.header.biWidth,
                                   m_info.header.biHeight, m_pBits, InfoPtr(), m_nUsage, SRCCOPY);
  if (old) dc->SelectPalette(old, FALSE);
  return result;
}

BOOL CDIBSectionLite::SaveBmp(const char* path) {
  // An empty object has no picture to write: a file with a zero header would
  // be no .bmp at all.
  if (!path || !m_hBitmap || !m_pBits) return FALSE;
  CFile file;
  if (!file.Open(path, CFile::modeCreate | CFile::modeWrite)) return FALSE;
  const DWORD colourBytes = static_cast<DWORD>(4 * m_nColorEntries);
  // The pixels start at byte 54 without a colour table, and at 54 + 4 * 256 = 1078 for an 8-bit
  // picture.
  const DWORD offBits = 14 + 40 + colourBytes;
  BYTE head[14 + 40];
  le_put16(head + 0, 0x4D42);
  le_put32(head + 2, offBits + m_info.header.biSizeImage);
  le_put16(head + 6, 0);
  le_put16(head + 8, 0);
  le_put32(head + 10, offBits);
  const BITMAPINFOHEADER& h = m_info.header;
  BYTE* p = head + 14;
  le_put32(p + 0, h.biSize);
  le_put32(p + 4, static_cast<DWORD>(h.biWidth));
  le_put32(p + 8, static_cast<DWORD>(h.biHeight));
  le_put16(p + 12, h.biPlanes);
  le_put16(p + 14, h.biBitCount);
  le_put32(p + 16, h.biCompression);
  le_put32(p + 20, h.biSizeImage);
  le_put32(p + 24, static_cast<DWORD>(h.biXPelsPerMeter));
  le_put32(p + 28, static_cast<DWORD>(h.biYPelsPerMeter));
  le_put32(p + 32, h.biClrUsed);
  le_put32(p + 36, h.biClrImportant);
  file.Write(head, sizeof head);
  if (colourBytes) {
    std::vector<BYTE> table(colourBytes);
    for (int i = 0; i < m_nColorEntries; ++i) {
      table[i * 4 + 0] = m_info.colours[i].rgbBlue;
      table[i * 4 + 1] = m_info.colours[i].rgbGreen;
      table[i * 4 + 2] = m_info.colours[i].rgbRed;
      table[i * 4 + 3] = m_info.colours[i].rgbReserved;
    }
    file.Write(table.data(), colourBytes);
  }
  // The rows are already bottom-up and padded to 4 bytes, as a .bmp needs, so they go out in one
  // piece: 3 x 2 pixels of 24 bits take 2 * 12 = 24 bytes.
  file.Write(m_pBits, h.biSizeImage);
  file.Close();
  return TRUE;
}
