// Raster operations, blits, stretching, shapes, pens, regions, clipping,
// mapping modes and DCs over foreign pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "desktop/desktop.h"
#include "gdi_support.h"
#include "gdi_target.h"
#include "win32/gdi.h"

namespace gdi_draw_test {

using vistrel::test::MemSurface;
using vistrel::test::dibInfo;
using vistrel::test::rgbWord;

namespace {

// The tests draw through GDI calls into small in-memory pixel buffers, then compare single pixels,
// pixel counts or return values with results worked out by hand. Most draw on a MemSurface, whose
// DC and pixel words share the same memory, so a call's effect can be read at once. The target
// tests wrap a surface or a raw byte buffer in a DrawTarget, get a DC from makeDC and release it
// with destroyDC. A COLORREF keeps red in its low byte while pixel words read 0x00RRGGBB, so
// colours pass through rgbWord or is() before they are compared. Pens, brushes and bitmaps are
// selected out of a DC before they are deleted.
constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0),
                   kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

TEST(GdiRaster, EveryRasterOperationCombinesPatternSourceAndDestination) {
  // The top bytes 0xF0, 0xAA and 0x3C, read bit by bit, run through all eight combinations of
  // pattern, source and destination. That byte alone therefore tells any two different raster
  // operations apart, so keep this property when changing the values.
  const std::uint32_t P = 0x00F0CC0Fu & 0xFFFFFF, S = 0x00AA55F0u, D = 0x003C3CA5u;
  // Swaps the outer bytes to turn a 0x00RRGGBB word into a COLORREF: 0xF0CC0F becomes 0x0FCCF0.
  auto pat = [&] { return COLORREF(((P >> 16) & 0xFF) | (P & 0xFF00) | ((P & 0xFF) << 16)); };
  auto src = [&] { return COLORREF(((S >> 16) & 0xFF) | (S & 0xFF00) | ((S & 0xFF) << 16)); };
  auto dst = [&] { return COLORREF(((D >> 16) & 0xFF) | (D & 0xFF00) | ((D & 0xFF) << 16)); };
  // Inverting a 32-bit word also sets its top byte, which px() masks off. Without this mask ~S
  // would be 0xFF55AA0F and could not equal the 0x55AA0F read back.
  const std::uint32_t M = 0xFFFFFF;
  struct Case { const char* name; DWORD rop; std::uint32_t expected; } cases[] = {
      {"SRCCOPY", SRCCOPY, S},
      {"SRCAND", SRCAND, S & D},
      {"SRCPAINT", SRCPAINT, S | D},
      {"SRCINVERT", SRCINVERT, S ^ D},
      {"SRCERASE", SRCERASE, S & ~D & M},
      {"NOTSRCCOPY", NOTSRCCOPY, ~S & M},
      {"NOTSRCERASE", NOTSRCERASE, ~(S | D) & M},
      {"MERGECOPY", MERGECOPY, P & S},
      {"MERGEPAINT", MERGEPAINT, (~S | D) & M},
      {"PATCOPY", PATCOPY, P},
      {"PATPAINT", PATPAINT, (P | ~S | D) & M},
      {"PATINVERT", PATINVERT, P ^ D},
      {"DSTINVERT", DSTINVERT, ~D & M},
      {"BLACKNESS", BLACKNESS, 0},
      {"WHITENESS", WHITENESS, M},
  };
  MemSurface source(4, 4, src());
  for (const Case& c : cases) {
    MemSurface target(4, 4, dst());
    HBRUSH brush = CreateSolidBrush(pat());
    HGDIOBJ old = SelectObject(target.dc, brush);
    // The 2x2 blit at (1, 1) ends at (2, 2), so the corners (0, 0) and (3, 3) of the 4x4 target
    // must keep D. The source is one flat colour, so its offset does not matter.
    ASSERT_TRUE(BitBlt(target.dc, 1, 1, 2, 2, source.dc, 0, 0, c.rop)) << c.name;
    EXPECT_EQ(target.px(1, 1), c.expected) << c.name;
    EXPECT_EQ(target.px(2, 2), c.expected) << c.name;
    EXPECT_EQ(target.px(0, 0), D) << c.name << " drew outside its rectangle";
    EXPECT_EQ(target.px(3, 3), D) << c.name << " drew outside its rectangle";
    SelectObject(target.dc, old);
    DeleteObject(brush);
  }
}

TEST(GdiRaster, PatBltRefusesOperationsThatNeedASource) {
  MemSurface s(2, 2);
  // PatBlt has no source DC, so an operation that reads source pixels fails, while BLACKNESS needs
  // neither source nor pattern.
  EXPECT_FALSE(PatBlt(s.dc, 0, 0, 2, 2, SRCCOPY));
  EXPECT_TRUE(PatBlt(s.dc, 0, 0, 2, 2, BLACKNESS));
  EXPECT_EQ(s.count(kBlack), 4);
}

TEST(GdiBlit, CopiesClipToTheSourceAndOverlappingCopiesReadOldPixels) {
  MemSurface src(4, 4);
  // Pixel (x, y) holds y * 4 + x + 1, so a value read later tells which source pixel it came from.
  for (int i = 0; i < 16; ++i) src.bits[i] = static_cast<std::uint32_t>(i + 1);
  MemSurface dst(6, 6, kBlack);
  // Partly outside the source: only the part that exists is copied.
  ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 6, 6, src.dc, 2, 2, SRCCOPY));
  // Source (2, 2) holds 2 * 4 + 2 + 1 = 11 and source (3, 3) holds 16. Target (2, 0) would need
  // source column 4, which does not exist, so it keeps its black.
  EXPECT_EQ(dst.px(0, 0), 11u);
  EXPECT_EQ(dst.px(1, 1), 16u);
  EXPECT_EQ(dst.px(2, 0), 0u);
  EXPECT_EQ(dst.px(0, 2), 0u);

  // Scrolling inside one bitmap, both directions.
  ASSERT_TRUE(BitBlt(src.dc, 1, 0, 3, 4, src.dc, 0, 0, SRCCOPY));
  // Row 0 goes from 1 2 3 4 to 1 1 2 3. A plain left-to-right copy in place would read pixels it
  // had just written and smear the 1 along the row.
  EXPECT_EQ(src.px(1, 0), 1u);
  EXPECT_EQ(src.px(2, 0), 2u);
  EXPECT_EQ(src.px(3, 0), 3u);
  ASSERT_TRUE(BitBlt(src.dc, 0, 0, 4, 3, src.dc, 0, 1, SRCCOPY));
  EXPECT_EQ(src.px(0, 0), 5u);
  // The first scroll turned row 3 from 13 14 15 16 into 13 13 14 15, and this one moved it up to
  // row 2. That is why the value is 13 and not 14.
  EXPECT_EQ(src.px(1, 2), 13u);
}

TEST(GdiBlit, StretchNearestMirrorAndHalftoneAverage) {
  MemSurface src(2, 2);
  src.bits[0] = rgbWord(kRed);
  src.bits[1] = rgbWord(kGreen);
  src.bits[2] = rgbWord(kBlue);
  src.bits[3] = rgbWord(kWhite);
  MemSurface dst(4, 4, kBlack);
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
  // At twice the size each source pixel fills a 2x2 block, so red covers (0, 0) to (1, 1) and
  // white ends at (3, 3).
  EXPECT_TRUE(dst.is(0, 0, kRed) && dst.is(1, 1, kRed));
  EXPECT_TRUE(dst.is(2, 0, kGreen) && dst.is(3, 1, kGreen));
  EXPECT_TRUE(dst.is(0, 2, kBlue) && dst.is(3, 3, kWhite));

  // A negative width mirrors.
  ASSERT_TRUE(StretchBlt(dst.dc, 3, 0, -4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
  // Starting at x = 3 with width -4, the columns run 3, 2, 1, 0. Source column 0 lands on 3 and 2,
  // source column 1 on 1 and 0.
  EXPECT_TRUE(dst.is(3, 0, kRed)) << std::hex << dst.px(3, 0);
  EXPECT_TRUE(dst.is(0, 0, kGreen));

  // Halftone shrinking averages what each pixel covers.
  MemSurface one(1, 1, kBlack);
  SetStretchBltMode(one.dc, HALFTONE);
  ASSERT_TRUE(StretchBlt(one.dc, 0, 0, 1, 1, src.dc, 0, 0, 2, 2, SRCCOPY));
  // (255+0+0+255)/4, (0+255+0+255)/4, (0+0+255+255)/4
  EXPECT_EQ(one.px(0, 0), 0x808080u);
  SetStretchBltMode(one.dc, COLORONCOLOR);
  ASSERT_TRUE(StretchBlt(one.dc, 0, 0, 1, 1, src.dc, 0, 0, 2, 2, SRCCOPY));
  // COLORONCOLOR drops pixels instead of blending them, so the result cannot be the average.
  EXPECT_NE(one.px(0, 0), 0x808080u);
}

TEST(GdiBlit, MonochromeConversionsUseBackgroundAndTextColours) {
  // Colour -> monochrome: the source's background colour becomes white.
  MemSurface colour(3, 1);
  colour.bits[0] = rgbWord(kGreen);
  colour.bits[1] = rgbWord(kRed);
  colour.bits[2] = rgbWord(kGreen);
  HDC maskDC = CreateCompatibleDC(nullptr);
  HBITMAP mask = CreateBitmap(3, 1, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(maskDC, mask);
  // Going to monochrome, the key colour is read from the source DC. Going back to colour further
  // down, both colours are read from the destination DC, so setting them on the wrong DC has no
  // effect on the result.
  SetBkColor(colour.dc, kGreen);
  ASSERT_TRUE(BitBlt(maskDC, 0, 0, 3, 1, colour.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(maskDC, 0, 0), kWhite);
  EXPECT_EQ(GetPixel(maskDC, 1, 0), kBlack);
  EXPECT_EQ(GetPixel(maskDC, 2, 0), kWhite);

  // Monochrome -> colour: 0 bits take the text colour, 1 bits the background.
  MemSurface out(3, 1, kBlack);
  SetTextColor(out.dc, kBlue);
  SetBkColor(out.dc, kRed);
  ASSERT_TRUE(BitBlt(out.dc, 0, 0, 3, 1, maskDC, 0, 0, SRCCOPY));
  // The mask holds the bits 1 0 1, so the first pixel takes the background red and the second the
  // text blue.
  EXPECT_TRUE(out.is(0, 0, kRed));
  EXPECT_TRUE(out.is(1, 0, kBlue));

  // A memory DC starts monochrome, so bitmaps compatible with it are too.
  HBITMAP compatible = CreateCompatibleBitmap(maskDC, 4, 4);
  BITMAP bm{};
  ASSERT_EQ(GetObject(compatible, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  DeleteObject(compatible);
  // The mask has to leave the DC first, because DeleteObject fails on a bitmap that is still
  // selected.
  SelectObject(maskDC, old);
  DeleteObject(mask);
  DeleteDC(maskDC);
}

// The mask idiom for a colour-keyed logo: mask from the key, key cleared in
// the image, hole cut in the destination, image ORed in.
TEST(GdiBlit, MaskCompositingShowsTheDestinationWhereTheKeyWas) {
  MemSurface logo(4, 1);
  logo.bits[0] = rgbWord(kGreen);
  logo.bits[1] = rgbWord(kRed);
  logo.bits[2] = rgbWord(RGB(10, 20, 30));
  logo.bits[3] = rgbWord(kGreen);
  MemSurface dst(4, 1, kBlue);
  HDC maskDC = CreateCompatibleDC(nullptr);
  HBITMAP mask = CreateBitmap(4, 1, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(maskDC, mask);
  SetBkColor(logo.dc, kGreen);
  // The mask becomes 1 0 0 1, with 1 where the key is. It has to be taken while the logo's
  // background colour is still green, since the next lines change that colour.
  BitBlt(maskDC, 0, 0, 4, 1, logo.dc, 0, 0, SRCCOPY);
  // Black for 1 bits and white for 0 bits applies the mask inverted: the AND clears the key pixels
  // and keeps the rest, leaving 0, red, (10, 20, 30), 0. Key pixels must be zero or the final OR
  // would mix green into the destination.
  SetBkColor(logo.dc, kBlack);
  SetTextColor(logo.dc, kWhite);
  BitBlt(logo.dc, 0, 0, 4, 1, maskDC, 0, 0, SRCAND);
  // Here the colours are the other way round, so 1 bits keep the destination and 0 bits clear it:
  // blue, 0, 0, blue. Each pixel is now zero in the logo or in the destination, and the OR simply
  // merges them.
  SetBkColor(dst.dc, kWhite);
  SetTextColor(dst.dc, kBlack);
  BitBlt(dst.dc, 0, 0, 4, 1, maskDC, 0, 0, SRCAND);
  BitBlt(dst.dc, 0, 0, 4, 1, logo.dc, 0, 0, SRCPAINT);
  EXPECT_TRUE(dst.is(0, 0, kBlue));
  EXPECT_TRUE(dst.is(1, 0, kRed));
  EXPECT_TRUE(dst.is(2, 0, RGB(10, 20, 30)));
  EXPECT_TRUE(dst.is(3, 0, kBlue));
  SelectObject(maskDC, old);
  DeleteObject(mask);
  DeleteDC(maskDC);
}

// A 24-bit bottom-up DIB stretched onto a window-like target: the image's top
// row (the last row in memory) lands at the top.
TEST(GdiBlit, StretchedBottomUp24BitDibLandsUprightOnATarget) {
  vistrel::desktop::Surface surface(20, 20);
  surface.fill(0x000000);
  vistrel::win32::DrawTarget target;
  target.pixels = surface.view();
  // The origin shifts everything drawn through the DC: device (0, 0) is surface pixel (2, 3), so
  // the expected positions below are device positions plus (2, 3).
  target.originX = 2;
  target.originY = 3;
  int changes = 0;
  target.onChange = [&] { ++changes; };
  HDC dc = vistrel::win32::makeDC(target);

  // 2x2 bottom-up: memory row 0 is the bottom line (blue, white), row 1 the
  // top line (red, green). Rows padded to 8 bytes.
  BITMAPINFO bi = dibInfo(2, 2, 24);
  // Each pixel is stored blue, green, red, so 255, 0, 0 is blue. Two pixels take 6 bytes, and DIB
  // rows are padded to a multiple of 4.
  const std::uint8_t bits[16] = {255, 0, 0, 255, 255, 255, 0, 0,   // bottom: blue, white
                                 0, 0, 255, 0, 255, 0, 0, 0};      // top: red, green
  SetStretchBltMode(dc, COLORONCOLOR);
  // The return value counts source scan lines, so it is 2 although 8 rows are drawn. Each source
  // pixel covers 4x4 device pixels, which puts the far corner, device (7, 7), at surface (9, 10).
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 8, 8, 0, 0, 2, 2, bits, &bi, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(surface.pixel(2, 3), 0xFF0000u);    // device (0,0): red
  EXPECT_EQ(surface.pixel(9, 3), 0x00FF00u);    // top right: green
  EXPECT_EQ(surface.pixel(2, 10), 0x0000FFu);   // bottom left: blue
  EXPECT_EQ(surface.pixel(9, 10), 0xFFFFFFu);   // bottom right: white
  EXPECT_EQ(surface.pixel(10, 11), 0x000000u);  // outside the 8x8 rectangle
  EXPECT_EQ(surface.pixel(1, 3), 0x000000u);
  EXPECT_GE(changes, 1);

  // SetDIBitsToDevice copies 1:1 from the bottom-left origin.
  surface.fill(0);
  // Both scan lines are supplied and counted in the result, but the height of 1 draws only one
  // row.
  EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 2, 1, 0, 1, 0, 2, bits, &bi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(surface.pixel(2, 3), 0xFF0000u);  // scan 1 from the bottom = the top row
  EXPECT_EQ(surface.pixel(3, 3), 0x00FF00u);
  EXPECT_EQ(surface.pixel(2, 4), 0x000000u);
  vistrel::win32::destroyDC(dc);
}

TEST(GdiTarget, ClipOfTheTargetAndRetargetingAreHonoured) {
  vistrel::desktop::Surface surface(10, 10);
  vistrel::win32::DrawTarget target;
  target.pixels = surface.view();
  target.clip = {RECT{0, 0, 5, 10}};
  // The window handle is an arbitrary number: the test only checks that WindowFromDC hands it
  // back.
  HDC dc = vistrel::win32::makeDC(target, reinterpret_cast<HWND>(0x1230));
  EXPECT_EQ(WindowFromDC(dc), reinterpret_cast<HWND>(0x1230));
  EXPECT_TRUE(vistrel::win32::isTargetDC(dc));
  HBRUSH red = CreateSolidBrush(kRed);
  RECT all{0, 0, 10, 10};
  FillRect(dc, &all, red);
  // The right edge of the clip rectangle is exclusive, so column 4 is the last one painted and
  // column 5 stays black.
  EXPECT_EQ(surface.pixel(4, 4), 0xFF0000u);
  EXPECT_EQ(surface.pixel(5, 4), 0x000000u);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 5);

  // An empty clip list means no limit. With the origin at 5, the 2-pixel fill covers surface
  // columns 5 and 6, which the old clip had kept out.
  target.clip.clear();
  target.originX = 5;
  vistrel::win32::retargetDC(dc, target);
  RECT small{0, 0, 2, 2};
  FillRect(dc, &small, red);
  EXPECT_EQ(surface.pixel(5, 0), 0xFF0000u);
  EXPECT_EQ(surface.pixel(7, 0), 0x000000u);
  DeleteObject(red);
  vistrel::win32::destroyDC(dc);
}

TEST(GdiTarget, A24BitSurfaceDrawsBytesInBgrOrder) {
  std::vector<std::uint8_t> pixels(4 * 3 * 2, 0);
  vistrel::win32::DrawTarget target;
  // A row of 4 pixels at 3 bytes each is 12 bytes, which is the stride passed here, and two rows
  // fill the 24-byte buffer.
  target.pixels = vistrel::desktop::PixelView{pixels.data(), 4, 2, 12, 24};
  HDC dc = vistrel::win32::makeDC(target);
  HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
  RECT r{1, 0, 3, 1};
  FillRect(dc, &r, brush);
  // Columns 1 and 2 take up bytes 3 to 8 of the first row. Byte 9 starts column 3, which the
  // exclusive right edge leaves alone.
  EXPECT_EQ(pixels[3], 30);
  EXPECT_EQ(pixels[4], 20);
  EXPECT_EQ(pixels[5], 10);
  EXPECT_EQ(pixels[9], 0);
  EXPECT_EQ(GetPixel(dc, 2, 0), RGB(10, 20, 30));
  // A bitmap compatible with it is 24 bits too.
  HBITMAP bmp = CreateCompatibleBitmap(dc, 2, 2);
  BITMAP bm{};
  GetObject(bmp, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 24);
  DeleteObject(bmp);
  DeleteObject(brush);
  vistrel::win32::destroyDC(dc);
}

TEST(GdiShapes, RectangleEllipsePolygonAndNullPen) {
  MemSurface s(20, 20);
  HPEN pen = CreatePen(PS_SOLID, 1, kBlue);
  HBRUSH brush = CreateSolidBrush(kRed);
  HGDIOBJ oldPen = SelectObject(s.dc, pen);
  HGDIOBJ oldBrush = SelectObject(s.dc, brush);
  ASSERT_TRUE(Rectangle(s.dc, 2, 2, 8, 8));
  EXPECT_TRUE(s.is(2, 2, kBlue));
  EXPECT_TRUE(s.is(7, 7, kBlue));    // right and bottom edges are the last pixels inside
  EXPECT_TRUE(s.is(8, 8, kWhite));
  EXPECT_TRUE(s.is(4, 4, kRed));
  // The rectangle covers pixels 2 to 7, a 6x6 square, whose outline is 4 * 6 - 4 = 20 pixels.
  EXPECT_EQ(s.count(kBlue), 20);     // the outline, each pixel once

  s.fill(kWhite);
  SelectObject(s.dc, GetStockObject(NULL_PEN));
  ASSERT_TRUE(Rectangle(s.dc, 2, 2, 8, 8));
  EXPECT_EQ(s.count(kRed), 25);      // one pixel smaller each way without a pen

  s.fill(kWhite);
  SelectObject(s.dc, pen);
  ASSERT_TRUE(Ellipse(s.dc, 0, 0, 20, 20));
  EXPECT_TRUE(s.is(10, 10, kRed));
  EXPECT_TRUE(s.is(0, 0, kWhite));
  EXPECT_TRUE(s.is(19, 19, kWhite));
  // The ellipse touches the middle of each side of its bounding box and leaves the corners
  // unpainted.
  EXPECT_TRUE(s.is(10, 0, kBlue));
  EXPECT_TRUE(s.is(0, 10, kBlue));

  s.fill(kWhite);
  const POINT triangle[3] = {{0, 0}, {19, 0}, {0, 19}};
  ASSERT_TRUE(Polygon(s.dc, triangle, 3));
  // The sloping side runs along x + y = 19, so (3, 3) lies inside and (15, 15) beyond it.
  EXPECT_TRUE(s.is(3, 3, kRed));
  EXPECT_TRUE(s.is(15, 15, kWhite));
  EXPECT_TRUE(s.is(10, 0, kBlue));

  SelectObject(s.dc, oldPen);
  SelectObject(s.dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

TEST(GdiPens, LinesStopBeforeTheirEndAndStylesAndWidthsShow) {
  MemSurface s(40, 10);
  ASSERT_TRUE(MoveToEx(s.dc, 0, 1, nullptr));
  ASSERT_TRUE(LineTo(s.dc, 10, 1));  // default black pen
  EXPECT_TRUE(s.is(0, 1, kBlack));
  EXPECT_TRUE(s.is(9, 1, kBlack));
  EXPECT_TRUE(s.is(10, 1, kWhite));
  POINT cp;
  GetCurrentPositionEx(s.dc, &cp);
  // The current position moves to the end point although that pixel is not drawn, so a following
  // LineTo would start there and paint the joint once.
  EXPECT_EQ(cp.x, 10);

  HPEN dot = CreatePen(PS_DOT, 1, kBlack);
  HGDIOBJ old = SelectObject(s.dc, dot);
  // With an opaque background the gaps of a styled pen are painted in the background colour;
  // transparent mode leaves them untouched.
  SetBkMode(s.dc, TRANSPARENT);
  MoveToEx(s.dc, 0, 3, nullptr);
  LineTo(s.dc, 40, 3);
  int ink = 0;
  for (int x = 0; x < 40; ++x) ink += s.is(x, 3, kBlack);
  EXPECT_GT(ink, 10);
  EXPECT_LT(ink, 30);

  HPEN wide = CreatePen(PS_SOLID, 3, kRed);
  SelectObject(s.dc, wide);
  MoveToEx(s.dc, 5, 7, nullptr);
  LineTo(s.dc, 30, 7);
  // A 3-pixel pen is centred on the line, so a line on row 7 covers rows 6 to 8.
  EXPECT_TRUE(s.is(15, 6, kRed) && s.is(15, 7, kRed) && s.is(15, 8, kRed));
  EXPECT_TRUE(s.is(15, 5, kWhite) && s.is(15, 9, kWhite));

  SelectObject(s.dc, GetStockObject(NULL_PEN));
  s.fill(kWhite);
  LineTo(s.dc, 0, 0);
  EXPECT_EQ(s.count(kWhite), 400);
  // The variable old holds the pen that was there before the dotted one, so selecting it leaves
  // neither created pen in use when they are deleted.
  SelectObject(s.dc, old);
  DeleteObject(dot);
  DeleteObject(wide);
}

TEST(GdiPens, RubberBandWithNotDrawnTwiceRestoresThePixels) {
  MemSurface s(30, 30);
  // The unsigned product wraps and scatters the values, so neighbouring pixels differ and a pixel
  // restored from the wrong place would show.
  for (int i = 0; i < 900; ++i) s.bits[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
  std::vector<std::uint32_t> before(s.bits, s.bits + 900);
  SetROP2(s.dc, R2_NOT);
  HGDIOBJ oldBrush = SelectObject(s.dc, GetStockObject(NULL_BRUSH));
  // A pixel where the outline and the line cross is inverted twice within one pass. Both passes
  // flip each pixel equally often, so together they always make an even number of flips. The
  // MoveToEx is needed in each pass, because LineTo leaves the position at (29, 17).
  auto band = [&] {
    Rectangle(s.dc, 3, 4, 25, 20);
    MoveToEx(s.dc, 0, 0, nullptr);
    LineTo(s.dc, 29, 17);
  };
  band();
  EXPECT_NE(std::vector<std::uint32_t>(s.bits, s.bits + 900), before);
  EXPECT_EQ(s.px(3, 4), ~before[4 * 30 + 3] & 0xFFFFFF);
  EXPECT_EQ(s.px(10, 10), before[10 * 30 + 10]);  // hollow inside
  band();
  EXPECT_EQ(std::vector<std::uint32_t>(s.bits, s.bits + 900), before);
  SelectObject(s.dc, oldBrush);
}

TEST(GdiBrushes, PatternBrushesAndRectHelpers) {
  MemSurface s(16, 16);
  // A monochrome 2x2 pattern: 0 bits in the text colour, 1 bits in the
  // background colour.
  const WORD rows[2] = {0x0040, 0x0080};  // row 0: 01, row 1: 10 (first byte of each word)
  // Rows of the bitmap data are word-aligned and the high bit is the leftmost pixel. In memory
  // 0x0040 begins with byte 0x40, whose top two bits are 01, and 0x0080 gives 10.
  HBITMAP pattern = CreateBitmap(2, 2, 1, 1, rows);
  HBRUSH patterned = CreatePatternBrush(pattern);
  // The brush itself holds no colours for its monochrome pattern; they come from the DC it paints
  // on, which is why they can be set after the brush is made.
  SetTextColor(s.dc, kBlack);
  SetBkColor(s.dc, kGreen);
  HGDIOBJ old = SelectObject(s.dc, patterned);
  PatBlt(s.dc, 0, 0, 4, 2, PATCOPY);
  EXPECT_TRUE(s.is(0, 0, kBlack));
  EXPECT_TRUE(s.is(1, 0, kGreen));
  EXPECT_TRUE(s.is(0, 1, kGreen));
  EXPECT_TRUE(s.is(2, 0, kBlack));  // tiled

  s.fill(kWhite);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT frame{2, 2, 6, 6};
  FrameRect(s.dc, &frame, red);
  // The frame is one pixel wide: a 4x4 square has 4 * 4 - 4 = 12 edge pixels. InvertRect then
  // flips all 16, turning those 12 from red to cyan and the 4 white inner ones black.
  EXPECT_EQ(s.count(kRed), 12);
  InvertRect(s.dc, &frame);
  EXPECT_EQ(s.count(RGB(0, 255, 255)), 12);
  EXPECT_EQ(s.count(kBlack), 4);
  SelectObject(s.dc, old);
  DeleteObject(patterned);
  DeleteObject(pattern);
  DeleteObject(red);
}

TEST(GdiRegions, CombineModesAndQueries) {
  // CombineRgn writes into an existing region, so out is created empty first. Regions a and b
  // overlap in pixels 5 to 9 both ways: (0, 0) is only in a, (7, 7) in both, (12, 12) only in b.
  // Only the overlap is a single rectangle, hence SIMPLEREGION for RGN_AND alone.
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), out = CreateRectRgn(0, 0, 0, 0);
  struct Case { int mode; bool in00, in77, in1212; int type; } cases[] = {
      {RGN_AND, false, true, false, SIMPLEREGION},
      {RGN_OR, true, true, true, COMPLEXREGION},
      {RGN_XOR, true, false, true, COMPLEXREGION},
      {RGN_DIFF, true, false, false, COMPLEXREGION},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.type) << c.mode;
    EXPECT_EQ(PtInRegion(out, 0, 0) != 0, c.in00) << c.mode;
    EXPECT_EQ(PtInRegion(out, 7, 7) != 0, c.in77) << c.mode;
    EXPECT_EQ(PtInRegion(out, 12, 12) != 0, c.in1212) << c.mode;
  }
  RECT box;
  CombineRgn(out, a, b, RGN_OR);
  EXPECT_EQ(GetRgnBox(out, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.bottom, 15);
  EXPECT_FALSE(PtInRegion(out, 10, 0));  // right and bottom edges are outside
  // Subtracting a region from itself leaves nothing, which is reported as NULLREGION, a valid
  // result distinct from ERROR.
  CombineRgn(out, a, a, RGN_DIFF);
  EXPECT_EQ(GetRgnBox(out, &box), NULLREGION);
  EXPECT_EQ(CombineRgn(nullptr, a, b, RGN_OR), ERROR);
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(out);
}

TEST(GdiRegions, ClipRegionsLimitDrawing) {
  MemSurface s(20, 20);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT all{0, 0, 20, 20};
  HRGN rgn = CreateRectRgn(0, 0, 10, 10);
  EXPECT_EQ(SelectClipRgn(s.dc, rgn), SIMPLEREGION);
  DeleteObject(rgn);  // the DC keeps its own copy
  EXPECT_EQ(ExcludeClipRect(s.dc, 2, 2, 4, 4), COMPLEXREGION);
  FillRect(s.dc, &all, red);
  EXPECT_TRUE(s.is(0, 0, kRed));
  EXPECT_TRUE(s.is(9, 9, kRed));
  EXPECT_TRUE(s.is(10, 10, kWhite));
  EXPECT_TRUE(s.is(3, 3, kWhite));
  // The clip is 10 * 10 pixels less the excluded 2 * 2 hole, so 96 remain. The clip box below is
  // the bounding rectangle and ignores the hole.
  EXPECT_EQ(s.count(kRed), 96);
  RECT box;
  EXPECT_EQ(GetClipBox(s.dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.right, 10);

  s.fill(kWhite);
  // This narrows the current clip and does not replace it: columns 5 to 9 and rows 0 to 9 remain,
  // 50 pixels, and the hole at columns 2 and 3 drops out.
  IntersectClipRect(s.dc, 5, 0, 20, 20);
  FillRect(s.dc, &all, red);
  EXPECT_EQ(s.count(kRed), 50);
  EXPECT_TRUE(s.is(4, 1, kWhite));
  EXPECT_TRUE(s.is(5, 1, kRed));

  // Save, clear the clip, restore: the clip comes back.
  int saved = SaveDC(s.dc);
  // A null region removes the clip altogether, so the next fill reaches all 20 * 20 pixels.
  SelectClipRgn(s.dc, nullptr);
  s.fill(kWhite);
  FillRect(s.dc, &all, red);
  EXPECT_EQ(s.count(kRed), 400);
  ASSERT_TRUE(RestoreDC(s.dc, saved));
  s.fill(kWhite);
  FillRect(s.dc, &all, red);
  EXPECT_EQ(s.count(kRed), 50);
  DeleteObject(red);
}

TEST(GdiMapping, AnisotropicScalesAndConvertsBothWays) {
  MemSurface s(100, 100);
  EXPECT_EQ(SetMapMode(s.dc, MM_ANISOTROPIC), MM_TEXT);
  // Device x is x * 200 / 100 + 10 and device y is y * 50 / 100 + 20. The 10x10 square becomes 20
  // wide and 5 high, from (10, 20) to (29, 24). The mapping mode has to be set first, since
  // MM_TEXT ignores extents.
  SetWindowExtEx(s.dc, 100, 100, nullptr);
  SetViewportExtEx(s.dc, 200, 50, nullptr);
  SetViewportOrgEx(s.dc, 10, 20, nullptr);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT r{0, 0, 10, 10};
  FillRect(s.dc, &r, red);
  EXPECT_EQ(s.count(kRed), 20 * 5);
  EXPECT_TRUE(s.is(10, 20, kRed));
  EXPECT_TRUE(s.is(29, 24, kRed));
  EXPECT_TRUE(s.is(30, 24, kWhite));

  POINT p[2] = {{10, 10}, {50, 40}};
  ASSERT_TRUE(LPtoDP(s.dc, p, 2));
  EXPECT_EQ(p[0].x, 30);
  EXPECT_EQ(p[0].y, 25);
  // 50 * 2 + 10 = 110 and 40 / 2 + 20 = 40. DPtoLP undoes the same steps: (40 - 20) * 2 gives 40
  // again.
  EXPECT_EQ(p[1].x, 110);
  EXPECT_EQ(p[1].y, 40);
  ASSERT_TRUE(DPtoLP(s.dc, p, 2));
  EXPECT_EQ(p[0].x, 10);
  EXPECT_EQ(p[1].y, 40);

  // Printing scale: DPI ratio through MulDiv.
  EXPECT_EQ(MulDiv(96, 600, 96), 600);
  EXPECT_EQ(MulDiv(10, 72, 96), 8);  // 7.5 rounds up
  // Halves round away from zero, so -7.5 becomes -8. A zero divisor returns -1 instead of
  // faulting.
  EXPECT_EQ(MulDiv(-10, 72, 96), -8);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);

  // Extents do not change in MM_TEXT.
  SetMapMode(s.dc, MM_TEXT);
  SetWindowExtEx(s.dc, 5, 5, nullptr);
  SIZE e;
  GetWindowExtEx(s.dc, &e);
  EXPECT_EQ(e.cx, 1);
  DeleteObject(red);
}

TEST(GdiObjects, SelectionStockObjectsAndSavedStates) {
  MemSurface s(4, 4);
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ previous = SelectObject(s.dc, red);
  EXPECT_EQ(previous, GetStockObject(WHITE_BRUSH));
  // SelectObject returns the object it replaces, so this both checks the selection and frees the
  // red brush for deletion.
  EXPECT_EQ(SelectObject(s.dc, previous), red);
  EXPECT_EQ(GetObjectType(red), OBJ_BRUSH);
  EXPECT_EQ(GetObjectType(s.dc), OBJ_MEMDC);
  LOGBRUSH lb{};
  EXPECT_EQ(GetObject(red, sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbColor, kRed);
  EXPECT_TRUE(DeleteObject(red));
  // The handle is dead after the first delete, so a second one fails.
  EXPECT_FALSE(DeleteObject(red));
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));  // stock objects stay
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), OBJ_PEN);

  // A bitmap selected into a DC is not deleted, nor selected into a second DC.
  EXPECT_FALSE(DeleteObject(s.bitmap));
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(other, s.bitmap), nullptr);
  DeleteDC(other);

  SetTextColor(s.dc, kBlue);
  SetBkMode(s.dc, TRANSPARENT);
  int level = SaveDC(s.dc);
  EXPECT_EQ(level, 1);
  SetTextColor(s.dc, kGreen);
  SetBkMode(s.dc, OPAQUE);
  SaveDC(s.dc);
  SetTextColor(s.dc, kRed);
  // A negative level counts back from the newest save: -2 skips the green, opaque state and
  // restores the first one, blue and transparent. Both saved states are discarded on the way.
  EXPECT_TRUE(RestoreDC(s.dc, -2));
  EXPECT_EQ(GetTextColor(s.dc), kBlue);
  EXPECT_EQ(GetBkMode(s.dc), TRANSPARENT);
  EXPECT_FALSE(RestoreDC(s.dc, 1));  // nothing saved any more
  EXPECT_EQ(GetDeviceCaps(s.dc, LOGPIXELSY), 96);
}

TEST(GdiScreen, ScreenDcAnswersTheDesktopAndReadsItBack) {
  HDC screen = vistrel::win32::makeScreenDC();
  auto& desk = vistrel::desktop::desktop();
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), desk.width());
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), desk.height());
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), desk.bitsPerPixel());
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, 0);
  vistrel::desktop::Surface composed;
  // Composing into a separate surface gives the expected pixels without going through the screen
  // DC that is being checked.
  desk.compose(composed);
  MemSurface copy(4, 4, kBlack);
  ASSERT_TRUE(BitBlt(copy.dc, 0, 0, 4, 4, screen, 0, 0, SRCCOPY));
  EXPECT_EQ(copy.px(0, 0), composed.pixel(0, 0));
  std::uint32_t c = composed.pixel(3, 3);
  // The surface word has red in its high byte, so it is split and rebuilt as a COLORREF to match
  // what GetPixel returns.
  EXPECT_EQ(GetPixel(screen, 3, 3), RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
  vistrel::win32::destroyDC(screen);
}

}  // namespace

}  // namespace gdi_draw_test
