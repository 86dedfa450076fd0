// List boxes: item messages, sorting, item values without strings,
// owner-draw records, scrolling, selection by keys and mouse, multiple
// selection.
#include <cstring>

#include "controls_support.h"

namespace listbox_test {

using namespace vistrel::test::controls;

namespace {

// Fixture for the list tests. Unlike the other two fixtures its list() keeps the record made
// during creation, which the owner-draw test needs, and it leaves the focus alone, so the key
// tests click a row first.
class ControlsList : public Controls {
 protected:
  // LBS_NOINTEGRALHEIGHT keeps the height exactly as asked instead of shrinking it to whole rows,
  // so tests can compute with it.
  HWND list(DWORD style, int height = 100) {
    return make("LISTBOX", style | WS_BORDER | LBS_NOINTEGRALHEIGHT, 10, 10, 150, height, 20);
  }
  // Answers with the index the item got, which in a sorted list is its sorted place.
  static LRESULT add(HWND l, const char* s) { return SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s)); }
  // LB_GETTEXT is not told the buffer size, so an item read this way must be shorter than 128
  // characters.
  static std::string textOf(HWND l, int i) {
    char buf[128] = {};
    SendMessageA(l, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    return buf;
  }
};

TEST_F(ControlsList, ItemMessagesAnswerAsTheProgramExpects) {
  HWND l = list(LBS_NOTIFY);
  EXPECT_EQ(add(l, "one"), 0);
  EXPECT_EQ(add(l, "two"), 1);
  EXPECT_EQ(SendMessageA(l, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zero")), 0);
  // Index -1 appends, even in a list without sorting, so the order is now zero, one, two, three.
  EXPECT_EQ(SendMessageA(l, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("three")), 3);
  EXPECT_EQ(SendMessageA(l, LB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(textOf(l, 2), "two");
  EXPECT_EQ(SendMessageA(l, LB_GETTEXTLEN, 3, 0), 5);
  EXPECT_EQ(SendMessageA(l, LB_GETTEXT, 9, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(l, LB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 2);
  EXPECT_TRUE(commands(20).empty());  // LB_SETCURSEL does not notify
  EXPECT_EQ(SendMessageA(l, LB_SETITEMDATA, 1, 0x12345678), TRUE);
  EXPECT_EQ(SendMessageA(l, LB_GETITEMDATA, 1, 0), 0x12345678);
  // Deleting the selected item leaves no selection; a selection after it moves up.
  SendMessageA(l, LB_SETCURSEL, 3, 0);
  // Three items remain. The selected "three" stays selected while its index drops from 3 to 2.
  EXPECT_EQ(SendMessageA(l, LB_DELETESTRING, 1, 0), 3);
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageA(l, LB_DELETESTRING, 7, 0), LB_ERR);
  SendMessageA(l, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageA(l, LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ControlsList, FindSortAndSelectStrings) {
  HWND l = list(LBS_SORT);
  for (const char* s : {"pear", "Apple", "banana", "apricot"}) add(l, s);
  // Sorting ignores case: Apple, apricot, banana, pear. The search cases below depend on this
  // order.
  EXPECT_EQ(textOf(l, 0), "Apple");
  EXPECT_EQ(textOf(l, 1), "apricot");
  EXPECT_EQ(textOf(l, 3), "pear");
  struct Case {
    UINT msg;
    int start;
    const char* text;
    LRESULT found;
  } cases[] = {
      {LB_FINDSTRING, -1, "AP", 0},       // prefix, no case
      {LB_FINDSTRING, 0, "ap", 1},        // searching after the start
      {LB_FINDSTRING, 1, "ap", 0},        // wrapping round
      {LB_FINDSTRING, -1, "kiwi", LB_ERR},
      {LB_FINDSTRINGEXACT, -1, "BANANA", 2},
      {LB_FINDSTRINGEXACT, -1, "ban", LB_ERR},
  };
  // The search begins after the start index and wraps round: from 1 it passes banana and pear,
  // then finds Apple at 0. The exact search compares whole strings, so "ban" finds nothing.
  for (auto& c : cases)
    EXPECT_EQ(SendMessageA(l, c.msg, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(c.text)), c.found)
        << c.text;
  EXPECT_EQ(SendMessageA(l, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("pe")), 3);
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 3);
}

TEST_F(ControlsList, OwnerDrawnValuesWithoutStrings) {
  // Has to be set before the list is created, because a list with fixed row height asks its parent
  // for it once, at creation.
  measuredHeight() = 18;
  HWND l = list(LBS_OWNERDRAWFIXED | LBS_NOTIFY, 90);
  EXPECT_EQ(notesOf(WM_MEASUREITEM).size(), 1u);
  EXPECT_EQ(SendMessageA(l, LB_GETITEMHEIGHT, 0, 0), 18);
  // Without LBS_HASSTRINGS the list does not treat this argument as a pointer to text; the number
  // itself becomes the item's value, and searching compares with it.
  EXPECT_EQ(SendMessageA(l, LB_ADDSTRING, 0, 1001), 0);
  EXPECT_EQ(SendMessageA(l, LB_ADDSTRING, 0, 1002), 1);
  EXPECT_EQ(SendMessageA(l, LB_GETITEMDATA, 1, 0), 1002);  // the value is the item data
  EXPECT_EQ(SendMessageA(l, LB_FINDSTRING, static_cast<WPARAM>(-1), 1002), 1);
  // The second element is a guard: LB_GETTEXT must copy the four bytes of the value and leave the
  // rest of the buffer untouched.
  DWORD value[2] = {0, 0xEEEEEEEE};
  EXPECT_EQ(SendMessageA(l, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(value)), 4);
  EXPECT_EQ(value[0], 1002u);
  EXPECT_EQ(value[1], 0xEEEEEEEEu);  // nothing written past the value
  SendMessageA(l, LB_SETCURSEL, 1, 0);
  // Clears the draws caused so far, so that the count below covers the one repaint that
  // UpdateWindow carries out at once.
  notes().clear();
  InvalidateRect(l, nullptr, TRUE);
  UpdateWindow(l);
  auto draws = notesOf(WM_DRAWITEM);
  ASSERT_EQ(draws.size(), 2u);  // once per item
  EXPECT_EQ(draws[0].draw.CtlType, ODT_LISTBOX);
  EXPECT_EQ(draws[1].draw.itemID, 1u);
  EXPECT_EQ(draws[1].draw.itemData, 1002u);
  EXPECT_TRUE(draws[1].draw.itemState & ODS_SELECTED);
  EXPECT_FALSE(draws[0].draw.itemState & ODS_SELECTED);
  // Rows are 18 high, so item 1 covers 18 up to 36.
  EXPECT_EQ(draws[1].draw.rcItem.top, 18);
  EXPECT_EQ(draws[1].draw.rcItem.bottom, 36);
  RECT r{};
  EXPECT_EQ(SendMessageA(l, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)), 1);
  EXPECT_EQ(r.top, 18);
  EXPECT_EQ(SendMessageA(l, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 20)), 1);
  // Two rows end at 36, so a point at 80 is on no item and the high word says so; the point at 20
  // above was inside row 1.
  EXPECT_EQ(HIWORD(SendMessageA(l, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 80))), 1);  // past the items
}

TEST_F(ControlsList, ScrollingByMessagesKeepsTheLastPageFull) {
  HWND l = list(WS_VSCROLL, 5 * 13 + 0);
  int h = static_cast<int>(SendMessageA(l, LB_GETITEMHEIGHT, 0, 0));
  // Fixes the row height at 13 whatever the default is, so the number of rows that fit can be
  // worked out.
  SendMessageA(l, LB_SETITEMHEIGHT, 0, 13);
  ASSERT_GT(h, 0);
  RECT cr{};
  GetClientRect(l, &cr);
  // Whole rows only, since the division rounds down. If the borders leave 63 of the 65 pixels, 4
  // rows fit.
  int rows = cr.bottom / 13;
  for (int i = 0; i < 20; ++i) add(l, ("item " + std::to_string(i)).c_str());
  EXPECT_TRUE(GetWindowLongA(l, GWL_STYLE) & WS_VSCROLL);
  PostMessageA(l, WM_VSCROLL, SB_LINEDOWN, 0);
  PostMessageA(l, WM_VSCROLL, SB_LINEDOWN, 0);
  // Posted scroll messages wait in the queue, so they have to be pumped before the position is
  // read.
  pump();
  EXPECT_EQ(SendMessageA(l, LB_GETTOPINDEX, 0, 0), 2);
  PostMessageA(l, WM_VSCROLL, SB_LINEUP, 0);
  pump();
  EXPECT_EQ(SendMessageA(l, LB_GETTOPINDEX, 0, 0), 1);
  SendMessageA(l, LB_SETTOPINDEX, 19, 0);
  // Asking for 19 on top would leave blank space, so the list stops where the last page is full;
  // with 4 rows that is index 16. An index past the items, such as 25, is an error and is not
  // brought into range.
  EXPECT_EQ(SendMessageA(l, LB_GETTOPINDEX, 0, 0), 20 - rows);
  EXPECT_EQ(SendMessageA(l, LB_SETTOPINDEX, 25, 0), LB_ERR);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(l, SB_VERT, &si));
  // The scroll range counts items from 0, so 20 items give a maximum of 19, and the position is
  // the index of the top row.
  EXPECT_EQ(si.nMax, 19);
  EXPECT_EQ(si.nPos, 20 - rows);
  // Selecting an item out of view brings it into view.
  SendMessageA(l, LB_SETCURSEL, 0, 0);
  EXPECT_EQ(SendMessageA(l, LB_GETTOPINDEX, 0, 0), 0);
}

TEST_F(ControlsList, KeysAndMouseSelectAndNotify) {
  HWND l = list(LBS_NOTIFY);
  for (const char* s : {"alpha", "beta", "gamma", "delta"}) add(l, s);
  RECT r{};
  SendMessageA(l, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  // This click also gives the list the focus, without which the key presses below would not reach
  // it.
  click(l, 10, r.top + 2);
  EXPECT_EQ(GetFocus(), l);
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 1);
  key(VK_DOWN);
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 2);
  key(VK_END);
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 3);
  key(VK_DOWN);  // at the end: nothing changes
  key(VK_HOME);
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 0);
  // Typing a letter jumps to the next item that begins with it: from "alpha" to "gamma" at 2.
  type(U"g");
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 2);
  // Five selection changes: the click, Down, End, Home and the letter. The Down pressed on the
  // last row reports nothing.
  EXPECT_EQ(commands(20), (std::vector<WORD>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE,
                                             LBN_SELCHANGE, LBN_SELCHANGE}));
  click(parent_, 300, 250);  // no double click with the earlier clicks
  notes().clear();
  // Two presses on the same spot in quick succession make a double click.
  mouse(Kind::ButtonDown, l, 10, r.top + 2);
  mouse(Kind::ButtonUp, l, 10, r.top + 2);
  mouse(Kind::ButtonDown, l, 10, r.top + 2);
  mouse(Kind::ButtonUp, l, 10, r.top + 2);
  auto codes = commands(20);
  // Stops the test here if nothing was recorded, because back() on an empty vector is undefined.
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.back(), LBN_DBLCLK);
}

// Every click on a row tells the parent once, also a click on the row that
// is already selected: that is how a list whose program selected a row
// itself (a bookmark just added) has the row chosen.
TEST_F(ControlsList, EveryClickOnARowNotifiesOnce) {
  HWND l = list(LBS_NOTIFY);
  for (const char* s : {"alpha", "beta"}) add(l, s);
  SendMessageA(l, LB_SETCURSEL, 1, 0);
  RECT first{}, second{};
  SendMessageA(l, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  SendMessageA(l, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
  // Reads the shared record afresh at each call, so it counts only what came after the last clear.
  auto selChanges = [] {
    int n = 0;
    for (WORD code : commands(20)) n += code == LBN_SELCHANGE;
    return n;
  };
  // The order of the cases matters, because each one starts from the selection the previous one
  // left. The rectangles are held by reference and are already filled in at this point.
  const struct {
    const char* what;
    const RECT& row;
    int selected;
  } clicks[] = {{"the selected row", second, 1}, {"another row", first, 0}, {"that row again", first, 0}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.what);
    notes().clear();
    click(l, 10, c.row.top + 2);
    click(parent_, 300, 250);  // no double click with the next one
    EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), c.selected);
    EXPECT_EQ(selChanges(), 1);
  }
}

TEST_F(ControlsList, MultipleAndExtendedSelection) {
  HWND m = list(LBS_MULTIPLESEL);
  for (const char* s : {"a", "b", "c", "d"}) add(m, s);
  // The single-selection message is refused by a list with multiple selection; LB_SETSEL takes its
  // place, with the on/off flag first and the index second.
  EXPECT_EQ(SendMessageA(m, LB_SETCURSEL, 1, 0), LB_ERR);
  SendMessageA(m, LB_SETSEL, TRUE, 1);
  SendMessageA(m, LB_SETSEL, TRUE, 3);
  RECT r{};
  SendMessageA(m, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r));
  click(m, 5, r.top + 2);  // toggles item 3 off
  EXPECT_EQ(SendMessageA(m, LB_GETSELCOUNT, 0, 0), 1);
  int items[4] = {};
  // The first argument is the room in the array; the answer is how many indexes were written. Item
  // 3 was toggled off, so only 1 is left.
  EXPECT_EQ(SendMessageA(m, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(items)), 1);
  EXPECT_EQ(items[0], 1);
  // Index -1 applies the change to all items.
  SendMessageA(m, LB_SETSEL, TRUE, static_cast<LPARAM>(-1));
  EXPECT_EQ(SendMessageA(m, LB_GETSELCOUNT, 0, 0), 4);
  // The next list takes the same place and id, so this one has to go first.
  DestroyWindow(m);

  HWND x = list(LBS_EXTENDEDSEL);
  for (const char* s : {"a", "b", "c", "d", "e"}) add(x, s);
  SendMessageA(x, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  click(x, 5, r.top + 2);
  key(VK_DOWN, vistrel::desktop::InputEvent::kShift);
  key(VK_DOWN, vistrel::desktop::InputEvent::kShift);
  // The click sets the anchor at item 1, and two shifted steps extend the range over 1, 2 and 3,
  // leaving item 0 out.
  EXPECT_EQ(SendMessageA(x, LB_GETSELCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageA(x, LB_GETSEL, 0, 0), 0);
  EXPECT_GT(SendMessageA(x, LB_GETSEL, 3, 0), 0);
  key(VK_HOME);
  // A move without Shift drops the range and selects just the item it lands on.
  EXPECT_EQ(SendMessageA(x, LB_GETSELCOUNT, 0, 0), 1);
  EXPECT_GT(SendMessageA(x, LB_GETSEL, 0, 0), 0);
}

TEST_F(ControlsList, SelectedRowsDrawHighlighted) {
  HWND l = list(0);
  for (const char* s : {"first", "second"}) add(l, s);
  SendMessageA(l, LB_SETCURSEL, 1, 0);
  vistrel::desktop::Surface s;
  shot("listbox", s);
  RECT r{};
  SendMessageA(l, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  // Sampled near the right end of the row, clear of the short text, so the pixel shows the row's
  // background. The highlight therefore has to fill the whole row, not only the part behind the
  // text.
  EXPECT_EQ(pixel(s, l, r.right - 3, r.top + 1), sys(COLOR_HIGHLIGHT));
  SendMessageA(l, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(pixel(s, l, r.right - 3, r.top + 1), sys(COLOR_WINDOW));
}

}  // namespace

}  // namespace listbox_test
