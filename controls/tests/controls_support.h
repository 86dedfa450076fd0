// Fixtures of the control tests: skin bitmaps registered as the program's
// resources, a host window that records what its children post, injected
// mouse input and pixels read from the composed screen.
#pragma once

#include <gtest/gtest.h>

#include <afxcmn.h>
#include <afxwin.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "skin_bitmaps.h"
#include "tests/support/test_home.h"
#include "win32/crt.h"
#include "win32/kernel.h"
#include "win32/resource.h"
#include "win32/user.h"
#include "local_time.h"

namespace controls_test {

inline LONG Local(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  return vistrel::test::LocalTime(y, m, d, h, mi, s);
}

inline vistrel::win32::res::Entry NamedBitmap(const std::string& name, std::vector<unsigned char> data) {
  return {2, 0, name, std::move(data)};
}

inline vistrel::win32::res::Entry StringEntry(int id, const std::string& text) {
  return {6, static_cast<std::uint32_t>(id), "", {text.begin(), text.end()}};
}

// A top-level window standing in for a control's parent: it records every
// WM_COMMAND and every message of `watched` it receives.
class HostWnd : public CWnd {
 public:
  struct Got {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  std::vector<Got> got;
  std::vector<UINT> watched;
  std::function<void(HDC, const RECT&)> paint;

  BOOL Make(int x, int y, int w, int h, const char* title = "Host") {
    return CreateEx(0, nullptr, title, WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr);
  }
  std::vector<Got> Commands() const {
    std::vector<Got> out;
    for (const Got& g : got)
      if (g.message == WM_COMMAND) out.push_back(g);
    return out;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    bool keep = message == WM_COMMAND;
    for (UINT m : watched) keep = keep || m == message;
    if (keep) got.push_back({message, wParam, lParam});
    if (message == WM_PAINT && paint) {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(m_hWnd, &ps);
      RECT r;
      ::GetClientRect(m_hWnd, &r);
      paint(dc, r);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    if (message == WM_ERASEBKGND && paint) return 1;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

inline void Inject(vistrel::desktop::InputEvent::Kind kind, int x, int y, int button = 0) {
  vistrel::desktop::InputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.button = button;
  vistrel::desktop::desktop().inject(e);
}

inline void Pump() {
  MSG msg;
  for (int guard = 0; guard < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
    if (msg.message == WM_QUIT) break;
    // As the program's modal loop does: the message's window and then each
    // of its parents may take the message first.
    bool taken = false;
    for (HWND h = msg.hwnd; h && !taken; h = GetParent(h)) {
      CWnd* target = CWnd::FromHandlePermanent(h);
      taken = target && target->PreTranslateMessage(&msg);
    }
    if (taken) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// The composed screen's pixel at a screen point, as a COLORREF.
inline COLORREF ScreenPixel(int x, int y) {
  vistrel::desktop::Surface s;
  vistrel::desktop::desktop().compose(s);
  const std::uint32_t rgb = s.pixel(x, y);
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// The pixel of a window's client point on the screen.
inline COLORREF ClientPixel(HWND h, int x, int y) {
  POINT p{x, y};
  ClientToScreen(h, &p);
  return ScreenPixel(p.x, p.y);
}

// One composition of the screen, for reading many pixels.
class Shot {
 public:
  Shot() { vistrel::desktop::desktop().compose(surface_); }
  COLORREF At(HWND h, int x, int y) const {
    POINT p{x, y};
    ClientToScreen(h, &p);
    const std::uint32_t rgb = surface_.pixel(p.x, p.y);
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  }

 private:
  vistrel::desktop::Surface surface_;
};

class ControlsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    vistrel::win32::setMessageBoxScript(nullptr);
    vistrel::win32::destroyThreadWindows();
    vistrel::win32::res::registerProgramResources(nullptr, 0);
    if (clock_) vistrel::win32::setClock(nullptr);
  }
  void Resources(const std::vector<vistrel::win32::res::Entry>& entries) {
    pack_ = vistrel::win32::res::writePack(entries);
    vistrel::win32::res::registerProgramResources(pack_.data(), pack_.size());
  }
  // Timers follow this clock from now on.
  vistrel::win32::FakeClock& FakeTime() {
    if (!clock_) {
      clock_ = std::make_unique<vistrel::win32::FakeClock>(1000);
      vistrel::win32::setClock(clock_.get());
    }
    return *clock_;
  }
  // Advances the fake clock in steps, handling the messages after each.
  void Run(int ms, int step = 10) {
    for (int t = 0; t < ms; t += step) {
      FakeTime().advance(step);
      Pump();
    }
  }

  vistrel::test::TempHome home_;
  std::vector<unsigned char> pack_;
  std::unique_ptr<vistrel::win32::FakeClock> clock_;
};

}  // namespace controls_test
