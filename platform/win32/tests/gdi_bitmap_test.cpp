// Bitmaps and DIB sections of every depth and row order, bit transfers,
// palettes and BMP files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "gdi_support.h"
#include "test_home.h"
#include "win32/gdi.h"

namespace gdi_bitmap_test {

using vistrel::test::dibInfo;
using vistrel::test::MemSurface;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0),
                   kBlue = RGB(0, 0, 255);

struct DibWithTable {
  BITMAPINFO info;
  RGBQUAD more[255];
};

// Where SetPixel(x, y) lands in the memory of each kind of DIB section.
TEST(GdiBitmaps, DibSectionsOfEveryDepthAndRowOrder) {
  struct Case { int bpp; bool topDown; } cases[] = {
      {1, false}, {1, true}, {8, false}, {8, true}, {24, false}, {24, true}, {32, false}, {32, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bpp << " bits, " << (c.topDown ? "top-down" : "bottom-up"));
    DibWithTable bi{};
    bi.info = dibInfo(10, c.topDown ? -4 : 4, c.bpp);
    if (c.bpp <= 8) {
      RGBQUAD* table = bi.info.bmiColors;
      table[0] = RGBQUAD{0, 0, 0, 0};                // black
      table[1] = RGBQUAD{255, 255, 255, 0};          // white
      if (c.bpp == 8) table[2] = RGBQUAD{0, 0, 255, 0};  // red
    }
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(dc, &bi.info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bmp, nullptr);
    ASSERT_NE(bits, nullptr);
    DIBSECTION ds{};
    ASSERT_EQ(GetObject(bmp, sizeof ds, &ds), static_cast<int>(sizeof ds));
    int stride = ((10 * c.bpp + 31) / 32) * 4;
    EXPECT_EQ(ds.dsBm.bmWidthBytes, stride);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bpp);
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    EXPECT_EQ(ds.dsBmih.biHeight, c.topDown ? -4 : 4);
    HGDIOBJ old = SelectObject(dc, bmp);
    COLORREF colour = c.bpp == 1 ? kWhite : kRed;
    EXPECT_EQ(SetPixel(dc, 9, 0, colour), colour);
    EXPECT_EQ(GetPixel(dc, 9, 0), colour);
    auto* mem = static_cast<std::uint8_t*>(bits);
    int memRow = c.topDown ? 0 : 3;
    const std::uint8_t* row = mem + memRow * stride;
    switch (c.bpp) {
      case 1: EXPECT_EQ(row[1] & 0x40, 0x40); break;  // pixel 9: bit 6 of byte 1
      case 8: EXPECT_EQ(row[9], 2); break;
      case 24: EXPECT_EQ(row[27], 0); EXPECT_EQ(row[29], 255); break;
      case 32: EXPECT_EQ(row[36], 0); EXPECT_EQ(row[38], 255); break;
    }
    // The other end of the memory holds the other end of the picture.
    const std::uint8_t* otherRow = mem + (3 - memRow) * stride;
    const int byteOfPixel9[33] = {0, 1, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0, 0, 0, 0, 29, 0, 0, 0, 0, 0, 0, 0, 38};
    EXPECT_EQ(otherRow[byteOfPixel9[c.bpp]], 0);
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
}

TEST(GdiBitmaps, BadDibHeadersAreRefused) {
  BITMAPINFO bi = dibInfo(0, 4, 24);
  void* bits = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  bi = dibInfo(4, 4, 7);
  EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  bi = dibInfo(100000, 100000, 32);  // 40 GB
  EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  bi = dibInfo(4, 4, 24);
  bi.bmiHeader.biCompression = BI_RLE8;
  EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

TEST(GdiBitmaps, BitmapBitsComeTopRowFirstFromEitherKindOfDibSection) {
  // 2 x 2 at 24 bits, rows of 8 bytes; the first pixel of the top row blue.
  for (const LONG height : {2L, -2L}) {
    SCOPED_TRACE(height > 0 ? "bottom-up" : "top-down");
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, dib);
    SetPixel(dc, 0, 0, RGB(0, 0, 255));
    SetPixel(dc, 0, 1, RGB(255, 0, 0));
    std::vector<std::uint8_t> out(16, 0);
    EXPECT_EQ(GetBitmapBits(dib, 16, out.data()), 16);
    EXPECT_EQ(out[0], 255);  // top row: blue
    EXPECT_EQ(out[8 + 2], 255);  // second row: red
    // Back the same way: the top row written first.
    std::vector<std::uint8_t> in(16, 0);
    in[1] = 255;  // top row's first pixel green
    EXPECT_EQ(SetBitmapBits(dib, 16, in.data()), 16);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 0, 0));
    DeleteDC(dc);
    DeleteObject(dib);
  }
}

TEST(GdiBitmaps, BitmapBitsUseTheRealStride) {
  // 3 pixels at 24 bits: rows of 9 bytes padded to 10 for a device bitmap.
  HBITMAP bmp = CreateBitmap(3, 2, 1, 24, nullptr);
  BITMAP bm{};
  GetObject(bmp, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidthBytes, 10);
  std::vector<std::uint8_t> in(20);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i + 1);
  EXPECT_EQ(SetBitmapBits(bmp, 20, in.data()), 20);
  std::vector<std::uint8_t> out(20, 0);
  EXPECT_EQ(GetBitmapBits(bmp, 20, out.data()), 20);
  EXPECT_EQ(out, in);
  EXPECT_EQ(GetBitmapBits(bmp, 5, out.data()), 5);  // never more than asked
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bmp);
  // Second row starts at byte 10: B=11, G=12, R=13.
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(13, 12, 11));
  DeleteDC(dc);
  DeleteObject(bmp);
}

TEST(GdiBitmaps, GetDibitsConvertsAndDescribes) {
  MemSurface s(3, 2, kBlue);
  SetPixel(s.dc, 0, 0, kRed);
  HDC screenLike = CreateCompatibleDC(nullptr);
  HBITMAP colour = CreateBitmap(3, 2, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(screenLike, colour);
  BitBlt(screenLike, 0, 0, 3, 2, s.dc, 0, 0, SRCCOPY);
  SelectObject(screenLike, old);

  // Asking with biBitCount 0 describes the bitmap.
  BITMAPINFO query{};
  query.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  ASSERT_NE(GetDIBits(screenLike, colour, 0, 0, nullptr, &query, DIB_RGB_COLORS), 0);
  EXPECT_EQ(query.bmiHeader.biWidth, 3);
  EXPECT_EQ(query.bmiHeader.biHeight, 2);
  EXPECT_EQ(query.bmiHeader.biBitCount, 32);

  // 24-bit bottom-up: rows padded to 12 bytes, the picture's top row last.
  BITMAPINFO bi = dibInfo(3, 2, 24);
  std::vector<std::uint8_t> bits(24, 0xEE);
  EXPECT_EQ(GetDIBits(screenLike, colour, 0, 2, bits.data(), &bi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(bi.bmiHeader.biSizeImage, 24u);
  EXPECT_EQ(bits[12], 0);    // top-left red: B
  EXPECT_EQ(bits[14], 255);  // R
  EXPECT_EQ(bits[0], 255);   // bottom-left blue: B
  EXPECT_EQ(bits[2], 0);

  // SetDIBits writes back in the same order.
  bits[0] = 0, bits[1] = 255, bits[2] = 0;  // bottom-left green
  EXPECT_EQ(SetDIBits(screenLike, colour, 0, 2, bits.data(), &bi, DIB_RGB_COLORS), 2);
  SelectObject(screenLike, colour);
  EXPECT_EQ(GetPixel(screenLike, 0, 1), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(screenLike, 0, 0), kRed);
  SelectObject(screenLike, old);
  DeleteObject(colour);
  DeleteDC(screenLike);
}

TEST(GdiBitmaps, EightBitDibsUseTheirColourTable) {
  DibWithTable bi{};
  bi.info = dibInfo(2, -1, 8);
  bi.info.bmiHeader.biClrUsed = 2;
  bi.info.bmiColors[0] = RGBQUAD{0, 255, 0, 0};
  bi.more[0] = RGBQUAD{0, 0, 255, 0};  // entry 1: red
  const std::uint8_t pixels[4] = {1, 0, 0, 0};
  MemSurface s(2, 1, kBlack);
  ASSERT_EQ(StretchDIBits(s.dc, 0, 0, 2, 1, 0, 0, 2, 1, pixels, &bi.info, DIB_RGB_COLORS, SRCCOPY), 1);
  EXPECT_TRUE(s.is(0, 0, kRed));
  EXPECT_TRUE(s.is(1, 0, RGB(0, 255, 0)));

  // Palettes are accepted and realised as no-ops on the true-colour screen.
  struct { LOGPALETTE head; PALETTEENTRY more[1]; } lp{};
  lp.head.palVersion = 0x300;
  lp.head.palNumEntries = 2;
  HPALETTE pal = CreatePalette(&lp.head);
  ASSERT_NE(pal, nullptr);
  HPALETTE previous = SelectPalette(s.dc, pal, FALSE);
  EXPECT_EQ(previous, GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(RealizePalette(s.dc), 0u);
  SelectPalette(s.dc, previous, FALSE);
  DeleteObject(pal);
  lp.head.palVersion = 0x200;
  EXPECT_EQ(CreatePalette(&lp.head), nullptr);
}

TEST(GdiBmpFiles, RoundTripWithCheckedHeaderBytes) {
  vistrel::test::TempHome home;
  MemSurface s(3, 2, kBlue);
  SetPixel(s.dc, 0, 0, kRed);
  SetPixel(s.dc, 2, 1, RGB(1, 2, 3));
  // A 24-bit DIB section written as such.
  BITMAPINFO bi = dibInfo(3, 2, 24);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, dib);
  BitBlt(dc, 0, 0, 3, 2, s.dc, 0, 0, SRCCOPY);
  SelectObject(dc, old);
  std::string path = home.path() + "/picture.bmp";
  ASSERT_TRUE(vistrel::win32::saveBitmapFile(dib, path));

  std::ifstream f(path, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_EQ(b.size(), 14u + 40u + 2 * 12u);
  auto u16 = [&](size_t at) { return b[at] | (b[at + 1] << 8); };
  auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(u32(2), 14 + 40 + 24);  // file size
  EXPECT_EQ(u32(10), 54);           // offset of the bits
  EXPECT_EQ(u32(14), 40);           // header size
  EXPECT_EQ(u32(18), 3);            // width
  EXPECT_EQ(u32(22), 2);            // height (bottom-up)
  EXPECT_EQ(u16(26), 1);            // planes
  EXPECT_EQ(u16(28), 24);           // bits per pixel
  EXPECT_EQ(u32(30), 0);            // BI_RGB
  EXPECT_EQ(u32(34), 24);           // image size
  // First stored row is the bottom one: blue, blue, (1,2,3).
  EXPECT_EQ(b[54], 255);
  EXPECT_EQ(b[54 + 6], 3);
  EXPECT_EQ(b[54 + 8], 1);
  EXPECT_EQ(b[66 + 2], 255);  // top-left red

  for (bool asDib : {true, false}) {
    HBITMAP back = vistrel::win32::loadBitmapFile(path, asDib);
    ASSERT_NE(back, nullptr);
    HDC rd = CreateCompatibleDC(nullptr);
    HGDIOBJ o = SelectObject(rd, back);
    EXPECT_EQ(GetPixel(rd, 0, 0), kRed);
    EXPECT_EQ(GetPixel(rd, 2, 1), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(rd, 1, 1), kBlue);
    SelectObject(rd, o);
    DeleteDC(rd);
    DeleteObject(back);
  }
  HANDLE loaded = LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
  ASSERT_NE(loaded, nullptr);
  DIBSECTION ds{};
  EXPECT_EQ(GetObject(loaded, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 24);
  DeleteObject(loaded);
  DeleteObject(dib);
  DeleteDC(dc);

  // An independent reader, where one is installed.
  if (std::system("python3 -c 'pass' >/dev/null 2>&1") == 0) {
    std::string cmd = "python3 -c \"import struct,sys; d=open('" + path +
                      "','rb').read(); t,s,r1,r2,o=struct.unpack('<2sIHHI',d[:14]); "
                      "h=struct.unpack('<IiiHHIIiiII',d[14:54]); "
                      "sys.exit(0 if (t==b'BM' and s==len(d) and o==54 and h[1:5]==(3,2,1,24)) else 1)\"";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
}

TEST(GdiBmpFiles, DamagedFilesAreRefused) {
  vistrel::test::TempHome home;
  std::string path = home.path() + "/bad.bmp";
  auto write = [&](const std::vector<unsigned char>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  EXPECT_EQ(vistrel::win32::loadBitmapFile(home.path() + "/missing.bmp", true), nullptr);
  write({'B', 'M', 0, 0});
  EXPECT_EQ(vistrel::win32::loadBitmapFile(path, true), nullptr);
  // A header that promises more pixels than the file holds.
  std::vector<unsigned char> h(54, 0);
  h[0] = 'B', h[1] = 'M', h[10] = 54, h[14] = 40, h[18] = 100, h[22] = 100, h[26] = 1, h[28] = 24;
  write(h);
  EXPECT_EQ(vistrel::win32::loadBitmapFile(path, true), nullptr);
  EXPECT_EQ(LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(LoadImage(nullptr, "x", IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
}

}  // namespace

// The previous bitmap a fresh memory DC hands back releases the bitmap
// selected into it when selected back, so the bitmap can go to another DC
// and be deleted.
TEST(GdiBitmap, SelectingTheFirstPreviousBitmapBackReleasesTheBitmap) {
  HDC first = CreateCompatibleDC(nullptr);
  HDC second = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(first, 8, 8);
  ASSERT_NE(bmp, nullptr);
  HGDIOBJ old = SelectObject(first, bmp);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(GetObjectType(old), static_cast<DWORD>(OBJ_BITMAP));
  EXPECT_EQ(SelectObject(second, bmp), nullptr);  // still held by the first DC
  EXPECT_FALSE(DeleteObject(bmp));
  EXPECT_EQ(SelectObject(first, old), bmp);
  HGDIOBJ secondOld = SelectObject(second, bmp);
  EXPECT_EQ(secondOld, old);  // every new memory DC starts with the same default bitmap
  EXPECT_EQ(SelectObject(second, secondOld), bmp);
  EXPECT_FALSE(DeleteObject(old) && GetObjectType(old) == 0);  // the default bitmap stays
  EXPECT_TRUE(DeleteObject(bmp));
  DeleteDC(first);
  DeleteDC(second);
}

}  // namespace gdi_bitmap_test
