#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "program_base/AppVersion.h"
#include "export/SectionDeleteDlg.h"
#include "export_support.h"
#include "scripted_dialog.h"
#include "searchcore/ISearchCore.h"
#include "searchcore/store/manifest.h"
#include "win32/user.h"

namespace section_delete_test {

namespace {

TEST(SectionDeletion, RequestsAreCheckedBeforeTheCore) {
  const struct {
    int camera;
    LONG from, to;
    bool ok;
  } cases[] = {
      {0, 1000, 1000, true},      // zero length goes to the core
      {31, 1000, 4600, true},     // exactly an hour
      {0, 1000, 4601, false},     // an hour and a second
      {0, 2000, 1000, false},     // reversed
      {-1, 1000, 1001, false},    // no camera chosen
      {32, 1000, 1001, false},    // beyond the flag array
      {0, -2147483647, 2147483647, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CSectionDeletionDlg::CheckRequest(c.camera, c.from, c.to) == nullptr, c.ok)
        << c.camera << " " << c.from << " " << c.to;
  // The reversed range says so rather than the hour rule.
  EXPECT_STREQ(CSectionDeletionDlg::CheckRequest(0, 5000, 0), "시간 범위가 잘못되었습니다.");
}

// The settings page's deletion run on the real core over a made recording:
// the dialog answered as a user would, the core's deletion, the refresh,
// and what the reopened store then holds.
constexpr LONG kClip = 1'700'006'400 + 10 * 3600;  // 10:00 UTC
constexpr int kClipSeconds = 300;

// A main window that notes the refresh command.
class RefreshWindow : public CWnd {
 public:
  int refreshes = 0;
  // The single pictures the core told, as (wParam, lParam) of each notice.
  std::vector<std::pair<WPARAM, LPARAM>> singles;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND && LOWORD(wParam) == 14) ++refreshes;
    if (message == searchcore::kMsgSingleImage) singles.emplace_back(wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Answers the deletion dialog once it is up: camera, range, delete; a
// dialog still up a second later (a refused request) is cancelled, so the
// run always ends.
int s_camera = 0;
LONG s_from = 0, s_to = 0;
int s_ticks = 0;
void CALLBACK answerDeletionDialog(HWND window, UINT, UINT_PTR timer, DWORD) {
  static HWND dialog;
  dialog = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), [](HWND w, LPARAM) -> BOOL {
    if (!::GetDlgItem(w, CSectionDeletionDlg::kIdCamera) || !::IsWindowVisible(w)) return TRUE;
    dialog = w;
    return FALSE;
  }, 0);
  if (!dialog) {
    if (s_ticks > 0) ::KillTimer(window, timer);
    return;
  }
  if (s_ticks++ > 0) {
    if (s_ticks > 100) ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  ::SendMessageA(::GetDlgItem(dialog, CSectionDeletionDlg::kIdCamera), CB_SETCURSEL, static_cast<WPARAM>(s_camera), 0);
  for (const auto& [id, t] : {std::pair{CSectionDeletionDlg::kIdFrom, s_from}, {CSectionDeletionDlg::kIdTo, s_to}}) {
    const std::time_t when = t;
    std::tm tm{};
    gmtime_r(&when, &tm);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(tm.tm_year + 1900);
    st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st.wDay = static_cast<WORD>(tm.tm_mday);
    st.wHour = static_cast<WORD>(tm.tm_hour);
    st.wMinute = static_cast<WORD>(tm.tm_min);
    st.wSecond = static_cast<WORD>(tm.tm_sec);
    ::SendMessageA(::GetDlgItem(dialog, id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  }
  ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(CSectionDeletionDlg::kIdDelete, BN_CLICKED), 0);
}

class SectionDeletionRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ::CreateDirectoryA("C:\\diskD", nullptr);
    setenv("VISTREL_DRIVE_D", exporttest::host("C:\\diskD").c_str(), 1);
    vistrel::win32::resetMachine();
    g_appVersion.m_nCameraCount = 16;
    s_ticks = 0;
    const std::string cmd = std::string(VISTREL_BIN_DIR) + "/mkrecording --drive D --cameras 3 --clip " +
                            std::to_string(kClip) + "," + std::to_string(kClipSeconds) +
                            " --size 14 --fps 5 --gop 5 --audio on > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    main.CreateEx(0, AfxRegisterWndClass(0), "Vistrel", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr);
    app_.m_pMainWnd = &main;
    for (auto& f : frames_) f.assign(searchcore::kFrameEntryBytes, 0);
    frames_[3].assign(searchcore::kZoomEntryBytes, 0);
    for (int i = 0; i < 4; ++i) table_[i] = frames_[i].data();
    core = std::make_unique<ISearchCore>(main.m_hWnd);
    g_pSearchCore = core.get();
    core->BeginSearch(table_, staging_, 1);
    core->SetLoadDrive("D", "E");
    vistrel::win32::setMessageBoxScript([](const vistrel::win32::MessageBoxRecord& r) {
      return r.text == "정말로 삭제하시겠습니까?" ? IDYES : IDOK;
    });
    vistrel::win32::clearMessageBoxes();
  }
  void TearDown() override {
    vistrel::win32::setMessageBoxScript(nullptr);
    g_pSearchCore = nullptr;
    core.reset();
    main.DestroyWindow();
    unsetenv("VISTREL_DRIVE_D");
    vistrel::win32::resetMachine();
  }
  // Waits (bounded) for a message to the main window.
  bool waitFor(UINT message) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      MSG m;
      while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.hwnd == main.m_hWnd && m.message == message) return true;
        ::DispatchMessageA(&m);
      }
      ::Sleep(2);
    }
    return false;
  }
  // Opens the recorder disk and its day, as the refresh does.
  void openDay() {
    ASSERT_TRUE(core->ReqRecDates(searchcore::kDatesLocal, 0));
    ASSERT_TRUE(waitFor(searchcore::kMsgDatesReady));
    ASSERT_TRUE(core->ReqRecTimeInfo(kClip));
    ASSERT_TRUE(waitFor(searchcore::kMsgDayReady));
  }
  // The minutes of the clip that camera `cam` has in the day map.
  std::vector<int> minutes(int cam) {
    std::vector<int> out;
    const int first = (kClip % 86400) / 60;
    for (int m = first; m < first + kClipSeconds / 60; ++m)
      if (core->m_dayMap[cam * 1440 + m]) out.push_back(m - first);
    return out;
  }
  // The time of camera `cam`'s first picture at or after `from`, as a query
  // step finds it; 0 when none.
  LONG firstPicture(int cam, LONG from) {
    for (int c = 0; c < searchcore::kMaxCameras; ++c) core->VisibleOffCam(c);
    core->VisibleOnCam(cam);
    // The core's notices reach the window through its own, in order.
    main.singles.clear();
    core->BeginQuery();
    core->SetPlaybackMode(searchcore::kModePlayFrom, from, 0, true);
    LONG t = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end && main.singles.empty()) {
      PumpMessages();
      if (main.singles.empty()) ::Sleep(2);
    }
    if (!main.singles.empty() && main.singles.front().first == 1) t = core->GetOSDData(cam)->time;
    core->EndQuery(0);
    return t;
  }
  // The pictures a clip copy of the whole clip takes, camera by camera: the
  // time of every picture the core hands the copy, all cameras visible.
  std::map<int, std::vector<LONG>> clipCopyPictures() {
    std::map<int, std::vector<LONG>> out;
    for (int c = 0; c < searchcore::kMaxCameras; ++c) core->VisibleOnCam(c);
    core->BeginClipCopy();
    int mode = searchcore::kModePlayFrom;
    LONG from = kClip;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      core->SetPlaybackMode(mode, from, 0, true);
      MSG m{};
      bool got = false;
      while (!got && std::chrono::steady_clock::now() < end) {
        if (::PeekMessageA(&m, main.m_hWnd, searchcore::kMsgClipVideo, searchcore::kMsgClipVideo, PM_REMOVE))
          got = true;
        else
          ::Sleep(1);
      }
      if (!got || m.wParam != 1) break;
      const IInxData* r = core->m_pClipVideo;
      if (r) out[r->GetCamID()].push_back(r->time);
      mode = searchcore::kModeNext;
      from = 0;
    }
    core->EndClipCopy();
    return out;
  }
  std::vector<std::string> boxes() {
    std::vector<std::string> out;
    for (const auto& b : vistrel::win32::messageBoxes()) out.push_back(b.text);
    return out;
  }

  vistrel::test::TempHome home_;
  vistrel::test::ResourceLibrary resources_;
  CWinApp app_{"Vistrel"};
  RefreshWindow main;
  std::vector<BYTE> frames_[4];
  BYTE* table_[4] = {};
  alignas(8) BYTE staging_[searchcore::kAudioStagingBytes] = {};
  std::unique_ptr<ISearchCore> core;
};

TEST_F(SectionDeletionRun, TheCamerasRangeLeavesTheDayMapAndPlayback) {
  openDay();
  ASSERT_EQ(minutes(1), (std::vector<int>{0, 1, 2, 3, 4}));
  ASSERT_EQ(firstPicture(1, kClip + 60), kClip + 60);
  // Camera 2 (index 1), minutes 1 to 3 of the clip.
  s_camera = 1;
  s_from = kClip + 60;
  s_to = kClip + 239;
  ::SetTimer(main.m_hWnd, 77, 10, answerDeletionDialog);
  RunSectionDeletion(&main);
  EXPECT_EQ(boxes(), (std::vector<std::string>{"정말로 삭제하시겠습니까?"}));
  EXPECT_EQ(main.refreshes, 1);
  openDay();
  EXPECT_EQ(minutes(1), (std::vector<int>{0, 4}));
  for (int cam : {0, 2}) EXPECT_EQ(minutes(cam), (std::vector<int>{0, 1, 2, 3, 4})) << cam;
  EXPECT_EQ(firstPicture(1, kClip + 60), kClip + 240);
  EXPECT_EQ(firstPicture(0, kClip + 60), kClip + 60);

  // A clip copy of the clip: camera 2 has nothing in the range and all its
  // other pictures, the other cameras every picture the recording made.
  searchcore::store::Manifest made;
  std::string error;
  const auto text = exporttest::readHost(exporttest::host("D:\\manifest.txt"));
  ASSERT_TRUE(searchcore::store::Manifest::Parse(std::string(text.begin(), text.end()), &made, &error)) << error;
  const auto pictures = clipCopyPictures();
  for (const auto& f : made.frames) {
    SCOPED_TRACE("camera " + std::to_string(f.camera + 1));
    const auto it = pictures.find(f.camera);
    ASSERT_NE(it, pictures.end());
    const std::vector<LONG>& times = it->second;
    const auto inRange = std::count_if(times.begin(), times.end(), [](LONG t) { return t >= s_from && t <= s_to; });
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times.front(), f.first);
    EXPECT_EQ(times.back(), f.last);
    if (f.camera == 1) {
      EXPECT_EQ(inRange, 0);
      EXPECT_EQ(times.size(), f.count - 180 * 5);  // three minutes at 5 pictures a second
    } else {
      EXPECT_EQ(times.size(), f.count);
    }
  }
}

TEST_F(SectionDeletionRun, ABankTheRecorderHoldsStaysAndTheUserIsTold) {
  openDay();
  const auto before = exporttest::readHost(exporttest::host("D:\\KTBANK\\00000.iix"));
  HANDLE held = ::CreateFileA("D:\\KTBANK\\00000.iix", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  s_camera = 0;
  s_from = kClip;
  s_to = kClip + 100;
  ::SetTimer(main.m_hWnd, 77, 10, answerDeletionDialog);
  RunSectionDeletion(&main);
  ::CloseHandle(held);
  const auto texts = boxes();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1],
            "현재 녹화에 사용중인 DB에 존재하는 일부 구간을 삭제하지 못하였습니다.\r\n잠시 후 다시 시도해주십시오.");
  EXPECT_EQ(main.refreshes, 1);
  EXPECT_TRUE(exporttest::readHost(exporttest::host("D:\\KTBANK\\00000.iix")) == before);
}

}  // namespace

}  // namespace section_delete_test
