// Frames drawn into the tiles of the split-screen view on a real display
// layer: each tile shows its camera's colour inside a grey frame, tiles
// without a picture stay black, in the GDI and the DirectDraw modes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../display_fixture.h"
#include "display/IDisplay.h"
#include "display/Views.h"
#include "searchcore/FakeSearchCore.h"
#include "tests/support/test_home.h"

namespace tiles_shot_test {

namespace {

using display_test::Frame;

struct TilesShot : display_test::LayerFixture {
  vistrel::test::TempHome home;
  std::unique_ptr<IDisplay> display;

  CMultiView& view() { return display->MultiView(); }
  void makeView(int w, int h) {
    display = std::make_unique<IDisplay>();
    view().m_pDisplay = display.get();
    view().m_pDDraw = dd;
    view().m_rcView = RECT{0, 0, w, h};
  }
  // The frame colour of camera c: a distinct hue per camera.
  static Frame hueFrame(int c) {
    Frame f(352, 288);
    f.fill(0, 0, 352, 288, 120, 60 + 12 * c, 200 - 12 * c);
    return f;
  }
  // Probes the tile: its colour inside, the frame grey on its edge.
  void expectTile(int tile, std::uint32_t want, bool picture) {
    RECT r;
    view().GetTileRect(tile, &r);
    const int cx = kX + (r.left + r.right) / 2, cy = kY + (r.top + r.bottom) / 2;
    SCOPED_TRACE("tile " + std::to_string(tile));
    if (picture)
      EXPECT_LE(display_test::channelDiff(at(cx, cy), want), 24) << std::hex << at(cx, cy) << " want " << want;
    else
      EXPECT_EQ(at(cx, cy), 0u);
    EXPECT_EQ(at(kX + r.left, cy), 0xC0C0C0u);
    EXPECT_EQ(at(cx, kY + r.top), 0xC0C0C0u);
  }
  // A 704x576 frame whose even rows are light and odd rows dark (the other
  // field), its top two lines `top`.
  static Frame fieldsFrame(int top) {
    Frame f(704, 576);
    for (int r = 0; r < 576; ++r) f.fill(0, r, 704, r + 1, r % 2 ? 20 : 200, 128, 128);
    f.fill(0, 0, 704, 2, top, 128, 128);
    return f;
  }

  // Draws the frame into tile 0 and counts the rows of the tile, `margin`
  // inside its edges, whose first pixel column's blue is below `below`.
  int rowsBelow(Frame& f, const RECT& src, bool cropTop, int margin, int below) {
    view().ClearView();
    view().DrawTile(0, f.data(), src, 0, IPPI_INTER_NN, cropTop, SIZE{704, 576});
    presentAndShoot();
    RECT r;
    view().GetTileRect(0, &r);
    int rows = 0;
    for (int y = r.top + margin; y < r.bottom - margin; ++y) rows += (at(kX + 100, kY + y) & 0xFF) < below;
    return rows;
  }
};

}  // namespace

TEST_F(TilesShot, HuePerCameraInFourAndThirtySixTiles) {
  g_appVersion.m_nCameraCount = 16;
  for (int mode : {0xF00, 2, 3, 4, 0x10, 0x20}) {
    SCOPED_TRACE("display mode " + std::to_string(mode));
    vistrel::ddraw::testing::Driver driver;
    driver.overlays = true;
    driver.yv12 = true;
    vistrel::ddraw::testing::setDriver(driver);
    delete dd;
    dd = new IDDraw;
    ASSERT_TRUE(make(mode, 0, 0, 1024, 768));
    makeView(1024, 768);
    for (int screen : {1, 4}) {
      view().LayoutTiles(screen);
      view().ShowCameraPage(0);
      view().ClearView();
      const int drawn = screen == 1 ? 4 : 16;  // 16 cameras: tiles 16..35 stay empty
      for (int t = 0; t < drawn; ++t) {
        Frame f = hueFrame(view().m_tiles[t].nCamera);
        const RECT src{0, 0, 352, 288};
        view().DrawTile(t, f.data(), src, 0, IPPI_INTER_NN, false, SIZE{352, 288});
      }
      presentAndShoot();
      for (int t = 0; t < view().m_nTiles; ++t) {
        const int cam = view().m_tiles[t].nCamera;
        const std::uint32_t want = cam >= 0 ? display_test::bt601(120, 60 + 12 * cam, 200 - 12 * cam) : 0;
        expectTile(t, want, t < drawn);
      }
      int keys = 0;
      for (int y = 0; y < 768; y += 3)
        for (int x = 0; x < 1024; x += 3) keys += at(kX + x, kY + y) == IDDraw::kKeyColour;
      EXPECT_EQ(keys, 0) << "see-through colour on screen";
    }
    display.reset();
  }
}

namespace {

// Pixels of exactly `colour` inside the view rectangle r on the screen.
int CountColour(TilesShot& s, const RECT& r, std::uint32_t colour) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += s.at(TilesShot::kX + x, TilesShot::kY + y) == colour;
  return n;
}

}  // namespace

TEST_F(TilesShot, BlankTilesOfAStoredMapCarryTheirCameraNumber) {
  g_appVersion.m_nCameraCount = 32;
  ASSERT_TRUE(make(0xF00, 0, 0, 640, 480));
  makeView(640, 480);
  for (int i = 0; i < 36; ++i) view().m_tileMaps[1][i] = -1;
  view().m_tileMaps[1][0] = 11;
  view().m_tileMaps[1][3] = 0;
  view().LayoutTiles(1);
  view().SetCustomMap(true);
  view().ClearView();
  presentAndShoot();
  RECT r[4];
  for (int t = 0; t < 4; ++t) view().GetTileRect(t, &r[t]);
  EXPECT_GT(CountColour(*this, r[0], 0x00FF00), 20) << "label 12";
  EXPECT_GT(CountColour(*this, r[3], 0x00FF00), 10) << "label 1";
  EXPECT_EQ(CountColour(*this, r[1], 0x00FF00), 0) << "no camera, no label";
  EXPECT_EQ(at(kX + r[1].left + 40, kY + r[1].top + 40), 0u) << "an empty tile is black";

  // No labels in sequence mode.
  view().SetSequenceMode(true);
  view().ClearView();
  presentAndShoot();
  EXPECT_EQ(CountColour(*this, r[0], 0x00FF00), 0);
}

TEST_F(TilesShot, OutlinedTextOpaqueOnlyOnItsFirstPass) {
  ASSERT_TRUE(make(0xF00, 0, 0, 640, 480));
  makeView(640, 480);
  const RECT box{100, 100, 300, 130};
  for (bool opaque : {true, false}) {
    SCOPED_TRACE(opaque ? "opaque" : "transparent");
    const RECT all{0, 0, 1024, 768};
    dd->FillRect(&all, 0);
    ASSERT_NE(view().BeginOSDDraw(), nullptr);
    view().m_bOpaqueText = opaque;
    ::SetBkColor(view().m_hOSDDC, RGB(255, 0, 0));
    view().DrawText(box, "Camera 12", DT_LEFT, RGB(255, 255, 255));
    view().EndOSDDraw();
    EXPECT_EQ(view().m_hOSDDC, nullptr);
    presentAndShoot();
    const RECT around{95, 95, 305, 135};
    EXPECT_GT(CountColour(*this, around, 0xFFFFFF), 20) << "the text";
    EXPECT_GT(CountColour(*this, around, 0x000000), 20) << "its outline";
    if (opaque)
      EXPECT_GT(CountColour(*this, around, 0xFF0000), 20) << "the background box";
    else
      EXPECT_EQ(CountColour(*this, around, 0xFF0000), 0);
  }
  // Without a context nothing is drawn and nothing fails.
  view().DrawText(box, "x", 0, RGB(255, 255, 255));
  view().FillBlack(box);
  view().DrawBorder(box, RGB(1, 2, 3));
}

TEST_F(TilesShot, BrightnessOnlyInTheSingleTileView) {
  g_appVersion.m_nCameraCount = 4;
  ASSERT_TRUE(make(0xF00, 0, 0, 640, 480));
  makeView(640, 480);
  Frame f(352, 288);
  f.fill(0, 0, 352, 288, 100, 128, 128);
  const std::vector<std::uint8_t> original = f.bytes;
  const RECT src{0, 0, 352, 288};
  for (int screen : {0, 1}) {
    SCOPED_TRACE("screen mode " + std::to_string(screen));
    view().LayoutTiles(screen);
    view().ShowCameraPage(0);
    view().ClearView();
    view().DrawTile(0, f.data(), src, 40, IPPI_INTER_NN, false, SIZE{352, 288});
    presentAndShoot();
    RECT r;
    view().GetTileRect(0, &r);
    const std::uint32_t want = display_test::bt601(screen == 0 ? 120 : 100, 128, 128);
    EXPECT_LE(display_test::channelDiff(at(kX + (r.left + r.right) / 2, kY + (r.top + r.bottom) / 2), want), 2);
    EXPECT_EQ(f.bytes, original) << "the caller's frame is not changed";
  }
}

// A paused interlaced frame shows light only when drawn as a field; playing,
// it shows both.
TEST_F(TilesShot, PausedInterlacedFrameDrawnAsItsEvenField) {
  searchcore::FakeSearchCore core(nullptr);
  ISearchCore* const saved = g_pSearchCore;
  g_pSearchCore = &core;
  g_appVersion.m_nCameraCount = 4;
  ASSERT_TRUE(make(0xF00, 0, 0, 640, 480));
  makeView(640, 480);
  view().m_bShowField = true;
  view().LayoutTiles(1);
  view().ShowCameraPage(0);
  Frame f = fieldsFrame(200);
  const RECT src{0, 1, 704, 575};
  for (int mode : {2, 3}) {
    SCOPED_TRACE("playback mode " + std::to_string(mode));
    core.SetMode(mode);
    const int dark = rowsBelow(f, src, false, 10, 100);
    if (mode == 2)
      EXPECT_EQ(dark, 0);
    else
      EXPECT_GT(dark, 20);
    EXPECT_EQ(src.top, 1);
    EXPECT_EQ(src.bottom, 575);
  }
  g_pSearchCore = saved;
}

// A paused frame whose top two lines are not picture, drawn as its even field
// in the single tile: the field's rows only, never a row of the other field,
// and not the two lines above the picture.
TEST_F(TilesShot, PausedCroppedFrameDrawnAsItsEvenFieldBelowItsTopLines) {
  searchcore::FakeSearchCore core(nullptr);
  ISearchCore* const saved = g_pSearchCore;
  g_pSearchCore = &core;
  core.SetMode(2);
  Frame f = fieldsFrame(120);
  for (int mode : {0xF00, 4, 2}) {
    SCOPED_TRACE("display mode " + std::to_string(mode));
    delete dd;
    dd = new IDDraw;
    ASSERT_TRUE(make(mode, 0, 0, 640, 480));
    makeView(640, 480);
    view().m_bShowField = true;
    view().LayoutTiles(0);
    EXPECT_EQ(rowsBelow(f, RECT{0, 0, 704, 576}, true, 1, 180), 0);
  }
  g_pSearchCore = saved;
}

}  // namespace tiles_shot_test
