// Buttons: check states through messages, clicks by mouse, Space and
// BM_CLICK, capture loss, radio groups, owner-draw records, dialog codes and
// the look of each kind.
#include "controls_support.h"

namespace button_test {

using namespace vistrel::test::controls;

namespace {

class ControlsButton : public Controls {};

TEST_F(ControlsButton, CheckMessagesFollowTheButtonKind) {
  struct Case {
    DWORD style;
    WPARAM set;
    LRESULT got;
  } cases[] = {
      {BS_AUTOCHECKBOX, BST_CHECKED, BST_CHECKED},
      {BS_CHECKBOX, BST_INDETERMINATE, BST_CHECKED},  // two-state: taken as checked
      {BS_3STATE, BST_INDETERMINATE, BST_INDETERMINATE},
      {BS_AUTORADIOBUTTON, BST_CHECKED, BST_CHECKED},
      {BS_PUSHBUTTON, BST_CHECKED, BST_UNCHECKED},  // push buttons keep no check
      {BS_GROUPBOX, BST_CHECKED, BST_UNCHECKED},
  };
  for (auto& c : cases) {
    // Each pass makes its own button and destroys it at the end, so the same id and place can be
    // used again.
    HWND b = make("BUTTON", c.style, 10, 10, 100, 20, 100, "x");
    SendMessageA(b, BM_SETCHECK, c.set, 0);
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), c.got) << "style " << c.style;
    // The pushed state is separate from the check state. It is set here on every kind, even those
    // that keep no check.
    SendMessageA(b, BM_SETSTATE, TRUE, 0);
    EXPECT_TRUE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    // The two low bits of BM_GETSTATE hold the check state and BST_PUSHED lies above them, so the
    // mask shows that pushing left the check alone.
    EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0) & 3, c.got);
    DestroyWindow(b);
  }
}

// The check flips with each completed click: the mouse sets it, the abandoned press leaves it,
// Space clears it and BM_CLICK sets it again.
TEST_F(ControlsButton, ClickOnReleaseInsideSpaceAndBmClick) {
  HWND b = make("BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 10, 100, 20, 7, "Check");
  click(b, 20, 10);
  EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_CHECKED);
  // The mouse click also moved the focus here, which the Space key further down depends on.
  EXPECT_EQ(GetFocus(), b);
  // Pressed inside, released outside: no click, no change.
  mouse(Kind::ButtonDown, b, 20, 10);
  EXPECT_TRUE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  // The point lies outside the 100 by 20 button. The move still reaches it because a pressed
  // button holds the mouse capture, and the button then shows itself as not pushed.
  mouse(Kind::MouseMove, b, 300, 100);
  EXPECT_FALSE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  mouse(Kind::ButtonUp, b, 300, 100);
  EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_CHECKED);
  // Space: pressed while down, clicked on release.
  key(VK_SPACE);
  EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  SendMessageA(b, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_CHECKED);
  // One notice each for the mouse, Space and BM_CLICK. The press that was released outside adds
  // none.
  EXPECT_EQ(commands(7), (std::vector<WORD>{BN_CLICKED, BN_CLICKED, BN_CLICKED}));
  // A disabled button ignores BM_CLICK.
  EnableWindow(b, FALSE);
  SendMessageA(b, BM_CLICK, 0, 0);
  // The count stays at the three from before.
  EXPECT_EQ(commands(7).size(), 3u);
}

TEST_F(ControlsButton, LosingTheCaptureEndsThePressWithoutAClick) {
  HWND b = make("BUTTON", BS_PUSHBUTTON, 10, 10, 80, 24, 5, "Push");
  mouse(Kind::ButtonDown, b, 10, 10);
  EXPECT_EQ(GetCapture(), b);
  // Taking the capture for another window makes the system tell the button that it lost it; the
  // button has to drop its pushed state then.
  SetCapture(parent_);
  pump();
  EXPECT_FALSE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  // The release is over the button, but the press has already ended, so it must not count as a
  // click.
  mouse(Kind::ButtonUp, b, 10, 10);
  EXPECT_TRUE(commands(5).empty());
}

TEST_F(ControlsButton, AutoRadioClearsTheOthersOfItsGroupOnly) {
  // Dialog order is GW_HWNDNEXT order; each new child goes on top, so make
  // them from last to first.
  HWND other = make("BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 10, 100, 100, 20, 4, "other group");
  HWND r3 = make("BUTTON", BS_AUTORADIOBUTTON, 10, 70, 100, 20, 3, "three");
  HWND r2 = make("BUTTON", BS_AUTORADIOBUTTON, 10, 40, 100, 20, 2, "two");
  // A group runs from one WS_GROUP control up to the next, so one, two and three belong together
  // and the button made first starts another group.
  HWND r1 = make("BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 100, 20, 1, "one");
  // Guards the assumption about sibling order; if it did not hold, the groups would be different
  // ones and the checks below would mean nothing.
  ASSERT_EQ(GetWindow(r1, GW_HWNDNEXT), r2);
  // Both this button and the first one start checked, so the click on the third has one check to
  // clear and one that it must leave.
  SendMessageA(other, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(r1, BM_SETCHECK, BST_CHECKED, 0);
  click(r3, 5, 10);
  EXPECT_EQ(SendMessageA(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(r2, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(r3, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(other, BM_GETCHECK, 0, 0), BST_CHECKED);
  // Only the clicked button reports; clearing the others is silent.
  EXPECT_EQ(commands(3), std::vector<WORD>{BN_CLICKED});
}

TEST_F(ControlsButton, GroupBoxesLetClicksThroughToTheControlsInside) {
  // Made first so that the group box lands above it and covers the point clicked below.
  HWND check = make("BUTTON", BS_AUTOCHECKBOX, 20, 30, 100, 20, 11, "inside");
  HWND group = make("BUTTON", BS_GROUPBOX, 10, 10, 200, 100, 10, "Group");  // on top of the check box
  ASSERT_EQ(GetWindow(group, GW_HWNDNEXT), check);
  // The point lies inside both windows. The group box has to decline the hit for the click to
  // reach the check box underneath.
  click(check, 5, 10);
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(commands(11), std::vector<WORD>{BN_CLICKED});
  EXPECT_TRUE(commands(10).empty());
}

TEST_F(ControlsButton, OwnerDrawnButtonsGetDrawItemWithTheirState) {
  HWND b = make("BUTTON", BS_OWNERDRAW, 10, 10, 60, 30, 9);
  // Forces the pending paint at once, so the draw request is already recorded when the notes are
  // read.
  UpdateWindow(b);
  auto draws = notesOf(WM_DRAWITEM);
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws.back().draw.CtlType, ODT_BUTTON);
  EXPECT_EQ(draws.back().draw.CtlID, 9u);
  EXPECT_EQ(draws.back().draw.hwndItem, b);
  // The rectangle is in the button's own coordinates: its right edge is the width of 60, not 10 +
  // 60 as in the parent.
  EXPECT_EQ(draws.back().draw.rcItem.right, 60);
  // Emptied so that the next checks can only be met by a draw that the press caused.
  notes().clear();
  mouse(Kind::ButtonDown, b, 5, 5);
  draws = notesOf(WM_DRAWITEM);
  ASSERT_FALSE(draws.empty());
  EXPECT_TRUE(draws.back().draw.itemState & ODS_SELECTED);
  // A press also takes the focus, so one draw must carry both flags.
  EXPECT_TRUE(draws.back().draw.itemState & ODS_FOCUS);
  mouse(Kind::ButtonUp, b, 5, 5);
  EXPECT_EQ(commands(9), std::vector<WORD>{BN_CLICKED});
  notes().clear();
  EnableWindow(b, FALSE);
  UpdateWindow(b);
  draws = notesOf(WM_DRAWITEM);
  ASSERT_FALSE(draws.empty());
  // Disabling must cause a new draw too. The button was released before, so the selected flag has
  // to be gone.
  EXPECT_TRUE(draws.back().draw.itemState & ODS_DISABLED);
  EXPECT_FALSE(draws.back().draw.itemState & ODS_SELECTED);
}

TEST_F(ControlsButton, DialogCodesAndStyleChanges) {
  struct Case {
    DWORD style;
    LRESULT code;
  } cases[] = {
      {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
      {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
      {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
      {BS_AUTOCHECKBOX, DLGC_BUTTON},
      {BS_GROUPBOX, DLGC_STATIC},
  };
  for (auto& c : cases) {
    HWND b = make("BUTTON", c.style, 0, 0, 50, 20);
    // A dialog uses these codes to move the default button and to walk radio groups. A group box
    // answers as static, so it is not treated as a button.
    EXPECT_EQ(SendMessageA(b, WM_GETDLGCODE, 0, 0), c.code) << c.style;
    DestroyWindow(b);
  }
  HWND b = make("BUTTON", BS_PUSHBUTTON, 0, 0, 50, 20);
  SendMessageA(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EXPECT_EQ(SendMessageA(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
  // BM_SETSTYLE replaces only the button type in the low bits; the window styles, such as
  // WS_VISIBLE checked next, must survive.
  EXPECT_EQ(GetWindowLongA(b, GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_DEFPUSHBUTTON));
  EXPECT_TRUE(GetWindowLongA(b, GWL_STYLE) & WS_VISIBLE);
}

TEST_F(ControlsButton, ImagesAndFontsAreKept) {
  HWND b = make("BUTTON", BS_ICON, 10, 10, 35, 20);
  HICON icon = LoadIconA(nullptr, IDI_APPLICATION);
  // BM_SETIMAGE returns the image that was set before: none the first time, and the icon when it
  // is taken away again below.
  EXPECT_EQ(SendMessageA(b, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)), 0);
  EXPECT_EQ(SendMessageA(b, BM_GETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(icon));
  EXPECT_EQ(SendMessageA(b, BM_SETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(icon));
  HFONT font = CreateFontA(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  EXPECT_EQ(SendMessageA(b, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
  // The button goes before the font, because WM_SETFONT lends the font without giving it away: the
  // caller still deletes it, but not while a window uses it. The icon is a shared system one and
  // is not destroyed.
  DestroyWindow(b);
  DeleteObject(font);
}

TEST_F(ControlsButton, EachKindDrawsItsLook) {
  HWND push = make("BUTTON", BS_DEFPUSHBUTTON, 10, 10, 80, 26, 1, "OK");
  HWND check = make("BUTTON", BS_AUTOCHECKBOX, 10, 50, 120, 20, 2, "Check");
  HWND radio = make("BUTTON", BS_AUTORADIOBUTTON, 10, 80, 120, 20, 3, "Radio");
  HWND group = make("BUTTON", BS_GROUPBOX, 200, 10, 150, 100, 4, "Group");
  // Set before the picture is taken, so that the tick is in it.
  SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
  vistrel::desktop::Surface s;
  shot("buttons", s);
  // Push button: raised frame (light top-left, dark bottom-right inside the
  // default outline), face inside.
  EXPECT_EQ(pixel(s, push, 0, 0), sys(COLOR_WINDOWFRAME));
  // The default outline takes the outermost pixel, so the raised frame starts at 1,1. On the far
  // side the last pixel of the 80 by 26 button is 79,25 and the frame's corner is 78,24.
  EXPECT_EQ(pixel(s, push, 1, 1), sys(COLOR_3DHIGHLIGHT));
  EXPECT_EQ(pixel(s, push, 78, 24), sys(COLOR_3DDKSHADOW));
  EXPECT_EQ(pixel(s, push, 5, 5), sys(COLOR_3DFACE));
  // Counts pixels and does not test fixed places, since the shape of the letters depends on the
  // font.
  EXPECT_GT(countColour(s, push, sys(COLOR_BTNTEXT)), 5);  // the caption
  // Check box: a white box with a dark tick in it.
  int y = (20 - 13) / 2;
  // The 13-pixel box is centred in the 20-pixel height: (20 - 13) / 2 gives 3, so this looks at
  // 3,5, just inside the frame near its top left.
  EXPECT_EQ(pixel(s, check, 3, y + 2), sys(COLOR_WINDOW));
  int tick = 0;
  // Scans the 9 by 9 inside of the box, x from 2 to 10 and y from 5 to 13. More than 8 of these 81
  // pixels must be dark, which allows for different shapes of the tick.
  for (int yy = y + 2; yy < y + 11; ++yy)
    for (int xx = 2; xx < 11; ++xx) tick += pixel(s, check, xx, yy) == sys(COLOR_WINDOWTEXT);
  EXPECT_GT(tick, 8);
  // Radio: unchecked, white inside.
  EXPECT_EQ(pixel(s, radio, 6, 10), sys(COLOR_WINDOW));
  // Group box: an etched frame below the caption.
  EXPECT_EQ(pixel(s, group, 0, 60), sys(COLOR_3DSHADOW));
  // The light line right beside the shadow line is what makes the frame look etched.
  EXPECT_EQ(pixel(s, group, 1, 60), sys(COLOR_3DHIGHLIGHT));
  // Pressing draws the push button flat (shadow frame, no highlight).
  SendMessageA(push, BM_SETSTATE, TRUE, 0);
  // The surface still holds the first picture, so it has to be taken again before the pressed look
  // can be read.
  shot("button_pressed", s);
  EXPECT_EQ(pixel(s, push, 1, 1), sys(COLOR_3DSHADOW));
}

}  // namespace

}  // namespace button_test
