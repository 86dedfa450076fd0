// Frames drawn into the tiles of the split-screen view on a real display
// layer: each tile shows its camera's colour inside a grey frame, tiles
// without a picture stay black, in the GDI and the DirectDraw modes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../display_fixture.h"
#include "display/IDisplay.h"
#include "display/Views.h"
#include "tests/support/test_home.h"

namespace {

using display_test::Frame;

struct TilesShot : display_test::LayerFixture {
  vistrel::test::TempHome home;
  std::unique_ptr<IDisplay> display;

  CMultiView& view() { return display->_multiView; }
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
