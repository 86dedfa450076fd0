// Modal loops: ending from timers, other windows and threads; the owner
// disabled and given back; nesting; a modeless dialog over a modal one;
// WM_QUIT; the dialog procedure slot and message results.
#include <thread>

#include "dialog_support.h"
#include "win32/kernel.h"

namespace dialog_modal_test {

using namespace vistrel::test;

namespace {

// There is no style line, so the default style applies, and that lacks WS_VISIBLE. The modal loop
// shows such a dialog itself, while a modeless one stays hidden.
const char* kSmall = R"(dialog 500
  caption "Small"
  size 80 40
  control DlgProbe 10 "edit" 4 4 40 12 WS_TABSTOP
  control DlgProbe 11 "push" 4 20 40 14 WS_TABSTOP
end
)";

// Adds a visible, active owner window to the base fixture, so that tests can watch it being
// disabled, enabled and activated again. The base TearDown destroys it with the thread's other
// windows.
struct Win32DialogModal : Win32Dialog {
  HWND owner = nullptr;
  void SetUp() override {
    // Must come first: it registers the DlgProbe class that the owner window is made from.
    Win32Dialog::SetUp();
    templates({{500, kSmall}});
    owner = CreateWindowExA(0, kProbeClass, "owner", WS_POPUP | WS_VISIBLE, 50, 50, 300, 200, nullptr, nullptr,
                            nullptr, nullptr);
    SetActiveWindow(owner);
  }
};

// Each round ends the same dialog from another place and expects its own result: Timer is 0 and
// gives 42, OtherWindow 1 and 43, OtherThread 2 and 44.
TEST_F(Win32DialogModal, EndDialogFromATimerAnotherWindowOrThreadEndsTheLoop) {
  enum From { Timer, OtherWindow, OtherThread };
  for (From from : {Timer, OtherWindow, OtherThread}) {
    SCOPED_TRACE(from);
    bool ownerDisabledInside = false;
    HWND other = CreateWindowExA(0, kProbeClass, "other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Static because the timer callback below must be a plain function pointer, and a lambda with
    // captures does not convert to one.
    static HWND s_dialog;
    std::thread worker;
    dlgHandler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<INT_PTR> {
      if (m == WM_INITDIALOG) {
        s_dialog = h;
        // The owner has to be disabled by the time WM_INITDIALOG arrives, not just once the loop
        // runs.
        ownerDisabledInside = !IsWindowEnabled(owner);
        if (from == Timer) SetTimer(h, 1, 10, nullptr);
        if (from == OtherWindow)
          SetTimer(other, 2, 10, [](HWND w, UINT, UINT_PTR id, DWORD) {
            // Timers repeat until killed, so this one is stopped before it ends the dialog.
            KillTimer(w, id);
            EndDialog(s_dialog, 43);
          });
        if (from == OtherThread)
          worker = std::thread([h] {
            // The delay gives the modal loop time to run out of messages, so EndDialog from this
            // thread has to wake a waiting loop.
            Sleep(30);
            EndDialog(h, 44);
          });
      }
      if (m == WM_TIMER) {
        KillTimer(h, 1);
        EndDialog(h, 42);
        EXPECT_FALSE(IsWindowVisible(h)) << "EndDialog hides at once";
        return TRUE;
      }
      return std::nullopt;
    };
    INT_PTR r = modal(500, owner);
    // Destroying a std::thread that is still joinable terminates the program, so the worker is
    // joined before the round ends. In the other two rounds no thread was started.
    if (worker.joinable()) worker.join();
    EXPECT_EQ(r, 42 + from);
    EXPECT_TRUE(ownerDisabledInside);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_FALSE(IsWindow(s_dialog));
    DestroyWindow(other);
  }
}

// The outer dialog opens an inner one from its first step, and the inner one opens a message box.
// The order list shows that the box returns first, then the inner dialog with 2, then the outer
// with 1.
TEST_F(Win32DialogModal, ModalLoopsNestWithMessageBoxesInside) {
  std::vector<std::string> order;
  vistrel::win32::setMessageBoxScript([&](const vistrel::win32::MessageBoxRecord& b) {
    order.push_back("box " + b.text);
    return IDYES;
  });
  int depth = 0;
  dlgHandler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<INT_PTR> {
    if (m == WM_INITDIALOG) {
      ++depth;
      // The work is posted instead of done here, so that the nested dialog starts from the running
      // loop of its parent.
      nextStep(h);
    }
    if (m != kStep) return std::nullopt;
    // Both dialogs share this handler, and depth tells them apart: it is 1 when the outer step
    // runs and 2 once the inner dialog has been initialised.
    if (depth == 1) {
      int myDepth = depth;
      INT_PTR inner = modal(500, h);
      order.push_back("inner " + std::to_string(inner));
      EXPECT_TRUE(IsWindowEnabled(h)) << "the inner dialog gave its owner back";
      EXPECT_FALSE(IsWindowEnabled(owner)) << "the outer loop still holds its owner";
      EXPECT_EQ(myDepth, 1);
      EndDialog(h, 1);
    } else {
      // The owner of the inner dialog is the outer dialog, which stays disabled while the inner
      // loop runs.
      EXPECT_FALSE(IsWindowEnabled(GetWindow(h, GW_OWNER)));
      EXPECT_EQ(MessageBoxA(h, "inside", "t", MB_YESNO), IDYES);
      EndDialog(h, 2);
      depth = 1;
    }
    return TRUE;
  };
  EXPECT_EQ(modal(500, owner), 1);
  EXPECT_EQ(order, (std::vector<std::string>{"box inside", "inner 2"}));
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(Win32DialogModal, AModelessDialogOverAModalOneTakesInput) {
  templates({{500, kSmall}, {501, R"(dialog 501
  size 60 30
  style WS_POPUP|WS_VISIBLE
  control DlgProbe 20 "a" 0 0 10 10 WS_TABSTOP
  control DlgProbe 21 "b" 0 10 10 10 WS_TABSTOP
end
)"}});
  HWND floating = nullptr;
  bool started = false;
  int floatingCommand = 0;
  // This handler serves both dialogs. Commands of the floating one are picked out by handle; steps
  // go to the modal one.
  dlgHandler() = [&](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<INT_PTR> {
    if (h == floating && m == WM_COMMAND) {
      floatingCommand = LOWORD(w);
      return TRUE;
    }
    // The modeless dialog sends its own WM_INITDIALOG through this handler while it is being
    // created. Without the started flag it would queue the steps a second time.
    if (m == WM_INITDIALOG && !started) {
      started = true;
      steps().push_back([&](HWND d) {
        (void)d;
        floating = modeless(501, owner);
        ASSERT_NE(floating, nullptr);
        EXPECT_TRUE(IsWindowEnabled(floating));
        EXPECT_EQ(GetFocus(), GetDlgItem(floating, 20));
        // The key is queued ahead of the next step, which then finds the result. The modeless
        // dialog has no loop of its own here, so the modal loop must do its keyboard handling.
        key(VK_TAB);
      });
      steps().push_back([&](HWND) {
        EXPECT_EQ(GetFocus(), GetDlgItem(floating, 21)) << "Tab works in the modeless dialog";
        key(VK_RETURN);
      });
      steps().push_back([&](HWND d) {
        // Neither floating control is a default button, so Enter falls back to IDOK.
        EXPECT_EQ(floatingCommand, IDOK);
        EndDialog(d, 7);
      });
      nextStep(h);
    }
    if (runStep(h, m)) return TRUE;
    return std::nullopt;
  };
  EXPECT_EQ(modal(500, owner), 7);
  EXPECT_TRUE(IsWindow(floating)) << "the modeless dialog outlives the modal loop";
}

TEST_F(Win32DialogModal, WithoutOwnerTheMainWindowIsDisabledAndEndingInInitNeverShows) {
  // The modal call below passes no owner, so the dialog takes the window this callback returns.
  vistrel::win32::setDefaultDialogOwner([this] { return owner; });
  bool shown = false, disabled = false;
  dlgHandler() = [&](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<INT_PTR> {
    if (m == WM_INITDIALOG) {
      disabled = !IsWindowEnabled(owner);
      EXPECT_EQ(GetWindow(h, GW_OWNER), owner);
      EndDialog(h, 9);
    }
    // A nonzero wParam of WM_SHOWWINDOW means the window is being shown; zero means it is being
    // hidden.
    if (m == WM_SHOWWINDOW && w) shown = true;
    return std::nullopt;
  };
  EXPECT_EQ(modal(500), 9);
  EXPECT_TRUE(disabled);
  EXPECT_FALSE(shown);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(Win32DialogModal, QuitEndsTheLoopAndIsPostedAgain) {
  dlgHandler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<INT_PTR> {
    if (m == WM_INITDIALOG) PostQuitMessage(-1);
    (void)h;
    return std::nullopt;
  };
  EXPECT_EQ(modal(500, owner), -1);
  EXPECT_TRUE(IsWindowEnabled(owner));
  MSG msg;
  // The loop that saw WM_QUIT must post it again for the loop outside it. PM_REMOVE also takes it
  // off the queue. The exit code travels in the unsigned wParam, so the cast to int brings back
  // -1.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(static_cast<int>(msg.wParam), -1);
}

TEST_F(Win32DialogModal, EndDialogOnAModelessDialogHidesIt) {
  // Replaces the small dialog with one that has WS_VISIBLE; otherwise there would be nothing to
  // hide.
  templates({{500, "dialog 500\n size 20 20\n style WS_POPUP|WS_VISIBLE\nend\n"}});
  HWND d = modeless(500, owner);
  ASSERT_TRUE(IsWindowVisible(d));
  EXPECT_TRUE(EndDialog(d, 3));
  EXPECT_FALSE(IsWindowVisible(d));
  // No modal loop is there to destroy the window after EndDialog, so it lives on, hidden.
  EXPECT_TRUE(IsWindow(d));
  EXPECT_FALSE(EndDialog(owner, 3)) << "not a dialog";
}

// The output-target dialog catches one WM_COMMAND by replacing the dialog
// procedure and passes the rest on.
INT_PTR (*g_previous)(HWND, UINT, WPARAM, LPARAM) = nullptr;
int g_caught = 0;
INT_PTR catcher(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Compares the whole wParam, so the notification code in the high word must be zero too. A
  // command caught here does not reach the earlier procedure and is not logged.
  if (m == WM_COMMAND && w == 1024) {
    ++g_caught;
    return 0;
  }
  return CallWindowProcA(reinterpret_cast<WNDPROC>(g_previous), h, m, w, l);
}

TEST_F(Win32DialogModal, TheDialogProcedureCanBeReplaced) {
  g_caught = 0;
  HWND d = modeless(500, owner);
  ASSERT_NE(d, nullptr);
  // Setting the slot returns the procedure that was there, which the catcher needs for passing
  // messages on.
  g_previous = reinterpret_cast<DLGPROC>(SetWindowLongPtrA(d, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(catcher)));
  EXPECT_EQ(g_previous, &recordingDlgProc);
  dlgLog().clear();
  SendMessageA(d, WM_COMMAND, 1024, 0);
  SendMessageA(d, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(g_caught, 1);
  // Two commands were sent: 1024 stopped in the catcher, so recordingDlgProc logged IDOK alone.
  EXPECT_EQ(dlgMessagesOf(d, {WM_COMMAND}).size(), 1u);
  EXPECT_EQ(dlgLog().back().wParam, static_cast<WPARAM>(IDOK));
}

TEST_F(Win32DialogModal, AnswersComeFromTheResultSlotOrTheProcedure) {
  // Static so that the lambda can use the brush without capturing it.
  static HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  dlgHandler() = [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<INT_PTR> {
    if (m == WM_NOTIFY) {
      // For most messages the TRUE or FALSE of a dialog procedure says whether it handled the
      // message, and the answer itself goes through this slot.
      SetWindowLongPtrA(h, DWLP_MSGRESULT, 77);
      return TRUE;
    }
    // The colour messages are an exception: the brush returned here is itself the answer, and the
    // slot is not used.
    if (m == WM_CTLCOLORDLG) return reinterpret_cast<INT_PTR>(brush);
    if (m == WM_APP) return TRUE;  // handled, nothing in the slot
    return std::nullopt;
  };
  HWND d = modeless(500, owner);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(SendMessageA(d, WM_NOTIFY, 0, 0), 77);
  // The WM_NOTIFY before it left 77 in the slot, which would show up here if it were not cleared.
  EXPECT_EQ(SendMessageA(d, WM_APP, 0, 0), 0) << "the slot is cleared before each message";
  EXPECT_EQ(SendMessageA(d, WM_CTLCOLORDLG, 0, 0), reinterpret_cast<LRESULT>(brush));
  // WM_CLOSE of a dialog becomes IDCANCEL.
  dlgLog().clear();
  SendMessageA(d, WM_CLOSE, 0, 0);
  // The IDCANCEL command may be posted and not sent, so the queue is drained before the log is
  // read.
  pumpDialog(d);
  ASSERT_EQ(dlgMessagesOf(d, {WM_COMMAND}).size(), 1u);
  for (auto& s : dlgLog()) {
    if (s.msg == WM_COMMAND) {
      EXPECT_EQ(LOWORD(s.wParam), IDCANCEL);
    }
  }
}

TEST_F(Win32DialogModal, ItemHelpersReadAndWriteThroughMessages) {
  templates({{500, R"(dialog 500
  size 80 40
  control DlgProbe 10 "" 0 0 10 10
  control DlgProbe 20 "radio" 0 0 10 10
  control DlgProbe 21 "radio" 0 0 10 10
  control DlgProbe 22 "radio" 0 0 10 10
end
)"}});
  HWND d = modeless(500, owner);
  ASSERT_NE(d, nullptr);
  struct Case {
    const char* text;
    BOOL isSigned;
    BOOL ok;
    UINT value;
  };
  // Blanks around the number and a plus sign are accepted; a trailing letter, an empty text and a
  // minus sign in unsigned mode are not. The limits are exact: 4294967295 fits unsigned and one
  // more fails, while signed mode takes -2147483648 but not 2147483648. Failure gives the value 0.
  const Case cases[] = {
      {"  42  ", FALSE, TRUE, 42},   {"-5", TRUE, TRUE, static_cast<UINT>(-5)},
      {"-5", FALSE, FALSE, 0},        {"12a", TRUE, FALSE, 0},
      {"", FALSE, FALSE, 0},          {"4294967295", FALSE, TRUE, 4294967295u},
      {"4294967296", FALSE, FALSE, 0}, {"2147483648", TRUE, FALSE, 0},
      {"-2147483648", TRUE, TRUE, 0x80000000u}, {"+7", FALSE, TRUE, 7},
  };
  for (const Case& c : cases) {
    SetDlgItemTextA(d, 10, c.text);
    // Starts as neither TRUE nor FALSE, so the check below proves that the call wrote it.
    BOOL ok = 2;
    EXPECT_EQ(GetDlgItemInt(d, 10, &ok, c.isSigned), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
  SetDlgItemInt(d, 10, static_cast<UINT>(-12), TRUE);
  char buf[8];
  EXPECT_EQ(GetDlgItemTextA(d, 10, buf, sizeof buf), 3u);
  EXPECT_STREQ(buf, "-12");
  // A size of 3 leaves room for two characters and the terminator, so "-12" is cut to "-1" and 2
  // is returned.
  EXPECT_EQ(GetDlgItemTextA(d, 10, buf, 3), 2u);
  EXPECT_STREQ(buf, "-1");
  EXPECT_EQ(GetDlgItemTextA(d, 99, buf, sizeof buf), 0u);
  // Checks 21 and clears the others in the id range 20 to 22. CheckDlgButton below sets one
  // control and leaves its neighbours as they are.
  CheckRadioButton(d, 20, 22, 21);
  EXPECT_EQ((std::vector<UINT>{IsDlgButtonChecked(d, 20), IsDlgButtonChecked(d, 21), IsDlgButtonChecked(d, 22)}),
            (std::vector<UINT>{BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED}));
  CheckDlgButton(d, 22, BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(d, 22), BST_CHECKED);
}

}  // namespace

}  // namespace dialog_modal_test
