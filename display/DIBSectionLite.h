// CDIBSectionLite: one picture held in a GDI DIB section with its header,
// colour table and a matching palette, to be printed with stretching or
// written as a .bmp file. Objects are short-lived locals of the print path
// and the still export.
#pragma once

#include "afxwin.h"

class CDIBSectionLite : public CObject {
 public:
  CDIBSectionLite();
  ~CDIBSectionLite() override;
  CDIBSectionLite(const CDIBSectionLite&) = delete;
  CDIBSectionLite& operator=(const CDIBSectionLite&) = delete;

  // Empties the object (the palette stays).
  void Release();
  // Colour-table entries of a depth: 2, 16, 256 for 1, 4, 8 bits, else 0.
  static int PaletteEntries(int bitCount);
  // Bytes of one row, rounded up to whole 32-bit words.
  static int StrideBytes(int width, int bitCount);
  // A fixed palette of `entries` colours (256 when out of 1..256): the 16
  // standard colours, a 6x6x6 colour cube, a grey ramp.
  static void BuildPalette(int entries, CPalette* palette);

  // Replaces the content by a copy of any GDI bitmap (the source stays the
  // caller's); FALSE leaves the object empty.
  BOOL AttachBitmap(HBITMAP source);
  BOOL LoadResourceBitmap(const char* name);
  // Stretches the whole picture into the rectangle; 0 when empty.
  int Draw(CDC* dc, int x, int y, int width, int height);
  // Writes a .bmp file; FALSE for a null path, an empty object or a file that
  // cannot be created. A write error throws the class library's file
  // exception.
  BOOL SaveBmp(const char* path);

  bool IsEmpty() const { return m_hBitmap == nullptr; }
  const BITMAPINFOHEADER& Header() const { return m_info.header; }
  const BYTE* Bits() const { return m_pBits; }
  int ColorEntries() const { return m_nColorEntries; }
  CPalette& Palette() { return m_palette; }

 private:
  struct Info {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  };
  BITMAPINFO* InfoPtr() { return reinterpret_cast<BITMAPINFO*>(&m_info); }

  HBITMAP m_hBitmap = nullptr;
  Info m_info{};
  BYTE* m_pBits = nullptr;
  UINT m_nUsage = DIB_RGB_COLORS;
  int m_nColorEntries = 0;
  CPalette m_palette;
};
