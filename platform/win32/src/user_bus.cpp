// The windows layer on the desktop bus: our top-level windows are listed
// there, messages from other processes run on their window's thread, and a
// thread waiting for another process's answer still handles what is sent to
// it.
#include <string>
#include <chrono>
#include <mutex>
#include <thread>

#include "bus.h"
#include "process_internal.h"
#include "user_core.h"
#include "user_desk.h"
#include "user_internal.h"
#include "win32/process.h"

namespace vistrel::win32::user {

namespace {

namespace bus = vistrel::win32::bus;

// Messages whose wParam or lParam is a pointer in this process: from another
// process they would make us read or write at an address it chose, so they
// are not delivered.
bool carriesPointer(UINT msg) {
  switch (msg) {
    case WM_CREATE:
    case WM_NCCREATE:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETMINMAXINFO:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_COPYDATA:
    case WM_NOTIFY:
    case WM_HELP:
    case WM_NCCALCSIZE:
    case WM_TIMER:
      return true;
    default:
      return false;
  }
}

LRESULT deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool isSend) {
  if (!vistrel::win32::isLocalWindow(hwnd)) return 0;
  // Window commands: only sent ones (they wait for the window's thread,
  // which a post on the listener thread must not do). They are carried out
  // on that thread (callWindow runs them), as everything else that touches
  // the window is: run here, a move or a resize would change the window and
  // its surface under a paint of the window's own thread.
  if (msg >= kBusShowWindow && msg <= kBusLoseForeground) {
    LRESULT result = 0;
    if (isSend) sendLocal(hwnd, msg, wParam, lParam, &result, INFINITE, false);
    return result;
  }
  if (carriesPointer(msg)) {
    OutputDebugStringA("desktop bus: a message that carries a pointer was refused\n");
    return 0;
  }
  if (!isSend) {
    PostMessageA(hwnd, msg, wParam, lParam);
    return 0;
  }
  LRESULT r = 0;
  sendLocal(hwnd, msg, wParam, lParam, &r, INFINITE, false);
  return r;
}

// WaitForInputIdle: the new process's first window is on the bus.
DWORD inputIdle(DWORD pid, DWORD, DWORD ms) {
  using C = std::chrono::steady_clock;
  auto deadline = C::now() + std::chrono::milliseconds(ms == INFINITE ? 0 : ms);
  for (;;) {
    for (auto& r : bus::list())
      if (static_cast<DWORD>(r.pid) == pid) return 0;
    if (processGone(pid)) return WAIT_FAILED;
    if (ms != INFINITE && C::now() >= deadline) return WAIT_TIMEOUT;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

void ensureBus() {
  static std::once_flag once;
  std::call_once(once, [] {
    bus::setDeliver(deliver);
    bus::setWindowCheck([](HWND h) { return vistrel::win32::isLocalWindow(h); });
    bus::setSendWait([](const std::shared_ptr<KObject>& reply, DWORD timeoutMs) {
      return waitHandlingSent(reply, timeoutMs);
    });
  });
}

// Every process that links the window layer waits for other programs' first
// windows on the bus, also before it has windows of its own.
[[maybe_unused]] const bool g_inputIdleInstalled = [] {
  vistrel::win32::setInputIdleWait(inputIdle);
  return true;
}();
// ... and queues what an ended child posted before its waiters see it end.
[[maybe_unused]] const bool g_endedChildIntakeInstalled = [] {
  vistrel::win32::setEndedChildIntake([](int pid) { bus::takeInFrom(pid); });
  return true;
}();

void publishWindow(HWND h) {
  bus::WindowRecord r;
  {
    Lock g(userLock());
    Window* w = find(h);
    if (!w || w->parent || isDesktop(h)) return;
    r.hwnd = reinterpret_cast<std::uint64_t>(h);
    r.pid = static_cast<int>(GetCurrentProcessId());
    r.threadId = w->threadId;
    r.title = w->text;
    r.className = w->cls ? w->cls->name : std::string();
    r.visible = (w->style & WS_VISIBLE) != 0;
    r.minimized = (w->style & WS_MINIMIZE) != 0;
    r.topLevel = true;
  }
  ensureBus();
  bus::publish(r);
  // A process whose windows are on the bus answers tools there too.
  ensureDeskEntry();
}

bool runBusCommand(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  if (msg < kBusShowWindow || msg > kBusLoseForeground) return false;
  // Other processes see our top-level windows only; nothing else is theirs
  // to move.
  if (GetAncestor(h, GA_ROOT) != h) return true;
  switch (msg) {
    case kBusShowWindow:
      result = ShowWindow(h, static_cast<int>(wParam));
      break;
    case kBusSetWindowPos: {
      const auto packed = static_cast<std::uint64_t>(wParam);
      // The insert-after handle: 48 bits, sign-extended (HWND_TOPMOST is -1).
      const auto after = static_cast<std::int64_t>(packed << 16) >> 16;
      const auto flags = static_cast<UINT>(packed >> 48);
      const auto place = static_cast<std::uint64_t>(lParam);
      auto part = [&](int i) { return static_cast<int>(static_cast<std::int16_t>(place >> (16 * i))); };
      result = SetWindowPos(h, reinterpret_cast<HWND>(static_cast<std::intptr_t>(after)), part(0), part(1), part(2),
                            part(3), flags);
      break;
    }
    case kBusSetForeground:
      setForeignForeground(nullptr);
      activateTop(h, WA_ACTIVE, static_cast<DWORD>(wParam));
      result = TRUE;
      break;
    case kBusBringToTop:
      result = BringWindowToTop(h);
      break;
    case kBusLoseForeground:
      if (GetActiveWindow() == h) activateTop(nullptr, WA_INACTIVE, static_cast<DWORD>(wParam));
      result = TRUE;
      break;
  }
  return true;
}

void withdrawWindow(HWND h) { bus::withdraw(reinterpret_cast<std::uint64_t>(h)); }

}  // namespace vistrel::win32::user
