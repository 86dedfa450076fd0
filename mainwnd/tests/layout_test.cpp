// Screen layouts, the cameras the core is told to decode, and full screen.
#include "display/Views.h"
#include "main_window_fixture.h"

namespace layout_test {

using namespace mainwnd_test;

// Each case builds a window for one edition, starts from layout 0 and records the screen mode
// after each step. The ORNO row steps five times and reads 1, 2, 3, 0, 1, so it also shows that
// the cycle starts over after 0. Layout 4 turns up only with 32 cameras.
TEST_F(MainWindowTest, ScreenModeCyclesByEdition) {
  struct Case {
    const char* edition;
    bool wide, oem2001;
    int cameras;
    std::vector<int> cycle;  // the layouts after each click, from 0
  } cases[] = {
      {"ORNO", false, false, 16, {1, 2, 3, 0, 1}},
      {"32 channels, 16 cameras", true, false, 16, {1, 2, 3, 0}},
      {"32 channels, 32 cameras", true, false, 32, {1, 2, 3, 4, 0}},
      {"OEM 2001", false, true, 16, {1, 0, 1}},
  };
  for (const Case& c : cases) {
    // The edition flags and the layout id have to be set before Start, which selects the layout
    // table and creates the window from them.
    g_appVersion.m_b32ChannelEdition = c.wide;
    g_appVersion.m_bOem2001 = c.oem2001;
    g_appVersion.m_nCameraCount = c.cameras;
    layoutId = c.wide ? 10 : c.oem2001 ? 7 : 0;
    Start();
    // A minimised window ignores layout requests, so it is restored before the first one.
    dlg->ShowWindow(SW_RESTORE);
    dlg->SetScreenLayout(0, -1, false);
    std::vector<int> seen;
    for (size_t i = 0; i < c.cycle.size(); ++i) {
      // The wide edition has no SCREENMODE button; its remote control steps
      // through the same cycle.
      if (c.wide)
        dlg->OnScreenMode();
      else
        dlg->SendMessage(WM_COMMAND, 45);
      seen.push_back(dlg->m_display.MultiView().m_nScreenMode);
    }
    EXPECT_EQ(seen, c.cycle) << c.edition;
    // The old window goes before the next turn changes the edition. Otherwise the next Start would
    // construct a second dialog while the first still existed.
    Stop();
  }
}

// Checks the step function alone, without a window, from all five layouts, including ones an
// edition's own cycle does not reach. With no flags and 16 cameras, layout 4 stays at 4; for OEM
// 2001 everything except 0 goes to 0.
TEST(ScreenModeCycle, NextLayoutPerEdition) {
  // No fixture restores the global edition record here, so the test saves it and puts it back at
  // the end.
  CAppVersion saved = g_appVersion;
  struct Case {
    bool wide, pellu32, oem2001;
    int cameras;
    int next[5];
  } cases[] = {
      {false, false, false, 16, {1, 2, 3, 0, 4}},
      {true, false, false, 16, {1, 2, 3, 0, 0}},
      {false, true, false, 32, {1, 2, 3, 4, 0}},
      {false, false, true, 16, {1, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // A fresh record for each case keeps the previous row's flags from leaking in.
    g_appVersion = CAppVersion();
    g_appVersion.m_b32ChannelEdition = c.wide;
    g_appVersion.m_bPellu32Edition = c.pellu32;
    g_appVersion.m_bOem2001 = c.oem2001;
    g_appVersion.m_nCameraCount = c.cameras;
    for (int l = 0; l < 5; ++l) EXPECT_EQ(NextScreenLayout(l), c.next[l]) << "from " << l;
  }
  g_appVersion = saved;
}

TEST_F(MainWindowTest, LayoutButtonsOfTheWideEditionLatchOneAtATime) {
  g_appVersion.m_b32ChannelEdition = true;
  g_appVersion.m_nCameraCount = 32;
  layoutId = 10;
  Start();
  dlg->ShowWindow(SW_RESTORE);
  // The command is sent directly, without a mouse click, so the test puts the button in its
  // pressed state itself.
  dlg->m_btnScreenMode3x3.SetState(CORNO_Button::kDown);
  dlg->SendMessage(WM_COMMAND, 122);
  EXPECT_EQ(dlg->m_display.MultiView().m_nScreenMode, 2);
  EXPECT_EQ(dlg->m_btnScreenMode3x3.GetCheck(), 1);
  for (CORNO_Button* b : {&dlg->m_btnScreenMode1x1, &dlg->m_btnScreenMode2x2, &dlg->m_btnScreenMode6x6})
    EXPECT_EQ(b->GetCheck(), 0);
  dlg->SetScreenLayout(9, -1, false);
  EXPECT_EQ(dlg->m_display.MultiView().m_nScreenMode, 0) << "a layout outside the five is the single view";
  EXPECT_EQ(dlg->m_btnScreenMode1x1.GetCheck(), 1);
}

// The same command is sent twice and only the button state differs: down selects layout 2, up
// returns to layout 0.
TEST_F(MainWindowTest, Oem1012ToggleReleasedGoesBackToSingle) {
  g_appVersion.m_bOem1012 = true;
  Start();
  dlg->ShowWindow(SW_RESTORE);
  dlg->m_btnScreenMode3x3.SetState(CORNO_Button::kDown);
  dlg->SendMessage(WM_COMMAND, 122);
  EXPECT_EQ(dlg->m_display.MultiView().m_nScreenMode, 2);
  dlg->m_btnScreenMode3x3.SetState(CORNO_Button::kUp);
  dlg->SendMessage(WM_COMMAND, 122);
  EXPECT_EQ(dlg->m_display.MultiView().m_nScreenMode, 0);
}

TEST_F(MainWindowTest, MinimisedWindowIgnoresLayoutRequests) {
  Start();
  dlg->ShowWindow(SW_RESTORE);
  // Layout 0 is set while the window can still accept it, giving a known value that the message
  // sent after minimising must leave alone.
  dlg->SetScreenLayout(0, -1, false);
  dlg->ShowWindow(SW_MINIMIZE);
  dlg->SendMessage(WM_USER + 2, 1, 0);
  EXPECT_EQ(dlg->m_display.MultiView().m_nScreenMode, 0);
}

// The expected order is every camera off, then one on request per filled tile, with a pause before
// and the old mode after if playing. With 16 cameras and four filled tiles, that is 20 requests
// when stopped and 22 when playing.
TEST_F(MainWindowTest, VisibleCamerasWhilePlayingPauseTellAndResume) {
  Start();
  dlg->ShowWindow(SW_RESTORE);
  dlg->SetScreenLayout(1, 0, false);
  // 36 entries are enough for the tiles of a 6x6 layout.
  int tiles[36];
  const int count = dlg->m_display.MultiView().GetTileCameras(tiles);

  for (bool playing : {false, true}) {
    g_fake->SetPlaying(playing);
    g_fake->SetMode(playing ? 3 : 2);
    // Clearing after the setup leaves only the calls made by UpdateVisibleCameras in the log.
    g_fake->clearCalls();
    dlg->UpdateVisibleCameras();
    std::vector<std::string> want;
    if (playing) want.push_back("SetPlaybackMode");
    for (int i = 0; i < g_appVersion.m_nCameraCount; ++i) want.push_back("VisibleOffCam");
    // A tile holding -1 shows no camera and so adds no request.
    for (int t = 0; t < count; ++t)
      if (tiles[t] != -1) want.push_back("VisibleOnCam");
    if (playing) want.push_back("SetPlaybackMode");
    // Other core calls are filtered out and the order of the rest is kept. The rfind from position
    // 0 matches only names that begin with "Visible".
    std::vector<std::string> requests;
    for (const std::string& name : g_fake->callNames())
      if (name == "SetPlaybackMode" || name.rfind("Visible", 0) == 0) requests.push_back(name);
    EXPECT_EQ(requests, want) << (playing ? "playing" : "stopped");
    if (playing) {
      auto modes = g_fake->callsTo("SetPlaybackMode");
      ASSERT_EQ(modes.size(), 2u);
      EXPECT_EQ(modes[0].ints[0], 2) << "paused first";
      EXPECT_EQ(modes[1].ints[0], 3) << "the mode that ran, again";
    }
  }
}

TEST_F(MainWindowTest, FullScreenHidesTheControlsAndTheirWayBack) {
  Start();
  dlg->ShowWindow(SW_RESTORE);
  // Without this check, the hidden state below could pass for a control that had never been shown.
  ASSERT_TRUE(dlg->m_btnPower.IsWindowVisible());
  dlg->SendMessage(WM_COMMAND, 47);
  EXPECT_TRUE(dlg->m_bFullScreen);
  EXPECT_TRUE(dlg->m_display.MultiView().m_bFullScreen);
  for (CWnd* w : std::initializer_list<CWnd*>{&dlg->m_btnPower, &dlg->m_btnLocal, &dlg->m_calendar,
                                              &dlg->m_searchClock, &dlg->m_btnZoomIn, &dlg->m_messageView})
    EXPECT_FALSE(w->IsWindowVisible()) << w->GetDlgCtrlID();
  EXPECT_FALSE(Enabled(dlg->m_btnPower));

  // This message leaves full screen. The same six controls are then checked again, so one that
  // stays hidden is caught.
  dlg->SendMessage(WM_USER + 2020);
  EXPECT_FALSE(dlg->m_bFullScreen);
  for (CWnd* w : std::initializer_list<CWnd*>{&dlg->m_btnPower, &dlg->m_btnLocal, &dlg->m_calendar,
                                              &dlg->m_searchClock, &dlg->m_btnZoomIn, &dlg->m_messageView})
    EXPECT_TRUE(w->IsWindowVisible()) << w->GetDlgCtrlID();
  EXPECT_FALSE(dlg->m_bookmark.IsWindowVisible()) << "SELECTOR is up: the calendar stays";
  EXPECT_TRUE(Enabled(dlg->m_btnPower));
  EXPECT_TRUE(Enabled(dlg->m_btnFullScreen));
  EXPECT_TRUE(Enabled(dlg->m_btnLocal));
}

}  // namespace layout_test
