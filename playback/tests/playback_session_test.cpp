// The playback session driven with a stand-in main window over the fake core
// and a real display: a picture of the loaded day is shown (table, clock,
// camera title, host) and one of another day clears its tile; the end of
// playback clears the view and ends a wait for the day's last picture; a
// go-to to another day asks the core for the day and, when it is ready,
// plays the retry's camera and time; an abort ends the next notice as the
// core's error does; and the one shown flag follows every path.
#include "playback/PlaybackSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "display/IDisplay.h"
#include "export/SaveVideoDlg.h"
#include "query/ATQ.h"
#include "query/QueryDlg.h"
#include "query/ReportDlg.h"
#include "playback/TextInStep.h"
#include "program_base/AppVersion.h"
#include "program_base/MainWindowMessages.h"
#include "program_base/SearchSetup.h"
#include "searchcore/FakeSearchCore.h"
#include "tests/support/local_time.h"
#include "tests/support/test_home.h"
#include "win32/user.h"

namespace playback_session_test {

using playback::IPlaybackWindow;
using playback::PlaybackSession;
using searchcore::FakeSearchCore;
using vistrel::test::LocalTime;

namespace {

// Writes down what the session asks of the main window, one line a call.
class StandInWindow : public IPlaybackWindow, public playback::ITextInWindow {
 public:
  // The lines stand in call order, and the tests clear the log between steps, so a check sees only
  // what the step just run has asked for.
  std::vector<std::string> calls;
  // The time the session is told the table stands at; a test moves it to another day or within the
  // same day to choose the path a go-to takes.
  IDateTime cursor;
  bool minimized = false, viewButtons = false, remoteChecked = false;
  int selectedCamera = 0;
  CSearchSetup setup;
  playback::TextInStep textIn{*this};

  // Compares the whole line, arguments included, so "TableRow 3" is not met by "TableRow 30" or by
  // a call with other values.
  bool Called(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
  // Counts lines by their start: rfind from position 0 can match only there. "MessageBox "
  // therefore counts the boxes whatever their text, where Called would need the exact words.
  int Count(const std::string& prefix) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
  }

  bool Minimized() override { return minimized; }
  // Only logged, never sent to a real window, so nothing comes back to the session by itself; a
  // test that wants the follow-up has to call the session's handler.
  void Post(UINT message, WPARAM wParam, LPARAM lParam) override {
    Log("Post " + std::to_string(message) + " " + std::to_string(wParam) + " " + std::to_string(lParam));
  }
  void PostRefreshCommand() override { Log("Refresh"); }
  // Answers at once, so no box can block the run. The caption and flags are dropped; only the text
  // is kept.
  int WindowMessageBox(const char* text, const char*, UINT) override {
    Log(std::string("MessageBox ") + text);
    return IDOK;
  }
  void ShowWorkingDialog(bool show, const char*) override { Log(show ? "Working show" : "Working hide"); }
  bool WorkingDialogShown() override { return false; }
  void ResetMode() override { Log("ResetMode"); }
  void ResetDisplayAndClock() override { Log("ResetDisplayAndClock"); }
  // to_string prints a bool as 1 or 0, so EnableControls(true, false) is logged as "EnableControls
  // 1 0". The other flags in the log read the same way.
  void EnableControls(bool enable, bool keepTimer) override {
    Log("EnableControls " + std::to_string(enable) + " " + std::to_string(keepTimer));
  }
  void EnableViewButtons(bool enable) override { Log("ViewButtons " + std::to_string(enable)); }
  void EnableFilterButtons(bool enable) override { Log("FilterButtons " + std::to_string(enable)); }
  void EnableExportButtons(bool enable) override { Log("ExportButtons " + std::to_string(enable)); }
  bool ViewButtonsEnabled() override { return viewButtons; }
  void ShowSingleLayoutButtons() override { Log("SingleLayoutButtons"); }
  void UpdateQueryButtons() override { Log("QueryButtons"); }
  bool FullScreen() override { return false; }
  bool RemoteSourceChecked() override { return remoteChecked; }
  const CSearchSetup& Setup() override { return setup; }
  bool AudioEnabled() override { return false; }
  IDateTime TableCursorTime() override { return cursor; }
  void SetTableDate(const IDateTime& time) override { Log("TableDate " + std::to_string(time.GetTime())); }
  void SetTableCursor(int position) override { Log("TableCursor " + std::to_string(position)); }
  void SelectTableRow(int camera) override { Log("TableRow " + std::to_string(camera)); }
  int SelectedTableCamera() override { return selectedCamera; }
  void SetCameraName(int camera, const char* title) override {
    Log("CameraName " + std::to_string(camera) + " " + title);
  }
  void UpdateRecordedCameras() override { Log("RecordedCameras"); }
  void RedrawTable() override { Log("RedrawTable"); }
  void ResetTable() override { Log("ResetTable"); }
  void SetPlayArgument(int argument) override { Log("PlayArgument " + std::to_string(argument)); }
  void PlayFromCursor(int mode) override { Log("PlayFromCursor " + std::to_string(mode)); }
  void RememberCardCamera() override { Log("RememberCardCamera"); }
  void SelectCamera(int camera) override { Log("SelectCamera " + std::to_string(camera)); }
  // The arguments come as month, day, year but are logged year first and without padding, so 5
  // March 2024 reads "Calendar 2024-3-5".
  void SetCalendarDate(int month, int day, int year) override {
    Log("Calendar " + std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day));
  }
  void SetClockTime(const IDateTime& time) override { Log("Clock " + std::to_string(time.GetTime())); }
  void SetClockMarker(int position) override { Log("ClockMarker " + std::to_string(position)); }
  void ShowProgress(bool show) override { Log(show ? "Progress show" : "Progress hide"); }
  void StartProgress(int steps) override { Log("Progress start " + std::to_string(steps)); }
  void SetProgressPos(int position) override { Log("Progress pos " + std::to_string(position)); }
  int ProgressSteps() override { return 10; }
  // The panel is logged by its enum number, so the line "PanelState 0 ..." is about the panel
  // whose value is 0.
  void SetPanelPlayState(Panel panel, int mode) override {
    Log("PanelState " + std::to_string(static_cast<int>(panel)) + " " + std::to_string(mode));
  }
  bool PanoramicModeChecked() override { return false; }
  void ResetPlaySpeed() override { Log("ResetPlaySpeed"); }
  void EnablePlayPanels(bool enable) override { Log("PlayPanels " + std::to_string(enable)); }
  bool TextButtonChecked() override { return false; }
  void OpenPendingTextWindow() override { Log("OpenPendingTextWindow"); }
  playback::TextInStep& TextIn() override { return textIn; }
  bool ClipCopyDialogShown() override { return false; }
  bool RemoteClipActive() override { return false; }
  void CopyRemoteClipThroughCore() override { Log("CopyRemoteClipThroughCore"); }
  void EndBrokenRuns(bool queryMode, bool clipCopy) override {
    Log("EndBrokenRuns " + std::to_string(queryMode) + " " + std::to_string(clipCopy));
  }
  bool SavingVideo() override { return false; }
  CSaveVideoDlg& SaveVideo() override { return None<CSaveVideoDlg>("video export"); }
  void UpdateLocalDates() override { Log("UpdateLocalDates"); }
  // Both the result and the time are set to -1, so the caller never reads an unset time.
  int SelectedBookmark(LONG* time) override {
    *time = -1;
    return -1;
  }
  int SelectedQueryCamera() override { return -1; }
  LONG SelectedQueryTime() override { return 0; }
  void StartAtqTimer() override { Log("AtqTimer"); }
  CQueryDlg& Query() override { return None<CQueryDlg>("query dialog"); }
  CATQ& Atq() override { return None<CATQ>("scheduled query"); }
  CReportDlg& Report() override { return None<CReportDlg>("report"); }
  CBitmap& StillBitmap() override { return None<CBitmap>("still"); }
  void ShowQueryLayout() override { Log("QueryLayout"); }
  void AddBookmark(const IDateTime& time, int camera, bool ask) override {
    Log("Bookmark " + std::to_string(time.GetTime()) + " " + std::to_string(camera) + " " + std::to_string(ask));
  }
  void NotifyHostPlayState(int state, unsigned value) override {
    Log("HostPlayState " + std::to_string(state) + " " + std::to_string(value));
  }
  void NotifyHostImage(int camera, int time, bool withTime) override {
    Log("HostImage " + std::to_string(camera) + " " + std::to_string(time) + " " + std::to_string(withTime));
  }

  // The text-in window of the text-in step.
  void ShowTextIn() override {}
  // The text-in calls are not logged, so text-in work never shows up in the checks on the log.
  void ClearTextIn() override {}
  void AddTextInLine(const char*) override {}

 private:
  void Log(std::string line) { calls.push_back(std::move(line)); }
  // The window's dialogs, which the paths under test never reach.
  template <typename T>
  static T& None(const char* what) {
    // A non-fatal failure: the test is marked failed but runs on, which is why a usable reference
    // must still be returned.
    ADD_FAILURE() << "the " << what << " is not reached here";
    // One object for each dialog type, built only if this point is reached, so a passing test
    // never constructs a dialog.
    static T none;
    return none;
  }
};

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    // The version data is global to the test program, so it is kept here and put back in TearDown
    // for the tests that follow.
    saved_ = g_appVersion;
    // Starts from default values, so the fixture does not depend on what an earlier test left.
    // This comes before the display is created, because its edition is worked out from this
    // global.
    g_appVersion = CAppVersion{};
    g_appVersion.m_nCameraCount = 16;
    vistrel::win32::clearMessageBoxes();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "PlaybackSessionTest";
    // The result is not checked. SetUp runs for each test, and registering a class name again in
    // the same process fails while the first registration stays usable; the check on the window
    // handle below covers a real failure.
    RegisterClassA(&wc);
    hwnd_ = CreateWindowExA(0, "PlaybackSessionTest", "main", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                            nullptr, nullptr, nullptr);
    // A fatal failure here skips the rest of SetUp and the test body, but TearDown still runs, so
    // it must cope with a null window, core and session.
    ASSERT_NE(hwnd_, nullptr);
    // The wrapper only borrows the window made above; TearDown detaches it before destroying the
    // handle.
    owner_.Attach(hwnd_);
    ASSERT_TRUE(display.Create(&owner_, RECT{0, 0, 640, 480}, RECT{-1, -1, -1, -1}, 4, false,
                               DisplayEdition::Of(g_appVersion)));
    core = std::make_unique<FakeSearchCore>(hwnd_);
    // The program's one path to the core's playback mode (SetPlaybackMode)
    // goes through the program's core.
    g_pSearchCore = core.get();
    // Built last, because it is handed the window, the core and the display, which must all be
    // ready by then.
    session = std::make_unique<PlaybackSession>(window, *core, display, nullptr);
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp: the session goes first, while the core and display
    // it was given still exist.
    session.reset();
    display.Destroy();
    // The wrapper lets go of the handle before DestroyWindow, so that the window is not destroyed
    // a second time through it.
    owner_.Detach();
    if (hwnd_) DestroyWindow(hwnd_);
    // Cleared before the core is freed, so the global never points at a deleted object.
    g_pSearchCore = nullptr;
    core.reset();
    g_appVersion = saved_;
  }
  // A picture of `camera` at `time`, its day loaded or not.
  LRESULT Picture(int camera, LONG time, bool dayLoaded) {
    // The record has to be in the core before the notice, since ImageReady is passed only the
    // camera number and not the picture's time or title.
    searchcore::OSDData record;
    record.time = time;
    // The camera number sits in the high four bits: camera 3 is stored as 3 << 4 = 48. Numbers 0
    // to 15 fit in the byte.
    record.camera = static_cast<BYTE>(camera << 4);
    std::snprintf(record.cameraTitle, sizeof record.cameraTitle, "gate %d", camera);
    core->SetOSD(camera, record);
    // Two whole days back gives another calendar date even if a clock change shifts the hour; for
    // noon on 5 March the loaded day becomes 3 March.
    core->m_loadedDay = dayLoaded ? time : time - 2 * 86400;
    return session->ImageReady(0, camera);
  }

  // Declared first, so it is set up before the other members and is destroyed after them.
  vistrel::test::TempHome home_;
  StandInWindow window;
  IDisplay display;
  std::unique_ptr<FakeSearchCore> core;
  std::unique_ptr<PlaybackSession> session;
  // Midday local time leaves room on both sides: a minute later or an hour earlier is still 5
  // March, while two or three days back is not. Taking it as local time keeps the calendar date
  // the same in any time zone.
  const LONG noon = LocalTime(2024, 3, 5, 12, 0, 0);

 private:
  CAppVersion saved_;
  HWND hwnd_ = nullptr;
  CWnd owner_;
};

TEST_F(Session, APictureOfTheLoadedDayIsShownAndOneOfAnotherDayClearsItsTile) {
  const std::string at = std::to_string(noon);
  struct Case {
    const char* name;
    bool dayLoaded;
    int gotoCamera;
    bool shown;
  } cases[] = {
      {"loaded day", true, -1, true},
      {"loaded day, a go-to's camera waits", true, 0, true},
      {"another day", false, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.calls.clear();
    // Starts at the opposite of the expected value, so the check passes only if ImageReady really
    // sets the flag.
    session->m_bImageShown = !c.shown;
    // Camera numbers start at 0, so 0 is a real go-to waiting and -1 means none. In the second
    // case the go-to names camera 0 but the picture is of camera 3, and row 3 must be selected.
    session->m_nGotoCamera = c.gotoCamera;
    display.MultiView().m_bImageShown = false;
    EXPECT_EQ(Picture(3, noon, c.dayLoaded), 1);
    EXPECT_EQ(session->m_bImageShown, c.shown);
    EXPECT_EQ(display.MultiView().m_bImageShown, c.shown) << "the view takes a shown picture as shown";
    // This flag and the next are set for a picture of another day too; only m_bImageShown tells
    // whether the picture is still on view.
    EXPECT_TRUE(session->m_bHasImage);
    EXPECT_TRUE(session->m_bPictureShown);
    // Back to none after one picture, so a later picture does not move the table row again.
    EXPECT_EQ(session->m_nGotoCamera, -1);
    EXPECT_EQ(window.Called("TableRow 3"), c.gotoCamera >= 0) << "the go-to's camera row is the picture's";
    EXPECT_TRUE(window.Called("HostImage 3 " + at + " 1"));
    EXPECT_TRUE(window.Called("EnableControls 1 0")) << "a stopped core leaves the controls on";
    EXPECT_EQ(window.Called("TableDate " + at), c.shown);
    EXPECT_EQ(window.Called("Clock " + at), c.shown);
    EXPECT_EQ(window.Called("CameraName 3 gate 3"), c.shown);
    EXPECT_EQ(window.Called("ResetMode"), !c.shown);
    EXPECT_TRUE(window.Called("Progress hide"));
  }
}

TEST_F(Session, AWaitForTheDaysLastPictureEndsAtThePictureOrAtTheEnd) {
  session->m_nRequestKind = playback::kRequestWaitLast;
  window.minimized = true;  // the wait is served even minimised
  Picture(1, noon, true);
  EXPECT_EQ(session->m_nRequestKind, playback::kRequestNone);
  EXPECT_TRUE(window.Called("RedrawTable"));
  EXPECT_TRUE(session->m_bImageShown);

  // The end of playback with nothing to show: the selected camera's tile is
  // cleared, the wait ends at the day's last time, the controls come back.
  window.calls.clear();
  session->m_nRequestKind = playback::kRequestWaitLast;
  window.selectedCamera = 1;
  // One minute after the picture, so the day's last time differs from the time already shown and
  // the table must really move to it.
  core->SetLastRecording(1, 0, noon + 60);
  EXPECT_EQ(session->PlaybackEnd(0, 0), 1);
  // The picture above had left this flag true, so false here comes from the end of playback.
  EXPECT_FALSE(session->m_bImageShown);
  EXPECT_TRUE(session->m_bHasImage) << "a played source has shown what it has";
  EXPECT_EQ(session->m_nRequestKind, playback::kRequestNone);
  EXPECT_TRUE(window.Called("TableDate " + std::to_string(core->GetLastRecTime())));
  for (const char* call : {"EnableControls 1 0", "FilterButtons 0", "ExportButtons 0", "PlayPanels 1",
                           "RememberCardCamera", "Progress hide"})
    EXPECT_TRUE(window.Called(call)) << call;
  EXPECT_FALSE(window.Called("ResetPlaySpeed"));

  // A stop from the panel (wParam 1) keeps the picture and stops the panel.
  window.calls.clear();
  // Set again because the end of playback above cleared it; otherwise there would be no picture
  // for the stop to keep.
  session->m_bImageShown = true;
  session->PlaybackEnd(1, 0);
  EXPECT_TRUE(session->m_bImageShown);
  EXPECT_TRUE(window.Called("ResetPlaySpeed"));
  EXPECT_TRUE(window.Called("PanelState 0 " + std::to_string(searchcore::kModeStop)));
}

TEST_F(Session, AGotoRetryToAnotherDayAsksForTheDayAndPlaysTheRetrysCameraAndTime) {
  // Noon on 2 March, so the target is on a day other than the table's and the times must be
  // requested first.
  window.cursor = IDateTime(static_cast<__time32_t>(noon - 3 * 86400));
  // The retry's camera is not an argument of GotoTime; it waits in the session until the day is
  // ready and is then the camera selected.
  session->m_nRetryGotoCamera = 6;
  session->m_nRetryGotoTime = noon;
  // Only the first half of the go-to: it asks for the day, switches the controls off and returns.
  // Playing starts in RecTimeInfoReady below.
  EXPECT_EQ(session->GotoTime(playback::kRequestRetry, noon), 1);
  EXPECT_EQ(session->m_nRequestKind, playback::kRequestRetry);
  EXPECT_TRUE(session->m_bDayRequested);
  // Fatal on a mismatch, because the next line reads the first recorded call and would be out of
  // range if there were none.
  ASSERT_EQ(core->countOf("ReqRecTimeInfo"), 1);
  EXPECT_EQ(core->callsTo("ReqRecTimeInfo")[0].ints[0], noon);
  for (const char* call : {"Calendar 2024-3-5", "SingleLayoutButtons", "EnableControls 0 0", "ResetDisplayAndClock",
                           "ResetTable"})
    EXPECT_TRUE(window.Called(call)) << call;
  EXPECT_TRUE(window.Called("HostPlayState 12 " + std::to_string(noon)));

  window.calls.clear();
  core->SetCamTitle(6, "yard");
  // Called by hand in place of the core's day-ready notice. The title was set just before, so it
  // must be read now and not when the day was requested.
  EXPECT_EQ(session->RecTimeInfoReady(), 1);
  EXPECT_TRUE(window.Called("CameraName 6 yard"));
  EXPECT_TRUE(window.Called("SelectCamera 6"));
  EXPECT_TRUE(window.Called("TableDate " + std::to_string(noon)));
  EXPECT_TRUE(window.Called("PlayFromCursor " + std::to_string(searchcore::kModePlayCursor)));
  EXPECT_TRUE(window.Called("QueryButtons"));

  // The same day again is ready at once; a refused request ends the go-to.
  window.calls.clear();
  // Eleven o'clock on the same day, so no request is needed; the session posts the day-ready
  // message to itself through the window instead.
  window.cursor = IDateTime(static_cast<__time32_t>(noon - 3600));
  session->GotoTime(playback::kRequestRetry, noon);
  EXPECT_TRUE(window.Called("Post " + std::to_string(searchcore::kMsgDayReady) + " 0 0"));
  // Still the one request from the start of the test: the window's log was cleared but the core's
  // was not.
  EXPECT_EQ(core->countOf("ReqRecTimeInfo"), 1);
  // Back to another day, since on the same day no request would be made and there would be nothing
  // to refuse.
  window.cursor = IDateTime(static_cast<__time32_t>(noon - 3 * 86400));
  core->Fail("ReqRecTimeInfo");
  session->GotoTime(playback::kRequestRetry, noon);
  EXPECT_EQ(session->m_nRequestKind, playback::kRequestNone);
  EXPECT_TRUE(window.Called("EnableControls 1 0"));
}

TEST_F(Session, AnAbortEndsTheNextNoticeAsTheCoresError) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, since the lambdas capture nothing and get the session as
    // their argument.
    LRESULT (*notice)(PlaybackSession&);
  } cases[] = {
      {"picture", [](PlaybackSession& s) { return s.ImageReady(0, 2); }},
      {"end of playback", [](PlaybackSession& s) { return s.PlaybackEnd(0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.calls.clear();
    // Cleared for each case, so the first SetPlaybackMode call read below belongs to this notice.
    core->clearCalls();
    session->m_bAbortPending = true;
    session->m_nRequestKind = playback::kRequestExplicitTime;
    session->m_bImageShown = true;
    // Zero marks the notice as ended by the abort; handled normally, both return 1.
    EXPECT_EQ(c.notice(*session), 0);
    // The abort is used up by one notice, so the next one is handled normally again.
    EXPECT_FALSE(session->m_bAbortPending);
    EXPECT_FALSE(session->m_bInCoreError);
    EXPECT_EQ(session->m_nRequestKind, playback::kRequestNone);
    EXPECT_TRUE(session->m_bImageShown) << "the error leaves the picture as it is";
    // At least one, not exactly one: what matters is that the first mode the core is given is
    // stop.
    ASSERT_GE(core->countOf("SetPlaybackMode"), 1);
    EXPECT_EQ(core->callsTo("SetPlaybackMode")[0].ints[0], searchcore::kModeStop);
    EXPECT_EQ(window.Count("MessageBox "), 1);
    for (const char* call : {"ResetMode", "EndBrokenRuns 0 0", "Progress hide"})
      EXPECT_TRUE(window.Called(call)) << call;
    EXPECT_FALSE(window.Called("TableDate " + std::to_string(noon)));
  }
}

TEST_F(Session, AQueryStartPlaysItsCameraInTheSingleLayoutAndABookmarkTakesThePicturesTime) {
  struct Case {
    const char* name;
    WPARAM wParam;
    int wantMode;
    bool layout;
  } cases[] = {
      {"picture query from camera 5", MAKEWPARAM(0, 5), searchcore::kModePlayFrom, true},
      {"text-in query", MAKEWPARAM(2, 5), searchcore::kModeTextInQuery, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.calls.clear();
    core->clearCalls();
    // Reset for each case, because the first leaves a query start behind and the second expects
    // that none is set.
    session->m_nRequestKind = playback::kRequestNone;
    session->m_nAtqHitCount = 3;
    // The high word carries the camera and the low word the kind of query: MAKEWPARAM(0, 5) is 5
    // << 16 = 327680, and a low word of 2 makes it a text-in query, which leaves camera and layout
    // alone. The time travels in the second argument.
    EXPECT_EQ(session->GotoTimeCamera(c.wParam, noon), 1);
    EXPECT_EQ(session->m_nAtqHitCount, 0);
    EXPECT_EQ(session->m_nRequestKind, c.layout ? playback::kRequestQueryStart : playback::kRequestNone);
    EXPECT_EQ(window.Called("SelectCamera 5"), c.layout);
    EXPECT_EQ(window.Called("QueryLayout"), c.layout);
    ASSERT_EQ(core->countOf("SetPlaybackMode"), 1);
    EXPECT_EQ(core->callsTo("SetPlaybackMode")[0].ints[0], c.wantMode);
    EXPECT_EQ(core->callsTo("SetPlaybackMode")[0].ints[1], noon);
  }

  // The bookmark is of the table's selected camera at the current picture's time.
  window.calls.clear();
  // No picture has been put in the core yet, so there is no time to mark and the window must not
  // be asked for anything.
  session->AddBookmark(1);
  EXPECT_TRUE(window.calls.empty()) << "no picture, no bookmark";
  searchcore::OSDData record;
  record.time = noon;
  core->SetOSD(2, record);
  core->m_nCurrentCamera = 2;
  // Differs from the current camera on purpose: the time must come from camera 2's picture, while
  // the bookmark names camera 4.
  window.selectedCamera = 4;
  session->AddBookmark(0);
  EXPECT_TRUE(window.Called("Bookmark " + std::to_string(noon) + " 4 1"));
}

TEST_F(Session, AFreshSessionCarriesOnTheStateOfTheOneBefore) {
  session->m_nRequestKind = playback::kRequestBookmark;
  session->m_bImageShown = true;
  session->m_bUseAtq = true;
  // The earlier session is passed as the state to start from. It stays alive here, so two sessions
  // share the window, core and display until the test ends.
  PlaybackSession again(window, *core, display, nullptr, *session);
  EXPECT_EQ(again.m_nRequestKind, playback::kRequestBookmark);
  EXPECT_TRUE(again.m_bImageShown);
  EXPECT_TRUE(again.m_bUseAtq);
  // A state with no session before it: the camera fields start at -1, because 0 would name a real
  // camera.
  const playback::PlaybackState first;
  EXPECT_EQ(first.m_nGotoCamera, -1);
  EXPECT_EQ(first.m_nRefreshCamera, -1);
  EXPECT_FALSE(first.m_bImageShown);
}

}  // namespace
}  // namespace playback_session_test
