// The clip copy dialog and the clip password dialog, run by script: the
// camera boxes, the request check, what reaches the main window, the
// progress line, the burner statuses and the password option.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "program_base/AppVersion.h"
#include "export/ClipCopyDlg.h"
#include "export/ExportHost.h"
#include "resource_home.h"
#include "scripted_dialog.h"
#include "test_home.h"
#include "win32/user.h"

namespace clip_copy_dlg_test {

namespace {

using vistrel::test::ScriptedRun;
namespace w32 = vistrel::win32;

// The main window's clip copy state as the statuses consult it.
struct MainState : IExportHost {
  // A test switches these two between statuses; the other answers are constants.
  bool m_bPictureShown = false;
  bool m_bClipNextPart = false;
  bool PictureShown() const override { return m_bPictureShown; }
  bool ClipNextPart() const override { return m_bClipNextPart; }
  bool ClipDiscCut() const override { return false; }
  int32_t ClipEnd() const override { return 0; }
  bool HasSourceImage() const override { return false; }
  SearchLimitSetting SearchLimit() const override { return {}; }
  void ShowWorkingDialog(bool, const char*) override {}
};

// Text longer than 255 characters is cut to fit the buffer, which starts zeroed and so gives an
// empty string for a window without text.
std::string Text(HWND h) {
  char t[256] = {};
  GetWindowTextA(h, t, sizeof t);
  return t;
}

// The private messages that reached the parent window, in order, with their WPARAM. It is global
// because the window procedure has no access to the fixture, so each test has to start by emptying
// it.
std::vector<std::pair<UINT, WPARAM>> g_posted;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  // The range keeps out system messages such as painting and WM_COMMAND; what is recorded still
  // goes on to the default procedure.
  if (msg >= WM_USER && msg < WM_APP) g_posted.emplace_back(msg, w);
  return DefWindowProcA(hwnd, msg, w, l);
}

// Gives tests the dialog's own handlers.
class ProbeDlg : public CSaveReelboxDlg {
 public:
  using CSaveReelboxDlg::CSaveReelboxDlg;
  // Calls the timer handler directly, so a countdown advances one step per call without waiting
  // for real time.
  void Tick() { OnTimer(0); }
};

class ClipCopyDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "ClipCopyDlgParent";
    // Nothing unregisters the class, so in a later test of the same process the name is already
    // taken and the window below uses the first registration.
    RegisterClassA(&wc);
    parentHwnd = CreateWindowExA(0, "ClipCopyDlgParent", "parent", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr,
                                 nullptr, nullptr, nullptr);
    parent.Attach(parentHwnd);
    g_posted.clear();
    // Sixteen cameras is the number the tests rely on: boxes 10048 to 10063 are shown and those
    // from 10064 up are hidden.
    g_appVersion.m_nCameraCount = 16;
    g_appVersion.m_bTextIn = true;
    g_appVersion.m_bAudio = true;
    w32::clearMessageBoxes();
  }
  void TearDown() override {
    // Detached first, so the CWnd no longer holds the handle when the window is destroyed.
    parent.Detach();
    DestroyWindow(parentHwnd);
    w32::setMessageBoxScript(nullptr);
  }
  std::vector<std::string> boxTexts() {
    std::vector<std::string> t;
    for (const auto& b : w32::messageBoxes()) t.push_back(b.text);
    return t;
  }
  // Drains what the dialog posted to the parent.
  void pump() {
    // The dialog's modal loop may already have dispatched some of the posts; this takes those
    // still queued. PeekMessage returns at once when there are none, so the loop cannot block.
    MSG m;
    while (PeekMessageA(&m, parentHwnd, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  bool checked(CDialog& d, int id) { return d.IsDlgButtonChecked(id) != 0; }
  bool enabled(CDialog& d, int id) { return IsWindowEnabled(d.GetDlgItem(id)->m_hWnd) != 0; }
  // Reads the control's own style bit. IsWindowVisible would also depend on whether the dialog
  // around it is shown.
  bool visible(CDialog& d, int id) { return (GetWindowLongA(d.GetDlgItem(id)->m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0; }

  // Types differing entries (case only), OK, then equal ones, OK.
  void dlgSteps(ScriptedRun<CClipCopyPasswordDlg>& pw) {
    // The first OK must leave the dialog open with no password stored, as the same step goes on to
    // correct the second entry. The second OK ends the dialog.
    pw.steps.push_back([](auto& d) {
      EXPECT_EQ(d.SendDlgItemMessage(CClipCopyPasswordDlg::kIdEntry, EM_GETLIMITTEXT, 0, 0), 15);
      d.SetDlgItemText(CClipCopyPasswordDlg::kIdEntry, "Secret7");
      d.SetDlgItemText(CClipCopyPasswordDlg::kIdConfirm, "secret7");
      d.SendMessage(WM_COMMAND, IDOK, 0);
      EXPECT_TRUE(d.m_strPassword.IsEmpty());
      d.SetDlgItemText(CClipCopyPasswordDlg::kIdConfirm, "Secret7");
      d.SendMessage(WM_COMMAND, IDOK, 0);
    });
  }

  vistrel::test::TempHome home;
  vistrel::test::ResourceLibrary res;
  HWND parentHwnd = nullptr;
  CWnd parent;
  MainState mainState;  // the clip copy state the statuses consult
};

TEST_F(ClipCopyDialog, OpensWithTheEditionsCamerasAndCheckedCameraAndNoPlayer) {
  ScriptedRun<ProbeDlg> dlg(&parent);
  dlg.m_nCamera = 4;
  bool hiddenFromCount = true, shownBelow = true, allAfterEach = false, allBefore = true;
  std::string title;
  // These start as the opposite of what is expected, so the test also fails if the step never
  // runs.
  bool startEnabled = true, burnEnabled = true, setPasswordEnabled = true;
  dlg.steps.push_back([&](auto& d) {
    title = Text(d.m_hWnd);
    // The conditional picks which flag to update: box 15 must be visible and counts for
    // shownBelow, box 16 must be hidden and counts for hiddenFromCount. One wrong box clears its
    // flag for good.
    for (int c = 0; c < 32; ++c) (c < 16 ? shownBelow : hiddenFromCount) &= (c < 16) == visible(d, 10048 + c);
    startEnabled = enabled(d, 4607);
    burnEnabled = enabled(d, 1001);
    setPasswordEnabled = enabled(d, 5204);
    // Box 10052 is 10048 + 4, the camera set in m_nCamera before the dialog opened.
    EXPECT_TRUE(checked(d, 10052));
    EXPECT_TRUE(d.m_bCameraSelected[4]);
    for (int c = 0; c < 16; ++c) {
      // Looked at before each click, so the all box must still be clear when 15 of the 16 cameras
      // are checked; the click on the last one has to set it.
      allBefore &= !checked(d, 10080);
      if (c == 4) continue;
      // CheckDlgButton changes the box without notifying the dialog, so the click has to be sent
      // as well for the handler to run.
      d.CheckDlgButton(10048 + c, BST_CHECKED);
      d.SendMessage(WM_COMMAND, MAKEWPARAM(10048 + c, BN_CLICKED), 0);
    }
    allAfterEach = checked(d, 10080);
    // Unchecking the all box unchecks every visible camera box.
    d.CheckDlgButton(10080, BST_UNCHECKED);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(10080, BN_CLICKED), 0);
    for (int c = 0; c < 16; ++c) EXPECT_FALSE(checked(d, 10048 + c)) << c;
    d.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_EQ(title, "Clip Copy");
  EXPECT_TRUE(hiddenFromCount);
  EXPECT_TRUE(shownBelow);
  EXPECT_TRUE(allBefore);
  EXPECT_TRUE(allAfterEach);
  EXPECT_FALSE(startEnabled) << "no Reelbox.exe beside the program";
  EXPECT_FALSE(burnEnabled) << "no burner configured";
  EXPECT_FALSE(setPasswordEnabled);
  EXPECT_EQ(dlg.m_nPlayerSize, 0);
  ASSERT_EQ(boxTexts().size(), 1u);
  EXPECT_EQ(boxTexts()[0], "The clip player program is missing. Clips cannot be copied.");
}

// What labels the range's two rows and the camera boxes, as the dialog
// shows them: the text of the label to the left of each row's date picker,
// and the camera label above the first camera box.
TEST_F(ClipCopyDialog, TheRangesRowsAndTheCamerasCarryTheirOwnLabels) {
  ScriptedRun<ProbeDlg> dlg(&parent);
  std::string startRow, endRow;
  bool cameraLabelAboveTheBoxes = false;
  dlg.steps.push_back([&](auto& d) {
    // Screen coordinates, so the rectangles of different controls can be compared directly.
    auto rectOf = [&](HWND h) {
      RECT r{};
      GetWindowRect(h, &r);
      return r;
    };
    // Returns the text of the first static control that ends at or left of the picker and whose
    // vertical middle lies within the picker's height. With a picker from 20 to 40, a label from
    // 24 to 34 has its middle at 29 and matches.
    auto rowLabel = [&](int picker) {
      const RECT p = rectOf(d.GetDlgItem(picker)->m_hWnd);
      for (HWND c = GetWindow(d.m_hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[32] = {};
        GetClassNameA(c, cls, sizeof cls);
        const RECT r = rectOf(c);
        const LONG mid = (r.top + r.bottom) / 2;
        std::string name(cls);
        // Lower case on both sides, so the match does not depend on how the window class name is
        // spelled.
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (name == "static" && r.right <= p.left && mid >= p.top && mid < p.bottom) return Text(c);
      }
      return std::string("(none)");
    };
    startRow = rowLabel(4702);
    endRow = rowLabel(4703);
    cameraLabelAboveTheBoxes = Text(d.GetDlgItem(4100)->m_hWnd) == "Camera" &&
                               rectOf(d.GetDlgItem(4100)->m_hWnd).bottom <= rectOf(d.GetDlgItem(10048)->m_hWnd).top;
    d.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_EQ(startRow, "From");
  EXPECT_EQ(endRow, "To");
  EXPECT_TRUE(cameraLabelAboveTheBoxes);
}

TEST_F(ClipCopyDialog, RequestCheckRefusesBadRangesAndCamerasAndStartStopPostsToTheMainWindow) {
  const COleDateTime t(2026, 12, 7, 9, 0, 0);
  // Each bad request is tried twice, through the start message and through button 4964, so the
  // same box is expected two times and nothing may reach the main window.
  struct Case {
    const char* what;
    COleDateTime begin, end;
    int camera;  // checked box, -1 none
    const char* box;
  } const cases[] = {
      {"equal", t, t, 2, "The period is not valid: its start must be before its end."},
      {"reversed", t, COleDateTime(2026, 12, 7, 8, 0, 0), 2, "The period is not valid: its start must be before its end."},
      {"1 January 1970", COleDateTime(1970, 1, 1, 12, 0, 0), t, 2,
       "The period is not valid: its start must be before its end."},
      {"no camera", t, COleDateTime(2026, 12, 7, 9, 10, 0), -1, "Please choose at least one camera."},
      {"hidden camera only", t, COleDateTime(2026, 12, 7, 9, 10, 0), 20, "Please choose at least one camera."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w32::clearMessageBoxes();
    g_posted.clear();
    ScriptedRun<ProbeDlg> dlg(&parent);
    // With -1 no camera is checked on opening, so the box checked in the step is the sole choice.
    // Box 20 is hidden with 16 cameras and must not count.
    dlg.m_nCamera = -1;
    dlg.SetTimeRange(c.begin, c.end);
    dlg.steps.push_back([&](auto& d) {
      // Opening the dialog already raised the box about the missing player, which would otherwise
      // be counted with the refusals.
      w32::clearMessageBoxes();
      if (c.camera >= 0) d.CheckDlgButton(10048 + c.camera, BST_CHECKED);
      d.SendMessage(WM_USER + 20);
      d.SendMessage(WM_COMMAND, MAKEWPARAM(4964, BN_CLICKED), 0);
      EXPECT_FALSE(d.m_bRunning);
      d.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    pump();
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{c.box, c.box}));
    EXPECT_TRUE(g_posted.empty());
  }

  // A good request: only camera 5 of 16; Start, then Stop; Size alone.
  ScriptedRun<ProbeDlg> dlg(&parent);
  dlg.m_nCamera = 4;
  dlg.SetTimeRange(t, COleDateTime(2026, 12, 7, 9, 10, 0));
  std::string runningCaption;
  bool controlsOffWhileRunning = false, stopStillOn = false;
  dlg.steps.push_back([&](auto& d) {
    g_posted.clear();
    EXPECT_EQ(d.SendMessage(WM_USER + 20), 1);
    runningCaption = Text(d.GetDlgItem(4607)->m_hWnd);
    // Cancel is off too, so the dialog cannot be dismissed that way during a copy; the caption
    // read just before shows that button 4607 now stops it.
    controlsOffWhileRunning = !enabled(d, 10048) && !enabled(d, 4702) && !enabled(d, 4964) && !enabled(d, IDCANCEL);
    stopStillOn = d.m_bRunning;
    // The same message that started the copy stops it when one is running, and posts WM_USER + 19
    // instead of WM_USER + 18.
    d.SendMessage(WM_USER + 20);
    // Starting turned the controls off; they are turned on by hand here before button 4964 is
    // tried.
    d.EnableControls(true);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(4964, BN_CLICKED), 0);
    d.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  pump();
  EXPECT_EQ(runningCaption, "Stop");
  EXPECT_TRUE(controlsOffWhileRunning);
  EXPECT_TRUE(stopStillOn);
  EXPECT_FALSE(dlg.m_bRunning);
  // One post for each action, in order: start, stop, then the size request, which carries 1.
  EXPECT_EQ(g_posted, (std::vector<std::pair<UINT, WPARAM>>{{WM_USER + 18, 0}, {WM_USER + 19, 0}, {WM_USER + 27, 1}}));
  EXPECT_EQ(dlg.m_nSelectedCount, 1);
  EXPECT_EQ(dlg.m_nSelectedCameras[0], 4);
  for (int c = 0; c < 32; ++c) EXPECT_EQ(dlg.m_bCameraSelected[c], c == 4) << c;
  LONG begin = 0, end = 0;
  dlg.GetTimeRange(begin, end);
  // From 9:00 to 9:10 is 600 seconds.
  EXPECT_EQ(end - begin, 600);
  EXPECT_EQ(begin, 1796634000);  // 2026-12-07 09:00 in the tests' UTC
}

TEST_F(ClipCopyDialog, ProgressAndBurnerStatusesDriveTheBarAndTheStatusLine) {
  ScriptedRun<ProbeDlg> dlg(&parent);
  dlg.m_pMainDlg = &mainState;
  mainState.m_bPictureShown = true;
  struct Seen {
    int bar;
    std::string status;
  };
  std::vector<Seen> seen;
  // Records the bar's position and the status line together after each call, so the indexes
  // checked at the end follow the order of the calls to look.
  const auto look = [&](CSaveReelboxDlg& d) {
    seen.push_back({static_cast<int>(d.SendDlgItemMessage(4606, PBM_GETPOS, 0, 0)), Text(d.GetDlgItem(4608)->m_hWnd)});
  };
  std::vector<std::string> countdown;
  bool runningAfterNextPart = false, runningAfterFailure = true;
  dlg.steps.push_back([&](auto& d) {
    // With a total of 3, one step gives 33.3% and bar position 6, two give 66.6% and 13. That fits
    // a bar of 20 positions with fractions cut off: 20 / 3 is 6.6 and 40 / 3 is 13.3.
    d.SetProgressTotal(3);
    d.StepProgress("Append Data");
    look(d);
    d.StepProgress("Append Data");
    look(d);
    d.ResetProgress();
    look(d);
    d.OnBurnerStatus(1, 50);
    look(d);
    d.OnBurnerStatus(3, 3);
    countdown.push_back(Text(d.GetDlgItem(4608)->m_hWnd));
    // The first tick still shows 3, the next two show 2 and 1, and the fourth stays at 1; the line
    // never reaches 0.
    for (int i = 0; i < 4; ++i) {
      d.Tick();
      countdown.push_back(Text(d.GetDlgItem(4608)->m_hWnd));
    }
    // The burner finished a part and another follows: only the line clears.
    d.m_bRunning = true;
    mainState.m_bClipNextPart = true;
    d.OnBurnerStatus(2, 0);
    look(d);
    runningAfterNextPart = d.m_bRunning;
    mainState.m_bClipNextPart = false;
    // Same status as before, but with no next part and a value of 7: now the line must report a
    // failure.
    d.OnBurnerStatus(2, 7);
    look(d);
    d.m_bRunning = true;
    // Drops the box from opening the dialog and anything raised so far, so the one expected at the
    // end comes from status 5.
    w32::clearMessageBoxes();
    d.OnBurnerStatus(5, 0);
    runningAfterFailure = d.m_bRunning;
    look(d);
    d.ResetProgress();
    look(d);  // the line belongs to the burner now
    d.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  // Asserted rather than expected, because the checks below index up to seen[7].
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen[0].bar, 6);
  EXPECT_EQ(seen[0].status, "Append Data : 33.3%");
  EXPECT_EQ(seen[1].bar, 13);
  EXPECT_EQ(seen[1].status, "Append Data : 66.6%");
  EXPECT_EQ(seen[2].bar, 0);
  EXPECT_EQ(seen[2].status, "");
  EXPECT_EQ(seen[3].bar, 10);
  EXPECT_EQ(seen[3].status, "Writing the disc 50%");
  const std::string n = "The disc writer starts in ";
  EXPECT_EQ(countdown, (std::vector<std::string>{n + "3 seconds...", n + "3 seconds...", n + "2 seconds...",
                                                  n + "1 seconds...", n + "1 seconds..."}));
  EXPECT_EQ(seen[4].status, "");
  EXPECT_TRUE(runningAfterNextPart);
  EXPECT_EQ(seen[5].status, "Writing the disc failed.");
  EXPECT_FALSE(runningAfterFailure);
  EXPECT_EQ(seen[6].status, "Writing the disc failed.");
  EXPECT_EQ(seen[7].status, "Writing the disc failed.");
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Writing the disc failed."}));
}

TEST_F(ClipCopyDialog, AnEndedCopyClosesTheDialogWhenNoPictureIsShown) {
  for (bool shown : {true, false}) {
    SCOPED_TRACE(shown);
    ScriptedRun<ProbeDlg> dlg(&parent);
    dlg.m_pMainDlg = &mainState;
    mainState.m_bPictureShown = shown;
    dlg.steps.push_back([&](auto& d) {
      d.m_bRunning = true;
      d.ResetAfterCopy();
      EXPECT_FALSE(d.m_bRunning);
      EXPECT_EQ(Text(d.GetDlgItem(4607)->m_hWnd), "Start");
    });
    // Closes the dialog when a picture is shown. Without one, ResetAfterCopy has already ended it
    // with IDOK, which is the result expected then.
    dlg.steps.push_back([&](auto& d) { d.EndDialog(IDCANCEL); });
    EXPECT_EQ(dlg.DoModal(), shown ? IDCANCEL : IDOK);
  }
}

TEST_F(ClipCopyDialog, PasswordEntriesMustMatchExactlyAndAFirstCancelTurnsTheOptionOff) {
  {
    ScriptedRun<CClipCopyPasswordDlg> pw(nullptr);
    dlgSteps(pw);
    EXPECT_EQ(pw.DoModal(), IDOK);
    EXPECT_EQ(std::string(pw.m_strPassword), "Secret7");
    // One box, from the pair that differed in case; the matching pair adds none.
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"The two passwords differ. Please type them again."}));
  }
  ScriptedRun<ProbeDlg> dlg(&parent);
  bool optionAfterCancel = true, buttonAfterCancel = true;
  dlg.steps.push_back([&](auto& d) {
    d.CheckDlgButton(5203, BST_CHECKED);
    // Posted, because the click opens the password dialog in a modal loop of its own. Sending it
    // would hold this step until that dialog closed, and the next step is the one that closes it.
    d.PostMessage(WM_COMMAND, MAKEWPARAM(5203, BN_CLICKED), 0);
  });
  // Runs inside the password dialog's own loop.
  dlg.steps.push_back([&](auto&) {
    // Found by its title, as the dialog is created inside the handler and the test has no object
    // for it.
    HWND pw = FindWindowA(nullptr, "Password");
    ASSERT_NE(pw, nullptr);
    PostMessageA(pw, WM_COMMAND, IDCANCEL, 0);
  });
  dlg.steps.push_back([&](auto& d) {
    // Joined with or, so the check box and the stored flag must both be off for the test to pass.
    optionAfterCancel = d.IsPasswordChecked() || d.m_bPassword;
    buttonAfterCancel = enabled(d, 5204);
    d.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_FALSE(optionAfterCancel);
  EXPECT_FALSE(buttonAfterCancel);
}

}  // namespace

}  // namespace clip_copy_dlg_test
