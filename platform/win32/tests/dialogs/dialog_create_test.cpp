// Making dialogs from templates: message order, control order, positions
// in dialog units, the WM_INITDIALOG focus rule, failures.
#include "dialog_support.h"

namespace dialog_create_test {

using namespace vistrel::test;

namespace {

// Control 10 has no WS_TABSTOP, which makes 11 the first tab stop although it comes second.
// Positions and sizes are in dialog units, not pixels.
const char* kThree = R"(dialog 100
  caption "Three"
  at 10 10
  size 120 60
  style WS_POPUP|WS_CAPTION|WS_VISIBLE
  control DlgProbe 10 "label" 4 4 40 8
  control DlgProbe 11 "edit" 4 16 60 12 WS_TABSTOP
  control DlgProbe 12 "push" 70 40 40 14 WS_TABSTOP
end
)";

TEST_F(Win32Dialog, CreatesTheWindowThenTheControlsInTemplateOrderThenInitialises) {
  templates({{100, kThree}});
  // The 1234 is the creation parameter and must come back as the lParam of WM_INITDIALOG.
  HWND d = modeless(100, nullptr, 1234);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(IsWindowVisible(d));
  // Dialog: WM_SETFONT, then WM_INITDIALOG with the first tab stop and the
  // parameter.
  EXPECT_EQ(dlgMessagesOf(d, {WM_SETFONT, WM_INITDIALOG}), (std::vector<UINT>{WM_SETFONT, WM_INITDIALOG}));
  HWND c10 = GetDlgItem(d, 10), c11 = GetDlgItem(d, 11), c12 = GetDlgItem(d, 12);
  ASSERT_TRUE(c10 && c11 && c12);
  std::vector<HWND> zorder;
  // Walks the children from the top of the z-order down. Template order has to survive here,
  // because dialogs also move through their controls in this order.
  for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) zorder.push_back(c);
  EXPECT_EQ(zorder, (std::vector<HWND>{c10, c11, c12}));
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(d, WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  // Positions in the message log: once the loop is done, the last font message to a control must
  // come before the dialog's WM_INITDIALOG, so the handler finds its controls ready.
  size_t init = 0, lastControlFont = 0;
  for (size_t i = 0; i < dlgLog().size(); ++i) {
    const auto& s = dlgLog()[i];
    if (s.hwnd == d && s.msg == WM_INITDIALOG) {
      init = i;
      EXPECT_EQ(reinterpret_cast<HWND>(s.wParam), c11);
      EXPECT_EQ(s.lParam, 1234);
    }
    if (s.msg == WM_SETFONT && s.hwnd != d) {
      lastControlFont = i;
      EXPECT_EQ(reinterpret_cast<HFONT>(s.wParam), font);
    }
  }
  // Without this count the order check below would also pass when no control got a font, since
  // lastControlFont would stay 0.
  EXPECT_EQ(dlgCount(c10, WM_SETFONT) + dlgCount(c11, WM_SETFONT) + dlgCount(c12, WM_SETFONT), 3);
  EXPECT_LT(lastControlFont, init);
  // Positions and sizes: dialog units through the dialog's base units.
  RECT du{70, 40, 110, 54};
  // The rectangle is control 12 by its corners: 70 + 40 = 110 and 40 + 14 = 54.
  ASSERT_TRUE(MapDialogRect(d, &du));
  RECT rc;
  GetWindowRect(c12, &rc);
  // GetWindowRect answers in screen coordinates. A RECT is laid out as two POINTs, so both corners
  // are moved into the dialog's client area in one call.
  MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&rc), 2);
  EXPECT_EQ(rc.left, du.left);
  EXPECT_EQ(rc.top, du.top);
  EXPECT_EQ(rc.right - rc.left, du.right - du.left);
  EXPECT_EQ(rc.bottom - rc.top, du.bottom - du.top);
  // The template's size is that of the client area; the caption comes on top of it, so it is
  // compared with GetClientRect.
  RECT client{0, 0, 120, 60};
  MapDialogRect(d, &client);
  GetClientRect(d, &rc);
  EXPECT_EQ(rc.right, client.right);
  EXPECT_EQ(rc.bottom, client.bottom);
  char caption[32];
  GetWindowTextA(d, caption, sizeof caption);
  EXPECT_STREQ(caption, "Three");
}

TEST_F(Win32Dialog, InitDialogAnswerDecidesTheFocus) {
  templates({{100, kThree}});
  // TRUE: the first tab stop, its text selected.
  HWND d = modeless(100);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 11));
  EXPECT_EQ(dlgCount(GetDlgItem(d, 11), EM_SETSEL), 1);
  DestroyWindow(d);
  // FALSE: the focus the handler set stays.
  dlgHandler() = [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<INT_PTR> {
    if (m != WM_INITDIALOG) return std::nullopt;
    // Control 12 is not the first tab stop, so the dialog's own choice of 11 would be noticed.
    SetFocus(GetDlgItem(h, 12));
    return FALSE;
  };
  d = modeless(100);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 12));
}

TEST_F(Win32Dialog, MissingOrBrokenTemplatesFailCleanly) {
  // Each template fails at a different stage: 101 names a style that cannot be read, while 102
  // reads well but names a window class that does not exist.
  templates({{100, kThree},
             {101, "dialog 101\n size 10 10\n style WS_BOGUS\nend\n"},
             {102, "dialog 102\n size 50 50\n control NoSuchClass 1 \"\" 0 0 5 5\nend\n"}});
  SetLastError(0);
  // A modal dialog reports failure as -1 and a modeless one as a null window; the last error must
  // be the same for both.
  EXPECT_EQ(modal(999), -1);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(modeless(999), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(modeless(101), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  EXPECT_EQ(modal(102), -1);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  // #32770 is the window class of dialogs. Since 102 fails at one of its controls, a dialog window
  // already made for it must be gone again.
  EXPECT_EQ(FindWindowA("#32770", nullptr), nullptr) << "a half-made dialog was left behind";
  // With no resources registered at all, even the valid template 100 fails, and with a different
  // error from that of a missing name.
  vistrel::win32::res::registerProgramResources(nullptr, 0);
  EXPECT_EQ(modal(100), -1);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
}

TEST_F(Win32Dialog, DialogUnitsFollowTheFont) {
  templates({{100, "dialog 100\n size 100 100\nend\n"}, {101, "dialog 101\n size 100 100\n font 16 \"MS Sans Serif\"\nend\n"}});
  // The low word holds the width and the high word the height of the base units. They apply to
  // template 100, which names no font.
  LONG units = GetDialogBaseUnits();
  HWND small = modeless(100), big = modeless(101);
  ASSERT_TRUE(small && big);
  // Mapping divides x by 4 and y by 8 after multiplying by the base units, so a rectangle of 4 by
  // 8 yields exactly one base unit each way.
  RECT a{0, 0, 4, 8}, b{0, 0, 4, 8};
  MapDialogRect(small, &a);
  MapDialogRect(big, &b);
  // Four x units are the average character width, eight y units the height.
  EXPECT_EQ(a.right, LOWORD(units));
  EXPECT_EQ(a.bottom, HIWORD(units));
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(small, WM_GETFONT, 0, 0));
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SIZE x{};
  GetTextExtentPoint32A(dc, "x", 1, &x);
  DeleteDC(dc);
  EXPECT_EQ(a.bottom, tm.tmHeight);
  // The average width depends on the font, so it is only bounded: about the width of an x or more,
  // and no wider than the widest character.
  EXPECT_GE(a.right, x.cx - 2);
  EXPECT_LE(a.right, tm.tmMaxCharWidth);
  EXPECT_GT(b.right, a.right * 3 / 2);
  EXPECT_GT(b.bottom, a.bottom * 3 / 2);
}

TEST_F(Win32Dialog, DefaultOwnerAndCentring) {
  templates({{100, "dialog 100\n size 40 20\n style WS_POPUP|WS_VISIBLE|DS_CENTER\nend\n"}});
  HWND main = CreateWindowExA(0, kProbeClass, "main", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr,
                              nullptr, nullptr);
  // modeless is called below without an owner, so the dialog has to get one from this callback. It
  // holds the window handle by value.
  vistrel::win32::setDefaultDialogOwner([main] { return main; });
  HWND d = modeless(100);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(GetWindow(d, GW_OWNER), main);
  RECT o, r;
  GetWindowRect(main, &o);
  GetWindowRect(d, &r);
  // The owner spans 100 to 500 across and 100 to 400 down, so its centre is (300, 250). One pixel
  // is allowed for halving odd sizes.
  EXPECT_NEAR((r.left + r.right) / 2, (o.left + o.right) / 2, 1);
  EXPECT_NEAR((r.top + r.bottom) / 2, (o.top + o.bottom) / 2, 1);
}

}  // namespace

}  // namespace dialog_create_test
