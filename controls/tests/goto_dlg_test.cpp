/*
 * Runs the dialog modally over a list of recorded days and checks what it shows, which controls
 * are enabled and what time it hands back. Run fills the list, starts a thread timer and blocks in
 * DoModal; the first tick copies the dialog's state into seen and then calls the test's action,
 * which must end the dialog. The tests then compare seen and m_time. After OK the expected time is
 * the chosen day's local midnight plus the picked time of day in seconds.
 */
#include <functional>
#include <string>
#include <vector>

#include "ITime.h"
#include "controls/GoToDlg.h"
#include "win32/commctrl.h"

#include "controls_support.h"

namespace goto_dlg_test {

using namespace controls_test;

namespace {


std::vector<std::function<void()>> g_steps;
size_t g_next = 0;
void CALLBACK RunStep(HWND, UINT, UINT_PTR, DWORD) {
  // One step a tick; ticks after the last step do nothing, so the timer may go on until DoModal
  // returns.
  if (g_next < g_steps.size()) g_steps[g_next++]();
}

// What the open dialog showed.
struct Seen {
  std::string title, label, ok, cancel, time;
  std::vector<std::string> days;
  // CB_GETCURSEL gives -1 for no selection, so -2 shows that the dialog was not looked at.
  int selected = -2;
  bool daysOn = false, timeOn = false, okOn = false, cancelOn = false;
};

std::string Text(HWND h) {
  // The zeroed buffer yields an empty string when there is no text to read; longer text is cut at
  // 127 characters.
  char t[128] = {};
  GetWindowTextA(h, t, sizeof t);
  return t;
}

class GoTo : public ControlsTest {
 protected:
  void SetUp() override {
    // The texts here differ from the string resources below, so the expected title, label and
    // button texts prove that the dialog replaced them.
    const std::string tmpl =
        "dialog 1107\n  caption \"Template\"\n  size 180 76\n"
        "  control STATIC 3900 \"label\" 8 8 164 10\n"
        "  control COMBOBOX 3901 \"\" 8 24 90 120 CBS_DROPDOWNLIST|WS_VSCROLL|WS_TABSTOP\n"
        "  control SysDateTimePick32 3902 \"\" 104 24 68 14 DTS_UPDOWN|DTS_TIMEFORMAT|WS_TABSTOP\n"
        "  control BUTTON IDOK \"ok\" 66 54 50 14 BS_DEFPUSHBUTTON|WS_TABSTOP\n"
        "  control BUTTON IDCANCEL \"cancel\" 122 54 50 14 WS_TABSTOP\nend\n";
    Resources({{5, 1107, "", {tmpl.begin(), tmpl.end()}}, StringEntry(3950, "Go To"),
               StringEntry(3951, "Play from:"), StringEntry(9000, "OK"), StringEntry(9001, "Cancel")});
    // The formats are shared state and PickerFollowsTheUsersClock leaves style 1 behind, so each
    // test starts again from 0.
    ASSERT_TRUE(ITime::SetFormats(0, 0));
  }
  // Runs the dialog over `days`; `act` runs in the open dialog after it has
  // been looked at and ends it.
  INT_PTR Run(CGoToDlg& dlg, const std::vector<LONG>& days, const std::function<void(HWND)>& act) {
    list_.RemoveAll();
    for (LONG d : days) list_.AddTail(d);
    dlg.m_pDateList = &list_;
    seen = Seen{};
    // Captures act by copy because g_steps is global and keeps the step after Run has returned.
    g_steps = {[this, act] {
      HWND h = GetActiveWindow();
      seen.title = Text(h);
      seen.label = Text(GetDlgItem(h, 3900));
      seen.ok = Text(GetDlgItem(h, IDOK));
      seen.cancel = Text(GetDlgItem(h, IDCANCEL));
      seen.time = Text(GetDlgItem(h, 3902));
      HWND combo = GetDlgItem(h, 3901);
      const int n = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
      for (int i = 0; i < n; ++i) {
        char t[64] = {};
        SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(t));
        seen.days.push_back(t);
      }
      seen.selected = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
      seen.daysOn = IsWindowEnabled(combo);
      seen.timeOn = IsWindowEnabled(GetDlgItem(h, 3902));
      seen.okOn = IsWindowEnabled(GetDlgItem(h, IDOK));
      seen.cancelOn = IsWindowEnabled(GetDlgItem(h, IDCANCEL));
      act(h);
    }};
    g_next = 0;
    UINT_PTR timer = SetTimer(nullptr, 0, 50, RunStep);
    const INT_PTR result = dlg.DoModal();
    KillTimer(nullptr, timer);
    return result;
  }
  // Posted, not sent, so the timer step returns before the dialog handles the command and closes.
  static void Press(HWND h, int id) { PostMessageA(h, WM_COMMAND, id, 0); }

  Seen seen;
  CList<LONG, LONG> list_;
};

}  // namespace

TEST_F(GoTo, ChosenDayAtThePickedTime) {
  CGoToDlg dlg;
  dlg.m_time = IDateTime(2009, 3, 15, 8, 30, 0);
  const INT_PTR result = Run(dlg, {Local(2009, 3, 14), Local(2009, 3, 15)}, [](HWND h) {
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the dialog has to learn of the new day without that
    // notification.
    SendDlgItemMessageA(h, 3901, CB_SETCURSEL, 0, 0);
    SYSTEMTIME st{};
    st.wYear = 2009, st.wMonth = 3, st.wDay = 15, st.wHour = 13, st.wMinute = 45, st.wSecond = 10;
    SendDlgItemMessageA(h, 3902, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
    Press(h, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(seen.title, "Go To");
  EXPECT_EQ(seen.label, "Play from:");
  EXPECT_EQ(seen.ok, "OK");
  EXPECT_EQ(seen.cancel, "Cancel");
  EXPECT_EQ(seen.days, (std::vector<std::string>{"2009-03-14", "2009-03-15"}));
  EXPECT_EQ(seen.selected, 1);
  EXPECT_EQ(seen.time, "08:30:00");
  EXPECT_TRUE(seen.daysOn && seen.timeOn && seen.okOn);
  // The picker's own date plays no part.
  EXPECT_EQ(dlg.m_time.GetTime(), Local(2009, 3, 14) + 13 * 3600 + 45 * 60 + 10);
}

TEST_F(GoTo, OnlyCancelWhenTheDayIsNotRecorded) {
  struct Case {
    const char* what;
    std::vector<LONG> days;
    IDateTime time;
    std::vector<std::string> listed;
  } const cases[] = {
      {"another day", {Local(2009, 3, 14), Local(2009, 3, 16)}, IDateTime(2009, 3, 15, 8, 30, 0), {"2009-03-14", "2009-03-16"}},
      {"empty list", {}, IDateTime(2009, 3, 15, 8, 30, 0), {}},
      {"no time given", {Local(2009, 3, 14)}, IDateTime(), {"2009-03-14"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGoToDlg dlg;
    dlg.m_time = c.time;
    const INT_PTR result = Run(dlg, c.days, [](HWND h) { Press(h, IDCANCEL); });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(seen.days, c.listed);
    EXPECT_EQ(seen.selected, -1);
    EXPECT_FALSE(seen.daysOn || seen.timeOn || seen.okOn);
    EXPECT_TRUE(seen.cancelOn);
    EXPECT_EQ(dlg.m_time.GetTime(), c.time.GetTime());
  }
  // Without any list at all.
  CGoToDlg none;
  none.m_time = IDateTime(2009, 3, 15, 8, 30, 0);
  // Run always sets a list, so the null case needs its own step and timer.
  none.m_pDateList = nullptr;
  g_steps = {[] { PostMessageA(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0); }};
  g_next = 0;
  UINT_PTR timer = SetTimer(nullptr, 0, 50, RunStep);
  EXPECT_EQ(none.DoModal(), IDCANCEL);
  KillTimer(nullptr, timer);
}

TEST_F(GoTo, ADayListedTwiceSelectsItsLaterEntry) {
  CGoToDlg dlg;
  dlg.m_time = IDateTime(2009, 3, 15, 23, 0, 0);
  const LONG day = Local(2009, 3, 15);
  const INT_PTR result = Run(dlg, {day, Local(2009, 3, 15, 6), Local(2009, 3, 16)}, [](HWND h) { Press(h, IDOK); });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(seen.days, (std::vector<std::string>{"2009-03-15", "2009-03-15", "2009-03-16"}));
  EXPECT_EQ(seen.selected, 1);
  // The selected entry is stamped 06:00, yet the 23 hours count from midnight; counted from the
  // entry they would end at 05:00 on the 16th.
  EXPECT_EQ(dlg.m_time.GetTime(), day + 23 * 3600);
}

TEST_F(GoTo, PickerFollowsTheUsersClock) {
  struct Case {
    int style;
    const char* shown;
  } const cases[] = {{0, "14:05:09"}, {1, "02:05:09 PM"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(ITime::SetFormats(0, c.style));
    CGoToDlg dlg;
    dlg.m_time = IDateTime(2009, 3, 15, 14, 5, 9);
    EXPECT_EQ(Run(dlg, {Local(2009, 3, 15)}, [](HWND h) { Press(h, IDOK); }), IDOK);
    EXPECT_EQ(seen.time, c.shown) << c.style;
    // Both styles must give 50709 seconds after midnight; 02:05:09 read without its PM would give
    // 7509.
    EXPECT_EQ(dlg.m_time.GetTime(), Local(2009, 3, 15) + 14 * 3600 + 5 * 60 + 9);
  }
}

}  // namespace goto_dlg_test
