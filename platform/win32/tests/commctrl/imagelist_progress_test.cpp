// Image lists (strips, colour keys, transparency) and the progress bar.
#include <cstdint>
#include <vector>

#include "cc_support.h"
#include "win32/dialog.h"

namespace imagelist_progress_test {

using namespace vistrel::test::cc;
namespace desktop = vistrel::desktop;

namespace {

// A memory DC over a 32-bpp bitmap filled with `fill`.
struct Canvas {
  // The DC and the bitmap belong to the canvas. `old` is the bitmap the DC came with, kept so that
  // it can be put back.
  HDC dc;
  HBITMAP bm;
  HGDIOBJ old;
  Canvas(int w, int h, COLORREF fill) {
    dc = CreateCompatibleDC(nullptr);
    bm = makeDib(w, h, [&](int, int) { return fill; });
    old = SelectObject(dc, bm);
  }
  ~Canvas() {
    // The order matters: the bitmap has to be out of the DC before it is deleted.
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
  COLORREF at(int x, int y) { return GetPixel(dc, x, y); }
};

// The squares drawn in the strip have no green at all, so the key never matches a pixel that
// should stay visible.
constexpr COLORREF kKey = RGB(0, 255, 0);

}  // namespace

TEST(CommCtrlImageList, AStripIsCutIntoImagesAndTheColourKeyDrawsTransparent) {
  // Six 16x16 images: image i is a square of colour (i*40, 0, 200) on a
  // green key with a 4-pixel border.
  HBITMAP strip = makeDib(16 * 6 + 5, 16, [](int x, int y) {
    // Only columns and rows 4 to 11 of each image carry its colour; the rest is key.
    int i = x / 16, ix = x % 16;
    return (ix < 4 || ix >= 12 || y < 4 || y >= 12) ? kKey : RGB(i * 40, 0, 200);
  });
  // The list starts with room for six images, so the second strip below also makes it grow.
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 6, 1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ImageList_AddMasked(list, strip, kKey), 0);
  EXPECT_EQ(ImageList_GetImageCount(list), 6);  // the 5 extra pixels make no image
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(cy, 16);
  EXPECT_EQ(ImageList_AddMasked(list, strip, kKey), 6);  // a second strip appends

  // The key area shows the list's background colour only if one is set and the style is
  // ILD_NORMAL. With CLR_NONE or ILD_TRANSPARENT the canvas stays visible there.
  struct Case {
    UINT style;
    COLORREF bk;
    COLORREF corner;  // expected at (1, 1) over a white canvas
  } cases[] = {
      {ILD_NORMAL, CLR_NONE, RGB(255, 255, 255)},
      {ILD_TRANSPARENT, RGB(10, 20, 30), RGB(255, 255, 255)},
      {ILD_NORMAL, RGB(10, 20, 30), RGB(10, 20, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    ImageList_SetBkColor(list, c.bk);
    Canvas canvas(40, 40, RGB(255, 255, 255));
    // The image is drawn at (10, 10), so canvas point (11, 11) is its point (1, 1), in the key
    // border, and (18, 18) is its point (8, 8), in the square. Image 3 has red 3 * 40 = 120.
    ASSERT_TRUE(ImageList_Draw(list, 3, canvas.dc, 10, 10, c.style));
    EXPECT_EQ(canvas.at(11, 11), c.corner);
    EXPECT_EQ(canvas.at(18, 18), RGB(120, 0, 200));  // image 3's square
    EXPECT_EQ(canvas.at(5, 5), RGB(255, 255, 255));   // outside the image
  }
  // Setting the colour returns the one before it, here left by the last case.
  EXPECT_EQ(ImageList_SetBkColor(list, CLR_NONE), RGB(10, 20, 30));
  // Two strips made twelve images, so 11 is the last index and 12 is refused.
  EXPECT_FALSE(ImageList_Draw(list, 12, nullptr, 0, 0, ILD_NORMAL));
  EXPECT_TRUE(ImageList_Remove(list, 0));
  EXPECT_EQ(ImageList_GetImageCount(list), 11);
  EXPECT_TRUE(ImageList_RemoveAll(list));
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  EXPECT_TRUE(ImageList_Destroy(list));
  // The handle is no longer valid after the first call, and the second must report that.
  EXPECT_FALSE(ImageList_Destroy(list));
  DeleteObject(strip);
}

TEST(CommCtrlImageList, AMaskBitmapAndTheUnmaskedFormAndBadArguments) {
  HBITMAP image = makeDib(8, 8, [](int, int) { return RGB(200, 100, 50); });
  // White in a mask means transparent and black means opaque, so the left half of the image is
  // masked out.
  HBITMAP mask = makeDib(8, 8, [](int x, int) { return x < 4 ? RGB(255, 255, 255) : RGB(0, 0, 0); });
  HIMAGELIST masked = ImageList_Create(8, 8, ILC_COLOR32 | ILC_MASK, 1, 1);
  HIMAGELIST plain = ImageList_Create(8, 8, ILC_COLOR32, 1, 1);
  ASSERT_EQ(ImageList_Add(masked, image, mask), 0);
  ASSERT_EQ(ImageList_Add(plain, image, mask), 0);  // without ILC_MASK the mask is ignored
  // Blue does not occur in the image, so a blue pixel after drawing means that nothing was painted
  // there. Point (1, 1) lies in the masked half and (6, 1) in the opaque one.
  Canvas a(8, 8, RGB(0, 0, 255)), b(8, 8, RGB(0, 0, 255));
  ImageList_Draw(masked, 0, a.dc, 0, 0, ILD_TRANSPARENT);
  ImageList_Draw(plain, 0, b.dc, 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(a.at(1, 1), RGB(0, 0, 255));
  EXPECT_EQ(a.at(6, 1), RGB(200, 100, 50));
  EXPECT_EQ(b.at(1, 1), RGB(200, 100, 50));
  // Bad input gives a plain failure value: null for a list without width, -1 for a missing image
  // and a count of 0 for a null list.
  EXPECT_EQ(ImageList_Create(0, 16, ILC_COLOR32, 1, 1), nullptr);
  EXPECT_EQ(ImageList_Add(masked, nullptr, nullptr), -1);
  EXPECT_EQ(ImageList_GetImageCount(nullptr), 0);
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_USEREX_CLASSES};
  EXPECT_TRUE(InitCommonControlsEx(&icc));
  ImageList_Destroy(masked);
  ImageList_Destroy(plain);
  DeleteObject(image);
  DeleteObject(mask);
}

TEST(CommCtrlImageList, IconsGoInAndComeOutWithTheirTransparency) {
  // An 8x8 icon whose left half is transparent (alpha 0).
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 8;
  bi.bmiHeader.biHeight = -8;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP colour = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* px = static_cast<std::uint32_t*>(bits);
  // The top byte is alpha. Columns 0 to 3 are fully transparent and columns 4 to 7 are opaque
  // green.
  for (int i = 0; i < 64; ++i) px[i] = (i % 8) < 4 ? 0x00000000u : 0xFF00FF00u;
  // No mask bitmap is given, so the transparency can come only from the alpha of the colour
  // bitmap.
  ICONINFO ii{};
  ii.fIcon = TRUE;
  ii.hbmColor = colour;
  HICON icon = CreateIconIndirect(&ii);
  ASSERT_NE(icon, nullptr);
  HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR32 | ILC_MASK, 1, 1);
  EXPECT_EQ(ImageList_AddIcon(list, icon), 0);
  // Replacing an image keeps its index. Index 5 does not exist in a list of one image, so it is
  // refused and not appended.
  EXPECT_EQ(ImageList_ReplaceIcon(list, 0, icon), 0);
  EXPECT_EQ(ImageList_ReplaceIcon(list, 5, icon), -1);
  Canvas canvas(8, 8, RGB(255, 0, 0));
  ImageList_Draw(list, 0, canvas.dc, 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(canvas.at(1, 1), RGB(255, 0, 0));
  EXPECT_EQ(canvas.at(6, 1), RGB(0, 255, 0));
  // The icon taken out goes into a fresh list and is drawn again, which shows that the transparent
  // half survives the way in both directions.
  HICON back = ImageList_GetIcon(list, 0, ILD_NORMAL);
  ASSERT_NE(back, nullptr);
  HIMAGELIST again = ImageList_Create(8, 8, ILC_COLOR32 | ILC_MASK, 1, 1);
  EXPECT_EQ(ImageList_AddIcon(again, back), 0);
  Canvas second(8, 8, RGB(255, 0, 0));
  ImageList_Draw(again, 0, second.dc, 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(second.at(1, 1), RGB(255, 0, 0));
  EXPECT_EQ(second.at(6, 1), RGB(0, 255, 0));
  // An icon from ImageList_GetIcon belongs to the caller, so both icons are destroyed here.
  DestroyIcon(icon);
  DestroyIcon(back);
  DeleteObject(colour);
  ImageList_Destroy(list);
  ImageList_Destroy(again);
}

class CommCtrlProgress : public CommCtrl {};

TEST_F(CommCtrlProgress, MessagesKeepThePositionInsideTheRange) {
  HWND bar = make(PROGRESS_CLASSA, 0, 10, 10, 200, 20);
  ASSERT_NE(bar, nullptr);
  // The steps run on one bar and each starts from the state the last one left, so their order
  // matters. `result` is the message's own answer, for the setting messages the value before the
  // change. `posAfter` is read back separately.
  struct Step {
    UINT msg;
    WPARAM w;
    LPARAM l;
    LRESULT result;
    int posAfter;
  } steps[] = {
      {PBM_SETRANGE, 0, MAKELPARAM(0, 20), MAKELRESULT(0, 100), 0},
      {PBM_SETPOS, 5, 0, 0, 5},
      {PBM_SETPOS, 50, 0, 5, 20},    // clamped to the high end
      {PBM_DELTAPOS, static_cast<WPARAM>(-30), 0, 20, 0},
      {PBM_SETSTEP, 8, 0, 10, 0},
      {PBM_STEPIT, 0, 0, 0, 8},
      {PBM_STEPIT, 0, 0, 8, 16},
      {PBM_STEPIT, 0, 0, 16, 4},     // past the end: again from the low end
      {PBM_SETRANGE32, 0, 200000, MAKELRESULT(0, 20), 4},
      {PBM_SETPOS, 150000, 0, 4, 150000},
      {PBM_GETRANGE, TRUE, 0, 0, 150000},
      {PBM_GETRANGE, FALSE, 0, 200000, 150000},
  };
  // Examples: -30 from 20 would be -10 and stops at 0. With a step of 8, 16 goes to 24, which is 4
  // past the high end of 20, so the bar continues at 4. PBM_GETRANGE answers the low end for TRUE
  // and the high end for FALSE.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.msg);
    EXPECT_EQ(SendMessageA(bar, s.msg, s.w, s.l), s.result);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), s.posAfter);
  }
  PBRANGE r{};
  // With a record in lParam the same message also fills in both ends of the range.
  SendMessageA(bar, PBM_GETRANGE, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.iLow, 0);
  EXPECT_EQ(r.iHigh, 200000);
}

TEST_F(CommCtrlProgress, TheBarFillsItsShareInTheHighlightColour) {
  HWND bar = make(PROGRESS_CLASSA, 0, 10, 10, 200, 20);
  // PBM_SETRANGE32 takes the low end in wParam and the high end in lParam, where PBM_SETRANGE
  // packs both into lParam as 16-bit halves.
  SendMessageA(bar, PBM_SETRANGE32, 0, 100);
  SendMessageA(bar, PBM_SETPOS, 25, 0);
  desktop::Surface s;
  shot("progress", s);
  COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
  // A COLORREF has red in its low byte and the composed screen has blue there, so the channels are
  // put together anew before comparing.
  std::uint32_t hlPx = (GetRValue(hl) << 16) | (GetGValue(hl) << 8) | GetBValue(hl);
  // A quarter of a bar 200 pixels wide is about 50 pixels: x = 20 is in the filled part and x =
  // 100 well past it.
  EXPECT_EQ(pixel(s, bar, 20, 10), hlPx);
  EXPECT_NE(pixel(s, bar, 100, 10), hlPx);
}

}  // namespace imagelist_progress_test
