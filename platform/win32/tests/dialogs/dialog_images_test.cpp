// A small dialog on the screen, and bitmaps, icons and cursors loaded from
// the program's resources.
#include <filesystem>

#include "dialog_support.h"
#include "win32/machine.h"

namespace dialog_images_test {

using namespace vistrel::test;
namespace res = vistrel::win32::res;

namespace {

// A COLORREF keeps red in its low byte, while surfaces and the pixel constants here use 0xRRGGBB.
// Swapping the outer bytes turns RGB(255, 0, 0), which is 0x0000FF, into 0xFF0000; the top byte is
// dropped.
std::uint32_t rgbOf(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

TEST_F(Win32Dialog, ASmallDialogOnTheScreen) {
  templates({{600, R"(dialog 600
  caption "Shot"
  at 20 20
  size 100 50
  style WS_POPUP|WS_CAPTION|WS_VISIBLE|DS_ABSALIGN
  control DlgProbe 1 "" 10 10 30 12 WS_TABSTOP
end
)"}});
  HWND d = modeless(600);
  ASSERT_NE(d, nullptr);
  pumpDialog(d);
  RECT client;
  GetClientRect(d, &client);
  POINT origin{0, 0};
  // The composed surface is read in screen coordinates, so the client corner is converted before
  // it is used as the base for the samples.
  ClientToScreen(d, &origin);
  RECT win;
  GetWindowRect(d, &win);
  vistrel::desktop::Surface screen;
  vistrel::desktop::desktop().compose(screen);
  // The client area is the dialog face; the caption bar above it is not.
  std::uint32_t face = rgbOf(GetSysColor(COLOR_3DFACE));
  // The two samples sit near opposite corners of the client area, clear of the control that starts
  // at (10, 10) dialog units.
  EXPECT_EQ(screen.pixel(origin.x + client.right - 3, origin.y + client.bottom - 3), face);
  EXPECT_EQ(screen.pixel(origin.x + 2, origin.y + 2), face);
  EXPECT_NE(screen.pixel((win.left + win.right) / 2 + 40, origin.y - GetSystemMetrics(SM_CYCAPTION) / 2), face);
  std::string png = (std::filesystem::path(vistrel::win32::homeDir()) / "small_dialog.png").string();
  ASSERT_TRUE(vistrel::desktop::desktop().saveScreenPng(png));
  // Only shows that an image of some substance was written; the picture's content is checked
  // through the surface above.
  EXPECT_GT(std::filesystem::file_size(png), 100u);
}

// A 32-bpp BMP file: `px(x, y)` gives 0xAARRGGBB, rows written bottom-up.
template <class F>
std::vector<unsigned char> bmp32(int w, int h, F px) {
  // Pixels of four bytes keep the rows at a multiple of four, so no row padding is counted. An 8
  // by 4 picture has 128 bytes of pixels after the two headers.
  std::vector<unsigned char> out(kBitmapFileHeaderBytes + kBitmapInfoHeaderBytes + static_cast<size_t>(w) * h * 4);
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfSize = static_cast<DWORD>(out.size());
  fh.bfOffBits = kBitmapFileHeaderBytes + kBitmapInfoHeaderBytes;
  BITMAPINFOHEADER ih{};
  ih.biSize = kBitmapInfoHeaderBytes;
  ih.biWidth = w;
  // A positive height marks the rows as stored from the bottom up, which the loop below must
  // match.
  ih.biHeight = h;
  ih.biPlanes = 1;
  ih.biBitCount = 32;
  // The headers are written field by field into the file layout; a plain copy of the structs could
  // carry padding with it.
  vistrel::win32::storeBitmapFileHeader(fh, out.data());
  vistrel::win32::storeBitmapInfoHeader(ih, out.data() + kBitmapFileHeaderBytes);
  unsigned char* p = out.data() + fh.bfOffBits;
  // Starts with the last row, so px still sees y 0 as the top of the picture. The bytes go out as
  // blue, green, red and alpha.
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t v = px(x, y);
      *p++ = v & 0xFF;
      *p++ = (v >> 8) & 0xFF;
      *p++ = (v >> 16) & 0xFF;
      *p++ = v >> 24;
    }
  return out;
}

// Registers a small resource pack for each test. An entry is the resource type (1 cursor, 2
// bitmap, 3 icon), a number, a name and the bytes; entries found by name have the number 0.
struct Win32DialogImages : Win32Dialog {
  void SetUp() override {
    Win32Dialog::SetUp();
    // Bitmap: left half red, right half blue. Icon: opaque green top row,
    // half-transparent white elsewhere. Cursor: hot spot (3, 5).
    auto bitmap = bmp32(8, 4, [](int x, int) { return x < 4 ? 0xFFFF0000u : 0xFF0000FFu; });
    auto icon = bmp32(4, 4, [](int, int y) { return y == 0 ? 0xFF00FF00u : 0x80FFFFFFu; });
    auto cursor = bmp32(8, 8, [](int, int) { return 0xFF000000u; });
    // A cursor resource begins with its hot spot as two 16-bit words, low byte first, ahead of the
    // image: 3, then 5.
    cursor.insert(cursor.begin(), {3, 0, 5, 0});
    // pack_ belongs to the fixture, so the registered bytes stay in place for the whole test.
    // "Broken" has the right first two bytes but ends long before a file header would.
    pack_ = res::writePack({{2, 0, "Background", bitmap},
                            {2, 1002, "", bitmap},
                            {3, 1003, "", icon},
                            {1, 1004, "", cursor},
                            {2, 0, "Broken", {'B', 'M', 1, 2}}});
    res::registerProgramResources(pack_.data(), pack_.size());
  }
  // A bitmap can be selected into only one device context at a time, so the old one is put back
  // before the context is deleted and b can be used again.
  static std::uint32_t pixelOf(HBITMAP b, int x, int y) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return rgbOf(c);
  }
};

TEST_F(Win32DialogImages, BitmapsLoadByNameOrIdAsDeviceBitmapsOrDibSections) {
  // The pack spells this name "Background"; lookup by name ignores case.
  HBITMAP ddb = LoadBitmapA(nullptr, "BACKGROUND");
  ASSERT_NE(ddb, nullptr);
  BITMAP bm{};
  GetObjectA(ddb, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 8);
  EXPECT_EQ(bm.bmHeight, 4);
  // A device bitmap gives no pointer to its pixels, unlike the DIB section loaded below.
  EXPECT_EQ(bm.bmBits, nullptr);
  EXPECT_EQ(pixelOf(ddb, 1, 0), 0xFF0000u);
  EXPECT_EQ(pixelOf(ddb, 6, 3), 0x0000FFu);
  HBITMAP dib = static_cast<HBITMAP>(LoadImageA(nullptr, MAKEINTRESOURCEA(1002), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  ASSERT_NE(dib, nullptr);
  DIBSECTION ds{};
  // The full DIBSECTION size is returned only for a DIB section; for a device bitmap GetObject
  // fills in just the BITMAP.
  ASSERT_EQ(GetObjectA(dib, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_NE(ds.dsBm.bmBits, nullptr);
  EXPECT_EQ(pixelOf(dib, 0, 3), 0xFF0000u);
  // The 8 by 4 source is doubled in width and halved in height, so column 15 comes from the blue
  // right half.
  HBITMAP stretched = static_cast<HBITMAP>(LoadImageA(nullptr, "Background", IMAGE_BITMAP, 16, 2, 0));
  GetObjectA(stretched, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 16);
  EXPECT_EQ(pixelOf(stretched, 15, 1), 0x0000FFu);
  for (HBITMAP b : {ddb, dib, stretched}) DeleteObject(b);
  // Missing and damaged entries.
  EXPECT_EQ(LoadBitmapA(nullptr, "Nothing"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  // The entry exists but cannot be decoded, so the error differs from that of a missing name.
  EXPECT_EQ(LoadBitmapA(nullptr, "Broken"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);
}

TEST_F(Win32DialogImages, IconsAndCursorsComeFromTheResourcesAndDrawWithAlpha) {
  HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(1003));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(1003)), icon) << "shared like the system's";
  EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr) << "system icons still load";
  HICON wide = static_cast<HICON>(LoadImageA(nullptr, MAKEINTRESOURCEA(1003), IMAGE_ICON, 35, 20, 0));
  ICONINFO info{};
  // GetIconInfo hands out new bitmaps that the caller must delete. They are released before info
  // is filled again for the cursor.
  ASSERT_TRUE(GetIconInfo(wide, &info));
  BITMAP bm{};
  GetObjectA(info.hbmColor, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 35);
  EXPECT_EQ(bm.bmHeight, 20);
  EXPECT_TRUE(info.fIcon);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);

  HCURSOR cursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(1004));
  ASSERT_NE(cursor, nullptr);
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 3u);
  EXPECT_EQ(info.yHotspot, 5u);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1011)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);

  // On black: the opaque row is green, the rest half white.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateBitmap(6, 6, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  RECT all{0, 0, 6, 6};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // A width and height of 0 without DI_DEFAULTSIZE mean the icon's own size, so the 4 by 4 icon
  // covers 1 to 4 both ways and leaves (0, 0) and (5, 5) black.
  ASSERT_TRUE(DrawIconEx(dc, 1, 1, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(rgbOf(GetPixel(dc, 1, 1)), 0x00FF00u);
  std::uint32_t half = rgbOf(GetPixel(dc, 2, 3));
  // Target (2, 3) is icon pixel (1, 2), below the opaque row. White at alpha 0x80 over black gives
  // about 0x80; the margin of 2 allows for rounding.
  EXPECT_NEAR(static_cast<int>(half & 0xFF), 0x80, 2);
  EXPECT_EQ(rgbOf(GetPixel(dc, 5, 5)), 0u) << "outside the icon";
  EXPECT_EQ(rgbOf(GetPixel(dc, 0, 0)), 0u);
  // A bitmap cannot be deleted while it is selected, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  // The address of a local rectangle serves as a handle that is not an icon.
  EXPECT_FALSE(DrawIconEx(dc, 0, 0, reinterpret_cast<HICON>(&all), 0, 0, 0, nullptr, DI_NORMAL));
}

TEST_F(Win32DialogImages, IconsMadeFromBitmapsKeepAlphaOrMask) {
  // A device bitmap with a mask: mask bits set are transparent.
  HBITMAP colour = CreateBitmap(2, 1, 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, colour);
  SetPixel(dc, 0, 0, RGB(255, 0, 0));
  SetPixel(dc, 1, 0, RGB(255, 0, 0));
  // Takes the finished picture out of the context before the icon is built from it; the same
  // context later holds the drawing target.
  SelectObject(dc, old);
  // The highest bit is the leftmost pixel, so 0x40, binary 01000000, leaves pixel 0 opaque and
  // masks pixel 1. Rows passed to CreateBitmap are padded to 16 bits, hence the second byte.
  const BYTE maskBits[2] = {0x40, 0};  // second pixel transparent
  HBITMAP mask = CreateBitmap(2, 1, 1, 1, maskBits);
  ICONINFO info{TRUE, 0, 0, mask, colour};
  HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(icon, nullptr);
  HBITMAP target = CreateBitmap(2, 1, 1, 32, nullptr);
  old = SelectObject(dc, target);
  // A blue ground under a red icon makes the two results differ: red where the icon is drawn, blue
  // where the mask lets the ground through.
  SetPixel(dc, 0, 0, RGB(0, 0, 255));
  SetPixel(dc, 1, 0, RGB(0, 0, 255));
  ASSERT_TRUE(DrawIcon(dc, 0, 0, icon));
  EXPECT_EQ(rgbOf(GetPixel(dc, 0, 0)), 0xFF0000u);
  EXPECT_EQ(rgbOf(GetPixel(dc, 1, 0)), 0x0000FFu);
  SelectObject(dc, old);
  // CreateIconIndirect copies both bitmaps, so the originals remain the caller's to delete.
  for (HBITMAP b : {colour, mask, target}) DeleteObject(b);
  DeleteDC(dc);
  EXPECT_EQ(CreateIconIndirect(nullptr), nullptr);
}

}  // namespace

}  // namespace dialog_images_test
