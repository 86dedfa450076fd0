// A hidden main window for core tests and the messages posted to it.
#pragma once

#include <vector>

#include "test_home.h"
#include "win32/user.h"

namespace vistrel::test {

struct Posted {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class MainWindowStandIn {
 public:
  MainWindowStandIn() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "CoreTestMain";
    RegisterClassA(&wc);
    hwnd_ = CreateWindowExA(0, "CoreTestMain", "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  ~MainWindowStandIn() { DestroyWindow(hwnd_); }
  HWND hwnd() const { return hwnd_; }
  // The core's messages (WM_USER and above) waiting in the queue, in order.
  std::vector<Posted> take() {
    std::vector<Posted> out;
    MSG m;
    while (PeekMessageA(&m, hwnd_, 0, 0, PM_REMOVE))
      if (m.message >= WM_USER) out.push_back({m.message, m.wParam, m.lParam});
    return out;
  }

 private:
  TempHome home_;
  HWND hwnd_ = nullptr;
};

}  // namespace vistrel::test
