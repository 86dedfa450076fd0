// Fixtures of the window and message tests: a window class whose procedure
// records every message and lets a test answer some of them, and a pump.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "desktop/desktop.h"
#include "test_home.h"
#include "win32/kernel.h"
#include "win32/user.h"

namespace vistrel::test {

// Lets a test watch and steer the messages its windows receive. Windows made by topWindow and
// childWindow share one class, whose procedure first records the message in the log, then offers
// it to the replaceable answer function, and passes it to DefWindowProcA when that gives no value.
// The log and the answer function are one per process, so the fixture resets both before each test
// and registers the class before any window is made. Posted messages arrive once the test calls
// pump.
struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  DWORD thread;
};

// What every window of the test class received, in order.
class MessageLog {
 public:
  void add(const Seen& s) {
    std::lock_guard<std::mutex> g(m_);
    seen_.push_back(s);
  }
  std::vector<Seen> all() {
    // The lock covers only the copying: callers walk a snapshot, while other threads may go on
    // adding messages.
    std::lock_guard<std::mutex> g(m_);
    return seen_;
  }
  // The messages of one window among `wanted` (empty: all), in order.
  std::vector<UINT> of(HWND h, std::vector<UINT> wanted = {}) {
    std::vector<UINT> out;
    for (auto& s : all()) {
      if (s.hwnd != h) continue;
      if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), s.msg) == wanted.end()) continue;
      out.push_back(s.msg);
    }
    return out;
  }
  int count(HWND h, UINT msg) {
    int n = 0;
    for (auto& s : all())
      if (s.hwnd == h && s.msg == msg) ++n;
    return n;
  }
  void clear() {
    std::lock_guard<std::mutex> g(m_);
    seen_.clear();
  }

 private:
  std::mutex m_;
  std::vector<Seen> seen_;
};

inline MessageLog& messageLog() {
  static MessageLog log;
  return log;
}

// Answers a message instead of DefWindowProc when it returns a value.
using Answer = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;
inline Answer& answer() {
  static Answer a;
  return a;
}

inline LRESULT recordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Recording comes before answering, so a message the test answers itself is still logged, and
  // one sent from inside a handler follows the message that caused it.
  messageLog().add({h, m, w, l, GetCurrentThreadId()});
  if (answer()) {
    // The optional is tested, not the result in it: an answer of 0 still keeps DefWindowProcA out,
    // and only nullopt lets the message through.
    if (auto r = answer()(h, m, w, l)) return *r;
  }
  return DefWindowProcA(h, m, w, l);
}

constexpr const char* kTestClass = "VistrelTestWindow";

inline void registerTestClass(UINT style = CS_DBLCLKS, HBRUSH background = nullptr) {
  WNDCLASSA wc{};
  wc.style = style;
  wc.lpfnWndProc = recordingProc;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = kTestClass;
  // The result is ignored because registering a name again fails; the style and background of the
  // first registration then stay in force.
  RegisterClassA(&wc);
}

inline HWND topWindow(const char* title, int x = 100, int y = 100, int w = 200, int h = 150,
                      DWORD style = WS_POPUP | WS_VISIBLE) {
  return CreateWindowExA(0, kTestClass, title, style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

inline HWND childWindow(HWND parent, int id, int x, int y, int w, int h, DWORD style = WS_CHILD | WS_VISIBLE) {
  return CreateWindowExA(0, kTestClass, "", style, x, y, w, h, parent,
                         reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
}

// Dispatches everything the calling thread's queue holds now.
inline int pump() {
  MSG msg;
  int n = 0;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The quit message was removed by the peek, so it is posted again for an outer loop to see.
      // It is not counted.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    ++n;
  }
  return n;
}

template <class F>
bool eventually(F done, int ms = 3000) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // One last look after the deadline catches a condition that came true during the final sleep,
  // and makes a time of 0 still test once.
  return done();
}

class UserFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    messageLog().clear();
    answer() = nullptr;
    registerTestClass();
  }
  void TearDown() override {
    // The answer goes first: it may hold references to locals of the finished test, and destroying
    // windows sends messages that would call it.
    answer() = nullptr;
    vistrel::win32::destroyThreadWindows();
    vistrel::win32::setMessageBoxScript(nullptr);
  }
  TempHome home_;
};

}  // namespace vistrel::test
