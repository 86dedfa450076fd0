// The core's errors, status, progress, single images, relays and text-in
// events on the fake core.
#include "playback_support.h"

#include "playback/PlaybackRules.h"

namespace playback_core_test {

using namespace playback_test;
using searchcore::FakeSearchCore;

namespace {

class CoreNotices : public PlaybackTest {};

}  // namespace

TEST_F(CoreNotices, AnAbortTurnsTheNextNoticeIntoOneReport) {
  searchcore::OSDData record;
  record.time = 1700000000;
  core->SetOSD(2, record);
  struct Notice {
    const char* name;
    LRESULT (CVistrelDlg::*handler)(WPARAM, LPARAM);
    WPARAM wParam;
    LPARAM lParam;
  };
  const Notice notices[] = {{"+103", &CVistrelDlg::OnSingleImage, 1, 0},
                            {"+104", &CVistrelDlg::OnImageReady, 0, 2},
                            {"+107", &CVistrelDlg::OnPlaybackEnd, 0, 0}};
  for (const Notice& n : notices) {
    SCOPED_TRACE(n.name);
    vistrel::win32::clearMessageBoxes();
    core->clearCalls();
    dlg->m_playback->m_bAbortPending = true;
    dlg->m_playback->m_nRequestKind = 5;
    dlg->m_playback->m_bHasImage = false;
    EXPECT_EQ((dlg.get()->*n.handler)(n.wParam, n.lParam), 0);
    EXPECT_FALSE(dlg->m_playback->m_bAbortPending);
    EXPECT_EQ(dlg->m_playback->m_nRequestKind, 0);
    EXPECT_EQ(vistrel::win32::messageBoxes().size(), 1u);
    // The report's pause and the idle reset after its box: nothing but stops.
    EXPECT_EQ(ModesSet(), (std::vector<long long>{searchcore::kModeStop, searchcore::kModeStop}));
    EXPECT_EQ(core->countOf("GetOSDData"), 0);
    EXPECT_FALSE(dlg->m_playback->m_bHasImage);
  }
}

TEST_F(CoreNotices, ErrorReportEndsTheRequestAndTheRemoteClipFallbackDoesNot) {
  dlg->m_playback->m_nRequestKind = 4;
  dlg->m_playback->m_bAbortPending = true;
  dlg->OnCoreError(26, 16);
  EXPECT_EQ(dlg->m_playback->m_nRequestKind, 0);
  EXPECT_FALSE(dlg->m_playback->m_bInCoreError);
  ASSERT_EQ(vistrel::win32::messageBoxes().size(), 1u);
  EXPECT_EQ(vistrel::win32::messageBoxes()[0].type & MB_ICONERROR, static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(vistrel::win32::messageBoxes()[0].caption, "Vistrel");

  vistrel::win32::clearMessageBoxes();
  core->clearCalls();
  dlg->m_bRemoteClipActive = true;
  dlg->m_playback->m_bAbortPending = true;
  dlg->m_playback->m_nRequestKind = 4;
  dlg->OnCoreError(0, searchcore::kErrRemoteNoClips);
  EXPECT_TRUE(vistrel::win32::messageBoxes().empty());
  EXPECT_TRUE(dlg->m_bRemoteClipViaCore);
  EXPECT_FALSE(dlg->m_bRemoteClipActive);
  EXPECT_TRUE(dlg->m_playback->m_bAbortPending);
  EXPECT_EQ(dlg->m_playback->m_nRequestKind, 4);
  EXPECT_TRUE(ModesSet().empty());
  const auto posted = Take();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, static_cast<UINT>(WM_USER + 18));
}

TEST_F(CoreNotices, StatusWhileAnErrorIsShownAndLocalDatesPending) {
  dlg->m_playback->m_bInCoreError = true;
  dlg->OnCoreStatus(2, 0);
  EXPECT_EQ(dlg->m_pWorkingDlg, nullptr);
  dlg->m_playback->m_bInCoreError = false;
  core->m_bQueryMode = true;
  dlg->OnCoreStatus(1, 0);
  EXPECT_EQ(dlg->m_pWorkingDlg, nullptr);
}

TEST_F(CoreNotices, SingleImagesStepTheQueryStartAndRefuseOversizedPictures) {
  // No image while a query start waits: the core looks for the next one.
  dlg->m_playback->m_nRequestKind = playback::kRequestQueryStart;
  dlg->OnSingleImage(0, 0);
  EXPECT_EQ(ModesSet(), std::vector<long long>{searchcore::kModeNext});
  EXPECT_EQ(dlg->m_playback->m_nRequestKind, 0);

  // A clip copy or a scheduled text-in run: nothing at all.
  core->clearCalls();
  core->m_bClipCopy = true;
  dlg->m_playback->m_nRequestKind = 6;
  dlg->OnSingleImage(1, 0);
  EXPECT_TRUE(core->calls().empty());
  EXPECT_EQ(dlg->m_playback->m_nRequestKind, 6);
  core->m_bClipCopy = false;

  // An image whose size no frame buffer holds is not used.
  searchcore::OSDData record;
  record.time = 1700000000;
  record.resolution = 99;
  core->SetOSD(0, record);
  core->m_nCurrentCamera = 0;
  dlg->m_display.SetFrameSize(SIZE{352, 240});
  struct HugeCore : FakeSearchCore {
    using FakeSearchCore::FakeSearchCore;
    bool getCurWidthHeight(int& w, int& h, int) override {
      w = 8192;
      h = 8192;
      return true;
    }
  };
  HugeCore huge(dlg->m_hWnd);
  huge.SetOSD(0, record);
  huge.m_nCurrentCamera = 0;
  g_pSearchCore = &huge;
  dlg->OpenPlaybackSession();
  dlg->OnSingleImage(1, 0);
  EXPECT_EQ(dlg->m_display.FrameSize().cx, 352);
  EXPECT_EQ(dlg->m_playback->m_nRequestKind, 0);
  g_pSearchCore = core.get();
  dlg->OpenPlaybackSession();

  // A code without an entry starts at 640 x 480.
  dlg->OnSingleImage(1, 0);
  EXPECT_EQ(dlg->m_display.FrameSize().cx, 640);
  EXPECT_EQ(dlg->m_display.FrameSize().cy, 480);
}

TEST_F(CoreNotices, RelaysAskTheCoreForTheirModes) {
  dlg->m_playback->m_nAtqHitCount = 3;
  dlg->OnGotoTimeCamera(2 | (5 << 16), 1700000000);
  EXPECT_EQ(core->m_bTextInQuery, 1);
  EXPECT_EQ(dlg->m_playback->m_nAtqHitCount, 0);
  ASSERT_EQ(core->callsTo("SetPlaybackMode").size(), 1u);
  EXPECT_EQ(core->callsTo("SetPlaybackMode")[0].ints.at(0), searchcore::kModeTextInQuery);
  EXPECT_EQ(core->callsTo("SetPlaybackMode")[0].ints.at(1), 1700000000);
  EXPECT_EQ(dlg->m_playback->m_nRequestKind, 0);

  core->clearCalls();
  g_appVersion.m_bTextIn = true;
  dlg->OnGotoTimeCamera(0 | (5 << 16), 1700000100);
  EXPECT_EQ(core->m_bTextInQuery, 0);
  EXPECT_EQ(dlg->m_playback->m_nRequestKind, playback::kRequestQueryStart);
  EXPECT_TRUE(dlg->m_bSuppressLayoutReplay);
  EXPECT_EQ(ModesSet(), std::vector<long long>{searchcore::kModePlayFrom});

  core->clearCalls();
  dlg->OnStepImage(2, 0);
  dlg->OnStepImage(1, 0);
  dlg->OnStepImage(0, 0);
  EXPECT_EQ(ModesSet(), (std::vector<long long>{searchcore::kModeTextInNext, searchcore::kModeNext,
                                                searchcore::kModeNext}));
  EXPECT_EQ(dlg->m_playback->m_nRequestKind, 0);
}

TEST_F(CoreNotices, TextInEventsEndOrStepTheQuery) {
  // No further transaction in a scheduled run: the runner is told, kind 0.
  dlg->m_playback->m_bAtqRunning = true;
  dlg->m_playback->m_nRequestKind = 6;
  dlg->OnTextInEvent(0, 0);
  EXPECT_EQ(dlg->m_playback->m_nRequestKind, 0);

  // A missing record in a scheduled run leaves the kind.
  dlg->m_playback->m_nRequestKind = 6;
  dlg->OnTextInEvent(1, 3);
  EXPECT_EQ(dlg->m_playback->m_nRequestKind, 6);

  // A transaction inside the run's period steps on; one outside ends it.
  searchcore::OSDData record;
  record.textInTime = 1000;
  core->SetOSD(3, record);
  dlg->m_atq.m_periodFrom = IDateTime(static_cast<__time32_t>(1000));
  dlg->m_atq.m_periodTo = IDateTime(static_cast<__time32_t>(2000));
  dlg->OnTextInEvent(1, 3);
  EXPECT_EQ(ModesSet(), std::vector<long long>{searchcore::kModeTextInNext});
  core->clearCalls();
  record.textInTime = 2001;
  core->SetOSD(3, record);
  dlg->OnTextInEvent(1, 3);
  EXPECT_TRUE(ModesSet().empty());

  // Query dialog: the one-shot skip takes exactly one notice.
  dlg->m_playback->m_bAtqRunning = false;
  dlg->m_queryDlg.m_bSkipTextInOnce = 1;
  dlg->OnTextInEvent(0, 0);
  EXPECT_EQ(dlg->m_queryDlg.m_bSkipTextInOnce, 0);
}

TEST_F(CoreNotices, AnErrorEndsTheRunningQueryEvenWhenThePauseClosesItsBracket) {
  CWnd queryWindow;  // stands in for the query dialog's window
  ASSERT_TRUE(queryWindow.CreateEx(0, nullptr, "Query", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  dlg->m_queryDlg.m_hWnd = queryWindow.m_hWnd;
  core->m_bQueryMode = true;
  core->Script("SetPlaybackMode:2", {{[](FakeSearchCore& c) { c.m_bQueryMode = false; }}});
  dlg->OnCoreError(0, searchcore::kErrNoData);
  MSG m;
  int stops = 0;
  while (PeekMessageA(&m, queryWindow.m_hWnd, 0, 0, PM_REMOVE)) stops += m.message == WM_USER + 13;
  EXPECT_EQ(stops, 1);
  dlg->m_queryDlg.m_hWnd = nullptr;
  queryWindow.DestroyWindow();
}

// The two forms of the end of playback: the request waiting for the day's
// last image ends with the time table on that recording, a source removed
// while loading ends in the idle state; the stop form returns the panel to
// STOP, the end form leaves its look alone; only the end form with lParam 0
// blanks the view.
TEST_F(CoreNotices, EndOfPlaybackByFormAndRequest) {
  const LONG last = LocalTime(2024, 5, 10, 20, 40);
  core->SetLastRecording(2, 0, last);
  struct Row {
    const char* what;
    WPARAM form;
    LPARAM keep;
    int kind, kindAfter;
    bool playUpAfter, imageAfter, idleAfter;
  };
  const Row rows[] = {
      {"last image of the day", 0, 0, 5, 0, false, false, false},
      {"end, picture kept", 0, 1, 4, 4, false, true, false},
      {"source removed", 0, 0, 7, 0, false, false, true},
      {"stop form", 1, 0, 4, 4, true, true, false},
  };
  CORNO_Button& play = dlg->m_playPanel.m_buttons[kIdPlay - 61];
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    dlg->m_nSourceCmd = 11;
    dlg->m_playback->m_nRequestKind = r.kind;
    dlg->m_playback->m_bImageShown = true;
    dlg->EnableControls(true, false);  // playing: the panel's buttons are usable
    dlg->m_playPanel.SetPlayState(kPlayForward, false);
    ASSERT_EQ(play.GetState(), CORNO_Button::kDown);
    EXPECT_EQ(dlg->OnPlaybackEnd(r.form, r.keep), 1);
    EXPECT_EQ(dlg->m_playback->m_nRequestKind, r.kindAfter);
    EXPECT_EQ(play.GetState() == CORNO_Button::kUp, r.playUpAfter);
    EXPECT_EQ(dlg->m_playback->m_bImageShown, r.imageAfter);
    EXPECT_EQ(dlg->m_nSourceCmd == -1, r.idleAfter);
  }
  // The waiting request put the time table on the day's last recording.
  core->clearCalls();
  dlg->m_playback->m_nRequestKind = 5;
  dlg->OnPlaybackEnd(0, 1);
  EXPECT_EQ(core->countOf("GetLastRecTime"), 1);
  EXPECT_EQ(dlg->m_timeTable.m_cursorTime.GetTime(), last);
}

}  // namespace playback_core_test
