// The image query start and the requests of the child windows, the export
// threads and the recorder's programs.
#include "main_window_support.h"

namespace requests_test {

using namespace mainwnd_test;

namespace {

// Private window messages are written as offsets from WM_USER here, so U(3) is the go-to request
// that the tests look for in the queue.
constexpr UINT U(int n) { return WM_USER + n; }

// Drives the main window through its private messages and commands and reads the outcome from the
// fake core's call log, the queued messages and the message boxes. Each box is answered with OK at
// once, so a handler that shows one does not wait for a user.
class Requests : public HostedMainWindowTest {
 protected:
  void SetUp() override {
    HostedMainWindowTest::SetUp();
    vistrel::win32::clearMessageBoxes();
    vistrel::win32::setMessageBoxScript([](const vistrel::win32::MessageBoxRecord&) { return IDOK; });
  }
  // (mode, time, argument) of each playback request.
  std::vector<std::vector<long long>> plays() {
    std::vector<std::vector<long long>> out;
    // at() throws when a call was recorded with fewer than three numbers, so a changed signature
    // fails the test instead of reading past the end.
    for (const auto& c : core->callsTo("SetPlaybackMode")) out.push_back({c.ints.at(0), c.ints.at(1), c.ints.at(2)});
    return out;
  }
  // A null value deletes the entry, which keeps "missing" apart from a stored 0. A failed ASSERT
  // in here only leaves this helper; the calling test goes on.
  static void setOrno(const char* name, const DWORD* value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\ORNO", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    if (value)
      RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(value), sizeof *value);
    else
      RegDeleteValueA(key, name);
    RegCloseKey(key);
  }
};

TEST_F(Requests, QueryWithoutAPictureShowsTheNoPictureText) {
  const std::string text = "There is no picture to search from. Please play a recording first.";
  dlg.m_playback->m_bImageShown = false;
  // The record is present for the first query, so the cleared picture flag is the reason for the
  // refusal. The second query turns this round: flag set, record gone.
  searchcore::OSDData record{};
  core->SetOSD(0, record);
  core->m_nCurrentCamera = 0;
  dlg.OnQuery();
  dlg.m_playback->m_bImageShown = true;
  core->ClearOSD(0);
  dlg.OnQuery();  // a picture flag but no on-screen data
  const auto boxes = vistrel::win32::messageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  for (const auto& b : boxes) {
    EXPECT_EQ(b.text, text);
    EXPECT_EQ(b.type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
  }
  // Both refusals come before the core is put into query mode, so no EndQuery is owed either.
  EXPECT_EQ(core->countOf("BeginQuery"), 0);
}

// The row the user picks in the running query dialog, then the dialog closed.
CQueryDlg* g_pickFrom = nullptr;
// The picked row travels through globals because a timer callback gets no pointer of the caller's.
CQueryDlg::QueryData g_pickedRow{};
bool g_pickRow = false;

// Runs from a thread timer while OnQuery is inside its dialog. It selects the row in the dialog's
// own list and closes with IDCANCEL, so a row that plays afterwards was taken from m_nSelected and
// not from the dialog's result.
void CALLBACK PickRowAndClose(HWND, UINT, UINT_PTR id, DWORD) {
  // The timer may tick before the dialog has a window. It is then left running, and the next tick
  // tries again.
  if (!g_pickFrom || !g_pickFrom->m_hWnd) return;
  // Killed before the row is added, so a further tick cannot add it a second time.
  KillTimer(nullptr, id);
  if (g_pickRow) {
    g_pickFrom->m_results.AddTail(g_pickedRow);
    // The new row is the tail, so its index is the count less one: 0 after the list was emptied
    // for the case.
    g_pickFrom->m_nSelected = static_cast<int32_t>(g_pickFrom->m_results.GetCount()) - 1;
  }
  g_pickFrom->EndDialog(IDCANCEL);
}

// Follows OnQuery from the dialog to the request it leaves behind. A picked text-in row must ask
// for mode 17 with its last field, 37, as argument; an event row asks for mode 12; without a row
// the window goes back to the record's time by a go-to request.
TEST_F(Requests, AChosenQueryRowPlaysWithTheModeOfItsKind) {
  searchcore::OSDData record{};
  record.time = 1700000000;
  record.camera = 1 << 4;
  record.resolution = 15;
  core->m_nCurrentCamera = 1;
  core->SetOSD(1, record);
  struct Case {
    const char* what;
    bool pick;
    CQueryDlg::QueryData row;
    std::vector<long long> play;  // mode, argument; empty: a go-to request instead
  } cases[] = {
      {"text-in hit", true, {4, 1700000500, CQueryDlg::kTextInKind, 0, 37}, {17, 37}},
      {"event hit", true, {6, 1700000600, 0, 0, 0}, {12}},
      {"no row", false, {}, {}},
  };
  for (const Case& c : cases) {
    dlg.m_playback->m_bImageShown = true;
    dlg.m_playback->m_bHasImage = true;
    // Rows of the case before would otherwise stay in the list, and the go-to case must find
    // nothing selected from them.
    dlg.m_queryDlg.m_results.RemoveAll();
    g_pickFrom = &dlg.m_queryDlg;
    g_pickRow = c.pick;
    g_pickedRow = c.row;
    core->clearCalls();
    // The timer has to be set before OnQuery, which returns only after the dialog is closed. With
    // a null window the system picks the timer id, and the callback receives that id to kill it.
    ASSERT_NE(SetTimer(nullptr, 0, 10, PickRowAndClose), 0u);
    dlg.OnQuery();
    g_pickFrom = nullptr;
    ASSERT_EQ(core->countOf("BeginQuery"), 1) << c.what;
    const auto ends = core->callsTo("EndQuery");
    ASSERT_EQ(ends.size(), 1u) << c.what;
    // The query mode ends at the time the window goes to next: the picked row's, or 1700000000
    // from the record when nothing was picked.
    EXPECT_EQ(ends[0].ints.at(0), c.pick ? c.row.time : record.time) << c.what;
    // Plays other than the pause around the dialog.
    std::vector<std::vector<long long>> p;
    for (const auto& play : plays())
      if (play[0] != 2) p.push_back(play);
    const auto gotos = queuedFor(U(3));
    if (c.play.empty()) {
      EXPECT_TRUE(p.empty()) << c.what;
      ASSERT_EQ(gotos.size(), 1u) << c.what;
      // The low word of a go-to request is its kind, 4 for the return to the picture; lParam is
      // the time.
      EXPECT_EQ(LOWORD(gotos[0].wParam), 4) << c.what;
      EXPECT_EQ(gotos[0].lParam, record.time) << c.what;
      continue;
    }
    ASSERT_EQ(p.size(), 1u) << c.what;
    EXPECT_EQ(p[0][0], c.play[0]) << c.what;
    // The event case lists a mode only, so its argument is left unchecked.
    if (c.play.size() > 1) {
      EXPECT_EQ(p[0][2], c.play[1]) << c.what;
    }
    EXPECT_TRUE(gotos.empty()) << c.what;
  }
}

TEST_F(Requests, ASameDayQueryResultPlaysWithItsMode) {
  // The low word is the camera and the high word the argument, with 1000 added when mode 22 is
  // wanted. So 7 gives mode 12 with 7, 1003 gives mode 22 with 3, and 4096 | 1000 = 5096 gives
  // mode 22 with 4096.
  struct Case {
    WPARAM wParam;
    long long mode, argument;
  } cases[] = {{MAKEWPARAM(2, 7), 12, 7},
               {MAKEWPARAM(3, 1003), 22, 3},
               {MAKEWPARAM(1, (2 << 11) | 1000), 22, 2 << 11},
               {MAKEWPARAM(0, 0), 12, 0}};
  for (const Case& c : cases) {
    core->clearCalls();
    EXPECT_EQ(dlg.SendMessage(U(12), c.wParam, 1700000000), 1);
    const auto p = plays();
    ASSERT_EQ(p.size(), 1u) << c.wParam;
    EXPECT_EQ(p[0][0], c.mode);
    EXPECT_EQ(p[0][2], c.argument);
  }
  // The time-lapse edition plays from the cursor's first place.
  g_appVersion.m_bOem1002 = true;
  // The high word 5 is below 1000, which gave mode 12 above; with the flag set it has to give 14.
  core->clearCalls();
  dlg.SendMessage(U(12), MAKEWPARAM(1, 5), 1700000000);
  ASSERT_EQ(plays().size(), 1u);
  EXPECT_EQ(plays()[0][0], 14);
  // A camera outside the program's 32 plays nothing.
  g_appVersion.m_bOem1002 = false;
  // Valid cameras are 0 to 31, so 32 is the first value past the end.
  core->clearCalls();
  dlg.SendMessage(U(12), MAKEWPARAM(32, 5), 1700000000);
  EXPECT_TRUE(plays().empty());
}

// A go-to that cannot be done yet posts itself again with the same parameters. The test takes
// these posts out of the queue one by one, so it counts the tries without waiting for a running
// message loop.
TEST_F(Requests, ADelayedGoToTriesTwentyOneTimesThenGivesUp) {
  dlg.ShowWindow(SW_SHOW);
  dlg.m_btnLocal.SetState(CORNO_Button::kDown);  // the local source is open
  dlg.m_playback->m_bHasImage = false;
  const WPARAM wParam = MAKEWPARAM(0, 3);
  dlg.PostMessage(U(9160), wParam, 1234);
  int tries = 0;
  MSG msg;
  // The limit of 30 lies above the expected 21, so a handler that never gives up ends in a failed
  // check and not in an endless loop.
  while (tries < 30 && PeekMessageA(&msg, dlg.m_hWnd, U(9160), U(9160), PM_REMOVE)) {
    ++tries;
    EXPECT_EQ(msg.wParam, wParam);
    EXPECT_EQ(msg.lParam, 1234);
    DispatchMessageA(&msg);
  }
  // One message from the test and twenty posted by the handler. The counter is back at 0
  // afterwards, so the next request gets its full number of tries.
  EXPECT_EQ(tries, 21);
  EXPECT_EQ(dlg.m_playback->m_nRetryCount, 0);

  // Once the core can go there, the request goes through as kind 10.
  dlg.m_playback->m_bHasImage = true;
  core->SetCanGoto(true);
  dlg.SendMessage(U(9160), wParam, 1234);
  auto gotos = queuedFor(U(3));
  ASSERT_EQ(gotos.size(), 1u);
  EXPECT_EQ(gotos[0].wParam, 10u);
  // The camera is the high word of wParam, 3, and the time is lParam; both are kept for the go-to
  // that was just queued.
  EXPECT_EQ(dlg.m_playback->m_nRetryGotoCamera, 3);
  EXPECT_EQ(dlg.m_playback->m_nRetryGotoTime, 1234);

  // Minimised: only the request kind is cleared.
  dlg.m_playback->m_nRequestKind = 4;
  dlg.ShowWindow(SW_MINIMIZE);
  EXPECT_EQ(dlg.SendMessage(U(9160), wParam, 1234), 1);
  EXPECT_EQ(dlg.m_playback->m_nRequestKind, 0);
  EXPECT_TRUE(queuedFor(U(3)).empty());
}

TEST_F(Requests, LocalDatesRequestsAreAnsweredToTheGuardAtTheNextIdleStatus) {
  Peer guard(home, "Wardel");
  core->SetRecDates({1600000000, 1600086400, 1600259200});
  // The request itself only raises the flag. UpdateLocalDates lowers it, and the guard's messages
  // are looked for after that call.
  EXPECT_EQ(dlg.SendMessage(U(2004), 3, 0), 0);
  EXPECT_TRUE(dlg.m_bLocalDatesReady);
  dlg.UpdateLocalDates();
  EXPECT_FALSE(dlg.m_bLocalDatesReady);
  EXPECT_EQ(guard.waitFor(2), (std::vector<PeerMessage>{{U(2005), 3, 3}, {U(2005), 5, 0}}));

  guard.clear();
  dlg.SendMessage(U(2004), 77, 0);  // an unknown request: the closing pair only
  dlg.UpdateLocalDates();
  EXPECT_EQ(guard.waitFor(1), (std::vector<PeerMessage>{{U(2005), 5, 0}}));

  guard.clear();
  // Without recorded dates even the closing pair is left out, unlike the unknown request above.
  core->SetRecDates({});
  dlg.SendMessage(U(2004), 0, 0);
  dlg.UpdateLocalDates();
  EXPECT_TRUE(guard.waitFor(0, 200).empty());
}

TEST_F(Requests, ClipAuthorityFromTheRegistry) {
  const DWORD one = 1, zero = 0;
  // Only the value of the current source counts, and there is no fallback to the other. With
  // ClipAuth 0 and ClipAuthRemote 1 a local source is refused and a remote one allowed; a missing
  // value refuses.
  struct Case {
    const DWORD* local;
    const DWORD* remote;
    bool remoteSource;
    bool allowed;
  } cases[] = {{&one, nullptr, false, true},  {&zero, &one, false, false}, {nullptr, &one, false, false},
               {&zero, &one, true, true},    {&one, &zero, true, false},  {&one, nullptr, true, false}};
  for (const Case& c : cases) {
    setOrno("ClipAuth", c.local);
    setOrno("ClipAuthRemote", c.remote);
    core->SetSource(c.remoteSource ? searchcore::kSourceRemote : searchcore::kSourceLocal);
    EXPECT_EQ(dlg.SendMessage(U(116), 0, 0), 1);
    // A 9 in the failure text stands for a missing ClipAuth.
    EXPECT_EQ(dlg.m_toolPanel.IsSaveAllowed(), c.allowed) << (c.local ? *c.local : 9) << " remote " << c.remoteSource;
  }
  // A change of the recorder's user is remembered outside the docked edition.
  setOrno("ClipAuth", &one);
  core->SetSource(searchcore::kSourceLocal);
  EXPECT_EQ(dlg.SendMessage(U(1683), 0, 0), 0);
  EXPECT_TRUE(dlg.m_bUserChanged);
  EXPECT_TRUE(dlg.m_toolPanel.IsSaveAllowed());
}

TEST_F(Requests, BadCamerasAndUnknownRequestsChangeNothing) {
  // -1 is a marker: a request that was accepted would overwrite it with its camera.
  dlg.m_playback->m_nGotoCamera = -1;
  dlg.SendMessage(U(9159), MAKEWPARAM(0, 40), 5);
  EXPECT_EQ(dlg.m_playback->m_nGotoCamera, -1);
  EXPECT_TRUE(queuedFor(U(3)).empty());
  core->clearCalls();
  // 32 is one past the last camera. All bits set turns into -1 as a signed number, which a test of
  // the upper bound alone would let through.
  for (WPARAM bad : {WPARAM{32}, ~WPARAM{0}}) {
    dlg.SendMessage(U(29), bad, 0);
    dlg.SendMessage(U(1945), bad, 0);
  }
  EXPECT_TRUE(plays().empty());
  for (WPARAM unknown : {WPARAM{0}, WPARAM{7}, ~WPARAM{0}}) EXPECT_EQ(dlg.SendMessage(U(9490), unknown, 3), 0);
  EXPECT_TRUE(IsWindow(dlg.m_hWnd));
}

bool FileThere(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }
// Makes an empty file and closes it at once, because an open handle without delete sharing would
// keep the window from deleting the file.
void MakeFile(const char* path) {
  ::CloseHandle(::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
}

TEST_F(Requests, BurnerStatusesReachOnlyOurExportDialogAndOnlySuccessDeletes) {
  vistrel::win32::setMessageBoxScript([](const vistrel::win32::MessageBoxRecord&) { return IDOK; });
  CString clipTitle;
  clipTitle.LoadString(0x468);
  ASSERT_FALSE(clipTitle.IsEmpty());
  // Statuses are pairs of code and value sent in order. Only code 2 with value 0 counts as
  // success: {2, 3} keeps the file, and so do a failure (5) and progress without an end.
  struct Case {
    const char* what;
    std::vector<std::pair<WPARAM, LPARAM>> statuses;
    bool fileKept;
  } cases[] = {
      {"burned", {{0, 0}, {1, 100}, {2, 0}}, false},
      {"failed", {{0, 0}, {5, 0}}, true},
      {"finished with an error value", {{0, 0}, {2, 3}}, true},
      {"progress only", {{0, 0}, {1, 40}, {3, 5}}, true},
  };

  // The clip copy: its dialog, its writer's file.
  CSaveReelboxDlg clipDlg(&dlg);
  ASSERT_TRUE(clipDlg.Create(CSaveReelboxDlg::IDD, &dlg));
  clipDlg.SetWindowText(clipTitle);
  CSaveReelbox writer;
  writer.m_strFileName = "C:\\clip.ree";
  dlg.m_pClipDlg = &clipDlg;
  dlg.m_pClipWriter = &writer;
  for (const Case& c : cases) {
    // The successful case deletes the file, so each case starts with a new one.
    MakeFile("C:\\clip.ree");
    writer.m_bBurnDone = false;  // as every burn starts
    for (const auto& [code, value] : c.statuses) EXPECT_EQ(dlg.SendMessage(U(9490), code, value), 0);
    EXPECT_EQ(FileThere("C:\\clip.ree"), c.fileKept) << "clip copy " << c.what;
    // The writer learns the burn's result: only a finished one lets a next part follow.
    EXPECT_EQ(writer.m_bBurnDone, !c.fileKept) << "clip copy " << c.what;
  }
  // A failure after a success is stale: not shown, nothing more done.
  dlg.SendMessage(U(9490), 2, 0);
  // The file is made again after the success, so a deletion caused by the late failure would be
  // seen.
  MakeFile("C:\\clip.ree");
  vistrel::win32::clearMessageBoxes();
  dlg.SendMessage(U(9490), 5, 0);
  EXPECT_TRUE(vistrel::win32::messageBoxes().empty());
  EXPECT_TRUE(FileThere("C:\\clip.ree"));
  // Both objects are locals of this test, so the main window must let go of them before they are
  // destroyed.
  dlg.m_pClipDlg = nullptr;
  dlg.m_pClipWriter = nullptr;
  clipDlg.DestroyWindow();

  // Another window with the clip copy's title is not ours: it is not told
  // and nothing is deleted.
  HWND stranger =
      CreateWindowExA(0, "STATIC", clipTitle, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // The writer names a file that could be lost while m_pClipDlg stays null. Matching by window
  // title alone would delete it on code 2.
  dlg.m_pClipWriter = &writer;
  for (WPARAM code : {WPARAM{2}, WPARAM{5}}) dlg.SendMessage(U(9490), code, 0);
  EXPECT_TRUE(FileThere("C:\\clip.ree"));
  dlg.m_pClipWriter = nullptr;
  DestroyWindow(stranger);

  // The video export: only the file handed to the burner, only on success.
  ASSERT_TRUE(dlg.m_saveVideoDlg.Create(CSaveVideoDlg::IDD, &dlg));
  for (const Case& c : cases) {
    dlg.m_saveVideoDlg.m_bBurnDone = false;
    MakeFile("C:\\handed.avi");
    dlg.m_saveVideoDlg.m_strHandedFile = "C:\\handed.avi";
    for (const auto& [code, value] : c.statuses) dlg.SendMessage(U(9490), code, value);
    EXPECT_EQ(FileThere("C:\\handed.avi"), c.fileKept) << "video export " << c.what;
  }
  dlg.m_saveVideoDlg.DestroyWindow();
}

TEST_F(Requests, AnAtqRunStartsUnlessAClipCopyRuns) {
  g_appVersion.m_nCameraCount = 4;
  dlg.m_atqString = "VOID";
  dlg.m_atqPosition = "2";
  // A running clip copy blocks the query, yet the message still returns 1, so the return value
  // does not tell whether a run began.
  core->m_bClipCopy = true;
  EXPECT_EQ(dlg.SendMessage(U(1942), 0, 0), 1);
  EXPECT_FALSE(dlg.m_playback->m_bAtqRunning);
  core->m_bClipCopy = false;
  dlg.SendMessage(U(1942), 0, 0);
  EXPECT_TRUE(dlg.m_playback->m_bAtqRunning);
  EXPECT_EQ(dlg.m_atq.m_strQuery, "VOID");
  EXPECT_EQ(dlg.m_atq.m_strPosition, "2");
  std::vector<long long> cameras;
  // The log covers both sends, so the list also shows that the refused one switched on no camera.
  // The run takes cameras 0 to 3, as many as m_nCameraCount says.
  for (const auto& c : core->callsTo("VisibleOnCam")) cameras.push_back(c.ints.at(0));
  EXPECT_EQ(cameras, (std::vector<long long>{0, 1, 2, 3}));
}

}  // namespace

}  // namespace requests_test
