// The skin of each edition and the control states: which buttons exist and
// how they start, the enabling rules per edition and play state, modal runs,
// the working window and the skin files read from the start directory.
#include <fstream>

#include "program_base/DataFiles.h"
#include "skin_bitmaps.h"
#include "main_window_fixture.h"

namespace skin_states_test {

using namespace mainwnd_test;

namespace {

// One edition of the program: `flags` sets its switches in g_appVersion, and `layout` is the
// layout the window is started with.
struct Edition {
  const char* name;
  int layout;
  std::function<void()> flags;
};

void Wide() {
  g_appVersion.m_b32ChannelEdition = true;
  g_appVersion.m_nCameraCount = 32;
}
void Docked() { g_appVersion.m_bOem2001 = true; }
void Oem1012() { g_appVersion.m_bOem1012 = true; }
void Plain() {}

// Replaces the file's whole content. Binary mode keeps bytes that look like line ends unchanged,
// and the temporary stream closes with the statement, so the file is complete on return.
void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// The table names buttons by pointer to member, because no dialog exists yet when it is built;
// each is resolved against `dlg` after Start. An absent button is one that was never created, with
// a null window handle, not merely a hidden one.
TEST_F(MainWindowTest, ButtonsOfEachEdition) {
  struct Case {
    Edition edition;
    std::vector<CORNO_Button CVistrelDlg::*> present, absent;
  } cases[] = {
      {{"ORNO", 0, Plain},
       {&CVistrelDlg::m_btnScreenMode, &CVistrelDlg::m_btnInterpolate, &CVistrelDlg::m_btnEvent,
        &CVistrelDlg::m_btnSelector, &CVistrelDlg::m_btnFullScreen},
       {&CVistrelDlg::m_btnScreenMode1x1, &CVistrelDlg::m_btnPlayMode, &CVistrelDlg::m_btnOsd}},
      {{"32 channels", 10, Wide},
       {&CVistrelDlg::m_btnScreenMode1x1, &CVistrelDlg::m_btnScreenMode6x6, &CVistrelDlg::m_btnPlayMode,
        &CVistrelDlg::m_btnToolMode, &CVistrelDlg::m_btnPanoramicMode},
       {&CVistrelDlg::m_btnScreenMode, &CVistrelDlg::m_btnInterpolate, &CVistrelDlg::m_btnEvent,
        &CVistrelDlg::m_btnSave, &CVistrelDlg::m_btnOsd}},
      {{"OEM 1012", 0, Oem1012},
       {&CVistrelDlg::m_btnScreenMode2x2, &CVistrelDlg::m_btnScreenMode4x4},
       {&CVistrelDlg::m_btnScreenMode, &CVistrelDlg::m_btnScreenMode1x1, &CVistrelDlg::m_btnScreenMode6x6}},
      {{"OEM 2001", 7, Docked}, {&CVistrelDlg::m_btnOsd, &CVistrelDlg::m_btnRefresh, &CVistrelDlg::m_btnGoto}, {}},
  };
  for (const Case& c : cases) {
    // Reset for each row so that no flag of the edition before is left over. The edition's own
    // flags go on top, and all of it must be done before Start builds the window.
    g_appVersion = CAppVersion();
    g_appVersion.m_bFullScreenButton = true;
    g_appVersion.m_bBookmarks = true;
    c.edition.flags();
    layoutId = c.edition.layout;
    Start();
    for (auto button : c.present) EXPECT_NE(((*dlg).*button).m_hWnd, nullptr) << c.edition.name;
    for (auto button : c.absent) EXPECT_EQ(((*dlg).*button).m_hWnd, nullptr) << c.edition.name;
    // The 32-channel edition opens in play mode: that button is checked, the tool mode button is
    // not, and the tool panel stays hidden.
    if (g_appVersion.m_b32ChannelEdition) {
      EXPECT_EQ(dlg->m_btnPlayMode.GetCheck(), 1);
      EXPECT_EQ(dlg->m_btnToolMode.GetCheck(), 0);
      EXPECT_FALSE(dlg->m_toolPanel.IsWindowVisible());
      EXPECT_EQ(dlg->m_messageView.m_hWnd, nullptr);
    }
    // In this edition REFRESH and GOTO are children of the time table dialog instead of the main
    // window, and REFRESH carries no tool tip.
    if (g_appVersion.m_bOem2001) {
      EXPECT_EQ(::GetParent(dlg->m_btnRefresh.m_hWnd), dlg->m_timeTableDlg.m_hWnd);
      EXPECT_EQ(::GetParent(dlg->m_btnGoto.m_hWnd), dlg->m_timeTableDlg.m_hWnd);
      EXPECT_TRUE(dlg->m_btnRefresh.GetToolTipText().IsEmpty());
    }
    Stop();
  }
}

TEST_F(MainWindowTest, IdleStateAfterStartUpByEdition) {
  struct Case {
    const char* what;
    // `oem1001` feeds the flag shared by both editions and `oem1002` the one that tells them
    // apart, so the OEM 1002 row sets both.
    bool oem1001, oem1002;
    bool local, remote, backup;
  } cases[] = {
      {"every other edition", false, false, true, true, true},
      {"OEM 1001", true, false, true, false, false},
      {"OEM 1002", true, true, false, false, true},
  };
  for (const Case& c : cases) {
    g_appVersion.m_bOem1001or1002 = c.oem1001;
    g_appVersion.m_bOem1002 = c.oem1002;
    Start();
    EXPECT_TRUE(Enabled(dlg->m_btnPower)) << c.what;
    EXPECT_EQ(Enabled(dlg->m_btnLocal), c.local) << c.what;
    EXPECT_EQ(Enabled(dlg->m_btnRemote), c.remote) << c.what;
    EXPECT_EQ(Enabled(dlg->m_btnBackup), c.backup) << c.what;
    EXPECT_TRUE(Enabled(dlg->m_btnSetup)) << c.what;
    for (CORNO_Button* off : {&dlg->m_btnRefresh, &dlg->m_btnGoto, &dlg->m_btnSelector, &dlg->m_btnFullScreen,
                              &dlg->m_btnSave, &dlg->m_btnPrint, &dlg->m_btnBlur, &dlg->m_btnEvent,
                              &dlg->m_btnZoomIn})
      EXPECT_FALSE(Enabled(*off)) << c.what << " control " << off->GetDlgCtrlID();
    // The calendar is shown but greyed while no source is open; the bookmark control is not shown
    // at all.
    EXPECT_FALSE(Enabled(dlg->m_calendar)) << c.what;
    EXPECT_TRUE(dlg->m_calendar.IsWindowVisible()) << c.what;
    EXPECT_FALSE(dlg->m_bookmark.IsWindowVisible()) << c.what;
    EXPECT_EQ(dlg->m_nSourceCmd, -1);
    EXPECT_EQ(dlg->m_pWorkingDlg, nullptr);
    Stop();
  }
}

// The registry value counts only while a window titled for the recorder exists. With 0 stored,
// SETUP is on without that window and off with it; storing 1 turns it on again.
TEST_F(MainWindowTest, SetupFollowsTheRegistryOnlyWhileTheRecorderRuns) {
  SetOrno("SetupVistrel", 0);
  Start();
  EXPECT_TRUE(Enabled(dlg->m_btnSetup)) << "no recorder program: always permitted";
  // Lives to the end of the test, so both checks below run with the recorder present.
  PeerWindow guard("TEZManager");
  // The rule is applied when the controls are enabled, so each change of window or registry needs
  // this call before it shows.
  dlg->EnableControls(true, true);
  EXPECT_FALSE(Enabled(dlg->m_btnSetup));
  SetOrno("SetupVistrel", 1);
  dlg->EnableControls(true, true);
  EXPECT_TRUE(Enabled(dlg->m_btnSetup));
}

// Disabling the source group passes over a button that is held down, so the source in use can
// still be released while the others are greyed.
TEST_F(MainWindowTest, PressedSourceButtonStaysUsable) {
  Start();
  dlg->EnableSourceButtons(true);
  dlg->m_btnLocal.SetState(CORNO_Button::kDown);
  dlg->EnableSourceButtons(false);
  EXPECT_TRUE(Enabled(dlg->m_btnLocal));
  EXPECT_FALSE(Enabled(dlg->m_btnRemote));
  EXPECT_FALSE(Enabled(dlg->m_btnBackup));
  EXPECT_FALSE(Enabled(dlg->m_btnRefresh));
}

TEST_F(MainWindowTest, ViewFilterAndExportRulesByLayoutAndPlayState) {
  Start();
  // Saving is permitted beforehand, so the play state is the only thing left that changes the save
  // column.
  dlg->m_toolPanel.SetSaveAllowed(true);
  struct Case {
    int layout;
    bool playing;
    // Read down the rows: zoom needs layout 0, panoramic needs layout 1 and stopped, the filters
    // need layout 0 and stopped, save and print need only stopped, and the layout button stays on
    // throughout.
    bool zoom, panoramic, filter, save, layoutButton;
  } cases[] = {
      {0, false, true, false, true, true, true},
      {0, true, true, false, false, false, true},
      {1, false, false, true, false, true, true},
      {1, true, false, false, false, false, true},
  };
  for (const Case& c : cases) {
    dlg->m_display.MultiView().m_nScreenMode = c.layout;
    g_fake->SetPlaying(c.playing);
    dlg->EnableControls(true, true);
    const std::string what = "layout " + std::to_string(c.layout) + (c.playing ? " playing" : " stopped");
    EXPECT_EQ(Enabled(dlg->m_btnZoomIn), c.zoom) << what;
    EXPECT_EQ(Enabled(dlg->m_btnBright), c.zoom) << what;
    EXPECT_EQ(Enabled(dlg->m_btnPanoramic), c.panoramic) << what;
    EXPECT_EQ(Enabled(dlg->m_btnBlur), c.filter) << what;
    EXPECT_EQ(Enabled(dlg->m_btnUndo), c.filter) << what;
    EXPECT_EQ(Enabled(dlg->m_btnSave), c.save) << what;
    EXPECT_EQ(Enabled(dlg->m_btnPrint), c.save) << what;
    EXPECT_EQ(Enabled(dlg->m_btnScreenMode), c.layoutButton) << what;
  }
}

TEST_F(MainWindowTest, SixBySixNeverWithSixteenCameras) {
  Wide();
  // After Wide(), which sets 32 cameras and would overwrite this.
  g_appVersion.m_nCameraCount = 16;
  layoutId = 10;
  Start();
  // Even enabling the whole group leaves 6x6 off: 4x4 has 16 tiles, enough for sixteen cameras,
  // while 6x6 would have 36.
  dlg->EnableViewButtons(true);
  EXPECT_TRUE(Enabled(dlg->m_btnScreenMode4x4));
  EXPECT_FALSE(Enabled(dlg->m_btnScreenMode6x6));
}

TEST_F(MainWindowTest, ViewButtonsKeptAfterTheResetThatFollowsAnImage) {
  Start();
  dlg->m_playback->m_bHasImage = true;
  // ResetMode sets the buttons while the image flag is still true and clears the flag as well, so
  // the first call leaves them on and only the second, finding no image, turns them off.
  dlg->ResetMode();
  EXPECT_TRUE(Enabled(dlg->m_btnScreenMode)) << "the image flag still held while the groups were switched";
  EXPECT_TRUE(Enabled(dlg->m_btnZoomIn));
  dlg->ResetMode();
  EXPECT_FALSE(Enabled(dlg->m_btnScreenMode));
  EXPECT_FALSE(Enabled(dlg->m_btnZoomIn));
}

namespace {

// A dialog that records whether the main window knew it ran modally and
// ends itself at once.
class QuickDialog : public CDialog {
 public:
  explicit QuickDialog(CVistrelDlg& owner) : CDialog(0x454, nullptr), owner_(owner) {}
  bool sawModalRun = false;
  bool sawPowerOff = false;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // Read during initialization, when RunModal has already prepared the main window but this
    // dialog has not yet ended.
    sawModalRun = owner_.m_bInModalRun;
    sawPowerOff = !owner_.m_btnPower.IsWindowEnabled();
    // A fixed result the test can recognize when RunModal hands it back.
    EndDialog(7);
    return TRUE;
  }

 private:
  CVistrelDlg& owner_;
};

}  // namespace

// POWER is off and the modal flag set while the dialog runs; both are undone afterwards. What
// comes back then depends on the image: GOTO and the calendar need one, while POWER, LOCAL and
// REFRESH return either way.
TEST_F(MainWindowTest, ModalRunDisablesAroundTheDialogAndGivesItsResult) {
  Start();
  for (bool image : {false, true}) {
    dlg->m_playback->m_bHasImage = image;
    QuickDialog quick(*dlg);
    EXPECT_EQ(dlg->RunModal(&quick), 7);
    EXPECT_TRUE(quick.sawModalRun);
    EXPECT_TRUE(quick.sawPowerOff);
    EXPECT_FALSE(dlg->m_bInModalRun);
    EXPECT_TRUE(Enabled(dlg->m_btnPower));
    EXPECT_TRUE(Enabled(dlg->m_btnLocal));
    EXPECT_TRUE(Enabled(dlg->m_btnRefresh));
    EXPECT_EQ(Enabled(dlg->m_btnGoto), image) << (image ? "image shown" : "no image");
    EXPECT_EQ(Enabled(dlg->m_calendar), image);
  }
}

TEST_F(MainWindowTest, PowerComesBackTwentySecondsAfterTheLastDisabling) {
  vistrel::win32::FakeClock clock(1000, 1'700'000'000'000);
  // Installed before Start, so the window's timers are measured on this clock and the twenty
  // seconds pass without waiting.
  vistrel::win32::setClock(&clock);
  // Puts the clock back even when the test leaves early. Declared after `clock`, it is destroyed
  // first, so the installed pointer never outlives the object.
  struct Restore {
    ~Restore() { vistrel::win32::setClock(nullptr); }
  } restore;
  Start();
  Pump();
  struct Step {
    // Added to the time so far: 0, then 19999, then 20000 ms, which brackets the moment the timer
    // fires to one millisecond.
    std::uint64_t advanceMs;
    bool enableFirst, keepTimer;  // a disabling before the step, its timer kept or restarted
    bool powerAfter;
  } steps[] = {
      {0, true, false, false},       // disabled: the timer starts
      {19999, false, false, false},  // not yet
      {1, false, false, true},       // 20 s: POWER is back, the rest stays off
  };
  for (const Step& s : steps) {
    if (s.enableFirst) dlg->EnableControls(false, s.keepTimer);
    clock.advance(s.advanceMs);
    // Moving the clock does not run a handler by itself; the timer message still has to be pumped.
    Pump();
    EXPECT_EQ(Enabled(dlg->m_btnPower), s.powerAfter) << s.advanceMs;
  }
  EXPECT_FALSE(Enabled(dlg->m_btnLocal));

  // A later disabling restarts the 20 s; one that keeps the timer does not.
  dlg->EnableControls(false, false);
  // With the restart at 15 s, the check at 30 s is only 15 s into the new period, so POWER is
  // still off. The call that keeps the timer adds no delay, and 5 s later the 20 s are full.
  clock.advance(15000);
  Pump();
  dlg->EnableControls(false, false);
  clock.advance(15000);
  Pump();
  EXPECT_FALSE(Enabled(dlg->m_btnPower));
  dlg->EnableControls(false, true);
  clock.advance(5000);
  Pump();
  EXPECT_TRUE(Enabled(dlg->m_btnPower));

  // Enabling kills the timer: nothing fires later.
  dlg->EnableControls(false, false);
  dlg->EnableControls(true, false);
  // POWER is greyed by hand, so a timer still running would give itself away by turning it on
  // within the 25 s that follow.
  dlg->m_btnPower.EnableWindow(FALSE);
  clock.advance(25000);
  Pump();
  EXPECT_FALSE(Enabled(dlg->m_btnPower));
  // Stopped here, while the fake clock is still installed.
  Stop();
}

TEST_F(MainWindowTest, WorkingWindowIsOneAndGoesAway) {
  Start();
  // Hiding when there is no working window must do nothing and create none.
  dlg->ShowWorkingDialog(false, nullptr);
  EXPECT_EQ(dlg->m_pWorkingDlg, nullptr);
  dlg->ShowWorkingDialog(true, "first");
  CWorkingDlg* first = dlg->m_pWorkingDlg;
  ASSERT_NE(first, nullptr);
  // A second request reuses the window already open, so the pointer stays the same.
  dlg->ShowWorkingDialog(true, "second");
  EXPECT_EQ(dlg->m_pWorkingDlg, first);
  EXPECT_TRUE(first->IsWindowVisible());
  // Resetting the mode also removes the working window and nulls the pointer; `first` must not be
  // used from here on.
  dlg->ResetMode();
  EXPECT_EQ(dlg->m_pWorkingDlg, nullptr);
}

// The accepted modes are 0 to 4. A number above or below them, or text that is no number, falls
// back to 0, the single view.
TEST_F(MainWindowTest, ScreenModeOutsideTheFiveStartsSingle) {
  struct Case {
    const char* value;
    int mode;
  } cases[] = {{"3", 3}, {"7", 0}, {"-1", 0}, {"x", 0}};
  for (const Case& c : cases) {
    // Written before Start, since the stored mode is taken up as the window starts.
    WritePrivateProfileStringA("UI", "ScreenMode", c.value, DataFilePath("Vistrel.ssc").GetString());
    Start();
    EXPECT_EQ(dlg->m_display.MultiView().m_nScreenMode, c.mode) << c.value;
    Stop();
  }
}

TEST_F(MainWindowTest, StillLogoFromTheStartDirectory) {
  WriteFile(DriveC("search_logo.bmp"), controls_test::BitmapFile(20, 10, [](int, int) { return RGB(1, 2, 3); }));
  struct Case {
    const char* what;
    bool logoEdition;
    const char* pos;
    bool bmpJunk;
    // The place plus the picture's size of 20 by 10: "120 35" gives 120, 35, 140, 45. A place that
    // is missing or cannot be read counts as 0, 0. The rectangle is compared only when a logo is
    // shown.
    RECT logo;
    bool shown;
  } cases[] = {
      {"at its place", true, "120 35", false, {120, 35, 140, 45}, true},
      {"junk place", true, "abc def", false, {0, 0, 20, 10}, true},
      {"no place file", true, nullptr, false, {0, 0, 20, 10}, true},
      {"unreadable picture", true, "1 2", true, {}, false},
      {"edition without a logo", false, "1 2", false, {}, false},
  };
  for (const Case& c : cases) {
    g_appVersion.m_bLogoAnimation = c.logoEdition;
    // Removes the place file of the row before, so a row with a null `pos` really runs without
    // one.
    DeleteFileA("C:\\search_logo.pos");
    if (c.pos) std::ofstream(DriveC("search_logo.pos")) << c.pos;
    if (c.bmpJunk) std::ofstream(DriveC("search_logo.bmp")) << "not a bitmap";
    Start();
    EXPECT_EQ(dlg->m_bLogoBitmap, c.shown) << c.what;
    if (c.shown) {
      EXPECT_EQ(CRect(dlg->m_rcLogo), CRect(c.logo)) << c.what;
    }
    EXPECT_FALSE(dlg->m_bLogoAnimation) << c.what;
    Stop();
  }
}

TEST_F(MainWindowTest, UnreadableAnimationMeansNoLogoAtAll) {
  g_appVersion.m_bLogoAnimation = true;
  std::ofstream(DriveC("search_logo.avi")) << "RIFF junk";
  // A readable picture, of the kind that is shown when no animation file is there, so a missing
  // logo here comes from the animation file alone.
  WriteFile(DriveC("search_logo.bmp"), controls_test::BitmapFile(20, 10, [](int, int) { return RGB(1, 2, 3); }));
  Start();
  EXPECT_FALSE(dlg->m_bLogoAnimation);
  EXPECT_FALSE(dlg->m_bLogoBitmap) << "the still picture is not tried when the animation file exists";
}

// The erase message gets a memory DC of the test's own, filled with a known colour, so a pixel
// tells whether the handler painted. In full screen it must still return nonzero, which tells
// Windows the erasing is done and stops any default fill.
TEST_F(MainWindowTest, FullScreenErasesNothing) {
  Start();
  CClientDC screen(dlg.get());
  CDC dc;
  dc.CreateCompatibleDC(&screen);
  CBitmap canvas;
  canvas.CreateCompatibleBitmap(&screen, 8, 8);
  CBitmap* old = dc.SelectObject(&canvas);
  dc.FillSolidRect(0, 0, 8, 8, RGB(10, 20, 30));
  dlg->m_bFullScreen = true;
  EXPECT_TRUE(dlg->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0));
  EXPECT_EQ(dc.GetPixel(1, 1), RGB(10, 20, 30));
  dlg->m_bFullScreen = false;
  EXPECT_TRUE(dlg->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0));
  EXPECT_NE(dc.GetPixel(1, 1), RGB(10, 20, 30)) << "the background is painted";
  // A bitmap cannot be deleted while selected into a DC, and `canvas` is destroyed before `dc`, so
  // it is taken out first.
  dc.SelectObject(old);
}

}  // namespace skin_states_test
