// Fixtures of the window-class tests: resources registered as the program's
// own, a dialog that runs a script of steps inside its modal loop, and
// injected keys and clicks on the headless desktop.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "afxcmn.h"
#include "afxwin.h"
#include "desktop/desktop.h"
#include "test_home.h"

namespace mfc_wnd_test {

constexpr UINT kStep = WM_APP + 91;

inline void key(unsigned vk, unsigned modifiers = 0) {
  vistrel::desktop::InputEvent e;
  e.kind = vistrel::desktop::InputEvent::KeyDown;
  e.vk = vk;
  e.modifiers = modifiers;
  vistrel::desktop::desktop().inject(e);
  e.kind = vistrel::desktop::InputEvent::KeyUp;
  vistrel::desktop::desktop().inject(e);
}

// A left click at the centre of a window.
inline void click(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  vistrel::desktop::InputEvent e;
  e.x = (r.left + r.right) / 2;
  e.y = (r.top + r.bottom) / 2;
  e.kind = vistrel::desktop::InputEvent::MouseMove;
  vistrel::desktop::desktop().inject(e);
  e.button = 0;
  e.kind = vistrel::desktop::InputEvent::ButtonDown;
  vistrel::desktop::desktop().inject(e);
  e.kind = vistrel::desktop::InputEvent::ButtonUp;
  vistrel::desktop::desktop().inject(e);
}

// A dialog whose steps run one after the other inside its own loop: each
// step is posted behind the input and messages the previous one queued.
class ScriptedDialog : public CDialog {
 public:
  using Step = std::function<void(ScriptedDialog&)>;
  explicit ScriptedDialog(UINT id, CWnd* parent = nullptr) : CDialog(id, parent) {}
  std::deque<Step> steps;
  int initCalls = 0;

  BOOL OnInitDialog() override {
    ++initCalls;
    const BOOL r = CDialog::OnInitDialog();
    PostMessage(kStep);
    return r;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kStep) return CDialog::WindowProc(message, wParam, lParam);
    if (steps.empty()) return 0;
    Step s = std::move(steps.front());
    steps.pop_front();
    s(*this);
    if (m_hWnd) PostMessage(kStep);
    return 0;
  }
};

class WndTest : public ::testing::Test {
 protected:
  void TearDown() override {
    vistrel::win32::setMessageBoxScript(nullptr);
    vistrel::win32::destroyThreadWindows();
    vistrel::win32::res::registerProgramResources(nullptr, 0);
    AfxSetResourceHandle(nullptr);
  }
  // Resources (type, id, data) registered as the program's own.
  void resources(const std::vector<vistrel::win32::res::Entry>& entries) {
    pack_ = vistrel::win32::res::writePack(entries);
    vistrel::win32::res::registerProgramResources(pack_.data(), pack_.size());
  }
  static vistrel::win32::res::Entry dialogEntry(int id, const std::string& text) {
    return {5, static_cast<std::uint32_t>(id), "", {text.begin(), text.end()}};
  }
  static vistrel::win32::res::Entry stringEntry(int id, const std::string& text) {
    return {6, static_cast<std::uint32_t>(id), "", {text.begin(), text.end()}};
  }
  // Dispatches what the queue holds now (through PreTranslateMessage).
  static void pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      if (AfxGetApp() && AfxGetApp()->PreTranslateMessage(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  vistrel::test::TempHome home_;
  std::vector<unsigned char> pack_;
};

}  // namespace mfc_wnd_test
