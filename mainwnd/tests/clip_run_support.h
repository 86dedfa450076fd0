// Shared pieces of the whole clip copy runs: a program run from outside
// with its output, the lines of a text, the player built beside the
// program, a window that takes a core's notices without answering them, and
// the main window the copies run in.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "export/ClipCopyDlg.h"
#include "export/SaveReelbox.h"
#include "export_support.h"
#include "mainwnd/VistrelDlg.h"
#include "searchcore/FakeSearchCore.h"
#include "test_home.h"
#include "win32/machine.h"
#include "win32/paths.h"
#include "win32/user.h"

namespace cliprun {

struct ProgramRun {
  int code;
  std::string out;
};
inline ProgramRun RunCommand(const std::string& command) {
  std::FILE* p = ::popen((command + " </dev/null 2>&1").c_str(), "r");
  std::string out;
  char buf[4096];
  while (p && std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = p ? ::pclose(p) : -1;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  return lines;
}

inline std::string PlayerPath() { return std::string(VISTREL_BIN_DIR) + "/Reelbox.exe"; }

// A listing line of a picture.
inline bool IsPictureLine(const std::string& line) {
  return line.rfind("key ", 0) == 0 || line.rfind("dependent ", 0) == 0;
}

inline LRESULT CALLBACK Quiet(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return DefWindowProcA(hwnd, msg, w, l); }

// The main window with its resources, started on a scriptable core; the
// clip copies run on real cores the runs open (`NewCore`, `WaitForDates`).
// Message boxes are kept in `boxes` and a Yes/No one answered with `answer`.
class MainWindowRun : public ::testing::Test {
 protected:
  using ChooseFile = std::function<int(const CString&, CString&)>;

  // Called from SetUp: check HasFatalFailure() after it.
  void StartWindow(const char* quietClass) {
    std::string bin;
    vistrel::win32::toWindowsPath(VISTREL_BIN_DIR, bin);
    previous = AfxGetResourceHandle();
    library = LoadLibraryA((bin + "\\VistrelRes.dll").c_str());
    AfxSetResourceHandle(library);
    savedFactory = CVistrelDlg::s_pfnCreateSearchCore;
    CVistrelDlg::s_pfnCreateSearchCore = [](HWND window) -> ISearchCore* {
      return new searchcore::FakeSearchCore(window);
    };
    dlg = std::make_unique<CVistrelDlg>();
    ASSERT_TRUE(dlg->Create(CVistrelDlg::IDD, nullptr));
    startCore.reset(g_pSearchCore);
    // A source opens against a quiet window; the clip copy's notices then
    // go to the main window.
    WNDCLASSA wc{};
    wc.lpfnWndProc = Quiet;
    wc.lpszClassName = quietClass;
    RegisterClassA(&wc);
    quiet = CreateWindowExA(0, quietClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    saved = g_appVersion;
    g_appVersion.m_nCameraCount = 16;
    vistrel::win32::setMessageBoxScript([this](const vistrel::win32::MessageBoxRecord& box) {
      boxes.push_back(box.text);
      return (box.type & MB_YESNO) ? answer : IDOK;
    });
    ASSERT_TRUE(vistrel::win32::toWindowsPath(PlayerPath(), playerWin));
  }
  // From TearDown: CloseWindow, then the run's own cores go, then StopWindow.
  void CloseWindow() {
    vistrel::win32::setMessageBoxScript(nullptr);
    g_pSearchCore = nullptr;
    if (dlg && dlg->m_hWnd) dlg->DestroyWindow();
    dlg.reset();
  }
  void StopWindow() {
    startCore.reset();
    CVistrelDlg::s_pfnCreateSearchCore = savedFactory;
    DestroyWindow(quiet);
    g_appVersion = saved;
    AfxSetResourceHandle(previous);
    if (library) FreeLibrary(library);
  }

  // A core on the run's frame table, its search begun, notices to the quiet
  // window until `WaitForDates` hands it to the main window.
  std::unique_ptr<ISearchCore> NewCore() {
    for (int i = 0; i < 3; ++i) frames[i].assign(searchcore::kFrameEntryBytes, 0);
    frames[3].assign(searchcore::kZoomEntryBytes, 0);
    for (int i = 0; i < 4; ++i) table[i] = frames[i].data();
    auto core = std::make_unique<ISearchCore>(quiet);
    core->BeginSearch(table, staging, 1);
    return core;
  }
  // Pumps until the core's asked dates are ready (the notices of other
  // windows dispatched, the core's own kept in `seen`), then points the
  // core's notices at the main window. False when the bound passed first.
  bool WaitForDates(ISearchCore& core, std::chrono::seconds bound, std::vector<std::string>* seen = nullptr) {
    bool ready = false;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!ready && std::chrono::steady_clock::now() < deadline) {
      MSG m;
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == searchcore::kMsgDatesReady) ready = true;
        if (seen && m.message >= WM_USER && m.message < WM_USER + 2000)
          seen->push_back(std::to_string(m.message - WM_USER) + "/" + std::to_string(m.wParam));
        if (m.hwnd != quiet) DispatchMessageA(&m);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (ready) core.m_hMainWnd = dlg->m_hWnd;
    return ready;
  }

  // One clip copy of cameras 1 and 2 through g_pSearchCore, the clip dialog
  // set up further by `setUp` (range, audio, text-in), into the file
  // `chooser` names; `during` runs on each turn of the pump (a Stop, say).
  // False when it did not end, its queue quiet, within `bound`.
  bool RunClipCopy(const std::function<void(CSaveReelboxDlg&)>& setUp, const ChooseFile& chooser,
                   std::chrono::seconds bound, const std::function<void()>& during = nullptr) {
    CSaveReelboxDlg clip(dlg.get());
    if (!clip.Create(CSaveReelboxDlg::IDD, dlg.get())) return false;
    // The dialog's own notice that no player lies beside the test program.
    boxes.clear();
    clip.m_pMainDlg = dlg.get();
    for (int c = 0; c < 2; ++c) {
      clip.m_bCameraSelected[c] = true;
      clip.m_nSelectedCameras[c] = c;
    }
    clip.m_nSelectedCount = 2;
    clip.m_nPlayerSize = static_cast<int>(std::filesystem::file_size(PlayerPath()));
    setUp(clip);
    clip.m_bRunning = true;
    CSaveReelbox writer;
    writer.m_strPlayerPath = playerWin.c_str();
    writer.SetDialog(&clip, dlg->m_hWnd);
    dlg->m_pClipDlg = &clip;
    dlg->m_pClipWriter = &writer;
    dlg->m_clipRun.m_chooseClipFile = chooser;
    dlg->PostMessage(WM_USER + 18, 0, 0);
    bool ended = false;
    const auto until = std::chrono::steady_clock::now() + bound;
    int idle = 0;
    while (std::chrono::steady_clock::now() < until) {
      MSG m;
      bool any = false;
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&m);
        any = true;
      }
      if (during) during();
      idle = any ? 0 : idle + 1;
      if (!clip.m_bRunning && !dlg->m_bRemoteClipActive && idle > 200 && writer.WaitForPreallocation(0)) {
        ended = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    writer.SetDialog(nullptr, nullptr);
    dlg->m_pClipDlg = nullptr;
    dlg->m_pClipWriter = nullptr;
    dlg->m_clipRun.m_chooseClipFile = nullptr;
    clip.DestroyWindow();
    return ended;
  }
  // A chooser that names `file`.
  static ChooseFile Naming(const std::string& file) {
    return [file](const CString&, CString& path) {
      path = file.c_str();
      return 1;
    };
  }

  // The player's listing of a clip.
  ProgramRun List(const std::string& windowsFile) {
    return RunCommand("'" + PlayerPath() + "' --list '" + exporttest::host(windowsFile) + "'");
  }

  vistrel::test::TempHome home;
  HMODULE library = nullptr;
  HINSTANCE previous = nullptr;
  std::unique_ptr<CVistrelDlg> dlg;
  HWND quiet = nullptr;
  std::vector<BYTE> frames[4];
  BYTE* table[4] = {};
  alignas(8) BYTE staging[searchcore::kAudioStagingBytes] = {};
  std::unique_ptr<ISearchCore> startCore;
  decltype(CVistrelDlg::s_pfnCreateSearchCore) savedFactory = nullptr;
  CAppVersion saved;
  std::vector<std::string> boxes;
  int answer = IDYES;
  std::string playerWin;
};

}  // namespace cliprun
