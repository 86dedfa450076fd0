// The main window on the fake core for the playback handler tests: a real
// window from the program's resource library, so that what the handlers post
// can be read from its queue, and every call of the core recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "program_base/AppVersion.h"
#include "mainwnd/VistrelDlg.h"
#include "searchcore/FakeSearchCore.h"
#include "test_home.h"
#include "win32/crt.h"
#include "win32/kernel.h"
#include "win32/paths.h"
#include "win32/user.h"
#include "local_time.h"

namespace playback_test {

using vistrel::test::LocalTime;

struct Posted {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class PlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The main window keeps its settings file in the current directory: the
    // test's own drive C, never the folder the tests were started in.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    saved_ = g_appVersion;
    std::string bin;
    vistrel::win32::toWindowsPath(VISTREL_BIN_DIR, bin);
    previous_ = AfxGetResourceHandle();
    library_ = LoadLibraryA((bin + "\\VistrelRes.dll").c_str());
    AfxSetResourceHandle(library_);
    dlg = std::make_unique<CVistrelDlg>();
    ASSERT_TRUE(dlg->Create(CVistrelDlg::IDD, nullptr));
    core = std::make_unique<searchcore::FakeSearchCore>(dlg->m_hWnd);
    g_pSearchCore = core.get();
    dlg->OpenPlaybackSession();
    g_appVersion.m_nCameraCount = 16;
    vistrel::win32::clearMessageBoxes();
    // The start-up's own request to open the source at the first paint is
    // taken away, so that what a test reads from the queue is what the
    // handlers under test posted.
    Take();
    dlg->m_playback->m_nRequestKind = 0;
  }
  void TearDown() override {
    g_pSearchCore = nullptr;
    if (dlg && dlg->m_hWnd) dlg->DestroyWindow();
    dlg.reset();
    core.reset();
    g_appVersion = saved_;
    AfxSetResourceHandle(previous_);
    if (library_) FreeLibrary(library_);
    if (clock_) vistrel::win32::setClock(nullptr);
  }
  // What was posted to the main window since the last take, in order.
  std::vector<Posted> Take() {
    std::vector<Posted> out;
    MSG m;
    // A paint is generated for as long as the window is invalid: validate it
    // rather than take it again and again.
    for (int n = 0; n < 100000 && PeekMessageA(&m, dlg->m_hWnd, 0, 0, PM_REMOVE); ++n) {
      if (m.message == WM_PAINT) ValidateRect(dlg->m_hWnd, nullptr);
      if (m.message >= WM_USER || m.message == WM_COMMAND) out.push_back({m.message, m.wParam, m.lParam});
    }
    return out;
  }
  static int CountOf(const std::vector<Posted>& posted, UINT message) {
    int n = 0;
    for (const Posted& p : posted) n += p.message == message;
    return n;
  }
  vistrel::win32::FakeClock& Clock() {
    if (!clock_) {
      clock_ = std::make_unique<vistrel::win32::FakeClock>(1000, 1'700'000'000'000);
      vistrel::win32::setClock(clock_.get());
    }
    return *clock_;
  }
  std::vector<long long> ModesSet() const {
    std::vector<long long> modes;
    for (const auto& c : core->callsTo("SetPlaybackMode")) modes.push_back(c.ints.at(0));
    return modes;
  }

  vistrel::test::TempHome home_;
  std::unique_ptr<CVistrelDlg> dlg;
  std::unique_ptr<searchcore::FakeSearchCore> core;

 private:
  CAppVersion saved_;
  HINSTANCE previous_ = nullptr;
  HINSTANCE library_ = nullptr;
  std::unique_ptr<vistrel::win32::FakeClock> clock_;
};

}  // namespace playback_test
