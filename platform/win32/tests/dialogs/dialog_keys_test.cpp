// Keyboard navigation through IsDialogMessage: Tab order, radio groups,
// Enter and Esc, and the keys a control asks to keep.
#include "dialog_support.h"

namespace dialog_keys_test {

using namespace vistrel::test;
using vistrel::desktop::InputEvent;

namespace {

// Tab stops 11, 13 (inside a child page), 14, 16; 12 is disabled, 15 hidden,
// 17 has no tab stop.
const char* kTabs = R"(dialog 200
  size 200 100
  style WS_POPUP|WS_VISIBLE
  control DlgProbe 11 "a" 0 0 10 10 WS_TABSTOP
  control DlgProbe 12 "b" 0 10 10 10 WS_TABSTOP|WS_DISABLED
  control DlgProbe 17 "c" 0 20 10 10
  control DlgProbe 14 "d" 0 30 10 10 WS_TABSTOP
  control DlgProbe 15 "e" 0 40 10 10 WS_TABSTOP|~WS_VISIBLE
  control DlgProbe 16 "g" 0 50 10 10 WS_TABSTOP
  control DlgProbe 18 "tab" 0 60 10 10
end
)";
// DS_CONTROL makes this dialog a page of its parent, so Tab walks into its controls instead of
// stopping at the page window.
const char* kPage = R"(dialog 201
  size 50 50
  style DS_CONTROL|WS_CHILD|WS_VISIBLE
  control DlgProbe 13 "f" 0 0 10 10 WS_TABSTOP
end
)";

TEST_F(Win32Dialog, TabAndShiftTabFollowTheTemplateOrder) {
  templates({{200, kTabs}, {201, kPage}});
  HWND d = modeless(200);
  ASSERT_NE(d, nullptr);
  // A child page placed between 11 and 14 in z-order takes part in the order.
  HWND page = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(201), d, recordingDlgProc, 0);
  ASSERT_NE(page, nullptr);
  // The second argument is the window that comes just before the page in z-order, so the order
  // becomes 11, 12, 17, page, 14, 15, 16, 18. Position and size are zero because the flags leave
  // both alone.
  SetWindowPos(page, GetDlgItem(d, 17), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetFocus(GetDlgItem(d, 11));
  auto focusId = [&] { return GetDlgCtrlID(GetFocus()); };
  std::vector<int> forward;
  // Five presses run past the last stop and wrap: from 11 to 13, 14, 16, then 11 and 13 again.
  // Focus is read after pumpDialog, since the key takes effect when IsDialogMessage sees it.
  for (int i = 0; i < 5; ++i) {
    key(VK_TAB);
    pumpDialog(d);
    forward.push_back(focusId());
  }
  EXPECT_EQ(forward, (std::vector<int>{13, 14, 16, 11, 13}));
  // The control that wants Tab keeps it.
  SetFocus(GetDlgItem(d, 18));
  // Control 18 answers DLGC_WANTTAB, so the key is dispatched to it as a plain WM_KEYDOWN and the
  // focus stays.
  key(VK_TAB);
  pumpDialog(d);
  EXPECT_EQ(focusId(), 18);
  EXPECT_EQ(dlgCount(GetDlgItem(d, 18), WM_KEYDOWN), 1);
  SetFocus(GetDlgItem(d, 14));
  std::vector<int> backward;
  // Going back from 14 reaches 13 and 11, wraps to 16 and ends on 14. The wrap passes over 18,
  // which has no tab stop, and 15, which is hidden.
  for (int i = 0; i < 4; ++i) {
    key(VK_TAB, InputEvent::kShift);
    pumpDialog(d);
    backward.push_back(focusId());
  }
  EXPECT_EQ(backward, (std::vector<int>{13, 11, 16, 14}));
  // With no starting control the search gives the first tab stop, or the last one when looking
  // backwards.
  EXPECT_EQ(GetNextDlgTabItem(d, nullptr, FALSE), GetDlgItem(d, 11));
  EXPECT_EQ(GetNextDlgTabItem(d, nullptr, TRUE), GetDlgItem(d, 16));
}

// WS_GROUP on 1 opens the radio group and WS_GROUP on 5 closes it, so the arrows move among 1, 2
// and 4, with 3 left out as disabled.
TEST_F(Win32Dialog, ArrowKeysMoveInsideARadioGroupAndCheck) {
  templates({{300, R"(dialog 300
  size 100 100
  style WS_POPUP|WS_VISIBLE
  control DlgProbe 1 "radio" 0 0 10 10 WS_GROUP|WS_TABSTOP
  control DlgProbe 2 "radio" 0 10 10 10
  control DlgProbe 3 "radio" 0 20 10 10 WS_DISABLED
  control DlgProbe 4 "radio" 0 30 10 10
  control DlgProbe 5 "check" 0 40 10 10 WS_GROUP|WS_TABSTOP
  control DlgProbe 6 "edit" 0 50 10 10 WS_GROUP|WS_TABSTOP
  control DlgProbe 7 "check" 0 60 10 10
end
)"}});
  HWND d = modeless(300);
  ASSERT_NE(d, nullptr);
  SetFocus(GetDlgItem(d, 1));
  std::vector<int> seen;
  for (unsigned vk : {VK_DOWN, VK_RIGHT, VK_DOWN, VK_UP, VK_LEFT}) {
    key(vk);
    pumpDialog(d);
    seen.push_back(GetDlgCtrlID(GetFocus()));
  }
  // From 1: down to 2, right over 3 to 4, down wraps to 1, up wraps back to 4, left over 3 to 2.
  // Control 4 is entered twice, hence its two clicks below.
  EXPECT_EQ(seen, (std::vector<int>{2, 4, 1, 4, 2}));
  EXPECT_EQ(IsDlgButtonChecked(d, 2), BST_CHECKED) << "a radio button reached by an arrow is clicked";
  EXPECT_EQ(dlgCount(GetDlgItem(d, 4), BM_CLICK), 2);
  EXPECT_EQ(dlgCount(GetDlgItem(d, 3), BM_CLICK), 0);
  // A group of one keeps the focus; a control that wants arrows keeps them.
  SetFocus(GetDlgItem(d, 5));
  key(VK_DOWN);
  pumpDialog(d);
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 5));
  SetFocus(GetDlgItem(d, 6));
  // Control 7 has no WS_GROUP and so belongs to the group of 6. Without DLGC_WANTARROWS in the
  // answer of 6, this key would move the focus to 7.
  key(VK_DOWN);
  pumpDialog(d);
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 6));
  EXPECT_EQ(dlgCount(GetDlgItem(d, 6), WM_KEYDOWN), 1);
}

// Enter and Esc inside the modal loop: the dialog ends with the id of the
// command the key made.
TEST_F(Win32Dialog, EnterAndEscapeMakeCommands) {
  struct Case {
    const char* controls;
    int focusId;
    int defId;  // DM_SETDEFID before the key, 0: none
    unsigned vk;
    INT_PTR expected;
  };
  // Enter gives IDOK when no default is found, else the id of the control that answers
  // DLGC_DEFPUSHBUTTON; DM_SETDEFID outranks that, even with id 9, which no control has. A focused
  // push button gives its own id. A disabled default, or a control that wants all keys, leads to
  // no command and so to 1000.
  const Case cases[] = {
      {"", 10, 0, VK_RETURN, IDOK},
      {"control DlgProbe 7 \"default\" 0 20 10 10 WS_TABSTOP\n", 10, 0, VK_RETURN, 7},
      {"control DlgProbe 7 \"default\" 0 20 10 10 WS_TABSTOP\n", 10, 9, VK_RETURN, 9},
      {"control DlgProbe 5 \"push\" 0 20 10 10 WS_TABSTOP\n", 5, 0, VK_RETURN, 5},
      {"control DlgProbe 8 \"push\" 0 20 10 10 WS_TABSTOP|WS_DISABLED\n", 10, 8, VK_RETURN, 1000},
      {"control DlgProbe 6 \"all\" 0 20 10 10 WS_TABSTOP\n", 6, 0, VK_RETURN, 1000},
      {"", 10, 0, VK_ESCAPE, IDCANCEL},
      {"control DlgProbe 6 \"all\" 0 20 10 10 WS_TABSTOP\n", 6, 0, VK_ESCAPE, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.controls) + " key " + std::to_string(c.vk));
    dlgLog().clear();
    // When the key ends the dialog, the fallback step that returns 1000 is still queued and would
    // otherwise run in the next case.
    steps().clear();
    templates({{400, std::string("dialog 400\n size 100 60\n control DlgProbe 10 \"x\" 0 0 10 10 WS_TABSTOP\n") +
                         c.controls + "end\n"}});
    dlgHandler() = [&c](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<INT_PTR> {
      if (m == WM_INITDIALOG) {
        SetFocus(GetDlgItem(h, c.focusId));
        if (c.defId) SendMessageA(h, DM_SETDEFID, static_cast<WPARAM>(c.defId), 0);
        // runStep posts the next kStep after this step returns, so the fallback comes behind the
        // key and ends the dialog with 1000 if the key made no command.
        steps().push_back([&c](HWND) { key(c.vk); });
        steps().push_back([](HWND d) { EndDialog(d, 1000); });  // no command came
        nextStep(h);
        // FALSE keeps the focus set above; TRUE would let the dialog move it to its first tab
        // stop, control 10.
        return FALSE;
      }
      if (runStep(h, m)) return TRUE;
      if (m == WM_COMMAND) {
        EndDialog(h, LOWORD(w));
        return TRUE;
      }
      return std::nullopt;
    };
    EXPECT_EQ(modal(400), c.expected);
  }
}

}  // namespace

namespace {

// The same keys over the standard buttons: the default look follows the
// focus, and arrows check auto radio buttons.
TEST_F(Win32Dialog, StandardButtonsFollowTheKeys) {
  templates({{700, R"(dialog 700
  size 120 80
  style WS_POPUP|WS_VISIBLE
  control BUTTON 11 "One" 0 0 40 10 BS_AUTORADIOBUTTON|WS_GROUP|WS_TABSTOP
  control BUTTON 12 "Two" 0 12 40 10 BS_AUTORADIOBUTTON
  control BUTTON IDOK "OK" 0 40 40 14 BS_DEFPUSHBUTTON|WS_GROUP|WS_TABSTOP
  control BUTTON 5 "Apply" 50 40 40 14 WS_TABSTOP
end
)"}});
  HWND d = modeless(700);
  ASSERT_NE(d, nullptr);
  // The button kind sits in the low style bits, so the mask drops WS_TABSTOP and the other window
  // styles before comparing.
  auto type = [&](int id) { return GetWindowLongA(GetDlgItem(d, id), GWL_STYLE) & BS_TYPEMASK; };
  // No handler is set, so recordingDlgProc answers TRUE to WM_INITDIALOG and the first tab stop
  // gets the focus.
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 11));
  key(VK_DOWN);
  pumpDialog(d);
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 12));
  EXPECT_EQ(IsDlgButtonChecked(d, 12), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(d, 11), BST_UNCHECKED);
  // DM_GETDEFID packs two values: the id in the low word and the DC_HASDEFID mark in the high
  // word.
  EXPECT_EQ(HIWORD(SendMessageA(d, DM_GETDEFID, 0, 0)), DC_HASDEFID);
  EXPECT_EQ(LOWORD(SendMessageA(d, DM_GETDEFID, 0, 0)), IDOK);
  SetFocus(GetDlgItem(d, IDOK));
  key(VK_TAB);
  pumpDialog(d);
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 5));
  EXPECT_EQ(type(5), static_cast<LONG>(BS_DEFPUSHBUTTON)) << "the focused push button looks like the default";
  EXPECT_EQ(type(IDOK), static_cast<LONG>(BS_PUSHBUTTON));
  dlgLog().clear();
  key(VK_RETURN);
  pumpDialog(d);
  auto commands = dlgMessagesOf(d, {WM_COMMAND});
  // Without this check the loop below would pass even if Enter had made no command at all.
  ASSERT_FALSE(commands.empty());
  for (auto& s : dlgLog()) {
    if (s.hwnd == d && s.msg == WM_COMMAND) {
      EXPECT_EQ(LOWORD(s.wParam), 5);
    }
  }
  // With TRUE as lParam, wParam is the handle of the control to focus. Unlike a bare SetFocus,
  // this message also lets the dialog update the default button look.
  SendMessageA(d, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(d, 11)), TRUE);
  EXPECT_EQ(type(IDOK), static_cast<LONG>(BS_DEFPUSHBUTTON)) << "away from push buttons the default comes back";
  EXPECT_EQ(type(5), static_cast<LONG>(BS_PUSHBUTTON));
}

}  // namespace

}  // namespace dialog_keys_test
