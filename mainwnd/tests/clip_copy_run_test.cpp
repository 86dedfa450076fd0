// A whole local clip copy of the main window through the real search core on
// a written bank store: both passes, the pre-allocated file, the player at
// its head, and at the part limit the split into X.exe, X_1.exe, ... whose
// listings together cover the one-file clip's listing without a gap.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "clip_run_support.h"
#include "export/tests/export_support.h"
#include "mainwnd/VistrelDlg.h"
#include "orno/clip_open.h"
#include "searchcore/FakeSearchCore.h"
#include "searchcore/store/store_writer.h"
#include "test_home.h"
#include "win32/machine.h"
#include "win32/paths.h"
#include "win32/user.h"

namespace {

using namespace std::chrono_literals;
constexpr std::int32_t kStart = 1'700'006'400 + 9 * 3600;
constexpr int kSeconds = 20;

// Two cameras over kSeconds: two 60 KB pictures a second each (a key
// picture every second), one audio block a second of camera 0.
int WriteStore(const std::string& folder) {
  std::minstd_rand rng(11);
  searchcore::store::StoreWriter w;
  searchcore::store::StoreTitles titles;
  for (int c = 0; c < 32; ++c) titles.cameras[c] = "Camera " + std::to_string(c + 1);
  if (!w.Create(folder, titles, 4)) return 0;
  int pictures = 0;
  for (int s = 0; s < kSeconds; ++s) {
    std::vector<std::uint8_t> sound(4000);
    for (auto& b : sound) b = static_cast<std::uint8_t>(rng());
    IInxFrameFields a;
    a.SetCamera(0);
    a.kindByte = kFrameKindAudio;
    if (!w.Append(a, kStart + s, 0, sound.data(), sound.size())) return 0;
    for (int half = 0; half < 2; ++half)
      for (int c = 0; c < 2; ++c) {
        std::vector<std::uint8_t> p(4 + 60000);
        searchcore::store::MakePictureHead(176, 144, p.data());
        for (std::size_t i = 4; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(rng());
        IInxFrameFields f;
        f.SetCamera(c);
        f.kindByte = half ? kFrameKindDependent : kFrameKindKey;
        f.sizeCode = 14;
        if (!w.Append(f, kStart + s, static_cast<std::uint8_t>(half * 125 + c), p.data(), p.size())) return 0;
        ++pictures;
      }
  }
  return w.Finish() ? pictures : 0;
}

using cliprun::Lines;
using cliprun::PlayerPath;
using cliprun::ProgramRun;
using cliprun::Quiet;
using cliprun::RunCommand;

}  // namespace

class ClipCopyRun : public ::testing::Test {
 protected:
  void SetUp() override {
    disk = std::filesystem::path(home.path()) / "diskD";
    std::filesystem::create_directories(disk);
    setenv("VISTREL_DRIVE_D", disk.c_str(), 1);
    vistrel::win32::resetMachine();
    pictures = WriteStore("D:\\KTBANK");
    ASSERT_GT(pictures, 0);
    std::string bin;
    vistrel::win32::toWindowsPath(VISTREL_BIN_DIR, bin);
    previous = AfxGetResourceHandle();
    library = LoadLibraryA((bin + "\\VistrelRes.dll").c_str());
    AfxSetResourceHandle(library);
    // The window starts on a scriptable core; the copy runs on a real one.
    savedFactory = CVistrelDlg::s_pfnCreateSearchCore;
    CVistrelDlg::s_pfnCreateSearchCore = [](HWND window) -> ISearchCore* {
      return new searchcore::FakeSearchCore(window);
    };
    dlg = std::make_unique<CVistrelDlg>();
    ASSERT_TRUE(dlg->Create(CVistrelDlg::IDD, nullptr));
    startCore.reset(g_pSearchCore);
    // The source opens against a quiet window; the clip copy's notices then
    // go to the main window.
    WNDCLASSA wc{};
    wc.lpfnWndProc = Quiet;
    wc.lpszClassName = "ClipCopyRunQuiet";
    RegisterClassA(&wc);
    quiet = CreateWindowExA(0, "ClipCopyRunQuiet", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < 3; ++i) frames[i].assign(searchcore::kFrameEntryBytes, 0);
    frames[3].assign(searchcore::kZoomEntryBytes, 0);
    for (int i = 0; i < 4; ++i) table[i] = frames[i].data();
    core = std::make_unique<ISearchCore>(quiet);
    core->BeginSearch(table, staging, 1);
    core->SetLoadDrive("D", "E");
    ASSERT_TRUE(core->ReqRecDates(searchcore::kDatesLocal, 0));
    bool ready = false;
    std::vector<std::string> seen;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!ready && std::chrono::steady_clock::now() < deadline) {
      MSG m;
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == searchcore::kMsgDatesReady) ready = true;
        if (m.message >= WM_USER && m.message < WM_USER + 2000)
          seen.push_back(std::to_string(m.message - WM_USER) + "/" + std::to_string(m.wParam));
        if (m.hwnd != quiet) DispatchMessageA(&m);
      }
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(ready) << ::testing::PrintToString(seen);
    core->m_hMainWnd = dlg->m_hWnd;
    g_pSearchCore = core.get();
    saved = g_appVersion;
    g_appVersion.m_nCameraCount = 16;
    vistrel::win32::setMessageBoxScript([this](const vistrel::win32::MessageBoxRecord& box) {
      boxes.push_back(box.text);
      return (box.type & MB_YESNO) ? answer : IDOK;
    });
    std::filesystem::create_directories(disk / "clips");
    ASSERT_TRUE(vistrel::win32::toWindowsPath(PlayerPath(), playerWin));
  }
  void TearDown() override {
    vistrel::win32::setMessageBoxScript(nullptr);
    g_pSearchCore = nullptr;
    if (dlg && dlg->m_hWnd) dlg->DestroyWindow();
    dlg.reset();
    core.reset();
    startCore.reset();
    CVistrelDlg::s_pfnCreateSearchCore = savedFactory;
    DestroyWindow(quiet);
    g_appVersion = saved;
    AfxSetResourceHandle(previous);
    if (library) FreeLibrary(library);
    unsetenv("VISTREL_DRIVE_D");
    vistrel::win32::resetMachine();
  }

  // Runs one clip copy of the whole store into `file`; false when it did not
  // end within the bound.
  bool CopyClip(const char* file, int partLimitMB) {
    CSaveReelboxDlg clip(dlg.get());
    if (!clip.Create(CSaveReelboxDlg::IDD, dlg.get())) return false;
    // The dialog's own notice that no player lies beside the test program.
    boxes.clear();
    clip.m_pMainDlg = dlg.get();
    clip.m_dtBegin = COleDateTime(static_cast<time_t>(kStart));
    clip.m_dtEnd = COleDateTime(static_cast<time_t>(kStart + kSeconds - 1));
    clip.m_bAudio = true;
    for (int c = 0; c < 2; ++c) {
      clip.m_bCameraSelected[c] = true;
      clip.m_nSelectedCameras[c] = c;
    }
    clip.m_nSelectedCount = 2;
    clip.m_nPlayerSize = static_cast<int>(std::filesystem::file_size(PlayerPath()));
    clip.m_bRunning = true;
    CSaveReelbox writer;
    writer.m_strPlayerPath = playerWin.c_str();
    writer.SetDialog(&clip, dlg->m_hWnd);
    dlg->m_pClipDlg = &clip;
    dlg->m_pClipWriter = &writer;
    dlg->m_nClipPartLimitMB = partLimitMB;
    dlg->m_chooseClipFile = [file](const CString&, CString& path) {
      path = file;
      return 1;
    };
    dlg->PostMessage(WM_USER + 18, 0, 0);
    // Until the copy has ended and the queue is quiet, at most 60 s.
    bool ended = false;
    const auto until = std::chrono::steady_clock::now() + 60s;
    int idle = 0;
    while (std::chrono::steady_clock::now() < until) {
      MSG m;
      bool any = false;
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&m);
        any = true;
      }
      idle = any ? 0 : idle + 1;
      if (!clip.m_bRunning && idle > 200 && writer.WaitForPreallocation(0)) {
        ended = true;
        break;
      }
      std::this_thread::sleep_for(1ms);
    }
    writer.SetDialog(nullptr, nullptr);
    dlg->m_pClipDlg = nullptr;
    dlg->m_pClipWriter = nullptr;
    clip.DestroyWindow();
    return ended;
  }

  ProgramRun List(const std::string& windowsFile) {
    return RunCommand("'" + PlayerPath() + "' --list '" + exporttest::host(windowsFile) + "'");
  }

  vistrel::test::TempHome home;
  std::filesystem::path disk;
  int pictures = 0;
  HMODULE library = nullptr;
  HINSTANCE previous = nullptr;
  std::unique_ptr<CVistrelDlg> dlg;
  HWND quiet = nullptr;
  std::vector<BYTE> frames[4];
  BYTE* table[4] = {};
  alignas(8) BYTE staging[searchcore::kAudioStagingBytes] = {};
  std::unique_ptr<ISearchCore> core;
  std::unique_ptr<ISearchCore> startCore;
  decltype(CVistrelDlg::s_pfnCreateSearchCore) savedFactory = nullptr;
  CAppVersion saved;
  std::vector<std::string> boxes;
  int answer = IDYES;
  std::string playerWin;
};

TEST_F(ClipCopyRun, OneFileHoldsEveryPictureBehindThePlayer) {
  ASSERT_TRUE(CopyClip("D:\\clips\\whole.exe", 2043));
  EXPECT_EQ(boxes, (std::vector<std::string>{"The clip copy has finished."}));
  const auto bytes = exporttest::readHost(exporttest::host("D:\\clips\\whole.exe"));
  const auto player = exporttest::readHost(PlayerPath());
  ASSERT_GT(bytes.size(), player.size());
  EXPECT_EQ(bytes.size() % 65536, 0u);
  EXPECT_TRUE(std::equal(player.begin(), player.end(), bytes.begin()));
  const ProgramRun run = List("D:\\clips\\whole.exe");
  ASSERT_EQ(run.code, 0) << run.out;
  int listed = 0, sounds = 0;
  for (const std::string& line : Lines(run.out)) {
    listed += line.rfind("key ", 0) == 0 || line.rfind("dependent ", 0) == 0;
    sounds += line.rfind("audio ", 0) == 0;
  }
  EXPECT_EQ(listed, pictures) << run.out.substr(0, 2000);
  EXPECT_GT(sounds, 0) << run.out.substr(0, 2000);
}

TEST_F(ClipCopyRun, AtThePartLimitYesSplitsIntoNumberedPartsWithoutAGap) {
  ASSERT_TRUE(CopyClip("D:\\clips\\whole.exe", 2043));
  const ProgramRun whole = List("D:\\clips\\whole.exe");
  ASSERT_EQ(whole.code, 0) << whole.out;
  const std::uint64_t wholeSize = std::filesystem::file_size(exporttest::host("D:\\clips\\whole.exe"));
  // The player and the storage's fixed parts take most of the clip: a limit
  // a little below the whole clip leaves room for part of its pictures.
  const int limit = static_cast<int>(wholeSize >> 20) - 1;
  boxes.clear();
  answer = IDYES;
  ASSERT_TRUE(CopyClip("D:\\clips\\X.exe", limit));
  std::vector<std::string> parts{"D:\\clips\\X.exe"};
  for (int n = 1; exporttest::existsWin("D:\\clips\\X_" + std::to_string(n) + ".exe"); ++n)
    parts.push_back("D:\\clips\\X_" + std::to_string(n) + ".exe");
  ASSERT_GE(parts.size(), 2u) << "limit " << limit << " MB";
  std::vector<std::string> joined;
  std::uint32_t firstMask = 0;
  std::vector<std::string> firstTitles;
  for (const std::string& part : parts) {
    EXPECT_EQ(std::filesystem::file_size(exporttest::host(part)) % 65536, 0u) << part;
    // Each part's header names the copy's cameras and their titles.
    {
      Orno::ClipFileReader reader;
      ASSERT_EQ(reader.open(part.c_str()), Orno::ClipFileReader::Status::ok) << part;
      std::vector<std::string> titles;
      for (const auto& t : reader.header.titles) titles.emplace_back(t, strnlen(t, sizeof t));
      if (part == parts.front()) {
        firstMask = reader.header.cameraMask;
        firstTitles = titles;
        EXPECT_NE(firstMask, 0u);
      }
      EXPECT_EQ(reader.header.cameraMask, firstMask) << part;
      EXPECT_EQ(titles, firstTitles) << part;
      reader.close();
    }
    const ProgramRun run = List(part);
    ASSERT_EQ(run.code, 0) << part << run.out;
    for (const std::string& line : Lines(run.out))
      if (line.rfind("key ", 0) == 0 || line.rfind("dependent ", 0) == 0) joined.push_back(line);
  }
  // Every picture of the one file is in the parts, in order.
  std::size_t at = 0;
  for (const std::string& line : Lines(whole.out)) {
    if (line.rfind("key ", 0) != 0 && line.rfind("dependent ", 0) != 0) continue;
    while (at < joined.size() && joined[at] != line) ++at;
    ASSERT_LT(at, joined.size()) << "missing from the parts: " << line;
  }
}

TEST_F(ClipCopyRun, AtThePartLimitNoKeepsOneFileEndingBeforeTheFrame) {
  ASSERT_TRUE(CopyClip("D:\\clips\\whole.exe", 2043));
  const std::uint64_t wholeSize = std::filesystem::file_size(exporttest::host("D:\\clips\\whole.exe"));
  const int limit = static_cast<int>(wholeSize >> 20) - 1;
  boxes.clear();
  answer = IDNO;
  ASSERT_TRUE(CopyClip("D:\\clips\\Y.exe", limit));
  EXPECT_TRUE(exporttest::existsWin("D:\\clips\\Y.exe"));
  EXPECT_FALSE(exporttest::existsWin("D:\\clips\\Y_1.exe"));
  const ProgramRun run = List("D:\\clips\\Y.exe");
  ASSERT_EQ(run.code, 0) << run.out;
  int listed = 0;
  for (const std::string& line : Lines(run.out)) listed += line.rfind("key ", 0) == 0 || line.rfind("dependent ", 0) == 0;
  EXPECT_GT(listed, 0) << ::testing::PrintToString(boxes) << " limit " << limit;
  EXPECT_LT(listed, pictures);
}
