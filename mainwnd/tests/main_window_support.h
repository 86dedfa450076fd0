// A main window made from the program's resource library, with the
// scriptable core as the program's search core, and peers on the desktop
// bus standing for the host program and the recorder's programs.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "mainwnd/VistrelDlg.h"
#include "pipe_peer.h"
#include "searchcore/FakeSearchCore.h"
#include "test_home.h"
#include "win32/paths.h"

namespace mainwnd_test {

// Messages a peer window received, as "post <msg> <wParam> <lParam>".
struct PeerMessage {
  UINT msg;
  unsigned long long wParam;
  long long lParam;
  bool operator==(const PeerMessage& o) const { return msg == o.msg && wParam == o.wParam && lParam == o.lParam; }
};

inline std::ostream& operator<<(std::ostream& os, const PeerMessage& m) {
  return os << "WM_USER+" << (m.msg - WM_USER) << "(" << m.wParam << ", " << m.lParam << ")";
}

// A window of another process with the given title that logs every message
// from WM_USER up.
class Peer {
 public:
  Peer(const vistrel::test::TempHome& home, const std::string& title)
      : log_(home.path() + "/peer-" + std::to_string(counter()++) + ".log"),
        process_("bus_winpeer", {title, "VistrelTestPeer", log_}) {
    const std::string ready = process_.readLine();
    std::istringstream in(ready);
    std::string word;
    unsigned long long h = 0;
    in >> word >> h;
    EXPECT_EQ(word, "ready");
    hwnd_ = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(h));
  }
  HWND hwnd() const { return hwnd_; }
  // What arrived so far.
  std::vector<PeerMessage> received() const {
    std::vector<PeerMessage> out;
    std::ifstream in(log_);
    std::string kind;
    PeerMessage m{};
    while (in >> kind >> m.msg >> m.wParam >> m.lParam) out.push_back(m);
    return out;
  }
  // Waits until `count` messages arrived (bounded), then a little longer for
  // any that should not come.
  std::vector<PeerMessage> waitFor(size_t count, int settleMs = 150) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (received().size() < count && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    return received();
  }
  void clear() const { std::ofstream(log_, std::ios::trunc); }
  void end() { process_.kill(); }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::string log_;
  vistrel::test::PipePeer process_;
  HWND hwnd_ = nullptr;
};

// The scriptable core start-up makes for the hosted window.
inline searchcore::FakeSearchCore* g_hostedCore = nullptr;

class HostedMainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string bin;
    vistrel::win32::toWindowsPath(VISTREL_BIN_DIR, bin);
    previous_ = AfxGetResourceHandle();
    library_ = LoadLibraryA((bin + "\\VistrelRes.dll").c_str());
    ASSERT_NE(library_, nullptr);
    AfxSetResourceHandle(library_);
    savedEdition_ = g_appVersion;
    Edition();
    savedFactory_ = CVistrelDlg::s_pfnCreateSearchCore;
    // The edition's layout gives the video surfaces their place; start-up
    // makes its core through the factory, so the test holds the one core.
    SelectLayout(0);
    CVistrelDlg::s_pfnCreateSearchCore = [](HWND window) -> ISearchCore* {
      return g_hostedCore = new searchcore::FakeSearchCore(window);
    };
    ASSERT_TRUE(dlg.Create(CVistrelDlg::IDD, nullptr));
    core.reset(g_hostedCore);
    g_hostedCore = nullptr;
    ASSERT_EQ(g_pSearchCore, core.get());
    core->clearCalls();
  }
  void TearDown() override {
    vistrel::win32::setMessageBoxScript(nullptr);
    g_pSearchCore = nullptr;
    if (dlg.m_hWnd) dlg.DestroyWindow();
    core.reset();
    CVistrelDlg::s_pfnCreateSearchCore = savedFactory_;
    g_appVersion = savedEdition_;
    AfxSetResourceHandle(previous_);
    if (library_) FreeLibrary(library_);
  }
  // Edition flags the window is made with; the window is made after this.
  virtual void Edition() {}
  // Messages of `message` the main window has queued for itself.
  std::vector<MSG> queuedFor(UINT message) {
    std::vector<MSG> out;
    MSG msg;
    while (PeekMessageA(&msg, dlg.m_hWnd, message, message, PM_REMOVE)) out.push_back(msg);
    return out;
  }

  vistrel::test::TempHome home;
  CVistrelDlg dlg;
  std::unique_ptr<searchcore::FakeSearchCore> core;

 private:
  HINSTANCE previous_ = nullptr, library_ = nullptr;
  CAppVersion savedEdition_;
  ISearchCore* (*savedFactory_)(HWND) = nullptr;
};

}  // namespace mainwnd_test
