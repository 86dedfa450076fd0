// Frames drawn by the display layer on each of its paths, presented and
// read back from the composed screen.
#include <string>

#include "display_fixture.h"

namespace ddraw_draw_test {

namespace {

using namespace display_test;
namespace ddt = vistrel::ddraw::testing;

struct PathCase {
  const char* name;
  int mode;
  bool overlays, yv12;
  bool analogColours;  // the RGB32 main surface converts with the analogue formula
};

const PathCase kPaths[] = {
    {"YV12 surface", 4, true, true, false},   {"YV12 mode on RGB32", 4, true, false, true},
    {"YUY2", 2, true, true, false},           {"RGB24", 3, true, true, false},
    {"YUY2 overlay", 0x20, true, true, false}, {"YV12 overlay", 0x10, true, true, false},
    {"RGB24 overlay", 0x30, true, true, false}, {"GDI", 0xF00, true, true, false},
};

struct Draw : LayerFixture {
  void makePath(const PathCase& p, int vx = 0, int vy = 0, int w = 640, int h = 480) {
    ddt::Driver driver;
    driver.overlays = p.overlays;
    driver.yv12 = p.yv12;
    ddt::setDriver(driver);
    // The overlay's 1024x768 picture is shown over the whole view: a view of
    // that size shows it 1:1.
    if (p.mode & 0xF0 && p.mode != 0xF00) {
      w = 1024;
      h = 768;
    }
    ASSERT_TRUE(make(p.mode, vx, vy, w, h));
  }
  // No see-through key colour is left anywhere in the view.
  void expectNoKey(int vx, int vy, int w, int h) {
    int keys = 0;
    for (int y = 0; y < h; y += 3)
      for (int x = 0; x < w; x += 3)
        if (at(kX + vx + x, kY + vy + y) == IDDraw::kKeyColour) ++keys;
    EXPECT_EQ(keys, 0) << "key colour on screen";
  }
};

// A ramp frame drawn 1:1 shows, on every path, the colours of an independent
// conversion; so the GDI fallback matches the YV12 path within the same
// tolerance.
TEST_F(Draw, EveryPathShowsTheFramesColours) {
  for (const PathCase& p : kPaths) {
    SCOPED_TRACE(p.name);
    delete dd;
    dd = new IDDraw;
    makePath(p, 16, 8);
    Frame f = Frame::ramps(320, 240);
    draw(f, RECT{0, 0, 320, 240}, RECT{0, 0, 320, 240});
    presentAndShoot();
    int worst = 0;
    for (int y = 1; y < 239; y += 7)
      for (int x = 1; x < 319; x += 5) {
        const std::uint32_t want = p.analogColours ? analogYuv(f.y(x, y), f.u(x, y), f.v(x, y))
                                                   : bt601(f.y(x, y), f.u(x, y), f.v(x, y));
        worst = std::max(worst, channelDiff(at(kX + 16 + x, kY + 8 + y), want));
      }
    EXPECT_LE(worst, 3);
    expectNoKey(16, 8, 640, 480);
  }
}

// Four flat quadrants: red, green, blue, white.
Frame quadrants(int w, int h) {
  Frame f(w, h);
  f.fill(0, 0, w / 2, h / 2, 81, 90, 240);
  f.fill(w / 2, 0, w, h / 2, 145, 54, 34);
  f.fill(0, h / 2, w / 2, h, 41, 240, 110);
  f.fill(w / 2, h / 2, w, h, 235, 128, 128);
  return f;
}
void expectQuadrants(LayerFixture& t, int x0, int y0, int w, int h, bool analog = false) {
  auto ref = analog ? analogYuv : bt601;
  const std::uint32_t want[4] = {ref(81, 90, 240), ref(145, 54, 34), ref(41, 240, 110), ref(235, 128, 128)};
  for (int q = 0; q < 4; ++q) {
    const int x = x0 + (q % 2) * w / 2 + w / 4, y = y0 + (q / 2) * h / 2 + h / 4;
    EXPECT_LE(channelDiff(t.at(x, y), want[q]), 4) << "quadrant " << q;
  }
  // Just inside the corners of the picture, and outside it.
  EXPECT_LE(channelDiff(t.at(x0 + 2, y0 + 2), want[0]), 4);
  EXPECT_LE(channelDiff(t.at(x0 + w - 3, y0 + h - 3), want[3]), 4);
}

TEST_F(Draw, ScaledIntoTheTile) {
  for (const PathCase& p : kPaths) {
    SCOPED_TRACE(p.name);
    delete dd;
    dd = new IDDraw;
    makePath(p);
    Frame f = quadrants(352, 288);
    draw(f, RECT{0, 0, 352, 288}, RECT{0, 0, 640, 480});
    presentAndShoot();
    expectQuadrants(*this, kX, kY, 640, 480, p.analogColours);
  }
}

// With the scaled layout an 800x600 tile is composed at 640x480 and shown
// at 800x600.
TEST_F(Draw, ScaledLayoutComposesAtFourFifths) {
  for (const PathCase& p : {kPaths[0], kPaths[2]}) {
    SCOPED_TRACE(p.name);
    delete dd;
    dd = new IDDraw;
    dd->m_bScaledLayout = true;
    makePath(p, 0, 0, 800, 600);
    Frame f = quadrants(352, 288);
    draw(f, RECT{0, 0, 352, 288}, RECT{0, 0, 800, 600}, false, false);
    presentAndShoot();
    expectQuadrants(*this, kX, kY, 800, 600);
  }
}

// Full screen: the 640x480 composition stretched over a 1024x768 view.
TEST_F(Draw, FullScreenStretch) {
  for (const PathCase& p : {kPaths[0], kPaths[3], kPaths[7]}) {
    SCOPED_TRACE(p.name);
    delete dd;
    dd = new IDDraw;
    makePath(p, 0, 0, 1024, 768);
    dd->SetStretch(true);
    Frame f = quadrants(352, 288);
    draw(f, RECT{0, 0, 352, 288}, RECT{0, 0, 640, 480});
    presentAndShoot();
    expectQuadrants(*this, kX, kY, 1024, 768);
  }
}

// The top two lines of a cropped 704-wide frame are not picture.
TEST_F(Draw, CropTopDropsTwoLinesOfBigFramesOnly) {
  const PathCase& p = kPaths[0];
  makePath(p);
  const std::uint32_t red = bt601(81, 90, 240), blue = bt601(41, 240, 110);
  struct {
    int w, h;
    bool crop;
    std::uint32_t top;
  } cases[] = {{704, 480, true, blue}, {704, 480, false, red}, {640, 480, true, red}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + (c.crop ? " crop" : ""));
    Frame f(c.w, c.h);
    f.fill(0, 0, c.w, 2, 81, 90, 240);
    f.fill(0, 2, c.w, c.h, 41, 240, 110);
    draw(f, RECT{0, 0, c.w, c.h}, RECT{0, 0, 640, 480}, c.crop, true, 1);
    presentAndShoot();
    EXPECT_LE(channelDiff(at(kX + 100, kY), c.top), 4);
    EXPECT_LE(channelDiff(at(kX + 100, kY + 240), blue), 4);
  }
}

TEST_F(Draw, OddCoordinatesBecomeEvenOnTheLockingPath) {
  makePath(kPaths[2]);
  Frame f = Frame::ramps(352, 288);
  RECT src{5, 3, 301, 211};
  SIZE s{352, 288};
  dd->DrawImage(dd->m_pMain, f.data(), &s, &src, false, false, true, RECT{0, 0, 320, 240}, 2);
  EXPECT_EQ(src.left, 6);
  EXPECT_EQ(src.top, 4);
  EXPECT_EQ(src.right, 302);
  EXPECT_EQ(src.bottom, 212);
}

// Bad frames and rectangles are refused or cut, never written past a buffer.
TEST_F(Draw, BadInputIsRefusedOrClipped) {
  for (const PathCase& p : {kPaths[0], kPaths[2], kPaths[5], kPaths[7]}) {
    SCOPED_TRACE(p.name);
    delete dd;
    dd = new IDDraw;
    makePath(p);
    Frame f = Frame::ramps(352, 288);
    SIZE s{352, 288}, tiny{1, 1}, huge{4000, 3000};
    RECT src{0, 0, 352, 288};
    dd->DrawImage(target(), nullptr, &s, &src, false, false, true, RECT{0, 0, 320, 240}, 2);
    dd->DrawImage(target(), f.data(), nullptr, &src, false, false, true, RECT{0, 0, 320, 240}, 2);
    dd->DrawImage(target(), f.data(), &tiny, &src, false, false, true, RECT{0, 0, 320, 240}, 2);
    dd->DrawImage(target(), f.data(), &huge, &src, false, false, true, RECT{0, 0, 320, 240}, 2);
    RECT outside{-50, -50, 900, 900};
    dd->DrawImage(target(), f.data(), &s, &outside, false, false, true, RECT{-100, -80, 1500, 1300}, 2);
    RECT partly{300, 250, 400, 300};
    dd->DrawImage(target(), f.data(), &s, &partly, false, false, true, RECT{1000, 700, 1100, 800}, 7);
    const RECT far{-5000, -5000, 5000, 5000};
    dd->FillRect(&far, 1);
    dd->ClearToBlack(&far);
    BYTE out[64 * 64 * 3 / 2];
    EXPECT_FALSE(dd->CopyImageOut(nullptr, RECT{0, 0, 64, 64}));
    EXPECT_FALSE(dd->CopyImageOut(out, RECT{0, 0, 1, 1}));
    presentAndShoot();
  }
}

// CopyImageOut gives back the composed picture in the frames' plane order.
TEST_F(Draw, CopyImageOutReturnsTheComposition) {
  for (const PathCase& p : {kPaths[0], kPaths[2], kPaths[5], kPaths[7]}) {
    SCOPED_TRACE(p.name);
    delete dd;
    dd = new IDDraw;
    makePath(p);
    Frame f = quadrants(320, 240);
    draw(f, RECT{0, 0, 320, 240}, RECT{0, 0, 320, 240});
    presentAndShoot();
    Frame out(160, 120);
    ASSERT_TRUE(dd->CopyImageOut(out.data(), RECT{160, 120, 320, 240}));
    // The white quadrant; then the green one (its chroma tells U from V).
    EXPECT_NEAR(out.y(80, 60), 235, 4);
    ASSERT_TRUE(dd->CopyImageOut(out.data(), RECT{0, 120, 160, 240}));
    EXPECT_NEAR(out.y(80, 60), 41, 4);
    EXPECT_NEAR(out.u(80, 60), 240, 5);
    EXPECT_NEAR(out.v(80, 60), 110, 5);
  }
}

}  // namespace

namespace {

// The largest frame (1920x1200) on the GDI path: converted whole into the
// pixel image before it is scaled into the view.
TEST_F(Draw, LargestFrameOnTheGdiPath) {
  makePath(kPaths[7]);
  Frame f = quadrants(1920, 1200);
  draw(f, RECT{0, 0, 1920, 1200}, RECT{0, 0, 640, 480});
  presentAndShoot();
  expectQuadrants(*this, kX, kY, 640, 480);
}

}  // namespace

namespace {

// The GDI path shows its pictures through DrawDib: every image has its own
// handle, a failing draw leaves the screen alone, and a handle that cannot
// be opened fails the set-up with a stop box even when errors are quiet.
TEST_F(Draw, GdiPathPresentsThroughDrawDib) {
  namespace vt = vistrel::vfw::testing;
  makePath(kPaths[7]);
  for (GdiImage* g : {&dd->m_gdiMain, &dd->m_gdiOSD, &dd->m_gdiPrivacy, &dd->m_gdiTemp})
    EXPECT_NE(g->drawDib, nullptr);
  Frame f = quadrants(640, 480);
  vt::setDrawDibDrawFails(true);
  draw(f, RECT{0, 0, 640, 480}, RECT{0, 0, 640, 480});
  presentAndShoot();
  vt::setDrawDibDrawFails(false);
  EXPECT_GT(channelDiff(at(kX + 160, kY + 120), bt601(81, 90, 240)), 40) << "nothing drawn while DrawDib fails";
  presentAndShoot();
  expectQuadrants(*this, kX, kY, 640, 480);

  IDDraw other;
  ASSERT_TRUE(other.Create(&owner, 0xF00, false, false));
  clearMessageBoxes();
  vt::setDrawDibOpenFails(true);
  const bool made = other.InitSurfaces(RECT{0, 0, 640, 480}, RECT{-1, -1, -1, -1});
  vt::setDrawDibOpenFails(false);
  EXPECT_FALSE(made);
  auto boxes = messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "DrawDibOpen() failed");
  EXPECT_TRUE(boxes[0].type & MB_ICONSTOP);
}

}  // namespace

}  // namespace ddraw_draw_test
