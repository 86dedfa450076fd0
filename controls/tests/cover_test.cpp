/*
 * Checks the cover window's place relative to the main window, its slide between closed and open,
 * and its z-order and activation. Each test calls Make to create and show the cover after the
 * fixture has registered the main window with the app. Commands go by SendMessage, so a slide is
 * over and its moves are counted when the call returns. The closed cover is expected to be 180 by
 * 100, the size of the COVER bitmap, 760 pixels right of main's left edge.
 */
#include "program_base/Layout.h"
#include "controls/RemoconCover.h"

#include "controls_support.h"

namespace cover_test {

using namespace controls_test;
using vistrel::desktop::InputEvent;

namespace {

// Counts the window moves a slide makes.
class CountingCover : public CRemoconCover {
 public:
  int moves = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // A position change that carries SWP_NOMOVE only resizes, shows or reorders the window, so it
    // does not count.
    if (message == WM_WINDOWPOSCHANGED && !(reinterpret_cast<WINDOWPOS*>(lParam)->flags & SWP_NOMOVE)) ++moves;
    return CRemoconCover::WindowProc(message, wParam, lParam);
  }
};

class Cover : public ControlsTest {
 protected:
  void SetUp() override {
    const std::string tmpl = "dialog 1101\n  caption \"RemoconCover\"\n  style WS_POPUP|WS_CLIPCHILDREN\n  size 144 104\nend\n";
    Resources({{5, 1101, "", {tmpl.begin(), tmpl.end()}},
               NamedBitmap("COVER", SolidBitmap(180, 100, RGB(46, 58, 76))),
               NamedBitmap("OPEN_U", SolidBitmap(40, 16, RGB(200, 200, 0))),
               NamedBitmap("CLOSE_U", SolidBitmap(40, 16, RGB(0, 200, 200)))});
    ASSERT_TRUE(main.Make(10, 20, 1000, 700, "Vistrel"));
    app.m_pMainWnd = &main;
  }
  void TearDown() override {
    app.m_pMainWnd = nullptr;
    // A shared global: without this a later test could inherit layout 13.
    g_layoutId = 0;
    ControlsTest::TearDown();
  }
  void Make() {
    ASSERT_TRUE(cover.Create(CRemoconCover::IDD, nullptr));
    cover.ShowWindow(SW_SHOW);
    Pump();
  }
  CRect Where() {
    CRect r;
    cover.GetWindowRect(&r);
    return r;
  }

  CWinApp app{"Controls"};
  HostWnd main;
  CountingCover cover;
};

}  // namespace

TEST_F(Cover, SlidesAPixelPerMoveAndEitherCommandToggles) {
  for (int layout : {0, 13}) {
    SCOPED_TRACE(layout);
    g_layoutId = layout;
    // With layout 0 the top edge slides 78 pixels from 421 to 499 while the bottom stays at 521,
    // leaving a strip of 22; layout 13 slides 81 and leaves 19.
    const int anchorY = layout == 13 ? 413 : 401, strip = layout == 13 ? 19 : 22;
    Make();
    CString title;
    cover.GetWindowText(title);
    EXPECT_EQ(title, "RemoconCover");
    EXPECT_EQ(Where(), CRect(770, 20 + anchorY, 950, 20 + anchorY + 100));
    EXPECT_TRUE(cover.IsCovered());
    EXPECT_TRUE(cover.m_btnOpen.IsWindowVisible());
    EXPECT_FALSE(cover.m_btnClose.IsWindowVisible());

    cover.moves = 0;
    cover.SendMessage(WM_COMMAND, CRemoconCover::kIdClose);  // either command opens a closed cover
    EXPECT_EQ(cover.moves, 100 - strip);
    EXPECT_FALSE(cover.IsCovered());
    EXPECT_EQ(Where(), CRect(770, 20 + anchorY + 100 - strip, 950, 20 + anchorY + 100));
    EXPECT_FALSE(cover.m_btnOpen.IsWindowVisible());
    EXPECT_TRUE(cover.m_btnClose.IsWindowVisible());

    cover.moves = 0;
    cover.SendMessage(WM_COMMAND, CRemoconCover::kIdClose);
    EXPECT_EQ(cover.moves, 100 - strip);
    EXPECT_TRUE(cover.IsCovered());
    EXPECT_EQ(Where(), CRect(770, 20 + anchorY, 950, 20 + anchorY + 100));
    // The window must go so that the next layout can create it again through the same object.
    cover.DestroyWindow();
  }
}

TEST_F(Cover, FollowsTheMainWindowAndKeepsItsState) {
  Make();
  cover.SendMessage(WM_COMMAND, CRemoconCover::kIdOpen);
  main.MoveWindow(30, 5, 1000, 700);
  cover.SendMessage(WM_DISPLAYCHANGE, 0, 0);
  EXPECT_FALSE(cover.IsCovered());
  // Main now starts at (30, 5), so the open cover spans y 484 to 506, still the 22-pixel strip.
  EXPECT_EQ(Where(), CRect(790, 5 + 401 + 78, 970, 5 + 401 + 100));
}

TEST_F(Cover, StaysRightAboveTheMainWindowAndNeverTakesTheActivation) {
  Make();
  HostWnd other;
  ASSERT_TRUE(other.Make(0, 0, 50, 50, "Other"));  // now above both
  // Activation raises main, which may leave the cover beneath it; once the repaint is pumped, the
  // window directly above main must be the cover.
  main.SetActiveWindow();
  cover.Invalidate(TRUE);
  Pump();
  EXPECT_EQ(main.GetWindow(GW_HWNDPREV)->GetSafeHwnd(), cover.m_hWnd);
  // A click on the cover (beside its button) leaves the main window active.
  const CRect r = Where();
  Inject(InputEvent::MouseMove, r.left + 5, r.top + 50);
  Inject(InputEvent::ButtonDown, r.left + 5, r.top + 50);
  Inject(InputEvent::ButtonUp, r.left + 5, r.top + 50);
  Pump();
  EXPECT_EQ(GetActiveWindow(), main.m_hWnd);
  // The OPEN button still takes its click.
  CRect b;
  cover.m_btnOpen.GetWindowRect(&b);
  // The first FakeTime call also installs the fake clock, which the base TearDown removes; the
  // advance puts time between the two clicks.
  FakeTime().advance(1000);
  Inject(InputEvent::MouseMove, b.left + 3, b.top + 3);
  Inject(InputEvent::ButtonDown, b.left + 3, b.top + 3);
  Inject(InputEvent::ButtonUp, b.left + 3, b.top + 3);
  Pump();
  EXPECT_FALSE(cover.IsCovered());
  EXPECT_EQ(GetActiveWindow(), main.m_hWnd);
}

}  // namespace cover_test
