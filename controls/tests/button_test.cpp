/*
 * Drives a CORNO_Button with injected mouse input on a fake clock and checks what it paints and
 * which commands its host collects. The fixture gives the looks it compares different flat
 * colours, so a single client pixel tells which one is on show. Events are given in screen
 * coordinates, and messages are pumped before a result is read, since both painting and commands
 * are judged after that. The clock is moved by hand, which decides whether two presses make a
 * double click and when an auto-repeat is due.
 */
#include "controls/ORNO_Button.h"

#include "controls_support.h"

namespace button_test {

using namespace controls_test;
using vistrel::desktop::InputEvent;

namespace {

constexpr COLORREF kUpLook = RGB(200, 0, 0);
constexpr COLORREF kDownLook = RGB(0, 0, 200);
constexpr COLORREF kOffLook = RGB(90, 90, 90);
constexpr COLORREF kHoverLook = RGB(220, 220, 0);
constexpr int kHostX = 100, kHostY = 100;
constexpr POINT kAt{20, 10};  // the button's place in the host
constexpr UINT kId = 64;

class Button : public ControlsTest {
 protected:
  void SetUp() override {
    FakeTime();
    // The three bitmap sets differ in completeness: PLAY has _U, _D and _X, HOVER has _U and _H,
    // and ONLY has just _U, which lets a test see what replaces an absent look.
    Resources({NamedBitmap("PLAY_U", SolidBitmap(30, 20, kUpLook)), NamedBitmap("PLAY_D", SolidBitmap(30, 20, kDownLook)),
               NamedBitmap("PLAY_X", SolidBitmap(30, 20, kOffLook)),
               NamedBitmap("HOVER_U", SolidBitmap(30, 20, kUpLook)),
               NamedBitmap("HOVER_H", SolidBitmap(30, 20, kHoverLook)),
               NamedBitmap("ONLY_U", SolidBitmap(12, 8, kUpLook)), StringEntry(700, "Play")});
    ASSERT_TRUE(host.Make(kHostX, kHostY, 200, 100));
  }
  // A failed assertion here returns from this helper alone; the calling test runs on.
  void Make(int kind, const char* base = "PLAY") {
    ASSERT_TRUE(button.Create(base, kind, &kAt, &host, kId, 700));
    Pump();
  }
  // Screen points inside and outside the button.
  static int InX() { return kHostX + kAt.x + 5; }
  // With InX this gives (125, 115), inside the 30 by 20 button whose screen corner is (120, 110).
  static int InY() { return kHostY + kAt.y + 5; }
  // 250 lies past the button's right edge at 150 but still inside the host, which ends at 300.
  static int OutX() { return kHostX + 150; }
  // Pumping first lets a pending paint finish. Pixel (3, 3) also fits the smallest bitmap, which
  // is 12 by 8.
  COLORREF Look() {
    Pump();
    return ClientPixel(button.m_hWnd, 3, 3);
  }
  int Commands() const { return static_cast<int>(host.Commands().size()); }

  HostWnd host;
  CORNO_Button button;
};

// The last two steps are not mouse input: they stand for the owner changing the button through its
// own interface.
enum Step { PressIn, MoveOut, MoveIn, ReleaseIn, ReleaseOut, OwnerDown, Reclick };

}  // namespace

// Kind 0 springs back, kind 1 toggles and kind 2 stays down. In "toggle twice" the first click
// leaves the button down. The second press shows it up, moving out brings back the down look,
// moving in shows up again, and the release leaves it up, for two commands.
TEST_F(Button, KindsAndPathsPostAndLookAsTheStateMachineSays) {
  struct Case {
    const char* what;
    int kind;
    std::vector<Step> steps;
    // Needs one entry for each step, because the loop reads looks[i] with the step's index.
    std::vector<COLORREF> looks;  // after each step
    int commands;
  } cases[] = {
      {"push inside", 0, {PressIn, ReleaseIn}, {kDownLook, kUpLook}, 1},
      {"push outside", 0, {PressIn, MoveOut, ReleaseOut}, {kDownLook, kUpLook, kUpLook}, 0},
      {"push out and back", 0, {PressIn, MoveOut, MoveIn, ReleaseIn}, {kDownLook, kUpLook, kDownLook, kUpLook}, 1},
      {"toggle twice", 1, {PressIn, ReleaseIn, PressIn, MoveOut, MoveIn, ReleaseIn},
       {kDownLook, kDownLook, kUpLook, kDownLook, kUpLook, kUpLook}, 2},
      {"toggle down, released outside", 1, {PressIn, ReleaseIn, PressIn, MoveOut, ReleaseOut},
       {kDownLook, kDownLook, kUpLook, kDownLook, kDownLook}, 1},
      {"latch ignores a click when down", 2, {PressIn, ReleaseIn, PressIn, ReleaseIn},
       {kDownLook, kDownLook, kDownLook, kDownLook}, 1},
      {"latch re-clicked", 2, {Reclick, PressIn, ReleaseIn, PressIn, ReleaseIn, PressIn, MoveOut, ReleaseOut},
       {kUpLook, kDownLook, kDownLook, kDownLook, kDownLook, kDownLook, kUpLook, kUpLook}, 2},
      {"owner-set latch re-clicked", 2, {Reclick, OwnerDown, PressIn, MoveOut, MoveIn, ReleaseIn},
       {kUpLook, kDownLook, kDownLook, kUpLook, kDownLook, kDownLook}, 1},
      {"owner-set latch released outside", 2, {Reclick, OwnerDown, PressIn, MoveOut, ReleaseOut},
       {kUpLook, kDownLook, kDownLook, kUpLook, kUpLook}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The host lives through the whole table, so the messages of the previous case must go before
    // commands are counted.
    host.got.clear();
    if (button.m_hWnd) button.DestroyWindow();
    // The same object is created again for each case, so the flag and state left by the last one
    // are reset before the new window exists.
    button.m_bReclickWhenDown = FALSE;
    button.SetState(0);
    Make(c.kind);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      switch (c.steps[i]) {
        // The cursor is moved onto the button before the press, as the previous case left it
        // elsewhere.
        case PressIn: Inject(InputEvent::MouseMove, InX(), InY()); Inject(InputEvent::ButtonDown, InX(), InY()); break;
        case MoveOut: Inject(InputEvent::MouseMove, OutX(), InY()); break;
        case MoveIn: Inject(InputEvent::MouseMove, InX(), InY()); break;
        case ReleaseIn: Inject(InputEvent::ButtonUp, InX(), InY()); break;
        case ReleaseOut: Inject(InputEvent::ButtonUp, OutX(), InY()); break;
        case OwnerDown: button.SetState(1); break;
        case Reclick: button.m_bReclickWhenDown = TRUE; break;
      }
      // Double clicks are not what this table is about.
      if (c.steps[i] == ReleaseIn || c.steps[i] == ReleaseOut) FakeTime().advance(1000);
      EXPECT_EQ(Look(), c.looks[i]) << "after step " << i;
    }
    // A final move to (270, 175), clear of the button but still in the host, must not add a
    // command after the last release.
    Inject(InputEvent::MouseMove, OutX() + 20, InY() + 60);
    Pump();
    EXPECT_EQ(Commands(), c.commands);
    for (const auto& g : host.Commands()) {
      EXPECT_EQ(LOWORD(g.wParam), kId);
      EXPECT_EQ(HIWORD(g.wParam), BN_CLICKED);
      EXPECT_EQ(g.lParam, reinterpret_cast<LPARAM>(button.m_hWnd));
    }
  }
}

// With an interval of 100, the press posts at once with count 1, and the 250 units of holding add
// counts 2 and 3. The release posts a last command with count 0, although the cursor is outside by
// then.
TEST_F(Button, AutoRepeatCountsOnTheClockAndEndsWhereverReleased) {
  Make(3);
  button.m_nRepeatInterval = 100;
  std::vector<int> counts;
  host.watched = {};
  Inject(InputEvent::MouseMove, InX(), InY());
  Inject(InputEvent::ButtonDown, InX(), InY());
  // The count is read after the pump, so two commands arriving in one pump would both record the
  // later value. Moving the clock by 10 at a time keeps them apart.
  auto collect = [&] {
    Pump();
    while (counts.size() < host.Commands().size()) counts.push_back(button.m_nRepeatCount);
  };
  collect();
  EXPECT_EQ(Look(), kDownLook);
  Inject(InputEvent::MouseMove, OutX(), InY());  // an auto-repeat button keeps its look
  for (int t = 0; t < 250; t += 10) {
    FakeTime().advance(10);
    collect();
  }
  EXPECT_EQ(Look(), kDownLook);
  Inject(InputEvent::ButtonUp, OutX(), InY());
  collect();
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 0}));
  EXPECT_EQ(Look(), kUpLook);
  // Five more intervals pass without a fifth command, which shows that the release stopped the
  // repeat.
  Run(500);
  EXPECT_EQ(Commands(), 4);
}

TEST_F(Button, LosingTheCaptureEndsThePress) {
  Make(3);
  button.m_nRepeatInterval = 100;
  Inject(InputEvent::MouseMove, InX(), InY());
  Inject(InputEvent::ButtonDown, InX(), InY());
  Pump();
  ASSERT_EQ(Commands(), 1);
  // A message box (any other window) takes the mouse during the hold.
  HostWnd other;
  ASSERT_TRUE(other.Make(400, 400, 50, 50, "Other"));
  // Taking the capture ends the hold without a button-up. The 500 that follow would be five
  // repeats, yet the count stays at the one command from the press.
  other.SetCapture();
  Run(500);
  EXPECT_EQ(Commands(), 1);
  EXPECT_EQ(Look(), kUpLook);
  Inject(InputEvent::ButtonUp, InX(), InY());
  // Gives up the other window's capture so that the next click can reach the button again.
  ReleaseCapture();
  Pump();
  EXPECT_EQ(Commands(), 1);
  FakeTime().advance(1000);
  // The next click is an ordinary one again.
  Inject(InputEvent::MouseMove, InX(), InY());
  Inject(InputEvent::ButtonDown, InX(), InY());
  Inject(InputEvent::ButtonUp, InX(), InY());
  Pump();
  // A full click of this kind posts twice, on press and on release, so 1 becomes 3.
  EXPECT_EQ(Commands(), 3);
}

TEST_F(Button, OwnerStateWhileHeldAndWhileDisabled) {
  Make(1);
  Inject(InputEvent::MouseMove, InX(), InY());
  Inject(InputEvent::ButtonDown, InX(), InY());
  Pump();
  button.SetState(0);  // ignored while held
  EXPECT_EQ(button.GetState(), 0);  // the look before the press
  EXPECT_EQ(button.GetCheck(), 0);
  // The toggle goes from the state before the press, 0, to 1.
  Inject(InputEvent::ButtonUp, InX(), InY());
  Pump();
  EXPECT_EQ(Look(), kDownLook);
  EXPECT_EQ(button.GetCheck(), 1);

  // Disabling changes what GetState reports, to 2, while GetCheck keeps the 1 underneath.
  button.EnableWindow(FALSE);
  EXPECT_EQ(Look(), kOffLook);
  EXPECT_EQ(button.GetCheck(), 1);
  EXPECT_EQ(button.GetState(), 2);
  // Setting the state while disabled leaves the look alone but is remembered: enabling the button
  // again shows up rather than the earlier down.
  button.SetState(0);
  EXPECT_EQ(Look(), kOffLook);
  button.EnableWindow(TRUE);
  EXPECT_EQ(Look(), kUpLook);
  EXPECT_EQ(button.GetState(), 0);
}

TEST_F(Button, DoubleClickPostsOnce) {
  Make(0);
  Inject(InputEvent::MouseMove, InX(), InY());
  // The clock does not move between the two clicks, so the second press counts as a double click
  // and posts nothing.
  for (int i = 0; i < 2; ++i) {
    Inject(InputEvent::ButtonDown, InX(), InY());
    Inject(InputEvent::ButtonUp, InX(), InY());
  }
  Pump();
  EXPECT_EQ(Commands(), 1);
}

TEST_F(Button, ToolTipTextAndSuffixes) {
  // Create is called directly because Make would pump, and the first paint must not have happened
  // yet when the early suffix is set.
  ASSERT_TRUE(button.Create("PLAY", 0, &kAt, &host, kId, 700));
  button.SetToolTipText(" (early)");  // before the first paint: not shown
  Pump();
  EXPECT_EQ(button.GetToolTipText(), "Play");
  button.SetToolTipText(" (low)");
  // A suffix replaces the one before it and is added to the loaded text, so the result is "Play
  // (mid)" and an empty suffix restores "Play".
  button.SetToolTipText(" (mid)");
  EXPECT_EQ(button.GetToolTipText(), "Play (mid)");
  button.SetToolTipText("");
  EXPECT_EQ(button.GetToolTipText(), "Play");

  CORNO_Button silent;
  // The last argument, 0 here, gives no tool tip string, and without a base text a suffix alone
  // shows nothing.
  ASSERT_TRUE(silent.Create("PLAY", 0, &kAt, &host, 65, 0));
  Pump();
  silent.SetToolTipText(" (low)");
  EXPECT_EQ(silent.GetToolTipText(), "");
}

TEST_F(Button, MissingLooks) {
  CORNO_Button none;
  // With no bitmap under the name, Create reports failure and leaves no window behind.
  EXPECT_FALSE(none.Create("NOSUCH", 0, &kAt, &host, 66, 0));
  EXPECT_EQ(none.m_hWnd, nullptr);

  Make(1, "ONLY");
  CRect r;
  button.GetWindowRect(&r);
  // The window takes its size from the _U bitmap, 12 by 8. The down and disabled states then fall
  // back to that same bitmap.
  EXPECT_EQ(r.Width(), 12);
  EXPECT_EQ(r.Height(), 8);
  button.SetState(1);
  EXPECT_EQ(Look(), kUpLook);
  button.EnableWindow(FALSE);
  EXPECT_EQ(Look(), kUpLook);
}

TEST_F(Button, HoverLookFollowsTheCursor) {
  Make(0, "HOVER");
  Inject(InputEvent::MouseMove, InX(), InY());
  EXPECT_EQ(Look(), kHoverLook);
  Inject(InputEvent::MouseMove, OutX(), InY());
  // The up look is expected once the clock has run on a little, not directly after the move.
  Run(50);
  EXPECT_EQ(Look(), kUpLook);
}

}  // namespace button_test
