// Tab control and trackbar: messages, notifications on clicks and keys, look.
#include "cc_support.h"
#include "win32/controls.h"

namespace tab_trackbar_test {

using namespace vistrel::test::cc;
namespace desktop = vistrel::desktop;

namespace {

// Exercises tab controls and trackbars from two sides: messages sent by the program, and clicks,
// keys and drags made by a user. For tabs it checks that a selection set by message stays silent
// while user input first asks the parent and then informs it. For trackbars it checks the clamped
// position together with the scroll codes sent to the parent, where each finished action ends with
// TB_ENDTRACK. Steps within a test build on the position left by the previous step, so their order
// matters.
class CommCtrlTab : public CommCtrl {
 protected:
  // n may be at most 4, the number of names. Tab i carries the data 10 + i, so "Video" at index 1
  // is recognised by 11.
  HWND makeTabs(int n) {
    HWND tab = make(WC_TABCONTROLA, 0, 10, 10, 300, 150);
    const char* names[] = {"General", "Video", "Audio", "Network"};
    for (int i = 0; i < n; ++i) {
      TCITEMA it{};
      it.mask = TCIF_TEXT | TCIF_PARAM;
      it.pszText = const_cast<LPSTR>(names[i]);
      it.lParam = 10 + i;
      EXPECT_EQ(SendMessageA(tab, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&it)), i);
    }
    return tab;
  }
  POINT centre(HWND tab, int i) {
    RECT r{};
    SendMessageA(tab, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
};

TEST_F(CommCtrlTab, ItemsCurrentTabAndDisplayArea) {
  HWND tab = makeTabs(3);
  EXPECT_EQ(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 0);  // the first tab inserted becomes current
  notes().clear();
  // The reply is the previously current tab, here 0. An index out of range gives -1 and leaves tab
  // 2 current, as the next line checks.
  EXPECT_EQ(SendMessageA(tab, TCM_SETCURSEL, 2, 0), 0);
  EXPECT_EQ(SendMessageA(tab, TCM_SETCURSEL, 9, 0), -1);
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 2);
  EXPECT_TRUE(notes().empty());  // no notification for a set by message
  char buf[16] = {};
  TCITEMA it{};
  it.mask = TCIF_TEXT | TCIF_PARAM;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  ASSERT_TRUE(SendMessageA(tab, TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&it)));
  EXPECT_STREQ(buf, "Video");
  EXPECT_EQ(it.lParam, 11);

  RECT r0{}, r1{};
  SendMessageA(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r0));
  SendMessageA(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r1));
  EXPECT_EQ(r0.right, r1.left);
  EXPECT_GT(r0.bottom - r0.top, 10);
  RECT area{0, 0, 300, 150};
  // FALSE turns a window rectangle into the display area below the tabs, and TRUE does the
  // reverse. Feeding the result back in must restore the original top 0 and right edge 300.
  SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  EXPECT_GE(area.top, r0.bottom);
  EXPECT_LT(area.right, 300);
  SendMessageA(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
  EXPECT_EQ(area.top, 0);
  EXPECT_EQ(area.right, 300);

  // Deleting a tab before the current one keeps the same tab current.
  EXPECT_TRUE(SendMessageA(tab, TCM_DELETEITEM, 0, 0));
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_FALSE(SendMessageA(tab, TCM_DELETEITEM, 5, 0));
  EXPECT_TRUE(SendMessageA(tab, TCM_DELETEALLITEMS, 0, 0));
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), -1);
}

TEST_F(CommCtrlTab, ClicksAndArrowKeysAskAndTellTheParent) {
  HWND tab = makeTabs(4);
  notes().clear();
  POINT p = centre(tab, 2);
  click(tab, p.x, p.y);
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 2);
  std::vector<UINT> codes;
  for (auto& n : notesOf(WM_NOTIFY)) codes.push_back(n.code);
  // The order is part of the contract: TCN_SELCHANGING comes while the parent can still refuse,
  // TCN_SELCHANGE once the switch is done.
  EXPECT_EQ(codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
  key(VK_RIGHT);
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 3);
  key(VK_RIGHT);  // already the last
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 3);
  // One from the click and one from the first Right. The second Right had nowhere to go and must
  // not report a change.
  EXPECT_EQ(notesOf(WM_NOTIFY, TCN_SELCHANGE).size(), 2u);
  // A parent that answers TRUE to TCN_SELCHANGING keeps the tab.
  notifyAnswer() = [](const NMHDR* h) -> std::optional<LRESULT> {
    if (h->code == TCN_SELCHANGING) return TRUE;
    return std::nullopt;
  };
  p = centre(tab, 0);
  click(tab, p.x, p.y);
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 3);
  desktop::Surface s;
  shot("tab", s);
}

class CommCtrlTrackbar : public CommCtrl {};

// The rows share one trackbar, so each starts from the range and position left by the row above.
// In 0..10 a request for 99 stops at 10; lowering the maximum to 5 pulls the position to 5;
// raising the minimum to 2 leaves it; -4 then stops at 2. The page and line size messages reply
// with the former sizes, 20 and 1. Range 2..5 with a tick at every step has the 4 ticks 2, 3, 4
// and 5.
TEST_F(CommCtrlTrackbar, MessagesKeepThePositionInRange) {
  HWND tb = make(TRACKBAR_CLASSA, TBS_AUTOTICKS, 10, 10, 200, 30);
  struct Step {
    UINT msg;
    WPARAM w;
    LPARAM l;
    LRESULT result;
    int pos;
  } steps[] = {
      {TBM_SETRANGE, TRUE, MAKELPARAM(0, 10), 0, 0},
      {TBM_SETPOS, TRUE, 7, 0, 7},
      {TBM_SETPOS, TRUE, 99, 0, 10},
      {TBM_SETRANGEMAX, TRUE, 5, 0, 5},
      {TBM_SETRANGEMIN, TRUE, 2, 0, 5},
      {TBM_SETPOS, TRUE, -4, 0, 2},
      {TBM_SETPAGESIZE, 0, 2, 20, 2},
      {TBM_SETLINESIZE, 0, 1, 1, 2},
      {TBM_GETRANGEMIN, 0, 0, 2, 2},
      {TBM_GETRANGEMAX, 0, 0, 5, 2},
      {TBM_SETTICFREQ, 1, 0, 0, 2},
      {TBM_GETNUMTICS, 0, 0, 4, 2},
  };
  for (const Step& s : steps) {
    // Prints the message as its offset from WM_USER, which identifies the failing row.
    SCOPED_TRACE(s.msg - WM_USER);
    EXPECT_EQ(SendMessageA(tb, s.msg, s.w, s.l), s.result);
    EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), s.pos);
  }
}

TEST_F(CommCtrlTrackbar, KeysClicksAndDragsReportScrollCodes) {
  HWND tb = make(TRACKBAR_CLASSA, TBS_AUTOTICKS, 10, 10, 220, 30);
  SendMessageA(tb, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
  SendMessageA(tb, TBM_SETPAGESIZE, 0, 10);
  SendMessageA(tb, TBM_SETPOS, TRUE, 50);
  SetFocus(tb);
  // Positions follow from one key to the next: 50, 51, 50, 60, 50, 100, 0. Page keys move by the
  // page size of 10 set above, arrows by 1.
  struct KeyCase {
    unsigned vk;
    int code, pos;
  } keys[] = {{VK_RIGHT, TB_LINEDOWN, 51}, {VK_LEFT, TB_LINEUP, 50}, {VK_NEXT, TB_PAGEDOWN, 60},
              {VK_PRIOR, TB_PAGEUP, 50},   {VK_END, TB_BOTTOM, 100}, {VK_HOME, TB_TOP, 0}};
  for (const KeyCase& k : keys) {
    SCOPED_TRACE(k.vk);
    notes().clear();
    key(k.vk);
    EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), k.pos);
    auto got = notesOf(WM_HSCROLL);
    // One message for the movement and one for the end of it. The low word holds the code, and
    // lParam tells the parent which control sent it.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(LOWORD(got[0].wParam), k.code);
    EXPECT_EQ(LOWORD(got[1].wParam), TB_ENDTRACK);
    EXPECT_EQ(reinterpret_cast<HWND>(got[0].lParam), tb);
  }
  // A click on the channel right of the thumb pages once.
  notes().clear();
  RECT ch{};
  SendMessageA(tb, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&ch));
  // Home left the thumb at 0, so a point near the right end is beyond it. The position moves by
  // one page to 10 and does not jump to the mouse.
  click(tb, ch.right - 5, (ch.top + ch.bottom) / 2);
  EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 10);
  ASSERT_GE(notesOf(WM_HSCROLL).size(), 2u);
  EXPECT_EQ(LOWORD(notesOf(WM_HSCROLL)[0].wParam), TB_PAGEDOWN);
  EXPECT_EQ(LOWORD(notesOf(WM_HSCROLL).back().wParam), TB_ENDTRACK);

  // Dragging the thumb to the middle of the channel.
  notes().clear();
  RECT th{};
  // Fetched after the paging click, because that click moved the thumb and an older rectangle
  // would make the press miss it.
  SendMessageA(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&th));
  POINT from = screen(tb, (th.left + th.right) / 2, (th.top + th.bottom) / 2);
  POINT to = screen(tb, (ch.left + ch.right) / 2, (th.top + th.bottom) / 2);
  mouse(desktop::InputEvent::MouseMove, from.x, from.y);
  mouse(desktop::InputEvent::ButtonDown, from.x, from.y);
  mouse(desktop::InputEvent::MouseMove, to.x, to.y);
  mouse(desktop::InputEvent::ButtonUp, to.x, to.y);
  pump();
  int pos = static_cast<int>(SendMessageA(tb, TBM_GETPOS, 0, 0));
  // The middle of the channel stands for about 50 in 0..100. The tolerance allows for rounding
  // between pixels and positions.
  EXPECT_NEAR(pos, 50, 2);
  auto got = notesOf(WM_HSCROLL);
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(LOWORD(got[0].wParam), TB_THUMBTRACK);
  // Tracking can send several TB_THUMBTRACK messages, so the last two are counted from the end:
  // the final position with its value in the high word, then the end of tracking.
  EXPECT_EQ(LOWORD(got[got.size() - 2].wParam), TB_THUMBPOSITION);
  EXPECT_EQ(HIWORD(got[got.size() - 2].wParam), pos);
  EXPECT_EQ(LOWORD(got.back().wParam), TB_ENDTRACK);

  // A vertical trackbar reports WM_VSCROLL.
  HWND vt = make(TRACKBAR_CLASSA, TBS_VERT, 250, 10, 30, 150, 101);
  notes().clear();
  SetFocus(vt);
  key(VK_DOWN);
  EXPECT_EQ(SendMessageA(vt, TBM_GETPOS, 0, 0), 1);
  // A single step again gives two messages, the movement and its end, now as WM_VSCROLL.
  EXPECT_EQ(notesOf(WM_VSCROLL).size(), 2u);
  desktop::Surface s;
  shot("trackbar", s);
}

}  // namespace

}  // namespace tab_trackbar_test
