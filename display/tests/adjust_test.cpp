// Picture adjustments of the paused single-camera picture.
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "manager_fixture.h"
#include "display/tests/display_peer.h"

namespace adjust_test {

namespace {

using namespace display_test;
namespace rec = views_record;
using searchcore::FakeSearchCore;

// Fixture for a paused display of one camera. The tests act on the display, then read its private
// state through IDisplayPeer and its drawing through the calls recorded in rec::calls.
struct Adjust : ManagerFixture {
  void SetUp() override {
    ManagerFixture::SetUp();
    create(DisplayEdition{});
  }
  // May be called again inside a test to replace the display with one of another edition. The new
  // display has shown nothing yet, so showFrame must follow before any adjustment takes effect.
  // The display watches pictureShown by address, so a test can change that flag directly.
  void create(const DisplayEdition& edition) {
    display = std::make_unique<IDisplay>();
    display->WatchPictureShown(&pictureShown);
    ASSERT_TRUE(display->Create(&owner, RECT{0, 0, 640, 480}, RECT{-1, -1, -1, -1}, 4, false, edition));
    display->MultiView().m_nScreenMode = 0;
  }
  // A decoded w x h frame of camera 0 with a sharp vertical edge.
  void showFrame(int w, int h) {
    // Luma is 40 left of the middle column and 220 from it on, with neutral chroma of 128, so a
    // filter has just one edge to change.
    Frame f(w, h);
    f.fill(0, 0, w / 2, h, 40, 128, 128);
    f.fill(w / 2, 0, w, h, 220, 128, 128);
    std::memcpy(display->GetFrameTable()[0], f.data(), f.bytes.size());
    ISearchCore::OSDData r;
    r.width = w;
    r.height = h;
    core->SetOSD(0, r);
    rec::tiles[0] = 0;
    show(0, 0, 0);
    display->SetZoom(1.0f);  // the same camera and size keep a zoom
    // Dropping the draws made while setting up leaves lastDraw to report only what the test's own
    // action caused.
    rec::calls.clear();
  }
  // Size of a whole 4:2:0 frame, luma plus two quarter-size chroma planes: 352 x 288 gives 152064
  // bytes.
  int bytes() const { return display->FrameSize().cx * display->FrameSize().cy * 3 / 2; }
  bool shownEquals(const BYTE* picture) const {
    return std::memcmp(IDisplayPeer::shownImage(*display), picture, bytes()) == 0;
  }
  // Searches from the newest record back and gives an empty string when nothing has been drawn
  // since showFrame cleared the list.
  std::string lastDraw() const {
    for (auto it = rec::calls.rbegin(); it != rec::calls.rend(); ++it)
      if (it->rfind("DrawFrame", 0) == 0) return *it;
    return "";
  }
};

std::string rectText(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// The zoom window follows the factor and the pan, and is pulled back inside
// the frame.
TEST_F(Adjust, ZoomAndPan) {
  // The window is the frame size divided by the factor, around the centre, with edges rounded to
  // whole pixels. At factor 5 a 352 x 288 frame gives 70.4 x 57.6 around (176, 144), so
  // 140.8..211.2 becomes 141..211 and 115.2..172.8 becomes 115..173.
  struct Case {
    const char* name;
    int w, h;
    std::function<void(IDisplay&)> act;
    const char* rect;
    POINT centre;
  } cases[] = {
      {"below 1 is 1", 352, 288, [](IDisplay& d) { d.SetZoom(0.5f); }, "0,0,352,288", {176, 144}},
      {"above 5 is 5", 352, 288, [](IDisplay& d) { d.SetZoom(7.0f); }, "141,115,211,173", {176, 144}},
      {"one step in", 704, 480, [](IDisplay& d) { d.ZoomStep(true); }, "59,40,645,440", {352, 240}},
      {"pan to a corner", 352, 240,
       [](IDisplay& d) {
         // At factor 2 the window is 176 x 120, so its centre cannot come closer to the corner
         // than (88, 60).
         d.SetZoom(2.0f);
         d.PanTo(POINT{0, 0});
       },
       "0,0,176,120", {88, 60}},
      {"pan past the edge", 352, 240,
       [](IDisplay& d) {
         // The far limit is the frame size less half the window: 352 - 88 = 264 and 240 - 60 =
         // 180.
         d.SetZoom(2.0f);
         d.PanTo(POINT{1000, 1000});
       },
       "176,120,352,240", {264, 180}},
      {"step out to 1 recentres", 352, 240,
       [](IDisplay& d) {
         // The pan moves the centre off the middle first; back at factor 1 the window fills the
         // frame, which leaves (176, 120) as its only centre.
         d.ZoomStep(true);
         d.PanTo(POINT{0, 0});
         d.ZoomStep(false);
       },
       "0,0,352,240", {176, 120}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Showing the frame anew sets the zoom back to 1, so no case starts from the window of the one
    // before.
    showFrame(c.w, c.h);
    c.act(*display);
    EXPECT_EQ(rectText(IDisplayPeer::zoomRect(*display)), c.rect);
    EXPECT_EQ(IDisplayPeer::zoomCentre(*display).x, c.centre.x);
    EXPECT_EQ(IDisplayPeer::zoomCentre(*display).y, c.centre.y);
  }
  showFrame(352, 240);
  display->SetZoom(2.0f);
  display->PanTo(POINT{0, 0});
  // PanBy answers 0 when the window could not move and 1 when it did.
  EXPECT_EQ(display->PanBy(-10, 0), 0) << "held at the edge";
  EXPECT_EQ(display->PanBy(10, 0), 1);
  EXPECT_EQ(lastDraw(), "DrawFrame 352x240 zoom 10,0,186,120 b0 f1");
}

TEST_F(Adjust, Brightness) {
  showFrame(352, 288);
  // Starts 5 below the limit, so the two steps up must stop at 255 instead of running past it.
  display->SetBrightness(250);
  display->BrightnessStep(true);
  display->BrightnessStep(true);
  EXPECT_EQ(IDisplayPeer::brightness(*display), 255);
  EXPECT_EQ(lastDraw(), "DrawFrame 352x288 zoom 0,0,352,288 b255 f1");
  display->SetBrightness(-900);
  EXPECT_EQ(IDisplayPeer::brightness(*display), -255);
  display->SetBrightness(0);
  EXPECT_EQ(IDisplayPeer::brightness(*display), 0);
  // Brightness was just put back to 0, so a step that wrongly took effect here or below would
  // show.
  display->MultiView().m_nScreenMode = 2;
  display->BrightnessStep(true);
  EXPECT_EQ(IDisplayPeer::brightness(*display), 0) << "screen mode 0 only";
  display->MultiView().m_nScreenMode = 0;
  pictureShown = false;
  display->BrightnessStep(true);
  EXPECT_EQ(IDisplayPeer::brightness(*display), 0) << "only with a picture shown";
}

TEST_F(Adjust, FiltersUndoAndRevert) {
  showFrame(352, 288);
  BYTE* decoded = display->GetFrameTable()[0];
  // A copy, not a pointer, so that later comparisons do not depend on what happens to the frame
  // table.
  std::vector<BYTE> original(decoded, decoded + bytes());

  display->ApplyFilter(2);  // blur
  // Compares addresses: the filtered picture is shown from the work image and no longer from the
  // frame table.
  EXPECT_EQ(IDisplayPeer::shownImage(*display), IDisplayPeer::workImage(*display));
  EXPECT_FALSE(shownEquals(original.data())) << "the edge is blurred";
  EXPECT_TRUE(IDisplayPeer::undoValid(*display));
  // Copied because the second blur changes the picture being shown.
  std::vector<BYTE> blurred(IDisplayPeer::shownImage(*display), IDisplayPeer::shownImage(*display) + bytes());
  display->ApplyFilter(2);  // filters stack
  EXPECT_FALSE(shownEquals(blurred.data()));
  display->Undo();
  EXPECT_TRUE(shownEquals(blurred.data()));
  display->Undo();  // one level: the same picture again
  EXPECT_TRUE(shownEquals(blurred.data()));

  display->RestoreOriginal(true);
  EXPECT_TRUE(shownEquals(original.data()));
  EXPECT_FALSE(IDisplayPeer::undoValid(*display));
  display->Undo();
  EXPECT_TRUE(shownEquals(original.data())) << "no undo after a revert";

  // Each kind is applied to the restored original, so a difference comes from that kind alone.
  for (int kind : {3, 4, 5}) {
    SCOPED_TRACE(kind);
    display->ApplyFilter(kind);
    EXPECT_FALSE(shownEquals(original.data()));
    display->RestoreOriginal(false);
  }
  // The stretch puts the darker half at 0 and the brighter at 255 in 24 bits.
  display->ApplyFilter(5);
  // Offsets 10 and 340 are luma samples of the top row, one in each half. Black and white in 24
  // bits return to studio range as about 16 and 235, hence the limits 25 and 230 instead of 0 and
  // 255.
  EXPECT_LT(IDisplayPeer::shownImage(*display)[10], 25);
  EXPECT_GT(IDisplayPeer::shownImage(*display)[340], 230);
}

TEST_F(Adjust, InterpolationLastsUntilTheNextZoomStep) {
  showFrame(352, 288);
  // Kind 1 changes no pixels here but switches the drawing from f1 to f4, the nearest and cubic
  // interpolation codes.
  display->ApplyFilter(1);
  EXPECT_TRUE(IDisplayPeer::interpolate(*display));
  EXPECT_EQ(lastDraw(), "DrawFrame 352x288 zoom 0,0,352,288 b0 f4");
  display->ZoomStep(true);
  EXPECT_FALSE(IDisplayPeer::interpolate(*display));
  EXPECT_EQ(lastDraw().substr(lastDraw().size() - 2), "f1");
  DisplayEdition bigTile;
  bigTile.bigTile = true;
  // The same zoom step that went back to f1 above must keep f4 in this edition.
  create(bigTile);
  showFrame(352, 288);
  display->ZoomStep(true);
  EXPECT_EQ(lastDraw().substr(lastDraw().size() - 2), "f4") << "enlarged-tile editions always use cubic";
}

TEST_F(Adjust, NextFrameDropsTheFilter) {
  showFrame(352, 288);
  core->SetMode(3);
  display->ApplyFilter(2);
  EXPECT_TRUE(lastDraw().empty()) << "no redraw while playing";
  show(0, 1, 0);
  // An address check again: the new frame is shown straight from its table slot, and the undo
  // picture of the old frame is no longer offered.
  EXPECT_EQ(IDisplayPeer::shownImage(*display), display->GetFrameTable()[0]);
  EXPECT_FALSE(IDisplayPeer::undoValid(*display));
}

TEST_F(Adjust, NothingBeforeAFrameOrOutsideScreenModeZero) {
  // No frame has been shown yet, so each of these calls has to return without drawing or saving an
  // undo picture.
  display->ApplyFilter(2);
  display->Undo();
  display->ZoomStep(true);
  display->RedrawCurrent();
  EXPECT_FALSE(rec::called("DrawFrame"));
  EXPECT_FALSE(IDisplayPeer::undoValid(*display));
  showFrame(352, 288);
  display->MultiView().m_nScreenMode = 1;
  display->ApplyFilter(2);
  display->ZoomStep(true);
  EXPECT_FALSE(IDisplayPeer::undoValid(*display));
  EXPECT_EQ(display->Zoom(), 1.0f);
}

}  // namespace

}  // namespace adjust_test
