/*
 * Checks the wait dialog against two host windows, one set as the application's main window and
 * one used as a parent, both recording the cancel messages they get. The tests cover who is told
 * of a press on the cancel button, when that button is visible, and how message text is formatted
 * and cut. The fixture supplies the dialog template as text and must register it before a dialog
 * is created.
 */
#include "controls/WorkingDlg.h"

#include <string>

#include "controls_support.h"

namespace working_test {

using namespace controls_test;
using vistrel::desktop::InputEvent;

namespace {

class Working : public ControlsTest {
 protected:
  void SetUp() override {
    const std::string tmpl =
        "dialog 1108\n  caption \"Please wait\"\n  style WS_POPUP|WS_CAPTION|DS_MODALFRAME|WS_SYSMENU\n  size 200 56\n"
        "  control STATIC 3800 \"\" 8 10 184 20 SS_CENTER\n"
        "  control BUTTON IDCANCEL \"Cancel\" 75 36 50 14 WS_TABSTOP\nend\n";
    // The template labels the button "Cancel"; the string entry holds "Stop", which the first test
    // expects to find on the button instead.
    Resources({{5, 1108, "", {tmpl.begin(), tmpl.end()}}, StringEntry(0x2329, "Stop")});
    ASSERT_TRUE(main.Make(0, 0, 800, 600, "Vistrel"));
    ASSERT_TRUE(query.Make(100, 100, 400, 300, "Search"));
    // Both hosts watch the message, so one sent to the wrong window is counted and not missed.
    main.watched = query.watched = {WM_WORKING_CANCEL};
    app.m_pMainWnd = &main;
  }
  void TearDown() override {
    app.m_pMainWnd = nullptr;
    ControlsTest::TearDown();
  }
  static int Cancels(const HostWnd& h) {
    int n = 0;
    for (const auto& g : h.got) n += g.message == WM_WORKING_CANCEL;
    return n;
  }
  CString Text(CWorkingDlg& d, int id) {
    CString s;
    d.GetDlgItemText(id, s);
    return s;
  }

  CWinApp app{"Controls"};
  HostWnd main, query;
};

}  // namespace

TEST_F(Working, CancelAsksTheParentAndTheWindowStays) {
  CWorkingDlg dlg;
  ASSERT_TRUE(dlg.Create(CWorkingDlg::IDD, &query));
  dlg.ShowWindow(SW_SHOW);
  Pump();
  CWnd* cancel = dlg.GetDlgItem(IDCANCEL);
  ASSERT_TRUE(cancel);
  EXPECT_TRUE(cancel->IsWindowVisible());
  EXPECT_EQ(Text(dlg, IDCANCEL), "Stop");
  CRect r;
  cancel->GetWindowRect(&r);
  Inject(InputEvent::MouseMove, r.CenterPoint().x, r.CenterPoint().y);
  Inject(InputEvent::ButtonDown, r.CenterPoint().x, r.CenterPoint().y);
  Inject(InputEvent::ButtonUp, r.CenterPoint().x, r.CenterPoint().y);
  Pump();
  EXPECT_EQ(Cancels(query), 1);
  EXPECT_EQ(Cancels(main), 0);
  EXPECT_TRUE(::IsWindow(dlg.m_hWnd));
  EXPECT_TRUE(dlg.IsWindowVisible());

  // Esc and the close command do nothing.
  dlg.SetFocus();
  vistrel::desktop::InputEvent e;
  e.kind = InputEvent::KeyDown;
  e.vk = VK_ESCAPE;
  vistrel::desktop::desktop().inject(e);
  e.kind = InputEvent::KeyUp;
  vistrel::desktop::desktop().inject(e);
  Pump();
  // SC_CLOSE is also what the system menu and Alt+F4 produce.
  dlg.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  Pump();
  EXPECT_EQ(Cancels(query), 1);
  EXPECT_TRUE(::IsWindow(dlg.m_hWnd));
  EXPECT_TRUE(dlg.IsWindowVisible());
}

TEST_F(Working, OwnedByTheMainWindowItStartsWithoutCancel) {
  CWorkingDlg dlg;
  // With no parent given, the button stays hidden until ShowCancelButton is called.
  ASSERT_TRUE(dlg.Create(CWorkingDlg::IDD, nullptr));
  dlg.ShowWindow(SW_SHOW);
  Pump();
  EXPECT_FALSE(dlg.GetDlgItem(IDCANCEL)->IsWindowVisible());
  dlg.ShowCancelButton();
  EXPECT_TRUE(dlg.GetDlgItem(IDCANCEL)->IsWindowVisible());
}

TEST_F(Working, MessagesAreShownAsFormattedAndCutBetweenCharacters) {
  CWorkingDlg dlg;
  ASSERT_TRUE(dlg.Create(CWorkingDlg::IDD, &query));
  EXPECT_EQ(Text(dlg, CWorkingDlg::kIdMessage), "");
  // The percent signs are in an argument, not in the format, so they must come out unchanged.
  dlg.SetMessage("%s", "Searching 100% %d done");
  EXPECT_EQ(Text(dlg, CWorkingDlg::kIdMessage), "Searching 100% %d done");
  dlg.SetMessage("Camera %d of %d", 3, 16);
  EXPECT_EQ(Text(dlg, CWorkingDlg::kIdMessage), "Camera 3 of 16");
  // 100 three-byte characters: 85 whole ones fit in 255 bytes.
  std::string long_text;
  for (int i = 0; i < 100; ++i) long_text += "\xea\xb0\x80";
  dlg.SetMessage("%s", long_text.c_str());
  EXPECT_EQ(std::string(dlg.GetMessage()), long_text.substr(0, 255));
  // One more character would end at byte 1 + 3 x 85 = 256, past the limit of 255, so it is left
  // out whole.
  dlg.SetMessage("x%s", long_text.c_str());  // 1 + 3 x 84 = 253 bytes
  EXPECT_EQ(std::string(dlg.GetMessage()), "x" + long_text.substr(0, 252));
}

}  // namespace working_test
