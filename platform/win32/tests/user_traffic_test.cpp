// Heavy message traffic between pairs of threads. In each pair one token
// goes back and forth through sends, posts, replies, sends made inside
// sends, notifications and a timer, while the receiving thread waits in each
// of the message waits in turn. With a single token in flight, a wake-up that
// goes missing stops the pair; a watchdog notices, fails the test and nudges
// the queues so that the test ends instead of hanging.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "user_support.h"
#include "win32/kernel.h"

namespace user_traffic_test {

using namespace vistrel::test;

namespace {

constexpr UINT kGo = WM_APP + 1;     // at A: take the next step
constexpr UINT kPing = WM_APP + 2;   // at B, sent: answer 3 * step; lParam 1 when it carries the token
constexpr UINT kEcho = WM_APP + 3;   // at A, sent while A waits for B: answer step + 1
constexpr UINT kDefer = WM_APP + 4;  // at B, posted to itself: hand the token on from B's loop
constexpr UINT_PTR kTimerId = 7;

struct Traffic {
  long total = 0;
  HWND a = nullptr, b = nullptr;
  std::atomic<DWORD> aThread{0}, bThread{0};
  std::atomic<long> steps{0};
  std::atomic<bool> stop{false};
  std::atomic<long> wrongAnswers{0};
  std::atomic<long> timeouts{0};
  std::atomic<int> ready{0};  // threads with their window
  std::atomic<int> ended{0};  // loops that returned
  // Each counted on one thread, read after both ended.
  long sends = 0, echoes = 0, early = 0, deferred = 0, notified = 0, timers = 0;
};

Traffic& trafficOf(HWND h) { return *reinterpret_cast<Traffic*>(GetWindowLongPtrA(h, GWLP_USERDATA)); }

// Ends both loops (called on A).
void endTraffic(Traffic& t) {
  t.stop = true;
  PostThreadMessageA(t.bThread, WM_QUIT, 0, 0);
  PostQuitMessage(0);
}

// Hands the token back to A (called on B).
void finishStep(Traffic& t, long n) {
  if (n % 2) PostMessageA(t.a, kGo, 0, 0);
  else SendNotifyMessageA(t.a, kGo, 0, 0);
}

bool ping(Traffic& t, long step, bool token) {
  DWORD_PTR r = 0;
  ++t.sends;
  if (!SendMessageTimeoutA(t.b, kPing, static_cast<WPARAM>(step), token, SMTO_NORMAL, 20000, &r)) {
    ++t.timeouts;
    return false;
  }
  if (r != static_cast<DWORD_PTR>(3 * step)) ++t.wrongAnswers;
  return true;
}

LRESULT onPing(Traffic& t, HWND h, long n) {
  switch (n % 8) {
    case 0: {  // a send back to A, which is waiting for this very send
      DWORD_PTR r = 0;
      if (!SendMessageTimeoutA(t.a, kEcho, static_cast<WPARAM>(n), 0, SMTO_NORMAL, 20000, &r)) ++t.timeouts;
      else if (r != static_cast<DWORD_PTR>(n + 1)) ++t.wrongAnswers;
      finishStep(t, n);
      return 3 * n;
    }
    case 1:  // the answer goes before the handler ends
      ++t.early;
      ReplyMessage(3 * n);
      finishStep(t, n);
      return -1;
    case 2:  // B's own loop hands the token on, with a send to A waiting in its loop
      PostMessageA(h, kDefer, static_cast<WPARAM>(n), 0);
      return 3 * n;
    default:
      if (n % 4096 == 3) {  // a timer hands the token on
        SetTimer(h, kTimerId, 1, nullptr);
        return 3 * n;
      }
      finishStep(t, n);
      return 3 * n;
  }
}

LRESULT trafficProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m < WM_APP && m != WM_TIMER) return DefWindowProcA(h, m, wp, lp);
  Traffic& t = trafficOf(h);
  const long n = static_cast<long>(wp);
  switch (m) {
    case kGo: {
      long step = ++t.steps;
      if (step > t.total || t.stop) {
        endTraffic(t);
        return 0;
      }
      // Now and then a few sends back to back, the last one with the token.
      for (long extra = step % 3; extra > 0; --extra)
        if (!ping(t, step, false)) return endTraffic(t), 0;
      if (!ping(t, step, true)) endTraffic(t);
      return 0;
    }
    case kEcho:
      ++t.echoes;
      return n + 1;
    case kPing:
      return lp ? onPing(t, h, n) : 3 * n;
    case kDefer:
      ++t.deferred;
      if ((n / 8) % 2) {
        SendMessageA(t.a, kGo, 0, 0);  // A's step sends to B, which is inside this send
      } else {
        ++t.notified;
        SendNotifyMessageA(t.a, kGo, 0, 0);
      }
      return 0;
    case WM_TIMER:
      if (wp != kTimerId) return 0;
      ++t.timers;
      KillTimer(h, kTimerId);
      PostMessageA(t.a, kGo, 0, 0);
      return 0;
    default:
      return 0;
  }
}

HWND trafficWindow(Traffic& t) {
  static bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = trafficProc;
    wc.lpszClassName = "VistrelTrafficWindow";
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
  HWND h = CreateWindowExA(0, "VistrelTrafficWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&t));
  return h;
}

// A's loop: GetMessage only.
void runA(Traffic& t) {
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  DestroyWindow(t.a);
}

// B's loop: GetMessage, PeekMessage with WaitMessage, and PeekMessage with
// MsgWaitForMultipleObjects, one after the other.
void runB(Traffic& t) {
  MSG msg;
  for (unsigned turn = 0;; ++turn) {
    if (turn % 3 == 0) {
      if (GetMessageA(&msg, nullptr, 0, 0) <= 0) break;
      DispatchMessageA(&msg);
    } else if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) break;
      DispatchMessageA(&msg);
    } else if (turn % 3 == 1) {
      WaitMessage();
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
    }
  }
  DestroyWindow(t.b);
}

class MessageTraffic : public UserFixture {};

}  // namespace

TEST_F(MessageTraffic, NoWakeUpIsLostWhateverTheInterleaving) {
  // Pairs run side by side so that threads are preempted at every point of
  // their waits.
  constexpr int kPairs = 4;
  std::vector<std::unique_ptr<Traffic>> pairs;
  std::vector<std::thread> threads;
  for (int i = 0; i < kPairs; ++i) {
    auto& t = *pairs.emplace_back(std::make_unique<Traffic>());
    t.total = 100'000;
    threads.emplace_back([&t] {
      t.a = trafficWindow(t);
      t.aThread = GetCurrentThreadId();
      ++t.ready;
      while (t.ready < 2) std::this_thread::yield();
      PostMessageA(t.a, kGo, 0, 0);
      runA(t);
      ++t.ended;
    });
    threads.emplace_back([&t] {
      t.b = trafficWindow(t);
      t.bThread = GetCurrentThreadId();
      ++t.ready;
      runB(t);
      ++t.ended;
    });
    while (t.ready < 2) std::this_thread::yield();
  }

  // No progress for this long means a wake-up went missing: nothing else is
  // ever in flight in a pair. Nudging both queues lets the stopped threads
  // see the stop flag.
  using C = std::chrono::steady_clock;
  const auto start = C::now();
  std::vector<long> last(kPairs, -1);
  std::vector<C::time_point> lastMove(kPairs, start);
  std::vector<bool> stalled(kPairs, false);
  for (bool running = true; running;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    running = false;
    for (int i = 0; i < kPairs; ++i) {
      Traffic& t = *pairs[i];
      long now = t.steps.load();
      if (now != last[i]) {
        last[i] = now;
        lastMove[i] = C::now();
      }
      if (t.ended < 2) running = true;
      bool stuck = C::now() - lastMove[i] > std::chrono::seconds(3);
      bool tooLong = C::now() - start > std::chrono::seconds(120);
      if ((stuck || tooLong) && !t.stop) {
        stalled[i] = true;
        t.stop = true;
      }
      if (t.stop) {
        PostThreadMessageA(t.aThread, WM_NULL, 0, 0);
        PostThreadMessageA(t.bThread, WM_NULL, 0, 0);
      }
    }
  }
  for (auto& th : threads) th.join();

  for (int i = 0; i < kPairs; ++i) {
    Traffic& t = *pairs[i];
    SCOPED_TRACE(i);
    EXPECT_FALSE(stalled[i]) << "no progress after step " << t.steps.load();
    EXPECT_EQ(t.steps.load(), t.total + 1);
    EXPECT_EQ(t.timeouts.load(), 0);
    EXPECT_EQ(t.wrongAnswers.load(), 0);
    // Every kind of traffic took part.
    EXPECT_GT(t.echoes, 0);
    EXPECT_GT(t.early, 0);
    EXPECT_GT(t.deferred, 0);
    EXPECT_GT(t.notified, 0);
    EXPECT_GT(t.timers, 0);
  }
}

}  // namespace user_traffic_test
