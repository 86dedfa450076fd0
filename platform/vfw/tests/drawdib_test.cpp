/*
 * Checks the DrawDib calls by drawing small known pictures and reading the pixels back. A 4 x 4
 * DIB with one colour per quadrant, or a frame taken from a generated AVI file, is stretched onto
 * a memory surface or a window's DC, and the colours, pixel counts or inked box are compared with
 * values worked out from the stretch. Two failure switches drive some of the error cases; they
 * live outside the fixture, which turns both off after each test.
 */
#include <gtest/gtest.h>

#include <vfw.h>

#include <cstring>
#include <vector>

#include "avi_writer.h"
#include "gdi_support.h"
#include "test_home.h"
#include "win32/paths.h"

namespace drawdib_test {

namespace t = vistrel::test;

namespace {

const COLORREF kRed = RGB(220, 20, 20), kGreen = RGB(20, 200, 40), kBlue = RGB(30, 40, 230),
               kWhite = RGB(250, 250, 250), kBack = RGB(1, 2, 3);

// A 4 x 4 picture in quadrants, as a packed DIB (header, colour table,
// bits): red top left, green top right, blue bottom left, white bottom right.
std::vector<BYTE> quadrants(int bits, bool topDown) {
  const COLORREF q[4] = {kRed, kGreen, kBlue, kWhite};
  // At width 4 a row takes 4, 12 or 16 bytes for 8, 24 or 32 bits, so none of these depths needs
  // padding.
  const std::size_t row = t::dibRowBytes(4, bits);
  const int colours = bits == 8 ? 4 : 0;
  std::vector<BYTE> out(40 + colours * 4 + row * 4, 0);
  BITMAPINFOHEADER h = t::dibInfo(4, topDown ? -4 : 4, bits).bmiHeader;
  // The 8-bit table holds 4 entries, not 256, so the header must say so: the bits then start at 40
  // + 4 * 4 = 56. At other depths this is 0 and they start at 40.
  h.biClrUsed = static_cast<DWORD>(colours);
  std::memcpy(out.data(), &h, 40);
  for (int i = 0; i < colours; ++i) {
    BYTE* e = out.data() + 40 + 4 * i;
    // DIB colours are stored blue first, while a COLORREF keeps red in its lowest byte. The fourth
    // byte stays zero.
    e[0] = GetBValue(q[i]), e[1] = GetGValue(q[i]), e[2] = GetRValue(q[i]);
  }
  BYTE* pixels = out.data() + 40 + colours * 4;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const int which = (y >= 2) * 2 + (x >= 2);
      // A bottom-up DIB stores its lowest row first, so at 24 bits the top row (y = 0) goes to
      // byte 3 * 12 = 36 of the pixels.
      BYTE* p = pixels + row * (topDown ? y : 3 - y) + x * (bits / 8);
      if (bits == 8) {
        p[0] = static_cast<BYTE>(which);
      } else {
        p[0] = GetBValue(q[which]), p[1] = GetGValue(q[which]), p[2] = GetRValue(q[which]);
      }
    }
  return out;
}

class DrawDibTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT leaves a test early, so a switch left on can't make later tests fail.
  void TearDown() override {
    vistrel::vfw::testing::setDrawDibOpenFails(false);
    vistrel::vfw::testing::setDrawDibDrawFails(false);
  }
  t::TempHome home_;
};

// Every depth and row order lands the right way up, stretched over the
// destination only, and a source rectangle counts from the picture's top.
TEST_F(DrawDibTest, StretchesEveryDepthAndRowOrder) {
  struct Case {
    int bits;
    bool topDown, packed;
  };
  const Case cases[] = {{8, false, false}, {8, true, true}, {24, false, false},
                        {24, true, false}, {24, false, true}, {32, false, false}, {32, true, true}};
  HDRAWDIB hdd = DrawDibOpen();
  ASSERT_NE(hdd, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + (c.topDown ? " top-down" : " bottom-up") + (c.packed ? " packed" : ""));
    std::vector<BYTE> dib = quadrants(c.bits, c.topDown);
    auto* header = reinterpret_cast<LPBITMAPINFOHEADER>(dib.data());
    // Null bits tell DrawDib to find the pixels itself, right behind the header and colour table.
    void* bits = c.packed ? nullptr : dib.data() + 40 + header->biClrUsed * 4;
    t::MemSurface s(60, 60, kBack);
    // Each source pixel becomes 10 x 10, so a quadrant covers 20 x 20 and the points 15 and 45 lie
    // well inside the outer quadrants.
    ASSERT_TRUE(DrawDibDraw(hdd, s.dc, 10, 10, 40, 40, header, bits, 0, 0, 4, 4, 0));
    EXPECT_TRUE(s.is(15, 15, kRed));
    EXPECT_TRUE(s.is(45, 15, kGreen));
    EXPECT_TRUE(s.is(15, 45, kBlue));
    EXPECT_TRUE(s.is(45, 45, kWhite));
    // The box excludes its right and bottom edges: 10 + 40 = 50. Ink in the 10-pixel margin would
    // widen it.
    const RECT ink = s.inkBox(kBack);
    EXPECT_EQ(ink.left, 10);
    EXPECT_EQ(ink.top, 10);
    EXPECT_EQ(ink.right, 50);
    EXPECT_EQ(ink.bottom, 50);

    // The bottom-right quadrant alone, enlarged.
    s.fill(kBack);
    // Source row 2 counted from the top is white. Counted from the bottom of the picture, the same
    // rectangle would pick green, and the count of 20 * 20 = 400 would fail.
    ASSERT_TRUE(DrawDibDraw(hdd, s.dc, 0, 0, 20, 20, header, bits, 2, 2, 2, 2, 0));
    EXPECT_EQ(s.count(kWhite), 400);
  }
  EXPECT_TRUE(DrawDibClose(hdd));
}

// A frame of an AVI file goes straight to DrawDib, as the logo does it.
TEST_F(DrawDibTest, DrawsAFrameOfAnAviFile) {
  std::string host;
  // The writer uses stdio and needs the host's name for the file that the AVI calls open by its
  // Windows path.
  ASSERT_TRUE(vistrel::win32::toHostPath("C:\\logo.avi", host));
  ASSERT_TRUE(t::writeAviFile(host, t::countingAvi(8, 8, 3, 10)));
  PAVISTREAM s = nullptr;
  ASSERT_EQ(AVIStreamOpenFromFileA(&s, "C:\\logo.avi", streamtypeVIDEO, 0, OF_SHARE_EXCLUSIVE, nullptr), AVIERR_OK);
  PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
  ASSERT_NE(g, nullptr);
  auto* frame = static_cast<LPBITMAPINFOHEADER>(AVIStreamGetFrame(g, 2));
  ASSERT_NE(frame, nullptr);
  HDRAWDIB hdd = DrawDibOpen();
  t::MemSurface surface(16, 16, kBack);
  // The frame is a packed DIB owned by the getframe object, so it is drawn before that object is
  // closed.
  ASSERT_TRUE(DrawDibDraw(hdd, surface.dc, 0, 0, 16, 16, frame, nullptr, 0, 0, 8, 8, 0));
  BYTE b, gr, r;
  t::countingColour(2, b, gr, r);
  // Frame 2 is blue 80, green 205, red 30, and fills all 16 * 16 = 256 pixels.
  EXPECT_EQ(surface.count(RGB(r, gr, b)), 256);
  DrawDibClose(hdd);
  AVIStreamGetFrameClose(g);
  AVIStreamRelease(s);
}

TEST_F(DrawDibTest, DrawsIntoAWindowDC) {
  // A popup without a border has a client area of the full 50 x 50, which leaves room for the 40 x
  // 40 picture.
  HWND w = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  std::vector<BYTE> dib = quadrants(24, false);
  HDRAWDIB hdd = DrawDibOpen();
  HDC dc = GetDC(w);
  ASSERT_TRUE(DrawDibDraw(hdd, dc, 0, 0, 40, 40, reinterpret_cast<LPBITMAPINFOHEADER>(dib.data()), nullptr, 0, 0,
                          4, 4, 0));
  EXPECT_EQ(GetPixel(dc, 5, 5), kRed);
  EXPECT_EQ(GetPixel(dc, 35, 35), kWhite);
  ReleaseDC(w, dc);
  DrawDibClose(hdd);
  DestroyWindow(w);
}

TEST_F(DrawDibTest, FailuresDrawNothing) {
  std::vector<BYTE> dib = quadrants(24, false);
  auto* header = reinterpret_cast<LPBITMAPINFOHEADER>(dib.data());
  t::MemSurface s(8, 8, kBack);

  vistrel::vfw::testing::setDrawDibOpenFails(true);
  EXPECT_EQ(DrawDibOpen(), nullptr);
  vistrel::vfw::testing::setDrawDibOpenFails(false);

  HDRAWDIB hdd = DrawDibOpen();
  // Set only after a good open, so the refusal comes from the draw call and not from a bad handle.
  vistrel::vfw::testing::setDrawDibDrawFails(true);
  EXPECT_FALSE(DrawDibDraw(hdd, s.dc, 0, 0, 8, 8, header, nullptr, 0, 0, 4, 4, 0));
  vistrel::vfw::testing::setDrawDibDrawFails(false);
  EXPECT_FALSE(DrawDibDraw(hdd, nullptr, 0, 0, 8, 8, header, nullptr, 0, 0, 4, 4, 0));
  EXPECT_FALSE(DrawDibDraw(hdd, s.dc, 0, 0, 8, 8, nullptr, nullptr, 0, 0, 4, 4, 0));
  EXPECT_EQ(s.count(kBack), 64);
  EXPECT_TRUE(DrawDibClose(hdd));
  // A closed handle is refused by both a second close and a draw, and the surface keeps its 64
  // background pixels.
  EXPECT_FALSE(DrawDibClose(hdd));
  EXPECT_FALSE(DrawDibDraw(hdd, s.dc, 0, 0, 8, 8, header, nullptr, 0, 0, 4, 4, 0));
  EXPECT_EQ(s.count(kBack), 64);
}

}  // namespace

}  // namespace drawdib_test
