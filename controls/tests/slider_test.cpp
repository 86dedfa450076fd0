/*
 * Drives sliders in a host window with injected mouse input and checks the position, the thumb's
 * pixel offset, the posted WM_SLIDER_POS messages and the drawing. Press, Move and Release turn
 * slider points into screen points and let the messages run; Posts then hands over what the host
 * has received and empties its log. The last drag pixel, the layout id and the edition flag are
 * globals that outlive a slider, so the fixture or the test puts them back.
 */
#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "controls/ORNO_Slider.h"

#include "controls_support.h"

namespace slider_test {

using namespace controls_test;
using vistrel::desktop::InputEvent;

namespace {

constexpr int kHostX = 100, kHostY = 100;
constexpr RECT kTrack{10, 10, 120, 30};   // 110 x 20: travel 100 with a 10-pixel thumb
constexpr RECT kTrack2{10, 50, 120, 70};
constexpr COLORREF kThumb = RGB(30, 30, 30);
constexpr COLORREF kRed = RGB(255, 0, 0);

// The colour depends on the place, and no two points of the 200 x 100 bitmap match, so one pixel
// tells which piece of the background was copied.
COLORREF Back(int x, int y) { return RGB(x % 256, 100 + y % 100, 50); }

class Slider : public ControlsTest {
 protected:
  void SetUp() override {
    // A 10 x 16 thumb with a red 4 x 4 square in its middle.
    auto thumb = BitmapFile(10, 16, [](int x, int y) { return (x >= 3 && x < 7 && y >= 6 && y < 10) ? kRed : kThumb; });
    // Both thumb bitmaps are the same, so the pixel checks hold whichever of them is drawn.
    Resources({NamedBitmap("TIME_SLIDER_U", thumb), NamedBitmap("TIME_SLIDER_D", thumb),
               NamedBitmap("Back", BitmapFile(200, 100, Back)), StringEntry(800, "Delay")});
    ASSERT_TRUE(background.LoadBitmap("Back"));
    ASSERT_TRUE(host.Make(kHostX, kHostY, 200, 100));
    host.watched = {WM_SLIDER_POS};
    // A drag gives a pixel from 0 to 100, so -1 keeps the last pixel of one test from swallowing
    // the first post of the next.
    g_nLastDragThumb = -1;
  }
  void TearDown() override {
    g_layoutId = 0;
    ControlsTest::TearDown();
  }
  // A failed ASSERT here leaves only this helper; the test body that called it runs on.
  void Make(CORNO_Slider& s, const RECT& track, UINT id) {
    ASSERT_TRUE(s.Create("TIME", &track, &host, id, &background, false, 800));
    s.SetRange(10);
    Pump();
  }
  // Screen point of a slider client point.
  static POINT At(const RECT& track, int x, int y) { return {kHostX + track.left + x, kHostY + track.top + y}; }
  void Press(const RECT& t, int x, int y) {
    const POINT p = At(t, x, y);
    Inject(InputEvent::MouseMove, p.x, p.y);
    Inject(InputEvent::ButtonDown, p.x, p.y);
    Pump();
  }
  void Move(const RECT& t, int x) {
    const POINT p = At(t, x, 8);
    Inject(InputEvent::MouseMove, p.x, p.y);
    Pump();
  }
  void Release(const RECT& t, int x) {
    const POINT p = At(t, x, 8);
    Inject(InputEvent::ButtonUp, p.x, p.y);
    Pump();
    FakeTime();  // keeps the next press from making a double click
    clock_->advance(1000);
  }
  std::vector<std::pair<WPARAM, LPARAM>> Posts() {
    std::vector<std::pair<WPARAM, LPARAM>> out;
    for (const auto& g : host.got)
      if (g.message == WM_SLIDER_POS) out.push_back({g.wParam, g.lParam});
    host.got.clear();
    return out;
  }

  CBitmap background;
  HostWnd host;
};

using Posted = std::vector<std::pair<WPARAM, LPARAM>>;

}  // namespace

TEST_F(Slider, PositionsAndThumbOffsets) {
  FakeTime();
  CORNO_Slider s;
  Make(s, kTrack, 72);
  // SetPos holds the position within 0 to 10 and, with a travel of 100, puts the thumb at 10
  // pixels a step.
  struct Case {
    int set, pos, thumb;
  } cases[] = {{5, 5, 50}, {-3, 0, 0}, {12, 10, 100}, {10, 10, 100}, {0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(s.SetPos(c.set), c.pos) << c.set;
    EXPECT_EQ(s.GetThumbPos(), c.thumb) << c.set;
  }
  EXPECT_TRUE(Posts().empty());  // setting posts nothing
  s.SetRange(30);
  s.SetPos(20);
  s.SetRange(10);
  EXPECT_EQ(s.GetPos(), 10);
  // SetRange has cut 20 down to 10 and placed the thumb by (101 x 10) / 11 = 91, not at the 100
  // that SetPos(10) gives.
  EXPECT_EQ(s.GetThumbPos(), 91);
  EXPECT_EQ(s.SetPageSize(1), 1);
  EXPECT_EQ(s.SetPageSize(10), 1);  // not below the maximum: unchanged
}

TEST_F(Slider, ClicksAndDragsByInjectedInput) {
  FakeTime();
  CORNO_Slider s;
  Make(s, kTrack, 72);
  s.SetPageSize(1);
  s.SetPos(5);
  Press(kTrack, 80, 8);  // right of the thumb
  Release(kTrack, 80);
  EXPECT_EQ(s.GetPos(), 6);
  // A click moves by one page and places the thumb by (101 x 6) / 11 = 55, while SetPos(6) would
  // use 10 pixels a step.
  EXPECT_EQ(s.GetThumbPos(), 55);
  EXPECT_EQ(Posts(), (Posted{{72, 6}}));
  Press(kTrack, 20, 8);  // left of it
  Release(kTrack, 20);
  EXPECT_EQ(s.GetPos(), 5);
  EXPECT_EQ(s.GetThumbPos(), 45);  // (101 x 5) / 11
  EXPECT_EQ(Posts(), (Posted{{72, 5}}));
  s.SetPos(10);
  Press(kTrack, 105, 0);  // above the thumb at the end: right, posted again
  Release(kTrack, 105);
  EXPECT_EQ(Posts(), (Posted{{72, 10}}));

  EXPECT_EQ(s.GetThumbPos(), 91);
  // Drag from the thumb (at 100).
  s.SetPos(10);
  Press(kTrack, 103, 8);
  EXPECT_TRUE(Posts().empty());
  // The thumb centres on the pointer wherever it was gripped: 60 - 5 = 55, which gives position
  // (11 x 55) / 101 = 5. At 108 the result of 103 is held to 100, which gives 10.
  Move(kTrack, 60);
  EXPECT_EQ(s.GetThumbPos(), 55);
  EXPECT_EQ(s.GetPos(), 5);
  Move(kTrack, 60);  // same pixel: no second post
  Move(kTrack, 108);
  EXPECT_EQ(s.GetThumbPos(), 100);
  EXPECT_EQ(s.GetPos(), 10);
  Move(kTrack, 200);  // beyond the end: still the same pixel
  Release(kTrack, 200);
  // The first two posts come from the moves and the third from the release, which posts even when
  // the pixel has not changed.
  EXPECT_EQ(Posts(), (Posted{{72, 5}, {72, 10}, {72, 10}}));
}

TEST_F(Slider, SlidersShareTheLastDragPixel) {
  FakeTime();
  CORNO_Slider a, b;
  Make(a, kTrack, 71);
  Make(b, kTrack2, 72);
  Press(kTrack, 3, 8);
  Move(kTrack, 60);  // thumb 55
  Release(kTrack, 60);
  EXPECT_EQ(Posts(), (Posted{{71, 5}, {71, 5}}));
  Press(kTrack2, 3, 8);
  Move(kTrack2, 60);  // lands on pixel 55 again: no post
  Move(kTrack2, 70);
  Release(kTrack2, 70);
  EXPECT_EQ(Posts(), (Posted{{72, 7}, {72, 7}}));  // thumb 65: (11 x 65) / 101
}

TEST_F(Slider, DragEndsWhenTheCaptureIsTaken) {
  FakeTime();
  CORNO_Slider s;
  Make(s, kTrack, 72);
  Press(kTrack, 3, 8);
  Move(kTrack, 60);
  HostWnd other;
  ASSERT_TRUE(other.Make(400, 400, 50, 50, "Other"));
  other.SetCapture();
  Pump();
  ReleaseCapture();
  // Drops the posts of the drag, so that the check below sees only what the last move adds.
  Posts();
  Move(kTrack, 90);  // no drag any more
  EXPECT_EQ(s.GetThumbPos(), 55);
  EXPECT_TRUE(Posts().empty());
}

TEST_F(Slider, TipShowsThePositionAfterTheFirstSetPos) {
  CORNO_Slider s;
  // Make has already called SetRange, and that does not add the number to the tip.
  Make(s, kTrack, 72);
  EXPECT_EQ(s.GetToolTipText(), "Delay");
  s.SetPos(7);
  EXPECT_EQ(s.GetToolTipText(), "Delay [7]");
}

TEST_F(Slider, RedThumbPixelsShowTheTrackInTheKeyedEditions) {
  for (int layout : {0, 13}) {
    SCOPED_TRACE(layout);
    g_layoutId = layout;
    CORNO_Slider s;
    Make(s, kTrack, 72);
    s.SetPos(5);  // thumb at 50, top 2
    Pump();
    const Shot shot;
    // Centre of the red square: thumb (5, 8) -> slider (55, 10).
    const COLORREF centre = shot.At(s.m_hWnd, 55, 10);
    EXPECT_EQ(centre, layout == 13 ? Back(kTrack.left + 55, kTrack.top + 10) : kRed);
    // Thumb point (1, 1) lies outside the red square and stays opaque in both layouts.
    EXPECT_EQ(shot.At(s.m_hWnd, 51, 3), kThumb);
    EXPECT_EQ(shot.At(s.m_hWnd, 20, 10), Back(kTrack.left + 20, kTrack.top + 10));
    s.DestroyWindow();
  }
}

TEST_F(Slider, TrackPieceComesFromTheMainWindowOrTheDockedLayout) {
  CWinApp app("Controls");
  // The slider finds the main window through the app. The panel's origin (30, 40) is added to the
  // track's corner (10, 10), so the piece taken from the main window starts at (40, 50).
  app.m_pMainWnd = &host;
  HostWnd panel;
  ASSERT_TRUE(panel.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 30, 40, 160, 50, host.m_hWnd, nullptr));
  CORNO_Slider inMain;
  ASSERT_TRUE(inMain.Create("TIME", &kTrack, &panel, 89, &background, true, 0));
  EXPECT_EQ(CRect(inMain.m_rcTrack), CRect(40, 50, 150, 70));
  CORNO_Slider own;
  ASSERT_TRUE(own.Create("TIME", &kTrack, &panel, 90, &background, false, 0));
  EXPECT_EQ(CRect(own.m_rcTrack), CRect(kTrack));
  SelectLayout(7);
  // With layout 7 and this flag, the arguments that gave the main window's piece take the
  // rectangle from metrics 115 to 118 instead. The flag goes back right after Create, before the
  // check can fail.
  g_appVersion.m_bOem2001 = true;
  CORNO_Slider docked;
  ASSERT_TRUE(docked.Create("TIME", &kTrack, &panel, 91, &background, true, 0));
  g_appVersion.m_bOem2001 = false;
  EXPECT_EQ(CRect(docked.m_rcTrack), CRect(g_layoutMetrics[115], g_layoutMetrics[116], g_layoutMetrics[117],
                                           g_layoutMetrics[118]));
  app.m_pMainWnd = nullptr;
}

}  // namespace slider_test
