// List view (report view) and its header: columns, items, states,
// selection by mouse and keys, scrolling, sorting, custom draw.
#include <string>

#include "cc_support.h"
#include "win32/controls.h"

namespace listview_test {

using namespace vistrel::test::cc;
namespace desktop = vistrel::desktop;

namespace {

// Drives list views through window messages and simulated mouse and keyboard input, then checks
// reply values, the notifications that reached the parent, and drawn pixels. makeList builds the
// same three-column control for the tests, with item data that lets a notification be traced back
// to its row. The notes collected for the parent accumulate, so tests clear them right before the
// action whose messages they count. selected() asks the control for its present state while
// selections() replays what the parent was told, and comparing the two shows that both agree.
// Where the parent has to refuse or change something, a test installs a callback in
// notifyAnswer().
class CommCtrlListView : public CommCtrl {
 protected:
  // Each generated row i carries the text "row i" and item data 1000 + i, so a notification for
  // row 1 shows lParam 1001. The columns are 80 pixels wide, 240 in all, which fits the 300 pixel
  // control; rowPoint and several expected widths and x positions depend on that 80.
  HWND makeList(DWORD style = LVS_REPORT | LVS_SHOWSELALWAYS, int rows = 0) {
    HWND lv = make(WC_LISTVIEWA, style, 10, 10, 300, 200);
    const char* names[] = {"Name", "Size", "Date"};
    int fmts[] = {LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_CENTER};
    for (int i = 0; i < 3; ++i) {
      LVCOLUMNA c{};
      c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
      c.pszText = const_cast<LPSTR>(names[i]);
      c.cx = 80;
      c.fmt = fmts[i];
      EXPECT_EQ(SendMessageA(lv, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&c)), i);
    }
    for (int i = 0; i < rows; ++i) addRow(lv, i, "row " + std::to_string(i), 1000 + i);
    return lv;
  }
  // Returns the index the control really used, which differs from the requested one when that lies
  // past the end or when a sort style decides the place. The text pointer is borrowed from the
  // caller's string, which outlives the synchronous SendMessageA.
  int addRow(HWND lv, int at, const std::string& text, LPARAM data) {
    LVITEMA it{};
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = at;
    it.pszText = const_cast<LPSTR>(text.c_str());
    it.lParam = data;
    return static_cast<int>(SendMessageA(lv, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it)));
  }
  // The row travels in wParam and only the column goes in the structure. The zeroed 64-byte buffer
  // makes a cell without text read as "", and longer texts are cut to 63 characters plus the
  // terminator.
  std::string text(HWND lv, int item, int sub) {
    char buf[64] = {};
    LVITEMA it{};
    it.iSubItem = sub;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    SendMessageA(lv, LVM_GETITEMTEXTA, item, reinterpret_cast<LPARAM>(&it));
    return buf;
  }
  // Only bits present in mask change, so state 0 with mask LVIS_SELECTED deselects and leaves the
  // focus alone. An item of -1 applies the change to all rows.
  void setState(HWND lv, int item, UINT state, UINT mask) {
    LVITEMA it{};
    it.state = state;
    it.stateMask = mask;
    SendMessageA(lv, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
  }
  std::vector<int> selected(HWND lv) {
    std::vector<int> out;
    // i is both the place to search from and the result. LVM_GETNEXTITEM leaves the start item
    // out, so beginning at -1 includes row 0, and each hit continues behind itself until the reply
    // is -1.
    for (int i = -1; (i = static_cast<int>(SendMessageA(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0;)
      out.push_back(i);
    return out;
  }
  // Rows that became selected, in the order the parent heard of them.
  std::vector<int> selections() {
    std::vector<int> out;
    for (auto& n : notesOf(WM_NOTIFY, LVN_ITEMCHANGED)) {
      auto nm = n.as<NMLISTVIEW>();
      // Requires the selected bit to go from clear to set. Deselections, and focus changes on a
      // row that is already selected, also arrive as LVN_ITEMCHANGED and must not be counted.
      if ((nm.uNewState & LVIS_SELECTED) && !(nm.uOldState & LVIS_SELECTED)) out.push_back(nm.iItem);
    }
    return out;
  }
  // Gives a client point inside a cell: column 1 yields x = 1 * 80 + 20 = 100, within 80..159.
  // This holds only while the columns keep their initial width and the list is not scrolled
  // sideways.
  POINT rowPoint(HWND lv, int item, int col = 0) {
    RECT r{};
    // The message reads the wanted part of the item from left before it overwrites the rectangle,
    // so this has to be set before each call.
    r.left = LVIR_BOUNDS;
    SendMessageA(lv, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&r));
    return POINT{col * 80 + 20, (r.top + r.bottom) / 2};
  }
};

// The rows end up as a, b, c with data 1, 2, 3, and the later steps build on that order: lookups
// by index, then the sort, then deletions from the sorted list.
TEST_F(CommCtrlListView, ItemsAndSubItemsKeepTheirTextsDataAndOrder) {
  HWND lv = makeList();
  EXPECT_EQ(addRow(lv, 0, "b", 2), 0);
  EXPECT_EQ(addRow(lv, 0, "a", 1), 0);    // before b
  EXPECT_EQ(addRow(lv, 99, "c", 3), 2);   // past the end: appended
  LVITEMA sub{};
  sub.iSubItem = 1;
  sub.pszText = const_cast<LPSTR>("12 KB");
  EXPECT_TRUE(SendMessageA(lv, LVM_SETITEMTEXTA, 2, reinterpret_cast<LPARAM>(&sub)));
  EXPECT_EQ(SendMessageA(lv, LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(text(lv, 0, 0), "a");
  EXPECT_EQ(text(lv, 2, 0), "c");
  EXPECT_EQ(text(lv, 2, 1), "12 KB");
  EXPECT_EQ(text(lv, 2, 2), "");
  LVITEMA get{};
  get.mask = LVIF_PARAM;
  get.iItem = 1;
  ASSERT_TRUE(SendMessageA(lv, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&get)));
  EXPECT_EQ(get.lParam, 2);
  // A short buffer gets a cut, terminated text.
  char small[3];
  LVITEMA cut{};
  cut.pszText = small;
  cut.cchTextMax = sizeof small;
  cut.iSubItem = 1;
  EXPECT_EQ(SendMessageA(lv, LVM_GETITEMTEXTA, 2, reinterpret_cast<LPARAM>(&cut)), 2);
  EXPECT_STREQ(small, "12");

  LVFINDINFOA find{};
  find.flags = LVFI_PARAM;
  find.lParam = 3;
  // A start of -1 searches from the first row. Data 3 belongs to c at index 2; the string search
  // below ignores case, so "B" finds b at index 1.
  EXPECT_EQ(SendMessageA(lv, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 2);
  find.flags = LVFI_STRING;
  find.psz = "B";
  EXPECT_EQ(SendMessageA(lv, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 1);

  // Sorting by item data, descending.
  auto desc = [](LPARAM a, LPARAM b, LPARAM) { return a > b ? -1 : a < b ? 1 : 0; };
  EXPECT_TRUE(SendMessageA(lv, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(+desc)));
  EXPECT_EQ(text(lv, 0, 0), "c");
  EXPECT_EQ(text(lv, 0, 1), "12 KB");  // sub-items travel with their item
  EXPECT_EQ(text(lv, 2, 0), "a");

  notes().clear();
  // After the sort the rows are c, b, a, so index 1 is b with data 2. The failed delete of row 7
  // must add no notification, hence exactly one below.
  EXPECT_TRUE(SendMessageA(lv, LVM_DELETEITEM, 1, 0));
  EXPECT_FALSE(SendMessageA(lv, LVM_DELETEITEM, 7, 0));
  ASSERT_EQ(notesOf(WM_NOTIFY, LVN_DELETEITEM).size(), 1u);
  EXPECT_EQ(notesOf(WM_NOTIFY, LVN_DELETEITEM)[0].as<NMLISTVIEW>().lParam, 2);
  EXPECT_TRUE(SendMessageA(lv, LVM_DELETEALLITEMS, 0, 0));
  EXPECT_EQ(SendMessageA(lv, LVM_GETITEMCOUNT, 0, 0), 0);
  // The notes were not cleared in between: one from the single delete plus one for each of the two
  // rows left makes 3.
  EXPECT_EQ(notesOf(WM_NOTIFY, LVN_DELETEITEM).size(), 3u);  // the parent did not answer TRUE
  EXPECT_EQ(addRow(lv, 0, "x", 0), 0);
  LVITEMA bad{};
  bad.mask = LVIF_TEXT;
  // An insert creates a whole row, so a structure naming a sub-item is refused with -1.
  bad.iSubItem = 1;
  EXPECT_EQ(SendMessageA(lv, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&bad)), -1);
}

// Banana belongs between apple and cherry only if case is ignored; by byte value its capital B
// would sort before every lower-case letter. All inserts ask for index 0, so the resulting order
// comes from the style alone.
TEST_F(CommCtrlListView, SortedStylesPlaceNewItemsAndDeleteAllCanBeOneNotification) {
  struct Case {
    DWORD style;
    std::vector<std::string> order;
  } cases[] = {{LVS_REPORT | LVS_SORTASCENDING, {"apple", "Banana", "cherry"}},
               {LVS_REPORT | LVS_SORTDESCENDING, {"cherry", "Banana", "apple"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    HWND lv = makeList(c.style);
    for (const char* t : {"cherry", "apple", "Banana"}) addRow(lv, 0, t, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(text(lv, i, 0), c.order[static_cast<size_t>(i)]);
    // TRUE for LVN_DELETEALLITEMS tells the control to skip the separate LVN_DELETEITEM for each
    // row. Other notifications get no answer from this callback.
    notifyAnswer() = [](const NMHDR* h) -> std::optional<LRESULT> {
      if (h->code == LVN_DELETEALLITEMS) return TRUE;
      return std::nullopt;
    };
    notes().clear();
    SendMessageA(lv, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(notesOf(WM_NOTIFY, LVN_DELETEALLITEMS).size(), 1u);
    EXPECT_TRUE(notesOf(WM_NOTIFY, LVN_DELETEITEM).empty());
    // Removed before the window is destroyed and the next case begins, so that this answer does
    // not carry over.
    notifyAnswer() = nullptr;
    DestroyWindow(lv);
  }
}

// Both styles run the same steps. With LVS_SINGLESEL, selecting row 3 drops row 1, so only {3}
// remains, yet the parent has still heard of 1 and then 3 becoming selected.
TEST_F(CommCtrlListView, StatesNotifyAndSingleSelectionKeepsOneItem) {
  struct Case {
    DWORD style;
    std::vector<int> selectedAfter;
  } cases[] = {{LVS_REPORT, {1, 3}}, {LVS_REPORT | LVS_SINGLESEL, {3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    HWND lv = makeList(c.style, 5);
    notes().clear();
    setState(lv, 1, LVIS_SELECTED, LVIS_SELECTED);
    setState(lv, 3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(selected(lv), c.selectedAfter);
    EXPECT_EQ(SendMessageA(lv, LVM_GETITEMSTATE, 3, LVIS_FOCUSED | LVIS_SELECTED), LVIS_FOCUSED | LVIS_SELECTED);
    EXPECT_EQ(SendMessageA(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 3);
    EXPECT_EQ(selections(), (std::vector<int>{1, 3}));
    auto changed = notesOf(WM_NOTIFY, LVN_ITEMCHANGED);
    ASSERT_FALSE(changed.empty());
    // The first change is the one for row 1, whose data is 1000 + 1.
    EXPECT_EQ(changed[0].as<NMLISTVIEW>().lParam, 1001);
    EXPECT_EQ(changed[0].as<NMLISTVIEW>().uChanged, LVIF_STATE);
    // Setting the same state again tells nobody.
    size_t before = notesOf(WM_NOTIFY, LVN_ITEMCHANGED).size();
    setState(lv, 3, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(notesOf(WM_NOTIFY, LVN_ITEMCHANGED).size(), before);
    // Clears the selected bit on all rows at once, through the index -1.
    setState(lv, -1, 0, LVIS_SELECTED);
    EXPECT_TRUE(selected(lv).empty());
    DestroyWindow(lv);
  }
  // A parent answering TRUE to LVN_ITEMCHANGING keeps the old state.
  HWND lv = makeList(LVS_REPORT, 2);
  // The veto comes at LVN_ITEMCHANGING, before the state is stored, so the row is still unselected
  // when read back.
  notifyAnswer() = [](const NMHDR* h) -> std::optional<LRESULT> {
    if (h->code == LVN_ITEMCHANGING) return TRUE;
    return std::nullopt;
  };
  setState(lv, 0, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_TRUE(selected(lv).empty());
}

// Thirty rows do not fit in a control 200 pixels high, which is what lets End and Home prove that
// the list scrolls. The steps depend on each other, since every click or key starts from the focus
// and anchor left by the one before.
TEST_F(CommCtrlListView, MouseAndKeysSelectAndTellTheParent) {
  HWND lv = makeList(LVS_REPORT | LVS_SHOWSELALWAYS, 30);
  // A mask of 0 in wParam replaces the complete set of extended styles with lParam, so the value
  // read back is exactly these two.
  SendMessageA(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  EXPECT_EQ(SendMessageA(lv, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  notes().clear();
  POINT p = rowPoint(lv, 2, 1);  // on a sub-item: full-row select takes it
  click(lv, p.x, p.y);
  EXPECT_EQ(GetFocus(), lv);
  EXPECT_EQ(selected(lv), (std::vector<int>{2}));
  auto clicks = notesOf(WM_NOTIFY, NM_CLICK);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].as<NMITEMACTIVATE>().iItem, 2);
  EXPECT_EQ(clicks[0].as<NMITEMACTIVATE>().iSubItem, 1);

  // Ctrl adds, Shift extends from the anchor, a plain click selects one.
  click(lv, rowPoint(lv, 4).x, rowPoint(lv, 4).y, desktop::InputEvent::kCtrl);
  EXPECT_EQ(selected(lv), (std::vector<int>{2, 4}));
  click(lv, rowPoint(lv, 6).x, rowPoint(lv, 6).y, desktop::InputEvent::kShift);
  EXPECT_EQ(selected(lv), (std::vector<int>{4, 5, 6}));

  notes().clear();
  // The focus is on row 6 after the Shift+click, so Down moves to 7, and without Shift the range
  // collapses to that one row.
  key(VK_DOWN);
  EXPECT_EQ(selected(lv), (std::vector<int>{7}));
  key(VK_END);
  EXPECT_EQ(selected(lv), (std::vector<int>{29}));
  EXPECT_GT(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0), 0);  // scrolled to show the last row
  key(VK_HOME);
  EXPECT_EQ(selected(lv), (std::vector<int>{0}));
  EXPECT_EQ(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0), 0);
  auto keys = notesOf(WM_NOTIFY, LVN_KEYDOWN);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].as<NMLVKEYDOWN>().wVKey, VK_DOWN);
  EXPECT_EQ(selections(), (std::vector<int>{7, 29, 0}));

  // A double click notifies NM_DBLCLK with the row; a click below the rows
  // clears the selection and reports no item.
  notes().clear();
  // Row 1 is visible here because Home scrolled back to the top. The point is taken once so both
  // clicks land on the same spot, as a double click needs.
  p = rowPoint(lv, 1);
  click(lv, p.x, p.y);
  click(lv, p.x, p.y);
  ASSERT_EQ(notesOf(WM_NOTIFY, NM_DBLCLK).size(), 1u);
  EXPECT_EQ(notesOf(WM_NOTIFY, NM_DBLCLK)[0].as<NMITEMACTIVATE>().iItem, 1);
  HWND few = makeList(LVS_REPORT, 2);
  // The new list covers the same rectangle as the first one, so it is raised to the top to be the
  // window that receives the click.
  SetWindowPos(few, HWND_TOP, 10, 10, 300, 200, 0);
  setState(few, 0, LVIS_SELECTED, LVIS_SELECTED);
  notes().clear();
  // Waits out the double-click time, so the next press is a click of its own and not a
  // continuation of the pair above.
  Sleep(GetDoubleClickTime() + 20);
  click(few, 20, 150);
  EXPECT_TRUE(selected(few).empty());
  ASSERT_EQ(notesOf(WM_NOTIFY, NM_CLICK).size(), 1u);
  EXPECT_EQ(notesOf(WM_NOTIFY, NM_CLICK)[0].as<NMITEMACTIVATE>().iItem, -1);
}

TEST_F(CommCtrlListView, HeaderClicksAndColumnWidths) {
  HWND lv = makeList(LVS_REPORT, 3);
  LVITEMA sub{};
  sub.iSubItem = 1;
  // The text must need more than the initial 80 pixels, or the autosize check below could not show
  // a growth.
  sub.pszText = const_cast<LPSTR>("a rather long size text here");
  SendMessageA(lv, LVM_SETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&sub));
  HWND header = reinterpret_cast<HWND>(SendMessageA(lv, LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 3);
  notes().clear();
  RECT r{};
  // The rectangle is in the header's own client coordinates, so the click is aimed at the header
  // and not at the list.
  SendMessageA(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  click(header, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  auto cols = notesOf(WM_NOTIFY, LVN_COLUMNCLICK);
  ASSERT_EQ(cols.size(), 1u);
  EXPECT_EQ(cols[0].as<NMLISTVIEW>().iSubItem, 1);
  // A column click concerns no row: the column is in iSubItem and iItem stays -1.
  EXPECT_EQ(cols[0].as<NMLISTVIEW>().iItem, -1);

  EXPECT_TRUE(SendMessageA(lv, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(LVSCW_AUTOSIZE, 0)));
  int autoWidth = static_cast<int>(SendMessageA(lv, LVM_GETCOLUMNWIDTH, 1, 0));
  EXPECT_GT(autoWidth, 80);
  // The last column with the header rule fills the rest of the client width.
  EXPECT_TRUE(SendMessageA(lv, LVM_SETCOLUMNWIDTH, 2, MAKELPARAM(LVSCW_AUTOSIZE_USEHEADER, 0)));
  RECT client{};
  GetClientRect(lv, &client);
  // Column 0 is still 80 wide, so the last column gets what remains. With a client width of 296
  // and an autosized column of 150, that would be 296 - 80 - 150 = 66.
  EXPECT_EQ(SendMessageA(lv, LVM_GETCOLUMNWIDTH, 2, 0), client.right - 80 - autoWidth);
  HDITEMA hi{};
  hi.mask = HDI_WIDTH;
  // Read from the header itself, to show that the list and its header hold the same width.
  SendMessageA(header, HDM_GETITEMA, 1, reinterpret_cast<LPARAM>(&hi));
  EXPECT_EQ(hi.cxy, autoWidth);

  // Dragging the divider of column 0 resizes it.
  SendMessageA(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  // Column 0 ends at x = 80. Pressing on that edge and releasing 30 pixels further right gives
  // 110. Both points are computed before the drag, because the edge moves with the mouse.
  POINT from = screen(header, r.right, 5), to = screen(header, r.right + 30, 5);
  mouse(desktop::InputEvent::MouseMove, from.x, from.y);
  mouse(desktop::InputEvent::ButtonDown, from.x, from.y);
  mouse(desktop::InputEvent::MouseMove, to.x, to.y);
  mouse(desktop::InputEvent::ButtonUp, to.x, to.y);
  pump();
  EXPECT_EQ(SendMessageA(lv, LVM_GETCOLUMNWIDTH, 0, 0), 110);
}

TEST_F(CommCtrlListView, ScrollingAndHitTests) {
  HWND lv = makeList(LVS_REPORT, 50);
  int page = static_cast<int>(SendMessageA(lv, LVM_GETCOUNTPERPAGE, 0, 0));
  ASSERT_GT(page, 3);
  ASSERT_LT(page, 50);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(lv, SB_VERT, &si));
  // The scroll range counts rows: 50 rows give positions 0..49, and with nPage set the highest
  // reachable top row is 50 - page, as the SB_BOTTOM step confirms.
  EXPECT_EQ(si.nMax, 49);
  EXPECT_EQ(si.nPage, static_cast<UINT>(page));

  EXPECT_TRUE(SendMessageA(lv, LVM_ENSUREVISIBLE, 40, FALSE));
  int top = static_cast<int>(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0));
  // Scrolling down stops as soon as row 40 is the last fully visible row. With 10 rows per page
  // the top would be 40 - 10 + 1 = 31.
  EXPECT_EQ(top, 40 - page + 1);
  RECT r{};
  r.left = LVIR_BOUNDS;
  SendMessageA(lv, LVM_GETITEMRECT, 40, reinterpret_cast<LPARAM>(&r));
  LVHITTESTINFO hit{};
  hit.pt = POINT{10, (r.top + r.bottom) / 2};
  EXPECT_EQ(SendMessageA(lv, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 40);
  EXPECT_TRUE(hit.flags & LVHT_ONITEM);
  // x = 100 lies in column 1. Without full-row select LVM_HITTEST accepts only the item's own
  // column, whereas LVM_SUBITEMHITTEST still finds row 40 and fills in the column.
  hit.pt = POINT{100, (r.top + r.bottom) / 2};  // a sub-item without full-row select
  EXPECT_EQ(SendMessageA(lv, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
  EXPECT_EQ(SendMessageA(lv, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 40);
  EXPECT_EQ(hit.iSubItem, 1);

  // Back to row 0 by scrolling up by the rows' height.
  EXPECT_TRUE(SendMessageA(lv, LVM_SCROLL, 0, -(r.bottom - r.top) * top));
  EXPECT_EQ(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0), 0);
  SendMessageA(lv, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0), page);
  SendMessageA(lv, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0), 50 - page);
  SendMessageA(lv, LVM_DELETEALLITEMS, 0, 0);
  EXPECT_EQ(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0), 0);
}

// Colours are checked in a captured image: row 1 for the selection, row 2 for the parent's custom
// draw.
TEST_F(CommCtrlListView, SelectedRowsAndCustomDrawColoursShowOnScreen) {
  HWND lv = makeList(LVS_REPORT | LVS_SHOWSELALWAYS, 4);
  SendMessageA(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  setState(lv, 1, LVIS_SELECTED, LVIS_SELECTED);
  // Row 2 is painted red by the parent through custom draw.
  std::vector<DWORD> stages;
  notifyAnswer() = [&](const NMHDR* h) -> std::optional<LRESULT> {
    if (h->code != NM_CUSTOMDRAW) return std::nullopt;
    // The control reads the colour back from the structure it passed, so the handler has to write
    // through the const pointer.
    auto* cd = const_cast<NMLVCUSTOMDRAW*>(reinterpret_cast<const NMLVCUSTOMDRAW*>(h));
    stages.push_back(cd->nmcd.dwDrawStage);
    // Asks for a notification per item. Without this reply the CDDS_ITEMPREPAINT stage is not sent
    // and row 2 keeps its normal background.
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && cd->nmcd.dwItemSpec == 2) cd->clrTextBk = RGB(255, 0, 0);
    return CDRF_DODEFAULT;
  };
  desktop::Surface s;
  shot("listview", s);
  ASSERT_FALSE(stages.empty());
  EXPECT_EQ(stages[0], CDDS_PREPAINT);
  RECT r1{}, r2{};
  r1.left = r2.left = LVIR_BOUNDS;
  SendMessageA(lv, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r1));
  SendMessageA(lv, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r2));
  // LVS_SHOWSELALWAYS keeps the selection visible without the focus, but in the button face colour
  // and not the highlight colour.
  COLORREF face = GetSysColor(COLOR_BTNFACE);  // selected without the focus
  // A COLORREF keeps red in its lowest byte, while the surface's pixels have red in the highest of
  // the three, so the channels are swapped before comparing.
  std::uint32_t facePx = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
  // x = 200 lies in column 2 (160..239), whose cells are empty, and one pixel below the row's top
  // edge, so no text can affect the sample.
  EXPECT_EQ(pixel(s, lv, 200, r1.top + 1), facePx);  // full row, under column 2
  EXPECT_EQ(pixel(s, lv, 200, r2.top + 1), 0xFF0000u);
}

}  // namespace

}  // namespace listview_test
