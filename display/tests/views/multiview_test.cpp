// The split-screen view's own bodies: layout through the view's state, camera
// pages and sequence steps, and the tile maps kept across a view's lifetime.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "program_base/AppVersion.h"
#include "display/IDisplay.h"
#include "display/Views.h"
#include "searchcore/FakeSearchCore.h"
#include "searchcore/IRegistry.h"
#include "tests/support/test_home.h"
#include "display/tests/display_peer.h"

namespace multiview_test {

namespace {

// Runs the view without a window or a drawing layer: the display pointer and the view rectangle,
// set by hand, are enough for layouts and camera pages.
class MultiViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_appVersion;
    g_appVersion.m_nCameraCount = 16;
    display_ = std::make_unique<IDisplay>();
    view().m_pDisplay = display_.get();
    view().m_rcView = RECT{0, 0, 1024, 768};
  }
  void TearDown() override {
    // The display goes while the test's version settings still apply; only then are the saved ones
    // put back.
    display_.reset();
    g_appVersion = saved_;
  }
  CMultiView& view() { return display_->MultiView(); }
  // 36 is the largest tile count of the layouts, so the buffer fits each of them; the returned
  // count cuts the result to the tiles in use.
  std::vector<int> Cameras() {
    int cams[36];
    const int n = view().GetTileCameras(cams);
    return std::vector<int>(cams, cams + n);
  }

  // Exists before SetUp makes the display, whose construction already reads the stored tile maps.
  vistrel::test::TempHome home_;
  CAppVersion saved_;
  std::unique_ptr<IDisplay> display_;
};

// RECT has no comparison operator; as text, a mismatch also prints its four edges.
std::string Str(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

}  // namespace

TEST_F(MultiViewTest, PagesOfNineTilesAndTheThirtyThreeTileLayout) {
  view().LayoutTiles(2);
  EXPECT_EQ(view().m_nTiles, 9);
  // Camera 12 selects the page that contains it: pages of nine start at 0 and 9, so tiles show 9
  // to 15 and the two past the 16th camera stay empty.
  view().ShowCameraPage(12);
  EXPECT_EQ(Cameras(), (std::vector<int>{9, 10, 11, 12, 13, 14, 15, -1, -1}));
  view().ShowCameraPage(-1);
  EXPECT_EQ(Cameras(), std::vector<int>(9, -1));

  g_appVersion.m_nCameraCount = 32;
  g_appVersion.m_b32ChannelEdition = true;
  view().m_nBigTileCamera = 5;
  view().LayoutTiles(4);
  ASSERT_EQ(view().m_nTiles, 33);
  view().ShowCameraPage(0);
  const std::vector<int> cams = Cameras();
  ASSERT_EQ(cams.size(), 33u);
  EXPECT_EQ(cams[31], 31);
  EXPECT_EQ(cams[32], -1) << "the enlarged tile is reported empty";
  // The tile does hold camera 5; only GetTileCameras hides it, so callers do not see that camera
  // twice.
  EXPECT_EQ(view().m_tiles[32].nCamera, 5);
  RECT r;
  view().GetTileRect(32, &r);
  // The enlarged tile is two of the six 128-pixel rows high, 256 to 512. Full screen keeps its
  // size and moves it one pixel right.
  EXPECT_EQ(Str(r), "339,256,678,512");
  view().m_bFullScreen = true;
  view().GetTileRect(32, &r);
  EXPECT_EQ(Str(r), "340,256,679,512");

  // Without the enlarged-tile switch: 36 tiles, those past the 32 cameras
  // show the enlarged tile's camera.
  IDisplayPeer::bigTileEnabled(*display_) = false;
  view().LayoutTiles(4);
  view().ShowCameraPage(3);
  EXPECT_EQ(view().m_nTiles, 36);
  EXPECT_EQ(Cameras()[35], 5);
}

TEST_F(MultiViewTest, CameraCountsOutsideTheTablesAreClamped) {
  g_appVersion.m_nCameraCount = 99;
  view().LayoutTiles(4);
  view().ShowCameraPage(0);
  const std::vector<int> cams = Cameras();
  // 99 is treated as 32 cameras, so the last four of the 36 tiles stay empty.
  for (int i = 0; i < 36; ++i) EXPECT_EQ(cams[i], i < 32 ? i : -1) << i;
}

TEST_F(MultiViewTest, SequenceStepsThroughTheTiles) {
  view().LayoutTiles(1);
  view().SetSequenceMode(true);
  view().ShowCameraPage(2);
  EXPECT_EQ(Cameras(), std::vector<int>(4, 2));
  IDisplayPeer::currentCamera(*display_) = 2;
  std::vector<int> got;
  // Step 1 goes on from the tile found last and wraps from 3 to 0, step 0 starts over at tile 0,
  // and -1 from there wraps back to 3.
  for (int step : {1, 1, 1, 1, 1, 0, -1}) got.push_back(view().FindTile(2, step));
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 0, 1, 0, 3}));
  // In sequence mode only the camera being stepped has a tile.
  EXPECT_EQ(view().FindTile(4, 1), -1);
  view().SetSequenceMode(false);
  view().m_tiles[1].nCamera = 7;
  view().m_tiles[3].nCamera = 7;
  // Outside sequence mode the tiles are searched by camera, and the first of two matches wins.
  EXPECT_EQ(view().FindTile(7, 0), 1);
  EXPECT_EQ(view().FindTile(8, 0), -1);
}

TEST_F(MultiViewTest, SingleTileAtNativeSize) {
  view().m_rcView = RECT{0, 0, 640, 480};
  view().m_bFitSingle = false;
  display_->SetFrameSize(SIZE{352, 288});
  view().LayoutTiles(0);
  EXPECT_EQ(view().m_nTiles, 1);
  // The small frame gets half the view each way, centred, rather than 352x288 pixels: 320x240
  // starts at 160, 120. The full-screen set does the same in 1024x768, giving 512x384 at 256, 192.
  EXPECT_EQ(Str(view().m_tiles[0].rc), "160,120,480,360");
  EXPECT_EQ(Str(view().m_tilesFull[0].rc), "256,192,768,576");
  display_->SetFrameSize(SIZE{704, 480});
  view().LayoutTiles(0);
  EXPECT_EQ(Str(view().m_tiles[0].rc), "0,0,640,480");
}

// Uses no fixture because it needs two displays, one after the other, over the same home.
TEST(MultiViewMaps, PlacedCamerasAreWrittenAtExitAndReadAtTheNextStart) {
  vistrel::test::TempHome home;
  const CAppVersion saved = g_appVersion;
  g_appVersion.m_nCameraCount = 32;
  {
    auto display = std::make_unique<IDisplay>();
    CMultiView& v = display->MultiView();
    v.m_rcView = RECT{0, 0, 640, 480};
    for (int i = 0; i < 36; ++i) ASSERT_EQ(v.m_tileMaps[1][i], -1);
    v.LayoutTiles(1);
    v.SetCustomMap(true);
    v.m_tileMaps[1][0] = 3;
    v.m_tileMaps[1][1] = 1;
    v.m_tileMaps[1][3] = 0;
    // The last slot of the largest layout, where a map cut one short would show.
    v.m_tileMaps[4][35] = 10;
  }
  {
    IRegistry reg(0, true);
    ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO\\PEM\\CamView", false));
    char text[64] = {};
    ASSERT_TRUE(reg.Query("1", text, sizeof text));
    // One character per slot, so this reads camera 3, camera 1, none, camera 0, not camera 31.
    EXPECT_STREQ(text, "31_0________________________________");
  }
  {
    auto display = std::make_unique<IDisplay>();
    CMultiView& v = display->MultiView();
    v.m_rcView = RECT{0, 0, 640, 480};
    EXPECT_EQ(v.m_tileMaps[4][35], 10) << "the last tile survives the round trip";
    v.LayoutTiles(1);
    v.SetCustomMap(true);
    int cams[36];
    ASSERT_EQ(v.GetTileCameras(cams), 4);
    EXPECT_EQ(std::vector<int>(cams, cams + 4), (std::vector<int>{3, 1, -1, 0}));
    // Without a custom map this would show the page holding camera 9, tiles 8 to 11.
    v.ShowCameraPage(9);
    ASSERT_EQ(v.GetTileCameras(cams), 4);
    EXPECT_EQ(std::vector<int>(cams, cams + 4), (std::vector<int>{3, 1, -1, 0})) << "the map holds over pages";
  }
  g_appVersion = saved;
}

TEST_F(MultiViewTest, PlayAllFramesAndCaptureCardColumnsFromTheCore) {
  searchcore::FakeSearchCore core(nullptr);
  // The fake core is local to this test, so the old pointer must be back before the test ends and
  // TearDown destroys the display.
  ISearchCore* const saved = g_pSearchCore;
  g_pSearchCore = &core;
  view().SetPlayAllFrame(true);
  view().LayoutTiles(3);
  EXPECT_TRUE(core.playAllFrame()) << "restored after the layout";
  g_appVersion.m_bOem2001 = true;
  view().LayoutTiles(3);
  EXPECT_FALSE(core.playAllFrame()) << "left off in that edition";
  // The view keeps the user's choice apart from the core's state, so the choice outlasts a time
  // when the core is switched off.
  EXPECT_TRUE(view().m_bPlayAllFrame);
  view().SetSequenceMode(true);
  EXPECT_FALSE(core.playAllFrame());
  g_appVersion.m_bOem2001 = false;
  view().SetSequenceMode(false);
  view().LayoutTiles(1);
  view().SetPlayAllFrame(false);
  view().SetSequenceMode(true);
  EXPECT_FALSE(core.playAllFrame()) << "never switched on against the user's switch";

  core.SetTamsa(true, false);
  // The layout is made again after the core's card setting has changed, so the columns are those
  // for that card. Tiles 1 and 4 are the second and fifth of the six in the top row.
  view().LayoutTiles(4);
  RECT r;
  view().GetTileRect(1, &r);
  EXPECT_EQ(r.left, 170);
  view().GetTileRect(4, &r);
  EXPECT_EQ(r.right, 851);
  g_pSearchCore = saved;
}

}  // namespace multiview_test
