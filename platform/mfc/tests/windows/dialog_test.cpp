// CDialog: modal runs, owners, data exchange, Tab / Enter / Esc, modeless
// dialogs over a modal one, ending from outside the loop, and the
// pre-translation walk.
#include <thread>

#include "wnd_support.h"

namespace dialog_test {

using namespace mfc_wnd_test;

namespace {

// The order of the lines is the Tab order. The radio buttons 1003 to 1005 form one group: it opens
// with WS_GROUP on 1003 and ends where 1006 carries WS_GROUP again. Moving a control or dropping
// that style changes what DDX_Radio counts.
const char* kFields = R"(dialog 600
  caption "Fields"
  size 200 120
  style WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME
  control EDIT 1001 "" 10 10 100 12 WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
  control BUTTON 1002 "Check" 10 30 80 12 BS_AUTOCHECKBOX|WS_TABSTOP
  control BUTTON 1003 "A" 10 45 40 12 BS_AUTORADIOBUTTON|WS_GROUP|WS_TABSTOP
  control BUTTON 1004 "B" 60 45 40 12 BS_AUTORADIOBUTTON
  control BUTTON 1005 "C" 110 45 40 12 BS_AUTORADIOBUTTON
  control EDIT 1006 "" 10 60 50 12 WS_TABSTOP|WS_BORDER|WS_GROUP
  control LISTBOX 1007 "" 70 60 60 30 WS_TABSTOP|WS_BORDER|LBS_NOTIFY
  control BUTTON IDOK "OK" 40 95 50 14 BS_DEFPUSHBUTTON|WS_TABSTOP|WS_GROUP
  control BUTTON IDCANCEL "Cancel" 100 95 50 14 WS_TABSTOP
end
)";

// WS_VISIBLE lets the dialog show itself on Create. It has no default button, so Enter acts
// through the push button that has the focus.
const char* kTool = R"(dialog 601
  caption "Tool"
  at 150 10
  size 120 60
  style WS_POPUP|WS_CAPTION|WS_VISIBLE
  control EDIT 1101 "" 5 5 100 12 WS_TABSTOP|WS_BORDER
  control BUTTON 1102 "Go" 5 25 50 14 WS_TABSTOP
end
)";

// The initial member values are the test data: the exchange writes them to the controls at start,
// and the tests compare against them later.
class FieldsDlg : public ScriptedDialog {
 public:
  FieldsDlg() : ScriptedDialog(600) {}
  CString name = "Alpha";
  int checked = 1;
  // This is a zero-based index into the radio group, so 1 means control 1004.
  int choice = 1;
  int count = 7;
  int row = 2;
  int okCalls = 0;
  int cancelCalls = 0;

 protected:
  // The rows must be in the list before the base handler runs, because that handler starts the
  // exchange that selects row 2. With an empty list there would be nothing to select.
  BOOL OnInitDialog() override {
    CListBox* list = static_cast<CListBox*>(GetDlgItem(1007));
    for (const char* s : {"red", "green", "blue"}) list->AddString(s);
    return ScriptedDialog::OnInitDialog();
  }
  // The same calls serve both directions; pDX decides whether the members go to the controls or
  // come back from them.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, 1001, name);
    DDX_Check(pDX, 1002, checked);
    DDX_Radio(pDX, 1003, choice);
    DDX_Text(pDX, 1006, count);
    DDX_LBIndex(pDX, 1007, row);
  }
  // The count rises before the base handler validates the fields, so it counts attempts to
  // confirm, including those that leave the dialog open.
  void OnOK() override {
    ++okCalls;
    ScriptedDialog::OnOK();
  }
  void OnCancel() override {
    ++cancelCalls;
    ScriptedDialog::OnCancel();
  }
};

class MfcDialog : public WndTest {
 protected:
  void SetUp() override { resources({dialogEntry(600, kFields), dialogEntry(601, kTool)}); }
  // Tests compare control ids instead of window handles, so the expected focus can be written down
  // as plain numbers.
  static int focusId() { return GetDlgCtrlID(GetFocus()); }
};

TEST_F(MfcDialog, DoModalReturnsTheEndDialogValue) {
  FieldsDlg dlg;
  HWND seen = nullptr;
  // A step runs while DoModal is still inside its loop, which is how a test acts on a dialog whose
  // call has not returned yet.
  dlg.steps.push_back([&](ScriptedDialog& d) {
    seen = d.m_hWnd;
    d.EndDialog(77);
  });
  EXPECT_EQ(dlg.DoModal(), 77);
  EXPECT_EQ(dlg.initCalls, 1);
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  EXPECT_FALSE(IsWindow(seen));
  EXPECT_EQ(CWnd::FromHandlePermanent(seen), nullptr);

  // No template has this number, so no dialog is created and DoModal reports -1.
  CDialog missing(9999);
  EXPECT_EQ(missing.DoModal(), -1);
}

TEST_F(MfcDialog, AParentlessDialogIsOwnedByTheMainWindow) {
  CWinApp app("Vistrel ");
  CWnd main;
  ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), "Vistrel", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                            nullptr));
  app.m_pMainWnd = &main;
  EXPECT_EQ(AfxGetMainWnd(), &main);
  FieldsDlg dlg;
  HWND owner = nullptr;
  BOOL mainEnabled = TRUE;
  dlg.steps.push_back([&](ScriptedDialog& d) {
    owner = ::GetWindow(d.m_hWnd, GW_OWNER);
    // The enabled state has to be read inside the step, since DoModal enables the owner again
    // before it returns.
    mainEnabled = main.IsWindowEnabled();
    d.EndDialog(IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(owner, main.m_hWnd);
  EXPECT_FALSE(mainEnabled);
  EXPECT_TRUE(main.IsWindowEnabled());
  // The application forgets a main window that is gone.
  main.DestroyWindow();
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

TEST_F(MfcDialog, DataExchangeRoundTripsAndUserEditsReachTheMembers) {
  FieldsDlg dlg;
  dlg.steps.push_back([&](ScriptedDialog& d) {
    // The members went to the controls; their states read back through the
    // controls' own messages.
    CString text;
    d.GetDlgItemText(1001, text);
    EXPECT_EQ(text, "Alpha");
    EXPECT_EQ(d.SendDlgItemMessage(1002, BM_GETCHECK), BST_CHECKED);
    // With choice at 1 the first radio button is clear and the second, 1004, is checked.
    EXPECT_EQ(d.SendDlgItemMessage(1003, BM_GETCHECK), BST_UNCHECKED);
    EXPECT_EQ(d.SendDlgItemMessage(1004, BM_GETCHECK), BST_CHECKED);
    EXPECT_EQ(d.GetDlgItemInt(1006), 7u);
    EXPECT_EQ(d.SendDlgItemMessage(1007, LB_GETCURSEL), 2);
    // And back again unchanged.
    dlg.name = "x";
    // The members are spoiled first, so the values compared below can only have come from the
    // controls.
    dlg.checked = dlg.choice = dlg.count = dlg.row = -5;
    EXPECT_TRUE(d.UpdateData(TRUE));
    EXPECT_EQ(dlg.name, "Alpha");
    EXPECT_EQ(dlg.checked, 1);
    EXPECT_EQ(dlg.choice, 1);
    EXPECT_EQ(dlg.count, 7);
    EXPECT_EQ(dlg.row, 2);
    // The user edits, then presses Enter (the default button).
    d.SetDlgItemText(1001, "Beta");
    // The click turns the box from checked to unchecked, which later reads as 0; the click on
    // 1005, the third button of its group, reads as 2.
    d.SendDlgItemMessage(1002, BM_CLICK);
    d.SendDlgItemMessage(1005, BM_CLICK);
    // Blanks around the number are accepted, so the exchange delivers 42.
    d.SetDlgItemText(1006, " 42 ");
    d.SendDlgItemMessage(1007, LB_SETCURSEL, 0);
    // With the focus in an edit field Enter goes to the default button, OK, and not to a push
    // button that happens to have the focus.
    d.GetDlgItem(1001)->SetFocus();
    key(VK_RETURN);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.okCalls, 1);
  EXPECT_EQ(dlg.name, "Beta");
  EXPECT_EQ(dlg.checked, 0);
  EXPECT_EQ(dlg.choice, 2);
  EXPECT_EQ(dlg.count, 42);
  EXPECT_EQ(dlg.row, 0);
}

TEST_F(MfcDialog, AFieldThatIsNoNumberKeepsTheDialogOpen) {
  std::vector<std::string> boxes;
  vistrel::win32::setMessageBoxScript([&](const vistrel::win32::MessageBoxRecord& r) {
    boxes.push_back(r.text);
    return IDOK;
  });
  FieldsDlg dlg;
  // The text cannot be converted, so this Enter shows a message box and leaves the dialog running
  // for the second step.
  dlg.steps.push_back([](ScriptedDialog& d) {
    d.SetDlgItemText(1006, "12x");
    key(VK_RETURN);
  });
  bool stillOpen = false;
  int countThen = 0;
  dlg.steps.push_back([&](ScriptedDialog& d) {
    stillOpen = d.IsWindowVisible() != FALSE;
    // The failed conversion must not touch the member, so count is still 7 at this point.
    countThen = dlg.count;
    EXPECT_EQ(focusId(), 1006);  // the failed field has the focus
    d.SetDlgItemText(1006, "12");
    key(VK_RETURN);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(countThen, 7);
  EXPECT_EQ(dlg.count, 12);
  // One box in total shows that the second Enter, with 12 in the field, passed without a
  // complaint.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Please enter a whole number.");
}

TEST_F(MfcDialog, TabMovesTheFocusAndEscCancels) {
  FieldsDlg dlg;
  std::vector<int> focus;
  dlg.steps.push_back([&](ScriptedDialog& d) {
    focus.push_back(focusId());  // the first tab stop gets the focus
    key(VK_TAB);
  });
  dlg.steps.push_back([&](ScriptedDialog&) {
    focus.push_back(focusId());
    key(VK_TAB);
  });
  dlg.steps.push_back([&](ScriptedDialog&) {
    focus.push_back(focusId());
    key(VK_TAB, vistrel::desktop::InputEvent::kShift);
  });
  dlg.steps.push_back([&](ScriptedDialog& d) {
    focus.push_back(focusId());
    d.SetDlgItemText(1001, "not kept");
    key(VK_ESCAPE);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // The trace is 1001 at start, 1002 after Tab, 1003 after the next Tab, and 1002 again after
  // Shift+Tab. The focus enters the radio group at 1003 although 1004 is the checked button.
  EXPECT_EQ(focus, (std::vector<int>{1001, 1002, 1003, 1002}));
  EXPECT_EQ(dlg.cancelCalls, 1);
  // Esc ends the dialog without an exchange, so the text set in the last step does not reach the
  // member.
  EXPECT_EQ(dlg.name, "Alpha");
}

class ToolDlg : public CDialog {
 public:
  ToolDlg() : CDialog(601) {}
  int goClicks = 0;

 protected:
  afx_msg void OnGo() { ++goClicks; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ToolDlg, CDialog)
  ON_BN_CLICKED(1102, OnGo)
END_MESSAGE_MAP()

TEST_F(MfcDialog, AModelessDialogOverAModalOneTakesInput) {
  FieldsDlg dlg;
  ToolDlg tool;
  std::vector<int> toolFocus;
  dlg.steps.push_back([&](ScriptedDialog& d) {
    ASSERT_TRUE(tool.Create(601, &d));
    EXPECT_TRUE(tool.IsWindowVisible());
    // This mouse click is the first of the two counted in goClicks; the second comes from Enter in
    // the third step.
    click(tool.GetDlgItem(1102)->m_hWnd);
  });
  dlg.steps.push_back([&](ScriptedDialog&) {
    tool.GetDlgItem(1101)->SetFocus();
    key(VK_TAB);  // handled by the modeless dialog's own navigation
  });
  dlg.steps.push_back([&](ScriptedDialog&) {
    toolFocus.push_back(focusId());
    key(VK_RETURN);  // the focused push button of the modeless dialog
  });
  dlg.steps.push_back([&](ScriptedDialog& d) {
    tool.EndDialog(IDOK);  // hides a modeless dialog
    EXPECT_FALSE(tool.IsWindowVisible());
    // The window still exists after EndDialog, so hiding a modeless dialog must not be mistaken
    // for destroying it.
    EXPECT_TRUE(IsWindow(tool.m_hWnd));
    d.EndDialog(IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(tool.goClicks, 2);
  EXPECT_EQ(toolFocus, std::vector<int>{1102});
  tool.DestroyWindow();
}

TEST_F(MfcDialog, EndDialogFromAnotherThreadEndsTheRun) {
  FieldsDlg dlg;
  std::thread worker;
  dlg.steps.push_back([&](ScriptedDialog& d) {
    // The handle is copied out so that the worker uses neither the dialog object nor a reference
    // that belongs to the step.
    HWND h = d.m_hWnd;
    worker = std::thread([h] { ::EndDialog(h, 5); });
  });
  // Keep stepping until the loop ends.
  for (int i = 0; i < 50; ++i) dlg.steps.push_back([](ScriptedDialog&) { Sleep(5); });
  // Fifty steps of 5 ms give the worker about 250 ms to end the run while the loop stays busy.
  EXPECT_EQ(dlg.DoModal(), 5);
  // The thread must be joined before it goes out of scope, because destroying a joinable
  // std::thread terminates the process.
  worker.join();
}

// Like the program's main window: every key-down is swallowed before it is
// translated, also those aimed at its controls.
class NoKeysDlg : public FieldsDlg {
 public:
  int swallowed = 0;
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_KEYDOWN) {
      ++swallowed;
      // TRUE marks the message as handled, so it is neither translated nor dispatched, and dialog
      // navigation does not see it either.
      return TRUE;
    }
    return FieldsDlg::PreTranslateMessage(msg);
  }
};

TEST_F(MfcDialog, PreTranslateMessageSeesTheMessagesOfTheControls) {
  NoKeysDlg dlg;
  int focusAfter = 0;
  dlg.steps.push_back([](ScriptedDialog& d) {
    d.GetDlgItem(1001)->SetFocus();
    key(VK_TAB);
    key(VK_ESCAPE);
  });
  dlg.steps.push_back([&](ScriptedDialog& d) {
    focusAfter = focusId();
    d.EndDialog(3);
  });
  EXPECT_EQ(dlg.DoModal(), 3);
  // Both keys were swallowed: Tab left the focus on 1001, and Esc did not reach OnCancel.
  EXPECT_EQ(focusAfter, 1001);
  EXPECT_EQ(dlg.swallowed, 2);
  EXPECT_EQ(dlg.cancelCalls, 0);
}

TEST_F(MfcDialog, QuitEndsTheModalRunAndIsSeenAgainOutside) {
  FieldsDlg dlg;
  dlg.steps.push_back([](ScriptedDialog&) { PostQuitMessage(4); });
  const INT_PTR r = dlg.DoModal();
  // Two results are accepted here, the quit code or -1, so callers should not rely on one of them.
  EXPECT_TRUE(r == 4 || r == -1) << r;
  MSG msg{};
  // The modal loop has consumed a quit message but leaves one for the loop outside. PM_REMOVE
  // takes it out again, so it does not end a later loop on this thread.
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
}

// A modeless dialog made without a parent belongs to the application's main
// window and stays above it when the main window is activated again.
TEST_F(MfcDialog, AParentlessModelessDialogIsOwnedByTheMainWindowAndStaysAbove) {
  CWinApp app("Vistrel ");
  FieldsDlg main;
  ToolDlg tool;
  // The application points at the dialog before it has a window; the handle exists once DoModal
  // has created it.
  app.m_pMainWnd = &main;
  HWND owner = nullptr, above = nullptr, mainWindow = nullptr, toolWindow = nullptr;
  main.steps.push_back([&](ScriptedDialog& d) {
    mainWindow = d.m_hWnd;
    ASSERT_TRUE(tool.Create(601, nullptr));
    toolWindow = tool.m_hWnd;
    owner = ::GetWindow(tool.m_hWnd, GW_OWNER);
    click(d.GetDlgItem(1007)->m_hWnd);  // the main window takes the activation back
  });
  main.steps.push_back([&](ScriptedDialog& d) {
    EXPECT_EQ(::GetActiveWindow(), d.m_hWnd);
    // GW_HWNDPREV gives the window directly above in the stacking order. It must be the tool
    // window even though the main window is the active one.
    above = ::GetWindow(d.m_hWnd, GW_HWNDPREV);
    tool.DestroyWindow();
    d.EndDialog(IDOK);
  });
  EXPECT_EQ(main.DoModal(), IDOK);
  EXPECT_EQ(owner, mainWindow);
  EXPECT_EQ(above, toolWindow);
}

// A program whose run is one modal main window ends with a quit request;
// its code is what the entry returns, so a code of -1 leaves the process
// with status 255.
class ModalRunApp : public CWinApp {
 public:
  int quitCode = 0;
  BOOL InitInstance() override {
    FieldsDlg main;
    m_pMainWnd = &main;
    main.steps.push_back([this](ScriptedDialog&) { PostQuitMessage(quitCode); });
    main.DoModal();
    // The pointer refers to a local object, so it is cleared before main goes out of scope.
    m_pMainWnd = nullptr;
    return FALSE;
  }
};

TEST_F(MfcDialog, TheQuitCodeOfTheModalMainWindowIsTheExitCode) {
  for (int code : {-1, 0, 7}) {
    ModalRunApp app;
    app.quitCode = code;
    char a0[] = "Vistrel";
    char* argv[] = {a0};
    const int got = AfxWinMain(1, argv);
    EXPECT_EQ(got, code);
    // A process status keeps the low eight bits: -1 & 0xFF is 255, while 0 and 7 stay as they are.
    EXPECT_EQ(got & 0xFF, code == -1 ? 255 : code);
  }
}

}  // namespace

}  // namespace dialog_test
