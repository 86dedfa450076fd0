// Tool bar, tool tips, the extended combo box and the rich edit's text
// layout.
#include <algorithm>
#include <cstdint>
#include <string>

#include "cc_support.h"
#include "win32/controls.h"

namespace bars_tips_test {

using namespace vistrel::test::cc;
namespace desktop = vistrel::desktop;

namespace {

// A strip of images: a grey (colour-key) band at the left of each, then a
// shade of blue by image.
HBITMAP strip(int images, int cx, int cy) {
  // The colour drops by 40 for each image, so image 0 is blue 255, image 1 is 215 and image 5 is
  // 55. From the eighth image on the sum is below zero, and the clamp keeps the cast to BYTE from
  // wrapping round to a bright shade.
  return makeDib(images * cx, cy, [cx](int x, int) {
    return x % cx < 2 ? RGB(192, 192, 192) : RGB(0, 0, static_cast<BYTE>(std::max(0, 255 - 40 * (x / cx))));
  });
}

class CommCtrlToolbar : public CommCtrl {};

TEST_F(CommCtrlToolbar, ButtonsFromAStripCheckGroupsAndClicks) {
  HWND tb = make(TOOLBARCLASSNAMEA, CCS_TOP, 0, 0, 10, 10);
  // The size of TBBUTTON has to be known to the tool bar before any button is added, because it
  // reads the array by that stride.
  SendMessageA(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  HBITMAP bm = strip(6, 16, 16);
  // With a null instance the second member is taken as a bitmap handle, not as a resource id.
  TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(bm)};
  // The answer is the index of the first image added, so 0 for a list that was empty.
  EXPECT_EQ(SendMessageA(tb, TB_ADDBITMAP, 6, reinterpret_cast<LPARAM>(&add)), 0);
  TBBUTTON buttons[5] = {};
  int ids[5] = {301, 302, 0, 303, 304};
  // Neighbouring TBSTYLE_CHECKGROUP buttons exclude each other, and the separator ends their
  // group. So 301 and 302 form one group, while 304 toggles by itself.
  BYTE styles[5] = {TBSTYLE_CHECKGROUP, TBSTYLE_CHECKGROUP, TBSTYLE_SEP, TBSTYLE_BUTTON, TBSTYLE_CHECK};
  for (int i = 0; i < 5; ++i) {
    buttons[i].iBitmap = i == 2 ? 0 : i;
    buttons[i].idCommand = ids[i];
    buttons[i].fsState = TBSTATE_ENABLED;
    buttons[i].fsStyle = styles[i];
  }
  EXPECT_TRUE(SendMessageA(tb, TB_ADDBUTTONS, 5, reinterpret_cast<LPARAM>(buttons)));
  // The bar was made only 10 pixels wide. Autosizing with CCS_TOP stretches it to the parent's
  // client width, which the next checks compare.
  SendMessageA(tb, TB_AUTOSIZE, 0, 0);
  RECT wr{}, pr{};
  GetWindowRect(tb, &wr);
  GetClientRect(parent_, &pr);
  EXPECT_EQ(wr.right - wr.left, pr.right);  // across the parent's top
  EXPECT_EQ(SendMessageA(tb, TB_BUTTONCOUNT, 0, 0), 5);

  EXPECT_TRUE(SendMessageA(tb, TB_CHECKBUTTON, 301, TRUE));
  EXPECT_TRUE(SendMessageA(tb, TB_ISBUTTONCHECKED, 301, 0));
  // Dropping the earlier records leaves only what the click sends, so exactly one WM_COMMAND can
  // be demanded below.
  notes().clear();
  RECT r{};
  // TB_GETITEMRECT goes by position and the check messages by command id: position 1 is the button
  // with id 302.
  SendMessageA(tb, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  click(tb, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_TRUE(SendMessageA(tb, TB_ISBUTTONCHECKED, 302, 0));
  EXPECT_FALSE(SendMessageA(tb, TB_ISBUTTONCHECKED, 301, 0));  // one of the group
  auto cmds = notesOf(WM_COMMAND);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(LOWORD(cmds[0].wParam), 302);
  EXPECT_EQ(reinterpret_cast<HWND>(cmds[0].lParam), tb);

  // Position 4 is the check button 304, counting the separator at position 2.
  SendMessageA(tb, TB_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&r));
  click(tb, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_TRUE(SendMessageA(tb, TB_ISBUTTONCHECKED, 304, 0));
  EXPECT_TRUE(SendMessageA(tb, TB_ISBUTTONCHECKED, 302, 0));  // another group
  // The second click lands on the same point, so within the double-click time it could count as a
  // double click. This fixture keeps the ordinary clock, hence a real sleep.
  Sleep(GetDoubleClickTime() + 20);
  click(tb, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_FALSE(SendMessageA(tb, TB_ISBUTTONCHECKED, 304, 0));

  // A disabled button sends nothing; the separator is no button.
  SendMessageA(tb, TB_ENABLEBUTTON, 303, FALSE);
  notes().clear();
  SendMessageA(tb, TB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r));
  click(tb, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  SendMessageA(tb, TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  click(tb, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_TRUE(notesOf(WM_COMMAND).empty());
  // An unknown command id answers -1, which differs from both checked and unchecked.
  EXPECT_EQ(SendMessageA(tb, TB_ISBUTTONCHECKED, 999, 0), -1);
  desktop::Surface s;
  shot("toolbar", s);
  SendMessageA(tb, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  // Twelve pixels in from the button's left edge falls beyond the two grey columns of the image.
  // Composed pixels are 0xRRGGBB, so the full blue of image 0 reads as 0x0000FF.
  EXPECT_EQ(pixel(s, tb, r.left + 4 + 8, (r.top + r.bottom) / 2), 0x0000FFu);  // image 0 (blue)
  DeleteObject(bm);
}

class CommCtrlToolTip : public CommCtrl {
 protected:
  // The fake clock lets the tests pass the tip's delays without really waiting.
  void SetUp() override {
    CommCtrl::SetUp();
    old_ = vistrel::win32::setClock(&clock_);
  }
  void TearDown() override {
    // The windows go first, while the clock they ran on is still installed. The old clock must be
    // back before the fixture is destroyed, since clock_ is a member and the installed pointer
    // would outlive it.
    CommCtrl::TearDown();
    vistrel::win32::setClock(old_);
  }
  // Moves the desktop's cursor to the point and then hands the tip the message the tool would have
  // got. Both are needed, as the tip also reacts to where the cursor is. A button message is only
  // relayed: no press is injected.
  void relay(HWND tip, HWND w, UINT msg, int x, int y) {
    POINT p = screen(w, x, y);
    mouse(desktop::InputEvent::MouseMove, p.x, p.y);
    pump();
    // The message carries the point twice, in client coordinates in lParam and in screen
    // coordinates in the last member.
    MSG m{w, msg, 0, MAKELPARAM(x, y), 0, p};
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
  // A tip with `tool` as its one tool, shown with `text`.
  HWND tipFor(HWND tool, const char* text, TOOLINFOA& ti) {
    HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, parent_,
                               nullptr, nullptr, nullptr);
    ti = TOOLINFOA{};
    ti.cbSize = sizeof ti;
    // TTF_IDISHWND makes uId a window handle, so the whole window is the tool and no rectangle is
    // needed. TTF_SUBCLASS is not set, so the tip sees the tool's mouse messages only through
    // relay().
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = parent_;
    ti.uId = reinterpret_cast<UINT_PTR>(tool);
    ti.lpszText = const_cast<LPSTR>(text);
    // Null stands for a failure of either step, the window or the tool. On success `ti` stays
    // filled in, so the caller can use it again to update or delete the tool.
    return tip && SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)) ? tip : nullptr;
  }
  // Moves time on in steps of 10 ms and pumps after each, so timers come due in order and not all
  // in one jump. A length that is no multiple of 10 is rounded up: 45 runs to 50.
  void wait(int ms) {
    for (int t = 0; t < ms; t += 10) {
      clock_.advance(10);
      pump();
    }
  }
  vistrel::win32::FakeClock clock_{1000};
  vistrel::win32::Clock* old_ = nullptr;
};

TEST_F(CommCtrlToolTip, ShowsAfterTheDelayFollowsTextAndHidesOnClickAndLeave) {
  HWND tool = make("STATIC", 0, 20, 20, 100, 40, 300, "slider");
  TOOLINFOA ti{};
  HWND tip = tipFor(tool, "12:30:00", ti);
  ASSERT_NE(tip, nullptr);
  EXPECT_FALSE(IsWindowVisible(tip));
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);

  relay(tip, tool, WM_MOUSEMOVE, 30, 20);
  // The delay before a tip shows is the double-click time. It is checked from both sides: hidden
  // 50 ms before it, visible 50 ms after it.
  wait(GetDoubleClickTime() - 50);
  EXPECT_FALSE(IsWindowVisible(tip));
  wait(100);
  ASSERT_TRUE(IsWindowVisible(tip));
  EXPECT_TRUE(GetWindowLongA(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // For a popup GetParent gives the owner.
  EXPECT_EQ(GetParent(tip), parent_);  // owned, not a child
  RECT tr{}, toolRect{};
  GetWindowRect(tip, &tr);
  GetWindowRect(tool, &toolRect);
  // The cursor was relayed at y = 20 in the tool, so the tip's top has to lie lower than that.
  EXPECT_GT(tr.top, toolRect.top + 20);  // below the cursor

  // The text follows TTM_UPDATETIPTEXT and reads back.
  ti.lpszText = const_cast<LPSTR>("a much longer tip text than before");
  // The tip is still showing, so the new text has to resize it at once, with no new hover.
  SendMessageA(tip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
  RECT wider{};
  GetWindowRect(tip, &wider);
  EXPECT_GT(wider.right - wider.left, tr.right - tr.left);
  char buf[80] = {};
  TOOLINFOA q{};
  q.cbSize = sizeof q;
  q.hwnd = parent_;
  // The owner window and uId together identify the tool, so the query leaves the flags at zero.
  q.uId = reinterpret_cast<UINT_PTR>(tool);
  q.lpszText = buf;
  SendMessageA(tip, TTM_GETTEXTA, sizeof buf, reinterpret_cast<LPARAM>(&q));
  EXPECT_STREQ(buf, "a much longer tip text than before");
  desktop::Surface s;
  shot("tooltip", s);

  // A press on the tool hides the tip, and the long wait after it shows that the delay does not
  // simply start over.
  relay(tip, tool, WM_LBUTTONDOWN, 30, 20);
  EXPECT_FALSE(IsWindowVisible(tip));
  wait(2000);
  EXPECT_FALSE(IsWindowVisible(tip));  // not again before the mouse leaves

  // Leaving the tool and coming back shows it again; leaving hides it.
  POINT out = screen(parent_, 300, 250);
  // The point (300, 250) lies outside the tool, which covers 20 to 120 by 20 to 60. This move is
  // not relayed, so the tip has to notice during the wait that the cursor has left.
  mouse(desktop::InputEvent::MouseMove, out.x, out.y);
  wait(200);
  relay(tip, tool, WM_MOUSEMOVE, 40, 20);
  wait(GetDoubleClickTime() + 50);
  EXPECT_TRUE(IsWindowVisible(tip));
  mouse(desktop::InputEvent::MouseMove, out.x, out.y);
  wait(200);
  EXPECT_FALSE(IsWindowVisible(tip));

  // A deactivated tip keeps its tools but ignores hovering: the same steps that showed it before
  // now show nothing.
  SendMessageA(tip, TTM_ACTIVATE, FALSE, 0);
  relay(tip, tool, WM_MOUSEMOVE, 40, 20);
  wait(GetDoubleClickTime() + 50);
  EXPECT_FALSE(IsWindowVisible(tip));
  SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
}

// A window that comes up over the tool under the mouse (a dialog the tool's
// click opened, or a sibling of the tool that grows over it, as a view
// going full screen) takes the tip away, and none shows while it stands
// there.
// A tip made at the default size, as the class library makes each of a
// window's tips, takes no room (nor a drawing surface of that size) until a
// tip shows, and then the tip's own size.
TEST_F(CommCtrlToolTip, ATipMadeAtTheDefaultSizeHasNoSizeUntilItShows) {
  HWND tool = make("STATIC", 0, 20, 20, 100, 40, 301, "button");
  // CW_USEDEFAULT is no usable number of pixels, and for a popup window it means a size of zero.
  HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, parent_, nullptr, nullptr, nullptr);
  ASSERT_NE(tip, nullptr);
  RECT r{};
  GetWindowRect(tip, &r);
  EXPECT_EQ(r.right - r.left, 0);
  EXPECT_EQ(r.bottom - r.top, 0);
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  ti.uFlags = TTF_IDISHWND;
  ti.hwnd = parent_;
  ti.uId = reinterpret_cast<UINT_PTR>(tool);
  ti.lpszText = const_cast<LPSTR>("Search");
  ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
  relay(tip, tool, WM_MOUSEMOVE, 30, 20);
  wait(GetDoubleClickTime() + 50);
  ASSERT_TRUE(IsWindowVisible(tip));
  GetWindowRect(tip, &r);
  EXPECT_GT(r.right - r.left, 0);
  // The upper bound shows that the width comes from the short text and not from some default.
  EXPECT_LT(r.right - r.left, 200);
  EXPECT_GT(r.bottom - r.top, 0);
}

TEST_F(CommCtrlToolTip, AWindowOverTheToolHidesTheTip) {
  HWND tool = make("STATIC", 0, 20, 20, 100, 40, 300, "button");
  TOOLINFOA ti{};
  HWND tip = tipFor(tool, "Search", ti);
  ASSERT_NE(tip, nullptr);
  relay(tip, tool, WM_MOUSEMOVE, 30, 20);
  wait(GetDoubleClickTime() + 50);
  ASSERT_TRUE(IsWindowVisible(tip));

  const POINT at = screen(tool, 30, 20);
  // The popup starts 50 pixels above and left of the cursor and is 200 wide and high, so the
  // cursor is well inside it.
  HWND over = CreateWindowExA(0, "#32770", "dialog", WS_POPUP | WS_VISIBLE, at.x - 50, at.y - 50, 200, 200, parent_,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(over, nullptr);
  // Nothing is relayed here: the tip itself has to find out that another window is now under the
  // cursor.
  wait(200);
  EXPECT_FALSE(IsWindowVisible(tip));
  // Even a relayed move must not bring the tip up, because the window under the cursor is the
  // popup and not the tool.
  relay(tip, tool, WM_MOUSEMOVE, 35, 20);
  wait(GetDoubleClickTime() + 50);
  EXPECT_FALSE(IsWindowVisible(tip));
  DestroyWindow(over);
  relay(tip, tool, WM_MOUSEMOVE, 30, 20);
  wait(GetDoubleClickTime() + 50);
  ASSERT_TRUE(IsWindowVisible(tip));

  HWND view = make("BUTTON", 0, 0, 0, 400, 300, 301, "view");
  // Raises the view above the tool among the parent's children. It is as large as the parent was
  // made, so it covers the tool and the cursor.
  SetWindowPos(view, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  wait(200);
  EXPECT_FALSE(IsWindowVisible(tip));
}

class CommCtrlComboEx : public CommCtrl {};

TEST_F(CommCtrlComboEx, ItemsCarryImagesAndDataAndSelectionReachesTheParent) {
  HWND box = make(WC_COMBOBOXEXA, CBS_DROPDOWNLIST, 10, 10, 200, 150, 400);
  ASSERT_NE(box, nullptr);
  // The extended box wraps an ordinary combo box. Its handle is needed below to send a
  // notification in its name.
  HWND inner = reinterpret_cast<HWND>(SendMessageA(box, CBEM_GETCOMBOCONTROL, 0, 0));
  ASSERT_NE(inner, nullptr);
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 1);
  HBITMAP bm = strip(2, 16, 16);
  ImageList_AddMasked(list, bm, RGB(192, 192, 192));
  ImageList_SetBkColor(list, CLR_NONE);
  // The answer is the image list set before, null the first time.
  EXPECT_EQ(SendMessageA(box, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list)), 0);
  const char* drives[] = {"C:", "D:", "Z:"};
  for (int i = 0; i < 3; ++i) {
    COMBOBOXEXITEMA ci{};
    ci.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM;
    ci.iItem = i;
    ci.pszText = const_cast<LPSTR>(drives[i]);
    ci.iImage = i % 2;
    ci.iSelectedImage = 1;
    ci.lParam = 0x1000 + i;
    EXPECT_EQ(SendMessageA(box, CBEM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ci)), i);
  }
  EXPECT_EQ(SendMessageA(box, CB_GETCOUNT, 0, 0), 3);
  // The item data is the lParam given at insertion: 0x1000 + 2 for the third item.
  EXPECT_EQ(SendMessageA(box, CB_GETITEMDATA, 2, 0), 0x1002);
  char buf[8] = {};
  COMBOBOXEXITEMA get{};
  get.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_LPARAM;
  get.iItem = 1;
  get.pszText = buf;
  get.cchTextMax = sizeof buf;
  ASSERT_TRUE(SendMessageA(box, CBEM_GETITEMA, 0, reinterpret_cast<LPARAM>(&get)));
  EXPECT_STREQ(buf, "D:");
  EXPECT_EQ(get.iImage, 1);
  EXPECT_EQ(get.lParam, 0x1001);

  EXPECT_EQ(SendMessageA(box, CB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(SendMessageA(box, CB_GETCURSEL, 0, 0), 2);
  // Deleting item 0 moves the others down, so "D:" is then found at index 0 with its own data,
  // 0x1001.
  EXPECT_EQ(SendMessageA(box, CBEM_DELETEITEM, 0, 0), 2);  // the count left
  get.iItem = 0;
  ASSERT_TRUE(SendMessageA(box, CBEM_GETITEMA, 0, reinterpret_cast<LPARAM>(&get)));
  EXPECT_STREQ(buf, "D:");
  EXPECT_EQ(get.lParam, 0x1001);

  // A selection change in the inner box reaches our parent as ours.
  notes().clear();
  // Plays the inner box's notification by hand. The extended box has to pass it on with its own
  // handle in lParam in place of the inner one.
  SendMessageA(box, WM_COMMAND, MAKEWPARAM(400, CBN_SELCHANGE), reinterpret_cast<LPARAM>(inner));
  auto cmds = notesOf(WM_COMMAND);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(HIWORD(cmds[0].wParam), CBN_SELCHANGE);
  EXPECT_EQ(LOWORD(cmds[0].wParam), 400);
  EXPECT_EQ(reinterpret_cast<HWND>(cmds[0].lParam), box);
  desktop::Surface s;
  shot("comboex", s);
  // The box goes before the image list it draws from; the list stays the caller's to destroy.
  DestroyWindow(box);
  ImageList_Destroy(list);
  DeleteObject(bm);
}

class CommCtrlRichEdit : public CommCtrl {};

TEST_F(CommCtrlRichEdit, FormatRangeWrapsIntoTheRectangleAndReportsTheRest) {
  HWND re = CreateWindowExA(0, RICHEDIT_CLASSA, "", WS_CHILD | ES_MULTILINE, 0, 0, 10, 10, parent_, nullptr, nullptr,
                            nullptr);
  ASSERT_NE(re, nullptr);
  std::string text;
  // Ten words of 5 characters and thirty of 6, each with a space, make 270 characters.
  for (int i = 0; i < 40; ++i) text += "word" + std::to_string(i) + " ";
  SendMessageA(re, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  CHARFORMATA cf{};
  cf.cbSize = sizeof cf;
  cf.dwMask = CFM_SIZE | CFM_FACE | CFM_CHARSET;
  // The height is in twips, twenty to a point, so 200 is 10 points.
  cf.yHeight = 200;
  cf.bCharSet = DEFAULT_CHARSET;
  std::strcpy(cf.szFaceName, "Arial");
  EXPECT_TRUE(SendMessageA(re, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf)));

  HDC screenDc = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screenDc);
  // The bitmap is made from the screen DC because a new memory DC holds a monochrome one, and a
  // bitmap compatible with that would be monochrome too.
  HBITMAP bm = CreateCompatibleBitmap(screenDc, 400, 400);
  HGDIOBJ old = SelectObject(dc, bm);
  RECT all{0, 0, 400, 400};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // Lays out the text from cpMin to its end (-1) in a rectangle two inches wide and returns the
  // index of the first character that did not fit. Measures are in twips, 1440 to the inch. Only a
  // call with `draw` set paints.
  auto range = [&](int cpMin, int heightTwips, BOOL draw) {
    FORMATRANGE fr{};
    fr.hdc = fr.hdcTarget = dc;
    fr.rc = RECT{0, 0, 1440 * 2, heightTwips};  // two inches wide
    fr.rcPage = fr.rc;
    fr.chrg = CHARRANGE{cpMin, -1};
    return static_cast<int>(SendMessageA(re, EM_FORMATRANGE, draw, reinterpret_cast<LPARAM>(&fr)));
  };
  int len = static_cast<int>(text.size());
  int first = range(0, 720, TRUE);  // half an inch
  EXPECT_GT(first, 0);
  EXPECT_LT(first, len);
  EXPECT_EQ(text[first - 1], ' ');  // broken after a word
  EXPECT_EQ(range(0, 720, FALSE), first);
  EXPECT_EQ(range(0, 1440 * 10, FALSE), len);  // all of it fits in ten inches
  // Starting again where the last rectangle ended is how a caller prints page after page. Starting
  // at the end returns the end, so such a loop can tell it is done.
  int second = range(first, 720, FALSE);
  EXPECT_GT(second, first);
  EXPECT_EQ(range(len, 720, FALSE), len);
  // A null range lays out nothing; it tells the control to drop what it cached for formatting.
  EXPECT_EQ(SendMessageA(re, EM_FORMATRANGE, 0, 0), 0);
  // Text was drawn inside the rectangle (2 inches x 0.5 inch at the DC's
  // resolution) and nothing below it.
  int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  // At 96 dpi the rectangle is 192 by 48 pixels. Every pixel that is not white counts as `dark`
  // inside it and as `below` anywhere else, to the right as well.
  int dark = 0, below = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x)
      if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
        if (y < dpiY / 2 && x < 2 * dpiX) ++dark;
        else ++below;
      }
  EXPECT_GT(dark, 50);
  EXPECT_EQ(below, 0);
  // A bitmap cannot be deleted properly while it is selected into a DC, so the old one goes back
  // first.
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
  ReleaseDC(nullptr, screenDc);
  CHARFORMATA back{};
  back.cbSize = sizeof back;
  SendMessageA(re, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&back));
  EXPECT_EQ(back.yHeight, 200);
  EXPECT_STREQ(back.szFaceName, "Arial");
}

}  // namespace

}  // namespace bars_tips_test
