// Start-up and shut-down of the main window with a fake search core: the
// order of the core's calls, the decoder threads, the audio rate, the
// window's place, the start request and what shut-down leaves behind.
#include <cstdio>
#include <fstream>

#include "program_base/DataFiles.h"
#include "win32/paths.h"
#include "main_window_fixture.h"
#include "orno/bank_pool.h"
#include "orno/file_pool.h"
#include "orno/share_one_file.h"
#include "desktop/desktop.h"
#include "display/AudioOut.h"
#include "win32/system.h"

namespace start_test {

using namespace mainwnd_test;

// The count is the number of processors, halved with the fraction dropped while the shell runs,
// and raised to 1 if that gives nothing: 3 beside the shell gives 1, 1 beside it gives 0 and so 1,
// and 0 processors without it also give 1.
TEST(DecoderThreads, HalvedBesideTheShellAndNeverNone) {
  struct Case {
    int processors;
    bool shell;
    int threads;
  } cases[] = {{1, false, 1}, {8, false, 8}, {8, true, 4}, {3, true, 1}, {1, true, 1}, {0, false, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(DecoderThreadCount(c.processors, c.shell), c.threads) << c.processors << (c.shell ? " shell" : "");
}

TEST_F(MainWindowTest, StartUpCallsTheCoreInOrderAndShutDownUndoesIt) {
  Start();
  EXPECT_NE(Orno::g_filePool, nullptr);
  EXPECT_NE(Orno::g_bankPool, nullptr);
  EXPECT_NE(Orno::g_fileSystem, nullptr);
  EXPECT_EQ(g_pSearchCore, g_fake);

  // Positions in the fake's list of recorded calls, so that a larger number means a later call.
  const int video = CallIndex("setVideoType");
  const int cancel = CallIndex("CancelLoading");
  const int begin = CallIndex("BeginSearch");
  // Only the first position needs its own check for being found: the next two must be greater than
  // it in turn, which a call that was not recorded could not be.
  ASSERT_GE(video, 0);
  EXPECT_GT(cancel, video) << "the idle reset of the skin runs after the core exists";
  EXPECT_GT(begin, cancel) << "the idle reset runs before the core starts";
  // The first ResetAgent of all is also the first one from CancelLoading on, so none came before
  // the idle reset.
  EXPECT_EQ(CallIndex("ResetAgent"), CallIndex("ResetAgent", cancel));
  EXPECT_EQ(g_fake->frameTable(), dlg->m_display.GetFrameTable());
  EXPECT_NE(g_fake->audioStaging(), nullptr);
  // No shell window exists in this test, so the processor count is not halved.
  EXPECT_EQ(g_fake->decoderThreads(), omp_get_num_procs());
  EXPECT_TRUE(dlg->IsWindowVisible());
  EXPECT_FALSE(dlg->IsIconic());

  // Both values are set to what shut-down must change: a stored mode that has to disappear, and a
  // 0 that has to become 1.
  SetOrno("PlaybackMode", 3);
  SetOrno("ClipAuth", 0);
  // The calls made so far are counted, so that the comparison below covers shut-down alone.
  const size_t before = g_fake->calls().size();
  dlg->DestroyWindow();
  // This must stop the test on failure: with a shorter list, the iterator made from `before` would
  // lie past its end.
  ASSERT_GT(g_callsAtEnd.size(), before);
  const std::vector<std::string> shutDown(g_callsAtEnd.begin() + static_cast<long>(before), g_callsAtEnd.end());
  EXPECT_EQ(shutDown, (std::vector<std::string>{"SetPlaybackMode", "EndSearch"})) << "pause, then end";
  EXPECT_EQ(g_pSearchCore, nullptr);
  EXPECT_EQ(Orno::g_filePool, nullptr);
  EXPECT_EQ(Orno::g_bankPool, nullptr);
  EXPECT_EQ(Orno::g_fileSystem, nullptr);
  // 99 is neither value stored above nor the 1 expected below, so a read that fills nothing in
  // cannot pass for a good one.
  DWORD value = 99;
  EXPECT_FALSE(ReadOrno("PlaybackMode", value)) << "the stored playback mode is gone";
  ASSERT_TRUE(ReadOrno("ClipAuth", value));
  EXPECT_EQ(value, 1u);
}

TEST_F(MainWindowTest, ThreadsHalvedWhileTheShellRuns) {
  // The peer has to exist before Start, because the thread count is handed to the core during
  // start-up.
  PeerWindow shell("Corvel");
  Start();
  EXPECT_EQ(g_fake->decoderThreads(), DecoderThreadCount(omp_get_num_procs(), true));
  EXPECT_GE(g_fake->decoderThreads(), 1);
}

TEST_F(MainWindowTest, AudioRateFollowsTheCaptureCard) {
  for (bool card : {true, false}) {
    // The hook has to be set before Start, which makes the core that it prepares. It captures
    // `card` by value, so it does not depend on the loop variable.
    g_prepareCore = [card](FakeSearchCore& f) { f.SetTamsa(card, false); };
    Start();
    EXPECT_EQ(dlg->m_playback->m_bAudio16k, card ? 1u : 0u);
    ASSERT_NE(dlg->m_pAudioOut, nullptr);
    // Twice the rate gives twice the block: 32000 with the card, 16000 without.
    EXPECT_EQ(dlg->m_pAudioOut->GetBlockSize(), card ? 32000 : 16000);
    // Pointers are compared, not contents: the core must fill the very buffer the audio output
    // owns, and both play panels must refer to that same output.
    EXPECT_EQ(g_fake->audioStaging(), dlg->m_pAudioOut->m_pStagingBuffer);
    EXPECT_EQ(dlg->m_playPanel.m_pAudioOut, dlg->m_pAudioOut);
    EXPECT_EQ(dlg->m_floatingPlayPanel.m_playPanel.m_pAudioOut, dlg->m_pAudioOut);
    Stop();
  }
}

TEST_F(MainWindowTest, ManyChannelAudioFromSixteenChannelsOn) {
  struct Case {
    DWORD numAudio;
    BYTE many;
  } cases[] = {{15, 0}, {16, 1}, {32, 1}};
  for (const Case& c : cases) {
    SetOrno("NumAudio", c.numAudio);
    Start();
    EXPECT_EQ(g_fake->m_bManyChannelAudio, c.many) << c.numAudio;
    Stop();
  }
}

TEST_F(MainWindowTest, PlaceAndStartRequestByEdition) {
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  {
    // The inner block closes the stream, so the file is complete before the first start. It stays
    // there for all the cases, yet only OEM 1009 takes its place from it; the others are centred
    // regardless.
    std::ofstream ini(DriveC("record.ini"));
    ini << "[UI]\nSEARCH_X=40\nSEARCH_Y=30\n";
  }
  struct Case {
    const char* edition;
    bool oem2001, oem1009;
    int autoLoad;
    int x, y, w, h;
    bool opens;  // the source is opened at once
  } cases[] = {
      {"ORNO", false, false, 1, (screenW - 1024) / 2, (screenH - 768) / 2, 1024, 768, 1},
      {"ORNO without AutoLoad", false, false, 0, (screenW - 1024) / 2, (screenH - 768) / 2, 1024, 768, 0},
      {"OEM 2001", true, false, 0, (screenW - 744) / 2, (screenH - 501) / 2, 744, 501, 1},
      {"OEM 1009", false, true, 1, 40, 30, 1024, 768, 1},
  };
  for (const Case& c : cases) {
    g_appVersion.m_bOem2001 = c.oem2001;
    g_appVersion.m_bOem1009or1023 = c.oem1009;
    // Written for every case, so that none inherits the setting before it. OEM 2001 opens the
    // source although the setting is 0.
    WritePrivateProfileStringA("General", "AutoLoad", c.autoLoad ? "1" : "0", DataFilePath("Vistrel.ssc").GetString());
    Start();
    CRect r;
    dlg->GetWindowRect(&r);
    // The expected corners are place plus size: OEM 1009 runs from 40, 30 to 1064, 798. On a 1280
    // x 1024 screen OEM 2001 would start at 268, 261, the odd pixel being dropped.
    EXPECT_EQ(r, CRect(c.x, c.y, c.x + c.w, c.y + c.h)) << c.edition;
    // The request waits for the first paint, which the activation of a shown
    // window brings at once: then LOCAL's command is on its way instead.
    MSG command;
    // PM_NOREMOVE leaves the command in the queue, so looking does not alter the run. `command` is
    // read only if the peek filled it in.
    const bool local = PeekMessageA(&command, dlg->m_hWnd, WM_COMMAND, WM_COMMAND, PM_NOREMOVE) &&
                       LOWORD(command.wParam) == 11;
    EXPECT_EQ(dlg->m_playback->m_nRequestKind == 1 || local, c.opens) << c.edition;
    EXPECT_EQ(dlg->IsIconic() != FALSE, c.oem2001) << c.edition << ": the docked edition starts minimised";
    Stop();
  }
}

TEST_F(MainWindowTest, GuardCancelsTheAutomaticStartUnlessConnected) {
  // The guard's window outlives both starts, so the stored `connected` value is the only thing
  // that differs: without it no request is left, with it request 9 is.
  PeerWindow guard("Wardel");
  Start();
  EXPECT_EQ(dlg->m_playback->m_nRequestKind, 0);
  Stop();
  SetOrno("connected", 1);
  Start();
  EXPECT_EQ(dlg->m_playback->m_nRequestKind, 9);
}

TEST_F(MainWindowTest, CommandLineStartsMinimisedWithoutActivation) {
  Start(true);
  EXPECT_TRUE(dlg->IsIconic());
  EXPECT_NE(GetActiveWindow(), dlg->m_hWnd);
}

TEST_F(MainWindowTest, ScheduledQuerySettings) {
  struct Case {
    const char* file;
    // 64 bits wide because the second case uses 4294967295, the largest unsigned 32-bit value,
    // which a signed 32-bit field could not hold.
    int64_t activation;
    bool use;
    const char* keyword;
    const char* position;
  } cases[] = {
      {"", 0, false, "total", ""},
      {"[ATQ]\nActivation Time=4294967295\nUse ATQ=1\nString=cash\nPosition=12\n", 4294967295LL, true, "cash", "12"},
      {"[ATQ]\nActivation Time=junk\nUse ATQ=x\n", 0, false, "total", ""},
  };
  for (const Case& c : cases) {
    {
      std::string host;
      // The settings path is a Windows one, while std::ofstream needs the host's. Opening the
      // stream empties the file, so no key survives from the case before, and the block closes it
      // ahead of Start.
      ASSERT_TRUE(vistrel::win32::toHostPath(DataFilePath("Vistrel.ssc").GetString(), host));
      std::ofstream ssc(host);
      ssc << c.file;
    }
    Start();
    EXPECT_EQ(dlg->m_playback->m_atqActivationTime, c.activation) << c.file;
    EXPECT_EQ(dlg->m_playback->m_bUseAtq, c.use) << c.file;
    EXPECT_STREQ(dlg->m_atqString.GetString(), c.keyword);
    EXPECT_STREQ(dlg->m_atqPosition.GetString(), c.position);
    Stop();
  }
}

TEST_F(MainWindowTest, BurnerPathDefaultsOnlyWithACdDrive) {
  SetOrno("InstallPath", 0);  // replaced below by a text
  {
    IRegistry registry(0, true);
    ASSERT_TRUE(registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true));
    // The number stored above is removed first, then the name is used again for a text.
    registry.Delete("InstallPath");
    registry.Set("InstallPath", "C:\\Kiln");
    registry.Close();
  }
  Start();
  char text[300] = {};
  {
    IRegistry registry(0, true);
    ASSERT_TRUE(registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true));
    EXPECT_FALSE(registry.Query("BurnerPath", text, sizeof text)) << "no CD-ROM drive: nothing stored";
    registry.Close();
  }
  EXPECT_FALSE(g_appVersion.m_bBurnerAvailable);
}

TEST_F(MainWindowTest, BurnerAvailableWhenItsProgramExists) {
  // The temporary stream is closed at the end of the statement, so the program file exists before
  // Start. The registry below names the same file by its Windows path.
  std::ofstream(DriveC("burn.exe")) << "x";
  {
    IRegistry registry(0, true);
    ASSERT_TRUE(registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true));
    registry.Set("BurnerPath", "C:\\burn.exe");
    registry.Close();
  }
  Start();
  EXPECT_TRUE(g_appVersion.m_bBurnerAvailable);
}

TEST_F(MainWindowTest, DisplayModeFromTheRegistryReplacesTheSetting) {
  WritePrivateProfileStringA("UI", "ddrawMode", "2", DataFilePath("Vistrel.ssc").GetString());
  Start();
  EXPECT_EQ(dlg->m_nDDrawMode, 2);
  Stop();
  // The settings file still says 2, so reading 3 after the next start shows that the registry
  // wins. The search setup must carry the same value.
  SetOrno("DDrawMode", 3);
  // Started minimised: no activation reloads the settings file.
  Start(true);
  EXPECT_EQ(dlg->m_nDDrawMode, 3);
  EXPECT_EQ(dlg->m_searchSetup.ddrawMode, 3);
}

TEST_F(MainWindowTest, GuardToldOfTheWindowBesideTheShell) {
  PeerWindow shell("Corvel");
  PeerWindow guard("Wardel");
  Start();
  MSG msg;
  // The queue is emptied to its end, since other messages may come before the expected one; once
  // seen, it stays noted.
  bool told = false;
  while (PeekMessageA(&msg, guard.hwnd, 0, 0, PM_REMOVE)) told = told || msg.message == WM_USER + 3019;
  EXPECT_TRUE(told);
}

TEST(MainWindowStart, CoreThatCannotBeMadeEndsTheProgramWithAFailure) {
  // The statement runs in a child process, whose exit code and stderr are checked. Reaching
  // std::_Exit(0) means that Create returned, and the code 0 then fails the test.
  EXPECT_EXIT(
      {
        vistrel::test::TempHome home;
        std::string bin;
        vistrel::win32::toWindowsPath(VISTREL_BIN_DIR, bin);
        AfxSetResourceHandle(LoadLibraryA((bin + "\\VistrelRes.dll").c_str()));
        vistrel::win32::setMessageBoxScript([](const vistrel::win32::MessageBoxRecord& box) {
          // The box's text goes to stderr because that is where EXPECT_EXIT looks for the message;
          // IDOK then answers the box, so that nothing waits for a user.
          std::fprintf(stderr, "box: %s\n", box.text.c_str());
          return IDOK;
        });
        CVistrelDlg::s_pfnCreateSearchCore = [](HWND) -> ISearchCore* { return nullptr; };
        CVistrelDlg dlg;
        dlg.Create(CVistrelDlg::IDD, nullptr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1), "SearchCore Creation Failed");
}

TEST_F(MainWindowTest, F1BringsTheHelpForwardWhenTheHelpFileReads) {
  Start();
  struct Case {
    const char* what;
    bool file, readOnly, shell, helped;
  } cases[] = {
      {"writable help file", true, false, false, true},
      {"read-only help file", true, true, false, true},
      {"no help file", false, false, false, false},
      {"beside the shell", true, false, true, false},
  };
  for (const Case& c : cases) {
    // A read-only file cannot be deleted, so the attribute left by the case before is cleared
    // first. In the first case there may be no file, and both results are ignored.
    SetFileAttributesA("C:\\help.chm", FILE_ATTRIBUTE_NORMAL);
    DeleteFileA("C:\\help.chm");
    if (c.file) {
      std::ofstream(DriveC("help.chm")) << "help";
      if (c.readOnly) {
        // The attribute is set only after the stream has written and closed the file, which it
        // could not open for writing once read-only.
        ASSERT_TRUE(SetFileAttributesA("C:\\help.chm", FILE_ATTRIBUTE_READONLY));
      }
    }
    // Owned by the loop body, so the shell's window is gone again before the next case.
    std::unique_ptr<PeerWindow> shell;
    if (c.shell) shell = std::make_unique<PeerWindow>("Corvel");
    PeerWindow help("Help");
    // Minimised without being activated, so that being restored is the visible sign of help.
    ShowWindow(help.hwnd, SW_SHOWMINNOACTIVE);
    ASSERT_TRUE(IsIconic(help.hwnd));

    vistrel::desktop::InputEvent key;
    key.kind = vistrel::desktop::InputEvent::KeyDown;
    key.vk = VK_F1;
    // The desktop gets the key press as well as the hook, so that F1 counts as held down while the
    // hook runs. The release below leaves it up for the next case.
    vistrel::desktop::desktop().inject(key);
    // The hook is called directly; an lParam of 0 has the top bit clear, which marks a press
    // rather than a release.
    KeyboardHookProc(HC_ACTION, VK_F1, 0);
    key.kind = vistrel::desktop::InputEvent::KeyUp;
    vistrel::desktop::desktop().inject(key);
    Pump();
    EXPECT_EQ(!IsIconic(help.hwnd), c.helped) << c.what;
  }
  SetFileAttributesA("C:\\help.chm", FILE_ATTRIBUTE_NORMAL);
}

}  // namespace start_test
