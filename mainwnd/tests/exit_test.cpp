// Leaving the program and giving way to the recorder's own programs: POWER,
// the host's commands, a recorder program's request, drive removal and the
// recovery after a desktop change.
#include "main_window_support.h"

#include <chrono>
#include <thread>

#include "desktop/desktop.h"

namespace exit_test {

using namespace mainwnd_test;

namespace {

constexpr UINT U(int n) { return WM_USER + n; }

class Exit : public HostedMainWindowTest {
 protected:
  void SetUp() override {
    HostedMainWindowTest::SetUp();
    vistrel::win32::clearMessageBoxes();
    dlg.m_searchSetup.m_strPath = (home.path() + "/Vistrel.ssc").c_str();
    dlg.ShowWindow(SW_SHOW);
  }
  void answerBoxes(int answer) {
    vistrel::win32::setMessageBoxScript([answer](const vistrel::win32::MessageBoxRecord&) { return answer; });
  }
  static std::vector<std::string> boxTexts() {
    std::vector<std::string> out;
    for (const auto& b : vistrel::win32::messageBoxes()) out.push_back(b.text);
    return out;
  }
  // The quit request posted, if any.
  static bool quitCode(int& code) {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return false;
    code = static_cast<int>(msg.wParam);
    return true;
  }
  int iniInt(const char* section, const char* key) {
    return static_cast<int>(GetPrivateProfileIntA(section, key, -99, dlg.m_searchSetup.m_strPath.GetString()));
  }
  std::vector<long long> playbackModes() {
    std::vector<long long> modes;
    for (const auto& c : core->callsTo("SetPlaybackMode")) modes.push_back(c.ints.at(0));
    return modes;
  }
};

TEST_F(Exit, PowerAsksAndYesSavesTheScreenModeAndTextStateThenQuitsWithZero) {
  g_appVersion.m_bTextIn = true;
  g_appVersion.m_bTextInButton = true;
  dlg.m_btnText.SetState(CORNO_Button::kDown);
  dlg.m_display.MultiView().m_nScreenMode = 2;
  answerBoxes(IDYES);
  dlg.OnPower();
  EXPECT_EQ(boxTexts(), std::vector<std::string>{"Do you want to quit Vistrel?"});
  int code = -5;
  ASSERT_TRUE(quitCode(code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(iniInt("UI", "ScreenMode"), dlg.m_searchSetup.ScreenMode);
  EXPECT_TRUE(dlg.m_searchSetup.TextInButton);
}

TEST_F(Exit, PowerAnsweredNoResumesThePlaybackAndABusyCoreRefusesPower) {
  core->SetPlaying(true);
  core->SetMode(3);
  answerBoxes(IDNO);
  dlg.OnPower();
  int code = 0;
  EXPECT_FALSE(quitCode(code));
  EXPECT_EQ(playbackModes(), (std::vector<long long>{2, 3}));  // paused, then resumed
  EXPECT_EQ(core->countOf("CancelLoading"), 1);

  core->clearCalls();
  vistrel::win32::clearMessageBoxes();
  for (bool query : {true, false}) {
    core->m_bQueryMode = query;
    core->m_bClipCopy = !query;
    dlg.OnPower();
  }
  EXPECT_TRUE(boxTexts().empty());
  EXPECT_TRUE(core->calls().empty());
  EXPECT_FALSE(quitCode(code));
}

TEST_F(Exit, ARecorderProgramIsBroughtForwardInsteadOfQuitting) {
  Peer guard(home, "Wardel");
  answerBoxes(IDYES);
  dlg.m_playback->m_nRequestKind = 0;
  dlg.OnPower();
  EXPECT_TRUE(boxTexts().empty());
  EXPECT_TRUE(dlg.IsIconic());
  EXPECT_EQ(dlg.m_playback->m_nRequestKind, 1);  // the source opens again when the window comes back
  int code = 0;
  EXPECT_FALSE(quitCode(code));

  // With an image shown the settings are saved and the window goes idle.
  dlg.ShowWindow(SW_RESTORE);
  dlg.m_playback->m_bHasImage = true;
  core->clearCalls();
  dlg.OnPower();
  EXPECT_FALSE(dlg.m_playback->m_bHasImage);
  EXPECT_TRUE(dlg.IsIconic());
  EXPECT_EQ(iniInt("UI", "ScreenMode"), dlg.m_searchSetup.ScreenMode);
  // The idle reset stops playback, then the stored mode is released.
  EXPECT_EQ(playbackModes(), (std::vector<long long>{2, 2}));
}

TEST_F(Exit, APeerAsksTheWindowToGiveWay) {
  core->SetPlaying(true);
  dlg.m_playback->m_nRequestKind = 0;
  EXPECT_EQ(dlg.SendMessage(U(1684), 0, 0), 0);
  EXPECT_TRUE(dlg.IsIconic());
  EXPECT_EQ(dlg.m_playback->m_nRequestKind, 1);
  // Paused, stopped by the idle reset, then the stored mode released.
  EXPECT_EQ(playbackModes(), (std::vector<long long>{2, 2, 2}));
  EXPECT_EQ(iniInt("UI", "ScreenMode"), dlg.m_searchSetup.ScreenMode);

  // The docked-panel edition does not give way.
  g_appVersion.m_bOem2001 = true;
  dlg.ShowWindow(SW_RESTORE);
  dlg.SendMessage(U(1684), 0, 0);
  EXPECT_FALSE(dlg.IsIconic());
}

TEST_F(Exit, HostCommandsOfTheDockedPanelEdition) {
  int code = 0;
  dlg.SendMessage(U(500), 2, 0);
  EXPECT_FALSE(dlg.IsIconic()) << "other editions ignore the host's commands";
  g_appVersion.m_bOem2001 = true;
  EXPECT_EQ(dlg.SendMessage(U(500), 2, 0), 0);
  EXPECT_TRUE(dlg.IsIconic());
  dlg.SendMessage(U(500), 2, 1);
  EXPECT_FALSE(dlg.IsIconic());
  for (WPARAM unknown : {WPARAM{0}, WPARAM{3}, WPARAM{99}, ~WPARAM{0}}) dlg.SendMessage(U(500), unknown, 1);
  EXPECT_FALSE(quitCode(code));
  EXPECT_FALSE(dlg.IsIconic());
  core->SetPlaying(true);
  dlg.SendMessage(U(500), 5, 0);
  ASSERT_TRUE(quitCode(code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(playbackModes(), (std::vector<long long>{2}));
  EXPECT_TRUE(boxTexts().empty()) << "no question is asked";
}

TEST_F(Exit, RemovedDrivesAreReportedWhenInUse) {
  answerBoxes(IDOK);
  struct Case {
    LPARAM reported;
    const char* localDrive;
    char remembered;
    bool shown;
  } cases[] = {{'d', "D", 'D', true}, {'D', "d", 'D', true}, {'d', "D:", 'D', false}, {'e', "D", 'E', false},
               {'5', "D", ' ', false}, {0x144, "D", 'D', true}, {0, "D", ' ', false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported);
    dlg.m_nSourceCmd = 11;  // the idle reset after a report forgets the source
    vistrel::win32::clearMessageBoxes();
    dlg.m_searchSetup.LocalDrive = c.localDrive;
    EXPECT_EQ(dlg.SendMessage(U(6753), 0, c.reported), 0);
    EXPECT_EQ(dlg.m_chRemovedDrive, c.remembered);
    if (c.shown)
      EXPECT_EQ(boxTexts(), std::vector<std::string>{"Drive D:, which is being played, was removed."});
    else
      EXPECT_TRUE(boxTexts().empty());
  }
  // A remembered drive refuses a later opening until the reset.
  dlg.SendMessage(U(6753), 0, 'd');
  EXPECT_TRUE(dlg.IsRemovedDrive('d'));
  EXPECT_FALSE(dlg.IsRemovedDrive(' '));
  dlg.SendMessage(U(6754), 0, 0);
  EXPECT_FALSE(dlg.IsRemovedDrive('D'));

  // While the core still loads, the reaction waits for the next image.
  dlg.m_searchSetup.LocalDrive = "D";
  dlg.m_nSourceCmd = 11;
  core->SetBusyFor(1);
  dlg.m_playback->m_nRequestKind = 0;
  dlg.SendMessage(U(6753), 0, 'D');
  EXPECT_EQ(dlg.m_playback->m_nRequestKind, 7);
}

TEST_F(Exit, ADisplayChangeTheSurfacesDoNotSurviveEndsWith2022AndMinusOne) {
  answerBoxes(IDOK);
  // Only the YV12 drawing mode makes its surfaces again.
  IDDraw& layer = dlg.m_display.Layer();
  const int mode = layer.m_nMode;
  layer.m_nMode = 1;
  EXPECT_FALSE(dlg.RecoverDisplay());
  layer.m_nMode = mode;
  EXPECT_EQ(boxTexts(), std::vector<std::string>{"The desktop settings have changed.\nPlease restart Vistrel."});
  int code = 0;
  ASSERT_TRUE(quitCode(code));
  EXPECT_EQ(code, -1);
  // The layer's lock is free again for the present timer's thread. The
  // timer's own ticks hold it for a moment each, so another thread gets it
  // once no tick does; a lock left held would never come.
  bool taken = false;
  std::thread other([&] {
    CRITICAL_SECTION* cs = *dlg.m_display.Layer().GetLock();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(taken = TryEnterCriticalSection(cs)) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (taken) LeaveCriticalSection(cs);
  });
  other.join();
  EXPECT_TRUE(taken);

  // A minimised window waits for the next paint.
  vistrel::win32::clearMessageBoxes();
  dlg.ShowWindow(SW_MINIMIZE);
  EXPECT_TRUE(dlg.RecoverDisplay());
  EXPECT_TRUE(boxTexts().empty());
}

TEST_F(Exit, ADesktopLeftTooSmallEndsWith2009AfterTheLayerIsMadeAgain) {
  answerBoxes(IDOK);
  IDDraw& layer = dlg.m_display.Layer();
  ASSERT_EQ(layer.m_nMode & 0x0F, 4) << "the YV12 drawing mode makes its surfaces again";
  vistrel::desktop::Desktop& desk = vistrel::desktop::desktop();
  const int w = desk.width(), h = desk.height(), bpp = desk.bitsPerPixel();
  ASSERT_TRUE(desk.setMode(800, 600, 32));
  // The lock is free again when the box shows.
  bool freeAtTheBox = false;
  vistrel::win32::setMessageBoxScript([&](const vistrel::win32::MessageBoxRecord&) {
    std::thread other([&] {
      CRITICAL_SECTION* cs = *layer.GetLock();
      freeAtTheBox = TryEnterCriticalSection(cs);
      if (freeAtTheBox) LeaveCriticalSection(cs);
    });
    other.join();
    return IDOK;
  });
  const bool recovered = dlg.RecoverDisplay();
  desk.setMode(w, h, bpp);
  EXPECT_FALSE(recovered);
  ASSERT_EQ(vistrel::win32::messageBoxes().size(), 1u);
  EXPECT_NE(vistrel::win32::messageBoxes()[0].text.find("1024 x 768"), std::string::npos)
      << vistrel::win32::messageBoxes()[0].text;
  EXPECT_TRUE(freeAtTheBox);
  int code = 0;
  ASSERT_TRUE(quitCode(code));
  EXPECT_EQ(code, -1);
}

TEST_F(Exit, PlacementFollowsTheEdition) {
  struct Case {
    bool oem2001, oem1009;
    RECT want;
  } cases[] = {{false, false, {0, 0, 1024, 768}}, {true, false, {0, 0, 744, 501}}, {false, true, {0, 0, 1024, 768}}};
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  for (const Case& c : cases) {
    g_appVersion.m_bOem2001 = c.oem2001;
    g_appVersion.m_bOem1009or1023 = c.oem1009;
    dlg.SendMessage(WM_DISPLAYCHANGE, 32, MAKELPARAM(sw, sh));
    CRect r;
    dlg.GetWindowRect(&r);
    EXPECT_EQ(r.Width(), c.want.right);
    EXPECT_EQ(r.Height(), c.want.bottom);
    if (c.oem1009) {
      EXPECT_EQ(r.TopLeft(), CPoint(0, 0)) << "no record.ini: the origin";
    } else {
      EXPECT_NEAR(r.left, (sw - r.Width()) / 2, 1);
      EXPECT_NEAR(r.top, (sh - r.Height()) / 2, 1);
    }
  }
}

}  // namespace

}  // namespace exit_test
