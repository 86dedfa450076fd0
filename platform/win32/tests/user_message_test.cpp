// Queues: sending across threads (also while the target is itself inside a
// send), nested modal loops, timers on a replaced clock, WM_QUIT, waits and
// hooks.
#include <atomic>
#include <string>
#include <thread>

#include "user_support.h"
#include "win32/kernel.h"

namespace user_message_test {

using namespace vistrel::test;
namespace w32 = vistrel::win32;

namespace {

class UserMessages : public UserFixture {};

// A thread with one window and a message loop, ended by WM_QUIT.
class WindowThread {
 public:
  // The new thread creates the window itself, since messages for a window are handled on the
  // thread that made it. The constructor waits for ready_, so a caller can use hwnd() and id() as
  // soon as the object exists.
  explicit WindowThread(const char* title) {
    thread_ = std::thread([this, title] {
      hwnd_ = topWindow(title, 0, 0, 10, 10, WS_POPUP);
      threadId_ = GetCurrentThreadId();
      // Set last: hwnd_ and threadId_ are plain fields, and this atomic store is what makes them
      // visible to the constructing thread.
      ready_ = true;
      MSG m;
      while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
    });
    eventually([this] { return ready_.load(); });
  }
  // Either WM_QUIT makes GetMessageA return 0 and ends the loop. The join has to follow the posts,
  // or it would wait on a loop that nobody told to stop, and it must finish before the fields the
  // thread uses are destroyed.
  ~WindowThread() {
    PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
    PostMessageA(hwnd_, WM_QUIT, 0, 0);
    thread_.join();
  }
  HWND hwnd() const { return hwnd_; }
  DWORD id() const { return threadId_; }

 private:
  std::thread thread_;
  std::atomic<bool> ready_{false};
  HWND hwnd_ = nullptr;
  DWORD threadId_ = 0;
};

}  // namespace

// The sends nest across three threads: main waits on T, T sends back to main and then waits on X,
// and X sends to T again. A thread that served no incoming sends while waiting in its own would
// deadlock here.
TEST_F(UserMessages, CrossThreadSendWaitsAndHandlesSendsMadeWhileWaiting) {
  HWND mine = topWindow("main", 0, 0, 10, 10, WS_POPUP);
  // Atomic because the handler reads them on T and X while the main thread fills them in. They are
  // set before the first send, and window creation does not read them.
  std::atomic<HWND> tw{nullptr}, xw{nullptr};
  answer() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_USER + 1) {  // on T: back to the main thread, then on to X
      LRESULT a = SendMessageA(mine, WM_USER + 2, 0, 0);
      LRESULT b = SendMessageA(xw.load(), WM_USER + 3, 0, 0);
      return a + b;
    }
    if (m == WM_USER + 2) return 2;  // on the main thread, inside its own send
    if (m == WM_USER + 3) return 3 + SendMessageA(tw.load(), WM_USER + 4, 0, 0);  // on X, T waits in a send
    if (m == WM_USER + 4) return 4;
    return std::nullopt;
  };
  WindowThread t("T"), x("X");
  tw = t.hwnd();
  xw = x.hwnd();
  // T adds 2 from the main thread to X's answer, which is 3 plus the 4 that T itself gives while
  // waiting: 2 + 7 = 9.
  EXPECT_EQ(SendMessageA(t.hwnd(), WM_USER + 1, 0, 0), 2 + 3 + 4);
  for (auto& s : messageLog().all()) {
    if (s.msg == WM_USER + 1 || s.msg == WM_USER + 4) { EXPECT_EQ(s.thread, t.id()); }
    if (s.msg == WM_USER + 2) { EXPECT_EQ(s.thread, GetCurrentThreadId()); }
    if (s.msg == WM_USER + 3) { EXPECT_EQ(s.thread, x.id()); }
  }
  EXPECT_EQ(messageLog().count(mine, WM_USER + 2), 1);

  // A handler that does not answer in time.
  answer() = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_USER + 9) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return m == WM_USER + 9 ? std::optional<LRESULT>(9) : std::nullopt;
  };
  DWORD_PTR r = 0;
  // The handler sleeps 300 ms, so a 30 ms limit runs out while T is still inside it. The next send
  // must first wait for that handler to end and then for its own 300 ms, well within 5000 ms.
  EXPECT_EQ(SendMessageTimeoutA(t.hwnd(), WM_USER + 9, 0, 0, SMTO_NORMAL, 30, &r), 0);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_EQ(SendMessageTimeoutA(t.hwnd(), WM_USER + 9, 0, 0, SMTO_NORMAL, 5000, &r), 1);
  EXPECT_EQ(r, 9u);
}

TEST_F(UserMessages, ModalLoopInsideHandlerInsideModalLoop) {
  HWND w = topWindow("modal", 0, 0, 10, 10, WS_POPUP);
  bool outerDone = false, innerDone = false;
  std::vector<std::string> steps;
  // Message +1 opens the inner loop from inside the outer one, +2 ends the inner loop, and +3 ends
  // the outer. The handler for +1 stays on the stack until innerDone is set.
  answer() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    switch (m) {
      case WM_USER + 1:
        steps.push_back("outer handler");
        PostMessageA(h, WM_USER + 2, 0, 0);
        EXPECT_TRUE(w32::runModalLoop(nullptr, &innerDone));
        steps.push_back("inner loop ended");
        // Posted only after the inner loop has returned, so it is the outer loop that dispatches
        // it.
        PostMessageA(h, WM_USER + 3, 0, 0);
        return 0;
      case WM_USER + 2:
        steps.push_back("inner handler");
        innerDone = true;
        return 0;
      case WM_USER + 3:
        steps.push_back("after inner");
        outerDone = true;
        return 0;
      default:
        return std::nullopt;
    }
  };
  PostMessageA(w, WM_USER + 1, 0, 0);
  EXPECT_TRUE(w32::runModalLoop(nullptr, &outerDone));
  EXPECT_EQ(steps, (std::vector<std::string>{"outer handler", "inner handler", "inner loop ended", "after inner"}));

  // WM_QUIT ends the inner loop and then the outer one.
  HWND owner = topWindow("owner", 0, 0, 10, 10, WS_POPUP | WS_VISIBLE);
  // Nothing sets this flag, so WM_QUIT is the only thing that can end either loop below.
  bool never = false;
  // Starts as true so that the later check for false also proves the inner loop ran and returned.
  bool innerResult = true;
  bool ownerDisabledInside = false;
  answer() = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_USER + 5) {
      // Posted before the inner loop starts. That loop must leave the quit for the outer one,
      // which in turn leaves it for GetMessageA with its code 4.
      PostQuitMessage(4);
      ownerDisabledInside = !IsWindowEnabled(owner);
      innerResult = w32::runModalLoop(nullptr, &never);
      return 0;
    }
    return std::nullopt;
  };
  PostMessageA(w, WM_USER + 5, 0, 0);
  EXPECT_FALSE(w32::runModalLoop(owner, &never));
  EXPECT_FALSE(innerResult);
  EXPECT_TRUE(ownerDisabledInside);
  EXPECT_TRUE(IsWindowEnabled(owner));
  MSG m;
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);  // still there for the program's own loop
  EXPECT_EQ(m.wParam, 4u);
}

TEST_F(UserMessages, TimersKeepOrderRearmAndFloorOnReplacedClock) {
  w32::FakeClock clock(1000);
  w32::setClock(&clock);
  HWND w = topWindow("timers", 0, 0, 10, 10, WS_POPUP);
  // Takes only WM_TIMER, leaving other messages queued. The fake clock stands still meanwhile, so
  // a timer just taken is not due again and the loop ends.
  auto fired = [&] {
    std::vector<UINT_PTR> ids;
    MSG m;
    while (PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) ids.push_back(m.wParam);
    return ids;
  };
  EXPECT_EQ(SetTimer(w, 1, 50, nullptr), 1u);
  SetTimer(w, 2, 30, nullptr);
  SetTimer(w, 3, 1, nullptr);  // below the floor: 10 ms
  EXPECT_TRUE(fired().empty());
  clock.advance(35);
  EXPECT_EQ(fired(), (std::vector<UINT_PTR>{3, 2}));  // due 10, due 30; a late timer fires once
  SetTimer(w, 1, 50, nullptr);                        // re-arming restarts: due at 85
  clock.advance(15);                                  // 50
  // A period restarts when the timer is taken, not when it was due: timer 3 was taken at 35, so it
  // is due at 45, and after this one at 60. Timer 2 likewise moves to 35 + 30 = 65.
  EXPECT_EQ(fired(), (std::vector<UINT_PTR>{3}));
  clock.advance(40);  // 90: 3 due 60, 2 due 65, 1 due 85
  EXPECT_EQ(fired(), (std::vector<UINT_PTR>{3, 2, 1}));
  EXPECT_TRUE(KillTimer(w, 2));
  EXPECT_FALSE(KillTimer(w, 2));
  clock.advance(100);
  EXPECT_EQ(fired(), (std::vector<UINT_PTR>{3, 1}));

  // A thread timer with a procedure; a window timer with id 0 still works.
  static std::vector<UINT_PTR> procCalls;
  // The list is static because a timer procedure is a plain function pointer and its lambda cannot
  // capture; clearing it keeps a repeated run from seeing old calls.
  procCalls.clear();
  UINT_PTR id = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR i, DWORD) { procCalls.push_back(i); });
  ASSERT_NE(id, 0u);
  EXPECT_NE(SetTimer(w, 0, 1000, nullptr), 0u);
  // With timers 1 and 3 gone and the id 0 timer 1000 ms away, only the thread timer comes due in
  // the next 20 ms.
  KillTimer(w, 1);
  KillTimer(w, 3);
  clock.advance(20);
  pump();
  EXPECT_EQ(procCalls, std::vector<UINT_PTR>{id});
  // A posted WM_TIMER cannot name a procedure to run.
  PostMessageA(w, WM_TIMER, 99, reinterpret_cast<LPARAM>(+[](HWND, UINT, UINT_PTR i, DWORD) { procCalls.push_back(i); }));
  pump();
  EXPECT_EQ(procCalls.size(), 1u);

  // A thread blocked in GetMessage sees the clock move.
  KillTimer(nullptr, id);
  SetTimer(w, 7, 100, nullptr);
  // The short real sleep gives the main thread time to block in GetMessageA first. Advancing by
  // exactly 100 makes timer 7 due, and the clock change itself has to wake the waiting thread.
  std::thread mover([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    clock.advance(100);
  });
  MSG m;
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.wParam, 7u);
  mover.join();
  // The clock lives on this stack, so the pointer to it is dropped before the test returns.
  w32::setClock(nullptr);
}

TEST_F(UserMessages, QuitComesAfterPostedMessagesAndThreadMessagesArrive) {
  HWND w = topWindow("quit", 0, 0, 10, 10, WS_POPUP);
  PostMessageA(w, WM_USER + 1, 0, 0);
  PostQuitMessage(7);
  // Posted after the quit yet retrieved before it, because WM_QUIT is handed out only once no
  // posted messages are left.
  PostThreadMessageA(GetCurrentThreadId(), WM_USER + 2, 5, 6);
  MSG m;
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_USER + 1);
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_USER + 2);
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 7u);
  // Filters and PM_NOREMOVE.
  PostMessageA(w, WM_USER + 3, 0, 0);
  PostMessageA(w, WM_USER + 4, 0, 0);
  // The filter passes over +3, which is older, and PM_NOREMOVE leaves +4 in place for the next
  // call to remove.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 4, WM_USER + 4, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageA(&m, w, WM_USER + 4, WM_USER + 4, PM_REMOVE));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 3);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PostThreadMessageA(0x7FFFFFF0, WM_USER, 0, 0));
}

// Rows of three posted by two threads at once, with single posts of a
// third between: every row arrives whole and in order, a failing post ends
// its row.
TEST_F(UserMessages, MessagesPostedInARowStayTogether) {
  HWND w = topWindow("rows", 0, 0, 10, 10, WS_POPUP);
  constexpr int kRows = 2000;
  auto rows = [w](WPARAM who) {
    for (int i = 0; i < kRows; ++i) {
      // wParam names the posting thread and lParam the row number, so the reader can tell a mixed
      // row from a whole one.
      const w32::PostedMessage row[] = {{w, WM_USER + 1, who, i}, {w, WM_USER + 2, who, i}, {w, WM_USER + 3, who, i}};
      w32::postMessagesInRow(row, 3);
    }
  };
  std::thread a(rows, 1), b(rows, 2), single([w] {
    for (int i = 0; i < kRows; ++i) PostMessageA(w, WM_USER + 9, 0, i);
  });
  a.join();
  b.join();
  single.join();
  // Reading starts after all three posters have ended, so the queue has to hold 2 * 2000 * 3 +
  // 2000 = 14000 messages at once. A smaller limit would lose posts and break the counts.
  MSG m;
  int rowsSeen = 0, singles = 0;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_USER + 9) {
      ++singles;
      continue;
    }
    // Singles may stand between rows but not inside one, so whatever follows a complete row is a
    // single or the start of another.
    ASSERT_EQ(m.message, WM_USER + 1u);
    MSG second, third;
    ASSERT_TRUE(PeekMessageA(&second, nullptr, 0, 0, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&third, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(second.message, WM_USER + 2u);
    EXPECT_EQ(third.message, WM_USER + 3u);
    EXPECT_EQ(second.wParam, m.wParam);
    EXPECT_EQ(third.lParam, m.lParam);
    ++rowsSeen;
  }
  EXPECT_EQ(rowsSeen, 2 * kRows);
  EXPECT_EQ(singles, kRows);

  const w32::PostedMessage broken[] = {{w, WM_USER + 1, 0, 0}, {reinterpret_cast<HWND>(std::uintptr_t{0x7FF0}), WM_USER + 2, 0, 0},
                                       {w, WM_USER + 3, 0, 0}};
  // The second entry names no existing window. The result counts the messages posted before it,
  // and the third is not tried.
  EXPECT_EQ(w32::postMessagesInRow(broken, 3), 1);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 1u);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(UserMessages, MsgWaitWakesForObjectsAndForMessages) {
  HWND w = topWindow("wait", 0, 0, 10, 10, WS_POPUP);
  HANDLE ev = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  // A shown window wants painting and wakes the wait; destroyed before it
  // was painted, it wakes nobody any more.
  HWND shown = topWindow("unpainted", 0, 0, 10, 10, WS_POPUP | WS_VISIBLE);
  EXPECT_NE(GetQueueStatus(QS_PAINT) & QS_PAINT, 0u);
  // A result of WAIT_OBJECT_0 plus the handle count, here 1, means messages rather than an object
  // ended the wait.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  DestroyWindow(shown);
  EXPECT_EQ(GetQueueStatus(QS_PAINT) & QS_PAINT, 0u);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT);
  std::thread poster([w] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PostMessageA(w, WM_USER, 0, 0);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  poster.join();
  // Empties the queue, so that the next wait can only be ended by the event.
  pump();
  SetEvent(ev);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0);
  CloseHandle(ev);
}

namespace {
HHOOK g_first = nullptr, g_second = nullptr;
int g_keyHookCalls = 0;
// A WH_GETMESSAGE hook gets a pointer to the message being retrieved, so changing it here changes
// what GetMessageA returns.
LRESULT rewriteDelete(int code, WPARAM w, LPARAM l) {
  auto* m = reinterpret_cast<MSG*>(l);
  if (code == HC_ACTION && m->message == WM_KEYDOWN && m->wParam == VK_DELETE) m->wParam = VK_SPACE;
  return CallNextHookEx(g_first, code, w, l);
}
LRESULT rightToMove(int code, WPARAM w, LPARAM l) {
  auto* m = reinterpret_cast<MSG*>(l);
  if (code == HC_ACTION && m->message == WM_RBUTTONDOWN) m->message = WM_MOUSEMOVE;
  return CallNextHookEx(g_second, code, w, l);
}
// A nonzero result drops the key before the window gets it; zero lets it through.
LRESULT keyHook(int code, WPARAM vk, LPARAM) {
  ++g_keyHookCalls;
  return vk == VK_F2 ? 1 : 0;  // eats F2
}
}  // namespace

TEST_F(UserMessages, HooksRewriteRetrievedMessagesAndSeeKeys) {
  HWND w = topWindow("hooks", 0, 0, 50, 50, WS_POPUP | WS_VISIBLE);
  g_first = SetWindowsHookExA(WH_GETMESSAGE, rewriteDelete, nullptr, GetCurrentThreadId());
  // The newest hook is called first, so rewriteDelete runs only because rightToMove passes the
  // message on.
  g_second = SetWindowsHookExA(WH_GETMESSAGE, rightToMove, nullptr, GetCurrentThreadId());
  ASSERT_TRUE(g_first && g_second);
  PostMessageA(w, WM_KEYDOWN, VK_DELETE, 0);
  PostMessageA(w, WM_RBUTTONDOWN, 0, 0);
  MSG m;
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.wParam, static_cast<WPARAM>(VK_SPACE));  // through the older hook via CallNextHookEx
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_MOUSEMOVE);
  EXPECT_TRUE(UnhookWindowsHookEx(g_second));
  EXPECT_TRUE(UnhookWindowsHookEx(g_first));
  EXPECT_FALSE(UnhookWindowsHookEx(g_first));

  HHOOK k = SetWindowsHookExA(WH_KEYBOARD, keyHook, nullptr, 0);
  SetFocus(w);
  vistrel::desktop::InputEvent e;
  e.kind = vistrel::desktop::InputEvent::KeyDown;
  e.vk = VK_F2;
  vistrel::desktop::desktop().inject(e);
  e.vk = VK_F1;
  vistrel::desktop::desktop().inject(e);
  // Cleared after injecting, which drops what SetFocus logged; the keys reach the window only in
  // the pump below.
  messageLog().clear();
  pump();
  // The hook is called for the F2 it eats as well as for F1.
  EXPECT_EQ(g_keyHookCalls, 2);
  auto keys = messageLog().all();
  int f1 = 0, f2 = 0;
  for (auto& s : keys) {
    if (s.msg == WM_KEYDOWN && s.wParam == VK_F1) ++f1;
    if (s.msg == WM_KEYDOWN && s.wParam == VK_F2) ++f2;
  }
  EXPECT_EQ(f1, 1);
  EXPECT_EQ(f2, 0);
  UnhookWindowsHookEx(k);
}

TEST_F(UserMessages, WindowsOfAnEndedThreadAreGoneAndItsSendersReleased) {
  HWND left = nullptr;
  {
    WindowThread t("ending");
    left = t.hwnd();
    EXPECT_TRUE(IsWindow(left));
    EXPECT_EQ(FindWindowA(nullptr, "ending"), left);
  }
  // Nothing destroyed the window explicitly; it went with its thread, which the destructor joined
  // at the end of the block.
  EXPECT_FALSE(IsWindow(left));
  EXPECT_EQ(FindWindowA(nullptr, "ending"), nullptr);
  EXPECT_EQ(SendMessageA(left, WM_USER, 0, 0), 0);
}

}  // namespace user_message_test
