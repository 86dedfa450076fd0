/*
 * Drives CTextInQueryEditDlg through its modal loop and checks when OK is accepted. DoModal does
 * not return until the dialog closes, so the actions are queued in g_steps and RunStep, a timer
 * callback dispatched inside that loop, performs one per tick. Run loads the queue, starts the
 * timer, enters the dialog and hands back its result. Message boxes are answered by a script which
 * keeps their text in boxes.
 */
#include <functional>
#include <string>
#include <vector>

#include "controls/TextInQueryEditDlg.h"
#include "controls_support.h"

namespace text_edit_dlg_test {

using namespace controls_test;

namespace {

// A timer callback gets no user pointer, so the queue and its position are globals. Run sets both
// before the timer starts.
std::vector<std::function<void()>> g_steps;
size_t g_next = 0;
void CALLBACK RunStep(HWND, UINT, UINT_PTR, DWORD) {
  // g_next moves on before the step runs, so a tick that arrives while a step is still pumping
  // messages takes the following step. Ticks after the last step do nothing.
  if (g_next < g_steps.size()) g_steps[g_next++]();
}

class TextEdit : public ControlsTest {
 protected:
  void SetUp() override {
    const std::string tmpl =
        "dialog 0x1B8A\n  size 200 50\n  control EDIT 7012 \"\" 6 8 158 12 ES_AUTOHSCROLL|WS_BORDER|WS_TABSTOP\n"
        "  control BUTTON 7013 \"\" 168 7 26 14 BS_ICON|WS_TABSTOP\n"
        "  control BUTTON IDOK \"OK\" 90 30 50 14 BS_DEFPUSHBUTTON|WS_TABSTOP\n"
        "  control BUTTON IDCANCEL \"Cancel\" 144 30 50 14 WS_TABSTOP\nend\n";
    Resources({{5, 0x1B8A, "", {tmpl.begin(), tmpl.end()}}, StringEntry(0x1B94, "Please enter a name.")});
    // Answers a message box with OK at once. Without an answer the modal box would hold up the
    // remaining steps.
    vistrel::win32::setMessageBoxScript([this](const vistrel::win32::MessageBoxRecord& r) {
      boxes.push_back(r.text);
      return IDOK;
    });
  }
  // Runs the dialog with the steps, each 50 ms after the last.
  INT_PTR Run(CTextInQueryEditDlg& dlg, std::vector<std::function<void()>> steps) {
    g_steps = std::move(steps);
    g_next = 0;
    // With no window given, SetTimer picks the timer's id itself, so KillTimer needs the returned
    // value. The timer is stopped before Run returns because the steps refer to the caller's
    // locals.
    UINT_PTR timer = SetTimer(nullptr, 0, 50, RunStep);
    const INT_PTR result = dlg.DoModal();
    KillTimer(nullptr, timer);
    return result;
  }
  std::vector<std::string> boxes;
};

HWND Active() { return GetActiveWindow(); }

}  // namespace

TEST_F(TextEdit, EmptyTextRefusedUnlessAllowed) {
  CTextInQueryEditDlg dlg;
  dlg.SetText("Bookmark");
  std::string title;
  const INT_PTR result = Run(dlg, {
                                      [&] {
                                        char t[64] = {};
                                        GetWindowTextA(Active(), t, sizeof t);
                                        title = t;
                                        // Posted, not sent: the step returns first and the
                                        // dialog's loop then handles OK. The edit is still empty
                                        // here, so this OK brings up the message and the dialog
                                        // stays open for the second step.
                                        PostMessageA(Active(), WM_COMMAND, IDOK, 0);
                                      },
                                      [&] {
                                        SetDlgItemTextA(Active(), 7012, "Gate 2");
                                        PostMessageA(Active(), WM_COMMAND, IDOK, 0);
                                      },
                                  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(title, "Bookmark");
  EXPECT_EQ(boxes, std::vector<std::string>{"Please enter a name."});
  EXPECT_EQ(dlg.m_strText, "Gate 2");

  CTextInQueryEditDlg empty;
  empty.m_bAllowEmpty = true;
  // Drops the message from the first dialog, so the check below speaks for the second one.
  boxes.clear();
  EXPECT_EQ(Run(empty, {[&] { PostMessageA(Active(), WM_COMMAND, IDOK, 0); }}), IDOK);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(empty.m_strText, "");

  CTextInQueryEditDlg cancelled;
  EXPECT_EQ(Run(cancelled, {[&] { PostMessageA(Active(), WM_COMMAND, IDCANCEL, 0); }}), IDCANCEL);
}

}  // namespace text_edit_dlg_test
