// A main window made on the test's own thread, as start-up makes it: the
// program's resource library, an edition record, the edition's layout table
// and a fake search core in place of the real one.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "mainwnd/VistrelDlg.h"
#include "searchcore/FakeSearchCore.h"
#include "searchcore/IRegistry.h"
#include "test_home.h"
#include "win32/paths.h"

namespace mainwnd_test {

using searchcore::FakeSearchCore;

// The fake core start-up makes next, and what it does to it first.
inline FakeSearchCore* g_fake = nullptr;
inline std::function<void(FakeSearchCore&)> g_prepareCore;

// The calls the last core saw, taken when it was deleted.
inline std::vector<std::string> g_callsAtEnd;

struct FixtureCore : FakeSearchCore {
  using FakeSearchCore::FakeSearchCore;
  ~FixtureCore() override { g_callsAtEnd = callNames(); }
};

inline ISearchCore* MakeFakeCore(HWND window) {
  g_fake = new FixtureCore(window);
  if (g_prepareCore) g_prepareCore(*g_fake);
  return g_fake;
}

inline void SetOrno(const char* name, DWORD value) {
  IRegistry registry(0, true);
  ASSERT_TRUE(registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true));
  registry.Set(name, value);
  registry.Close();
}

inline bool ReadOrno(const char* name, DWORD& value) {
  IRegistry registry(0, true);
  if (!registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true)) return false;
  const bool read = registry.Query(name, &value);
  registry.Close();
  return read;
}

inline void Pump(int rounds = 20) {
  MSG msg;
  for (int i = 0; i < rounds; ++i)
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
}

// A top-level window with a title, standing in for one of the recorder's
// own programs.
struct PeerWindow {
  HWND hwnd = nullptr;
  explicit PeerWindow(const char* title) {
    hwnd = CreateWindowExA(0, "STATIC", title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  ~PeerWindow() {
    if (hwnd) DestroyWindow(hwnd);
  }
};

class MainWindowTest : public ::testing::Test {
 protected:
  vistrel::test::TempHome home;
  HINSTANCE previousResources = AfxGetResourceHandle();
  HINSTANCE library = nullptr;
  CAppVersion savedVersion = g_appVersion;
  std::unique_ptr<CVistrelDlg> dlg;
  // The edition's layout; editions set their flags before Start.
  int layoutId = 0;

  void SetUp() override {
    std::string bin;
    vistrel::win32::toWindowsPath(VISTREL_BIN_DIR, bin);
    library = LoadLibraryA((bin + "\\VistrelRes.dll").c_str());
    ASSERT_NE(library, nullptr);
    AfxSetResourceHandle(library);
    SetCurrentDirectoryA("C:\\");
    g_appVersion = CAppVersion();
    g_appVersion.m_bFullScreenButton = true;
    g_appVersion.m_bBookmarks = true;
    g_appVersion.m_bEventButton = true;
    g_appVersion.m_bUndoButton = true;
    g_appVersion.m_nCameraCount = 16;
    CVistrelDlg::s_pfnCreateSearchCore = MakeFakeCore;
    g_prepareCore = nullptr;
  }

  void TearDown() override {
    Stop();
    g_appVersion = savedVersion;
    AfxSetResourceHandle(previousResources);
    if (library) FreeLibrary(library);
  }

  // A host path in the machine's drive C, the program's start directory here.
  std::string DriveC(const std::string& name) const { return home.path() + "/drive_c/" + name; }

  void Start(bool commandLine = false) {
    SelectLayout(layoutId);
    dlg = std::make_unique<CVistrelDlg>();
    dlg->m_bHasCommandLine = commandLine;
    ASSERT_TRUE(dlg->Create(CVistrelDlg::IDD, nullptr));
    ASSERT_NE(g_fake, nullptr);
  }

  void Stop() {
    if (dlg && dlg->m_hWnd) dlg->DestroyWindow();
    dlg.reset();
    g_fake = nullptr;
  }

  // Position of `name` in the core's calls, -1 when never called.
  int CallIndex(const std::string& name, int from = 0) const {
    auto names = g_fake->callNames();
    for (int i = from; i < static_cast<int>(names.size()); ++i)
      if (names[i] == name) return i;
    return -1;
  }

  static bool Enabled(CWnd& w) { return w.m_hWnd && w.IsWindowEnabled(); }
};

}  // namespace mainwnd_test
