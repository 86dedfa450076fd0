// The floating text-in window: lines closed with CR LF, the scroll bar shown
// once the lines no longer fit, the edit laid out with and without the close
// button, and the fixed-pitch face.
#include "query/TextInFloatingDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_base/Layout.h"
#include "tests/support/test_home.h"
#include "win32/resource.h"
#include "win32/user.h"

namespace textin_window_test {

namespace {

// Supplies a resource pack of its own, so the window is built without the real resource library.
class TextInWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The caption "T" and the button text "Close" differ from the strings added below, so a test
    // that sees "Receipt" or "Shut" knows the window replaced the template's text.
    const std::string tmpl =
        "dialog 0x465\n  caption \"T\"\n  style WS_POPUP|WS_CAPTION|WS_THICKFRAME\n  size 160 120\n"
        "  control EDIT 2210 \"\" 3 3 154 94 ES_MULTILINE|ES_READONLY|ES_AUTOVSCROLL|WS_VSCROLL|WS_BORDER\n"
        "  control BUTTON IDCANCEL \"Close\" 104 102 52 14 WS_TABSTOP\nend\n";
    // Type 6 marks a string entry and type 5, used below, a dialog template.
    auto text = [](int id, const std::string& s) {
      return vistrel::win32::res::Entry{6, static_cast<std::uint32_t>(id), "", {s.begin(), s.end()}};
    };
    // Kept in a member because the registration takes a bare pointer: the bytes have to last until
    // TearDown registers null.
    pack_ = vistrel::win32::res::writePack({{5, 0x465, "", {tmpl.begin(), tmpl.end()}},
                                             text(0x232a, "Shut"), text(0x8a1, "Receipt")});
    vistrel::win32::res::registerProgramResources(pack_.data(), pack_.size());
  }
  // Windows go first, while their resources are still registered. The language is put back because
  // one test changes it for the whole process.
  void TearDown() override {
    vistrel::win32::destroyThreadWindows();
    vistrel::win32::res::registerProgramResources(nullptr, 0);
    g_languageId = 0;
  }
  static CString Edit(CTextInFloatingDlg& d) {
    CString s;
    d.GetDlgItemText(CTextInFloatingDlg::kIdText, s);
    return s;
  }
  // The bar counts as shown when the edit's style has WS_VSCROLL, which the window switches while
  // it runs.
  static bool VerticalBar(CTextInFloatingDlg& d) {
    return (d.GetDlgItem(CTextInFloatingDlg::kIdText)->GetStyle() & WS_VSCROLL) != 0;
  }

  vistrel::test::TempHome home_;
  std::vector<unsigned char> pack_;
};

}  // namespace

// No window is created here, so the text is kept by the object itself and not only in the edit
// control.
TEST_F(TextInWindow, LinesEndWithOneCrLf) {
  CTextInFloatingDlg dlg;
  dlg.AddLine("abc\n\n");
  dlg.AddLine("def");
  EXPECT_EQ(dlg.GetText(), "abc\r\ndef\r\n");
  EXPECT_EQ(dlg.GetLineCount(), 2);

  dlg.ClearText();
  EXPECT_TRUE(dlg.IsEmpty());
  dlg.AddLine("abc");
  // Line feeds are stripped from the end of the whole text after the new piece is appended. Adding
  // nothing to "abc\r\n" leaves "abc\r", and the new CR LF makes "abc\r\r\n". A null line takes
  // the same path and adds one more CR.
  dlg.AddLine("");  // only the line feed of the earlier CR LF goes
  EXPECT_EQ(dlg.GetText(), "abc\r\r\n");
  dlg.AddLine(nullptr);
  EXPECT_EQ(dlg.GetText(), "abc\r\r\r\n");
}

TEST_F(TextInWindow, WithoutCloseButtonTheEditFillsTheWindowAndTheBarComesWithTheLines) {
  CTextInFloatingDlg dlg;
  ASSERT_TRUE(dlg.Create(CTextInFloatingDlg::IDD, nullptr));
  CRect window;
  dlg.GetWindowRect(&window);
  // The starting size is the window's own and does not come from the template's 160 by 120.
  EXPECT_EQ(window, CRect(0, 0, 235, 300));
  CString title;
  dlg.GetWindowText(title);
  EXPECT_EQ(title, "Receipt");
  EXPECT_FALSE(dlg.GetDlgItem(IDCANCEL)->IsWindowVisible());
  CRect client, edit;
  dlg.GetClientRect(&client);
  dlg.GetDlgItem(CTextInFloatingDlg::kIdText)->GetWindowRect(&edit);
  dlg.ScreenToClient(&edit);
  EXPECT_EQ(edit, CRect(4, 4, client.Width() - 5, client.Height() - 5));
  EXPECT_FALSE(VerticalBar(dlg));

  // The bar appears with the first line that does not fit, and only ClearText hides it.
  CWnd* e = dlg.GetDlgItem(CTextInFloatingDlg::kIdText);
  CClientDC dc(e);
  // Measured in the edit's own font, since a fresh device context has the system font and would
  // give another line height.
  CFont* old = dc.SelectObject(e->GetFont());
  const int lineHeight = dc.GetTextExtent(" ", 1).cy;
  dc.SelectObject(old);
  CRect ec;
  e->GetClientRect(&ec);
  ASSERT_GT(lineHeight, 0);
  // Whole lines only: a height of 285 with lines of 14 would give 20. After that many lines the
  // text ends in CR LF, and the empty line behind it must not bring up the bar.
  const int fit = ec.Height() / lineHeight;
  for (int i = 0; i < fit; ++i) dlg.AddLine("line");
  EXPECT_FALSE(VerticalBar(dlg));
  dlg.AddLine("one more");
  EXPECT_TRUE(VerticalBar(dlg));
  EXPECT_EQ(Edit(dlg).Left(6), "line\r\n");
  dlg.ClearText();
  EXPECT_FALSE(VerticalBar(dlg));
  EXPECT_EQ(Edit(dlg), "");
}

TEST_F(TextInWindow, CloseButtonLeavesRoomAtTheBottom) {
  CTextInFloatingDlg dlg;
  // Set before Create so that the first layout already knows about the button.
  dlg.m_bShowCloseButton = 1;
  ASSERT_TRUE(dlg.Create(CTextInFloatingDlg::IDD, nullptr));
  // The new size makes the window lay its controls out again, and the positions are checked
  // against the new client area.
  dlg.MoveWindow(0, 0, 470, 540, TRUE);
  CRect client, edit, close;
  dlg.GetClientRect(&client);
  dlg.GetDlgItem(CTextInFloatingDlg::kIdText)->GetWindowRect(&edit);
  dlg.ScreenToClient(&edit);
  dlg.GetDlgItem(IDCANCEL)->GetWindowRect(&close);
  dlg.ScreenToClient(&close);
  EXPECT_EQ(edit, CRect(4, 4, client.Width() - 5, client.Height() - 30));
  // The button is 85 by 24 pixels. Its top at 26 above the bottom edge leaves 4 pixels below the
  // edit, which ends at 30.
  EXPECT_EQ(close, CRect(client.Width() - 89, client.Height() - 26, client.Width() - 4, client.Height() - 2));
  CString text;
  dlg.GetDlgItem(IDCANCEL)->GetWindowText(text);
  EXPECT_EQ(text, "Shut");
}

TEST_F(TextInWindow, FixedPitchFaceByLanguage) {
  {
    CTextInFloatingDlg dlg;
    EXPECT_EQ(dlg.GetFontFace(), "Lucida Console");
  }
  // Set before the second window object is constructed, and after the first is gone.
  g_languageId = 3;
  CTextInFloatingDlg korean;
  EXPECT_FALSE(korean.GetFontFace().IsEmpty());
}

}  // namespace textin_window_test
