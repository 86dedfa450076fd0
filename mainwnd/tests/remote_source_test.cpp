// The main window with the real search core against tools/recorderd in its
// own process, the recorder picked from a "Hubra.cfg" site and the login
// answered as a user would: connecting fills the calendar and the day map
// and pictures arrive; wrong logins end idle; REFRESH reconnects without
// asking.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "export/ClipCopyDlg.h"
#include "export/LoginDlg.h"
#include "export/SaveReelbox.h"
#include "hybridcore.h"
#include "main_window_fixture.h"
#include "recorderd_process.h"
#include "win32/machine.h"
#define SITES_TEST_DATA ""
#include "site_dialogs_fixture.h"

namespace remote_source_test {

using namespace mainwnd_test;

namespace {

// The program's own core, taken before any test puts the fake in its place.
ISearchCore* (*const kRealCore)(HWND) = CVistrelDlg::s_pfnCreateSearchCore;

constexpr std::int32_t kClip = 1'700'006'400 + 10 * 3600;  // 2023-11-15 10:00 UTC

std::string Digest(const char* password) {
  char out[65] = {};
  hc_SocketManager_encryptbySha256(out, password);
  return out;
}

class RemoteSource : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    const auto diskD = std::filesystem::path(home.path()) / "diskD";
    std::filesystem::create_directories(diskD);
    setenv("VISTREL_DRIVE_D", diskD.c_str(), 1);
    vistrel::win32::resetMachine();
    const std::string cmd = std::string(VISTREL_BIN_DIR) + "/mkrecording --drive D --cameras 2 --clip " +
                            std::to_string(kClip) + ",20 --size 14 --fps 5 --gop 5 --audio on --site Lab > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_TRUE(vistrel::test::RecorderdProcess::AddUser(std::string(VISTREL_BIN_DIR) + "/recorderd",
                                                        home.path() + "/users", "operator", "secret"));
    std::vector<std::string> args{"--users", home.path() + "/users", "--drive", "D"};
    // The tests of a recorder that builds no clips start it so.
    if (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()).find("BuildsNoClips") !=
        std::string::npos)
      args.push_back("--no-clips");
    recorder = std::make_unique<vistrel::test::RecorderdProcess>(std::string(VISTREL_BIN_DIR) + "/recorderd",
                                                                 home.path(), args);
    ASSERT_GT(recorder->port(), 0) << recorder->log();
    const std::vector<sitetest::SiteSpec> sites = {
        {"Lab", "127.0.0.1", 0, "operator", "", "", 0, 0, 0, recorder->port()}};
    const auto bytes = sitetest::utf16le(sitetest::siteXml(sites, false));
    std::ofstream(DriveC("Hubra.cfg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    CVistrelDlg::s_pfnCreateSearchCore = kRealCore;
    SelectLayout(layoutId);
    dlg = std::make_unique<CVistrelDlg>();
    ASSERT_TRUE(dlg->Create(CVistrelDlg::IDD, nullptr));
    ASSERT_NE(g_pSearchCore, nullptr);
    dlg->m_runSourceDialog = [this](CDialog& d) -> INT_PTR {
      auto* login = dynamic_cast<CLoginDlg*>(&d);
      if (!login) return IDCANCEL;
      ++asked;
      login->m_strUserId = id.c_str();
      login->m_strPassword = password.c_str();
      return IDOK;
    };
    // The first paint opens the start-up source: let it pass first.
    dlg->ShowWindow(SW_SHOW);
    dlg->UpdateWindow();
    Pump(20);
    // The site file is read from the current folder.
    SetCurrentDirectoryA("C:\\");
    dlg->OnRemote();
    ASSERT_NE(dlg->m_remoteListDlg.m_hWnd, nullptr);
    for (int r = 0; r < 10 && row < 0; ++r)
      if (dlg->m_remoteListDlg.GetSite(r).name == "Lab") row = r;
    ASSERT_GE(row, 0);
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    CVistrelDlg::s_pfnCreateSearchCore = MakeFakeCore;
    recorder.reset();
    unsetenv("VISTREL_DRIVE_D");
    vistrel::win32::resetMachine();
  }

  // Pumps the window's messages until `done` or 10 s.
  bool PumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      MSG msg;
      for (int i = 0; i < 200 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message >= WM_USER + 100 && msg.message <= WM_USER + 110)
          seen += std::to_string(msg.message - WM_USER) + ":" + std::to_string(msg.wParam) + ":" +
                  std::to_string(msg.lParam) + " ";
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  LONG ShownTime(int camera) const {
    const ISearchCore::OSDData* osd = g_pSearchCore->GetOSDData(camera);
    return osd ? osd->time : 0;
  }

  std::unique_ptr<vistrel::test::RecorderdProcess> recorder;
  std::string id = "operator", password = "secret";
  int asked = 0;
  int row = -1;  // the site's row in the list
  std::string seen;  // the core's notices, for failure reports
};

}  // namespace

TEST_F(RemoteSource, LoginConnectsFillsCalendarAndDayMapAndPlays) {
  ASSERT_EQ(dlg->SendMessage(WM_USER + 14, 1, row), 1);
  EXPECT_EQ(asked, 1);
  ASSERT_TRUE(PumpUntil([&] { return dlg->m_playback->m_bImageShown; }))
      << recorder->log() << " source " << dlg->m_nSourceCmd << " connected " << dlg->CoreConnected() << " dates "
      << g_pSearchCore->m_recDates.GetCount() << " day " << g_pSearchCore->m_loadedDay << " kind "
      << dlg->m_playback->m_nRequestKind << " boxes " << (vistrel::win32::messageBoxes().empty() ? std::string("none") : vistrel::win32::messageBoxes().back().text) << " mode " << g_pSearchCore->GetPlaybackMode() << " cam "
      << g_pSearchCore->m_nCurrentCamera << " has " << dlg->m_playback->m_bHasImage << " seen " << seen;
  EXPECT_TRUE(dlg->CoreConnected());
  EXPECT_EQ(dlg->m_nSourceCmd, 12);
  const IDateTime day(static_cast<__time32_t>(kClip));
  EXPECT_TRUE(dlg->m_calendar.MonthHasRecordings(day.GetYear(), day.GetMonth()));
  int recordedMinutes = 0;
  for (int m = 0; m < 1440; ++m) recordedMinutes += g_pSearchCore->m_dayMap[m] > 0;
  EXPECT_GT(recordedMinutes, 0);

  // Played from the clip's start, the shown times advance.
  g_pSearchCore->SetPlaybackMode(searchcore::kModePlayFrom, kClip, 0, true);
  const int shown = std::max(0, static_cast<int>(g_pSearchCore->m_nCurrentCamera));
  // The window opened at the day's last image; played from the start, the
  // shown time comes back to the clip's first seconds and then moves on.
  ASSERT_TRUE(PumpUntil([&] { return ShownTime(shown) >= kClip && ShownTime(shown) < kClip + 10; }))
      << shown << " " << ShownTime(shown);
  const LONG before = ShownTime(shown);
  ASSERT_TRUE(PumpUntil([&] { return ShownTime(shown) > before; })) << before;

  // REFRESH reconnects with the stored login, asking nothing, and keeps the camera.
  dlg->m_remoteListDlg.m_nSelRow = row;
  dlg->m_remoteListDlg.m_bLanMode = true;
  const int camera = dlg->m_timeTable.GetSelectedCamera();
  dlg->m_playback->m_bImageShown = false;
  dlg->OnRefresh();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(dlg->m_playback->m_nRefreshCamera, camera);
  ASSERT_TRUE(PumpUntil([&] { return dlg->m_playback->m_bImageShown; }));
  EXPECT_TRUE(dlg->CoreConnected());
  EXPECT_EQ(dlg->m_timeTable.GetSelectedCamera(), camera);

  // Nothing secret reached the recorder's log.
  const std::string log = recorder->log();
  EXPECT_EQ(log.find("secret"), std::string::npos);
  EXPECT_EQ(log.find(Digest("secret")), std::string::npos);
}

TEST_F(RemoteSource, RefusedLoginsEndIdle) {
  struct {
    const char* what;
    std::string id, password;
    bool noLogin;  // an edition that connects without a login
  } const cases[] = {{"wrong password", "operator", "wrong", false},
                     {"unknown id", "nobody", "secret", false},
                     {"no login", "", "", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_appVersion.m_bOem2001 = c.noLogin;
    id = c.id;
    password = c.password;
    ASSERT_EQ(dlg->SendMessage(WM_USER + 14, 1, row), 1);
    EXPECT_TRUE(PumpUntil([&] { return dlg->m_nSourceCmd == -1; })) << recorder->log();
    EXPECT_FALSE(dlg->CoreConnected());
    EXPECT_FALSE(dlg->m_playback->m_bImageShown);
  }
  // The right login connects on the same window afterwards.
  g_appVersion.m_bOem2001 = false;
  id = "operator";
  password = "secret";
  ASSERT_EQ(dlg->SendMessage(WM_USER + 14, 1, row), 1);
  EXPECT_TRUE(PumpUntil([&] { return dlg->CoreConnected() && dlg->m_nSourceCmd == 12; }));
}

TEST_F(RemoteSource, AClipCopyFromARecorderThatBuildsNoClipsGoesThroughTheCoreWithoutAWord) {
  ASSERT_EQ(dlg->SendMessage(WM_USER + 14, 1, row), 1);
  ASSERT_TRUE(PumpUntil([&] { return dlg->CoreConnected() && dlg->m_nSourceCmd == 12; })) << recorder->log();
  CSaveReelboxDlg clipDlg(dlg.get());
  clipDlg.SetTimeRange(COleDateTime(static_cast<__time64_t>(kClip)), COleDateTime(static_cast<__time64_t>(kClip + 20)));
  ASSERT_TRUE(clipDlg.Create(CSaveReelboxDlg::IDD, dlg.get()));
  CSaveReelbox writer;
  writer.SetDialog(&clipDlg, dlg->m_hWnd);
  dlg->m_pClipDlg = &clipDlg;
  dlg->m_pClipWriter = &writer;
  // The copy through the core asks for its output file like a local one;
  // the choice is declined here, which ends the copy quietly.
  int fileChoices = 0;
  dlg->m_clipRun.m_chooseClipFile = [&](const CString&, CString&) {
    ++fileChoices;
    return 2;
  };
  vistrel::win32::clearMessageBoxes();
  dlg->SendMessage(WM_USER + 18, 0, 0);
  EXPECT_TRUE(dlg->m_bRemoteClipActive);
  EXPECT_EQ(fileChoices, 0);  // the recorder's own copy names its file later
  // The recorder refuses; the start comes again, now as a copy through the core.
  ASSERT_TRUE(PumpUntil([&] { return dlg->m_bRemoteClipViaCore; })) << seen;
  EXPECT_FALSE(dlg->m_bRemoteClipActive);
  Pump(20);
  EXPECT_EQ(fileChoices, 1);
  EXPECT_TRUE(vistrel::win32::messageBoxes().empty());
  EXPECT_TRUE(dlg->CoreConnected());
  dlg->m_pClipDlg = nullptr;
  dlg->m_pClipWriter = nullptr;
  dlg->m_clipRun.m_chooseClipFile = nullptr;
  clipDlg.DestroyWindow();
}

}  // namespace remote_source_test
