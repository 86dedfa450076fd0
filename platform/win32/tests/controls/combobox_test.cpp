// Combo boxes: item messages, the drop-down list on the desktop opened by
// click and keys, the user's choice and its notifications, the drop-down
// with an edit.
#include "controls_support.h"

namespace combobox_test {

using namespace vistrel::test::controls;
using vistrel::desktop::InputEvent;

namespace {

// Fixture for the tests below: combo() builds a filled box with an empty record, and dropList()
// finds the window that shows its items when dropped. The tests then read what the parent recorded
// through commands(40), where 40 is the default id.
class ControlsCombo : public Controls {
 protected:
  HWND combo(DWORD style, int id = 40) {
    HWND c = make("COMBOBOX", style | WS_VSCROLL | WS_TABSTOP, 20, 20, 140, 120, id);
    // No sort style is added, so the items keep this order and the tests can rely on indexes 0 to
    // 3. The lower-case "camcorder" shares the prefix "cam" with the first two items, which the
    // search cases use.
    for (const char* s : {"Camera 1", "Camera 2", "camcorder", "Monitor"})
      SendMessageA(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // Drops whatever creating and filling the box reported, so a test sees only what its own
    // actions cause.
    notes().clear();
    return c;
  }
  // The dropped list is a top-level window, not a child of the box, so it is searched for among
  // the thread's windows by class name. The box passed in plays no part in the match and the last
  // match wins, so a test should have just one combo box alive. Returns null when there is no such
  // window.
  static HWND dropList(HWND c) {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM out) -> BOOL {
      char cls[32] = {};
      GetClassNameA(w, cls, sizeof cls);
      if (std::string(cls) == "ComboLBox") *reinterpret_cast<HWND*>(out) = w;
      return TRUE;
    }, reinterpret_cast<LPARAM>(&found));
    (void)c;
    return found;
  }
};

TEST_F(ControlsCombo, ItemMessagesAndFindString) {
  HWND c = combo(CBS_DROPDOWNLIST);
  EXPECT_EQ(SendMessageA(c, CB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendMessageA(c, CB_SETITEMDATA, 2, 0x7FFFFFFF), TRUE);
  EXPECT_EQ(SendMessageA(c, CB_GETITEMDATA, 2, 0), 0x7FFFFFFF);
  char buf[32] = {};
  // The returned length leaves out the terminating zero: "Camera 2" is 8 characters.
  EXPECT_EQ(SendMessageA(c, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buf)), 8);
  EXPECT_STREQ(buf, "Camera 2");
  EXPECT_EQ(SendMessageA(c, CB_GETLBTEXTLEN, 3, 0), 7);
  struct Case {
    UINT msg;
    int start;
    const char* text;
    LRESULT found;
  } cases[] = {
      {CB_FINDSTRING, -1, "CAM", 0},  // case-insensitive prefix
      {CB_FINDSTRING, 0, "cam", 1},   // from start + 1
      {CB_FINDSTRING, 3, "cam", 0},   // wrapping
      {CB_FINDSTRING, -1, "tv", CB_ERR},
      {CB_FINDSTRINGEXACT, -1, "monitor", 3},
  };
  // A start of -1 becomes the largest WPARAM and means searching from the first item. With start
  // 3, the last index, the search goes on at item 0 and finds "Camera 1".
  for (auto& k : cases)
    EXPECT_EQ(SendMessageA(c, k.msg, static_cast<WPARAM>(k.start), reinterpret_cast<LPARAM>(k.text)), k.found)
        << k.text;
  EXPECT_EQ(SendMessageA(c, CB_SETCURSEL, 3, 0), 3);
  EXPECT_EQ(text(c), "Monitor");
  EXPECT_EQ(SendMessageA(c, CB_SETCURSEL, 9, 0), CB_ERR);
  // Four letters are needed to single out item 2: "cam" would already match "Camera 1" at index 0.
  EXPECT_EQ(SendMessageA(c, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("camc")), 2);
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 2);
  // "camcorder" was selected at index 2; an item inserted at 1 pushes it to 3.
  EXPECT_EQ(SendMessageA(c, CB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("Inserted")), 1);
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 3);  // the selection moves with its item
  // Deleting answers with the number of items left: five after the insertion, now four.
  EXPECT_EQ(SendMessageA(c, CB_DELETESTRING, 0, 0), 4);
  EXPECT_TRUE(commands(40).empty());  // none of this was the user's choice
  SendMessageA(c, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageA(c, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(text(c), "");
}

TEST_F(ControlsCombo, ClickDropsTheListAndAClickInItChooses) {
  HWND c = combo(CBS_DROPDOWNLIST);
  SendMessageA(c, CB_SETCURSEL, 0, 0);
  // The box is 140 wide, so x = 130 is near its right edge, where the drop button is.
  click(c, 130, 8);
  EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
  HWND list = dropList(c);
  ASSERT_TRUE(list);
  EXPECT_TRUE(IsWindowVisible(list));
  RECT cr{}, lr{};
  GetWindowRect(c, &cr);
  GetWindowRect(list, &lr);
  EXPECT_EQ(lr.top, cr.bottom);  // a pop-up on the desktop, below the box
  EXPECT_EQ(lr.left, cr.left);
  // The row's rectangle is in the list's own client coordinates. Asking for it, rather than
  // computing it, keeps the click independent of the row height.
  RECT item{};
  SendMessageA(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
  click(list, 10, item.top + 2);
  EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(text(c), "camcorder");
  // The focus code comes first because the click also focuses the box. CBN_SELENDOK precedes the
  // close and CBN_SELCHANGE follows it; the CB_SETCURSEL above adds nothing.
  auto codes = commands(40);
  EXPECT_EQ(codes, (std::vector<WORD>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));
}

TEST_F(ControlsCombo, KeysSelectDropAndCancel) {
  HWND c = combo(CBS_DROPDOWNLIST);
  SetFocus(c);
  pump();
  // Discards the focus notification, so that the next check sees only the two key presses.
  notes().clear();
  // Nothing is selected yet, so the first Down selects item 0 and the second item 1. With the list
  // closed each step is a choice at once.
  key(VK_DOWN);
  key(VK_DOWN);
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(commands(40), (std::vector<WORD>{CBN_SELCHANGE, CBN_SELCHANGE}));
  notes().clear();
  key(VK_F4);
  EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
  key(VK_DOWN);
  key(VK_ESCAPE);  // cancelled: the selection stays what it was
  EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 1);
  key(VK_DOWN, InputEvent::kAlt);
  EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
  key(VK_DOWN);
  key(VK_RETURN);
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 2);
  // Covers both openings since the last clear: the first three codes belong to the one ended by
  // Escape, the other four to the one accepted by Return. Moving inside the open list sends no
  // CBN_SELCHANGE; only accepting does.
  EXPECT_EQ(commands(40), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP, CBN_DROPDOWN,
                                             CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));
  // A press outside the dropped list closes it without a choice.
  SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0);
  click(parent_, 300, 250);
  EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 2);
}

TEST_F(ControlsCombo, DropDownWithAnEdit) {
  HWND c = combo(CBS_DROPDOWN | CBS_AUTOHSCROLL);
  // The edit is a child window of the box, and the box hands the focus on to it.
  HWND edit = GetWindow(c, GW_CHILD);
  ASSERT_TRUE(edit);
  SetFocus(c);
  pump();
  EXPECT_EQ(GetFocus(), edit);
  notes().clear();
  SendMessageA(c, CB_LIMITTEXT, 5, 0);
  type(U"abcdefg");
  EXPECT_EQ(text(c), "abcde");
  auto codes = commands(40);
  // Seven letters are typed against a limit of five; the two refused ones must not count as
  // changes.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), CBN_EDITCHANGE), 5);
  SendMessageA(c, CB_SETCURSEL, 3, 0);
  // "Monitor" has seven characters: the limit of five holds for typing, not for text taken from an
  // item.
  EXPECT_EQ(text(edit), "Monitor");
  // The low word is the start of the selection and the high word its end.
  EXPECT_EQ(SendMessageA(c, CB_SETEDITSEL, 0, MAKELPARAM(1, 3)), TRUE);
  DWORD a = 0, b = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 3u);
  key(VK_F4);
  EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
  // The open list starts at the current item 3, so Up moves to 2 and Return copies that item's
  // text into the edit.
  key(VK_UP);
  key(VK_RETURN);
  EXPECT_EQ(text(edit), "camcorder");
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 2);
}

TEST_F(ControlsCombo, DrawsFrameButtonAndSelection) {
  HWND c = combo(CBS_DROPDOWNLIST);
  SendMessageA(c, CB_SETCURSEL, 1, 0);
  vistrel::desktop::Surface s;
  shot("combo", s);
  RECT r{};
  GetClientRect(c, &r);
  EXPECT_EQ(pixel(s, c, 0, 0), sys(COLOR_3DSHADOW));  // sunken frame
  EXPECT_EQ(pixel(s, c, 4, r.bottom / 2), sys(COLOR_WINDOW));
  // The button is as wide as a vertical scroll bar. The loop below skips the two-pixel frame and
  // counts pixels in the button text colour, which form the arrow; a lower bound leaves its exact
  // shape open.
  int bw = GetSystemMetrics(SM_CXVSCROLL);
  int arrow = 0;
  for (int y = 2; y < r.bottom - 2; ++y)
    for (int x = r.right - bw; x < r.right - 2; ++x) arrow += pixel(s, c, x, y) == sys(COLOR_BTNTEXT);
  EXPECT_GT(arrow, 3);
  EXPECT_GT(countColour(s, c, sys(COLOR_WINDOWTEXT)), 10);  // the selected item's text
}

}  // namespace

}  // namespace combobox_test
