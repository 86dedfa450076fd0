/*
 * Drives a progress bar in a host window on a fake clock and reads the drawn pixels back. SetUp
 * makes the bar from two plain bitmaps of different colours, so BarLength can find the end of the
 * bar by colour alone. One test follows the length against the position, the other what hiding and
 * showing do.
 */
#include "controls/ORNO_ProgressBar.h"

#include "controls_support.h"

namespace progress_test {

using namespace controls_test;

namespace {

constexpr COLORREF kBack = RGB(16, 22, 30);
constexpr COLORREF kBar = RGB(60, 140, 224);

class Progress : public ControlsTest {
 protected:
  void SetUp() override {
    FakeTime();
    Resources({NamedBitmap("PROGRESS_BACK", SolidBitmap(208, 12, kBack)),
               NamedBitmap("PROGRESS_BAR", SolidBitmap(208, 12, kBar))});
    ASSERT_TRUE(host.Make(50, 50, 400, 100));
    const POINT at{20, 30};
    ASSERT_TRUE(bar.Create(115, &host, &at, "PROGRESS"));
    Pump();
  }
  // Length of the drawn bar on row 5, and whether the margins hold.
  int BarLength() {
    Pump();
    const Shot shot;
    EXPECT_EQ(shot.At(bar.m_hWnd, 3, 5), kBack);
    EXPECT_EQ(shot.At(bar.m_hWnd, 100, 1), kBack);
    EXPECT_EQ(shot.At(bar.m_hWnd, 100, 10), kBack);
    int n = 0;
    while (n < 208 && shot.At(bar.m_hWnd, 4 + n, 5) == kBar) ++n;
    return n;
  }
  HostWnd host;
  CORNO_ProgressBar bar;
};

}  // namespace

TEST_F(Progress, BarLengthFollowsThePositionAndNeverGoesBack) {
  CRect r;
  bar.GetWindowRect(&r);
  EXPECT_EQ(r.Width(), 208);
  EXPECT_EQ(r.Height(), 12);
  bar.Start(100);
  // The order matters, since each case starts from the position the last one left: 30 after 50
  // stays at 50, while 0 resets and lets 1 count again. The length is position * 208 / 100, so 1
  // gives 2, but it stops at 200, which leaves 4 pixels at each end.
  struct Case {
    int set, pos, length;
  } cases[] = {{50, 50, 104}, {30, 50, 104}, {100, 100, 200}, {150, 150, 200}, {0, 0, 0}, {1, 1, 2}};
  for (const Case& c : cases) {
    bar.SetPos(c.set);
    EXPECT_EQ(bar.GetPos(), c.pos) << c.set;
    EXPECT_EQ(BarLength(), c.length) << c.set;
  }
  // A repaint draws the same.
  bar.SetPos(50);
  bar.Invalidate(TRUE);
  EXPECT_EQ(BarLength(), 50 * 208 / 100);
}

TEST_F(Progress, HidingResetsAndAQuickShowIsUndone) {
  bar.Start(100);
  bar.SetPos(40);
  bar.ShowWindow(SW_HIDE);
  EXPECT_EQ(bar.GetPos(), 0);
  EXPECT_EQ(bar.GetSteps(), 0);
  Run(500);
  bar.ShowWindow(SW_SHOW);  // half a second after hiding
  Run(600);
  EXPECT_FALSE(bar.IsWindowVisible());
  Run(1500);  // the timer stops once the bar stays hidden
  bar.ShowWindow(SW_SHOW);
  Run(1500);
  EXPECT_TRUE(bar.IsWindowVisible());
}

}  // namespace progress_test
