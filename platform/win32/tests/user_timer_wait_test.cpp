// How a thread waiting for its messages sleeps while its only coming work is
// a timer: it wakes when the timer falls due and not before, every wait that
// gives WM_TIMER gives it at its period, a killed timer wakes nobody, and a
// replaced clock that moves on wakes the waiting thread at once.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "kobject.h"
#include "user_support.h"
#include "win32/kernel.h"

namespace user_timer_wait_test {

using namespace vistrel::test;
namespace w32 = vistrel::win32;

namespace {

class TimerWaits : public UserFixture {
 protected:
  void SetUp() override {
    UserFixture::SetUp();
    window_ = topWindow("timers", 0, 0, 10, 10, WS_POPUP);
    pump();
  }
  void TearDown() override {
    w32::setClock(nullptr);
    UserFixture::TearDown();
  }
  HWND window_ = nullptr;
};

// The real clock, counting how often the test's own thread reads it: a
// waiting thread reads the clock a couple of times each time it wakes to
// look at its queue, so the count bounds its wake-ups.
class CountingClock : public w32::Clock {
 public:
  CountingClock() : real_(w32::currentClock()) {}
  std::uint64_t monotonicNs() override {
    if (std::this_thread::get_id() == owner_) reads_.fetch_add(1);
    return real_.monotonicNs();
  }
  std::int64_t unixNs() override { return real_.unixNs(); }
  void sleep(DWORD ms) override { real_.sleep(ms); }
  int reads() const { return reads_.load(); }

 private:
  w32::Clock& real_;
  const std::thread::id owner_ = std::this_thread::get_id();
  std::atomic<int> reads_{0};
};

// A waitable object that never turns signalled and counts the looks waits
// take at it: a wait looks once before it sleeps and once each time its
// thread wakes.
class LookCounter : public w32::KObject {
 public:
  bool waitable() const override { return true; }
  bool signalled(DWORD) override {
    looks_.fetch_add(1);
    return false;
  }
  int looks() const { return looks_.load(); }

 private:
  std::atomic<int> looks_{0};
};

struct CountedHandle {
  std::shared_ptr<LookCounter> counter = std::make_shared<LookCounter>();
  HANDLE handle = w32::insertHandle(counter);
  ~CountedHandle() { CloseHandle(handle); }
};

// The next WM_TIMER of the calling thread's queue, without waiting.
UINT_PTR takeTimer() {
  MSG m;
  if (!PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) return 0;
  return m.wParam;
}

}  // namespace

// One timer of 250 ms and nothing else: whichever way the thread waits for
// its messages, each WM_TIMER comes no sooner than its period after the last
// and the thread does not wake in between (a 10 ms poll would read the clock
// some 50 times per period).
TEST_F(TimerWaits, AThreadWhoseOnlyWorkIsATimerSleepsUntilItIsDue) {
  struct Way {
    const char* name;
    // Waits for the next WM_TIMER and returns its id.
    UINT_PTR (*wait)();
  };
  const Way ways[] = {
      {"GetMessage",
       [] {
         MSG m;
         return GetMessageA(&m, nullptr, 0, 0) > 0 && m.message == WM_TIMER ? m.wParam : 0;
       }},
      {"WaitMessage after an empty look",
       [] {
         MSG m;
         if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) return UINT_PTR{0};
         WaitMessage();
         return takeTimer();
       }},
      {"MsgWaitForMultipleObjects for timers",
       [] {
         return MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_TIMER) == WAIT_OBJECT_0 ? takeTimer()
                                                                                                  : 0;
       }},
      {"MsgWaitForMultipleObjects with a longer time-out",
       [] {
         return MsgWaitForMultipleObjects(0, nullptr, FALSE, 60000, QS_ALLINPUT) == WAIT_OBJECT_0 ? takeTimer()
                                                                                                  : 0;
       }},
  };
  constexpr UINT kPeriod = 250;
  constexpr int kMessages = 2;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    CountingClock clock;
    w32::setClock(&clock);
    ULONGLONG last = GetTickCount64();
    ASSERT_EQ(SetTimer(window_, 9, kPeriod, nullptr), 9u);
    for (int i = 0; i < kMessages; ++i) {
      const int before = clock.reads();
      EXPECT_EQ(way.wait(), 9u);
      const ULONGLONG now = GetTickCount64();
      EXPECT_GE(now - last, kPeriod);
      EXPECT_LE(clock.reads() - before, 12);
      last = now;
    }
    EXPECT_TRUE(KillTimer(window_, 9));
    w32::setClock(nullptr);
  }
}

// A timer killed before it falls due wakes nobody; a timer of a window
// destroyed meanwhile neither. The wait looks once, then sleeps to its
// time-out.
TEST_F(TimerWaits, AKilledTimerWakesNobody) {
  struct Case {
    const char* name;
    void (*end)(HWND);
  };
  const Case cases[] = {
      {"KillTimer", [](HWND w) { KillTimer(w, 3); }},
      {"DestroyWindow", [](HWND w) { DestroyWindow(w); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND w = topWindow("killed", 0, 0, 10, 10, WS_POPUP);
    pump();
    ASSERT_EQ(SetTimer(w, 3, 20, nullptr), 3u);
    c.end(w);
    CountedHandle object;
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &object.handle, FALSE, 300, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_GE(GetTickCount64() - start, 300u);
    EXPECT_LE(object.counter->looks(), 2);
    pump();
  }
}

// Timers follow a replaced clock: a thread asleep for a timer an hour away
// gets it as soon as the clock is moved on by an hour.
TEST_F(TimerWaits, AWaitForATimerWakesWhenAReplacedClockMovesOn) {
  w32::FakeClock clock(1000);
  w32::setClock(&clock);
  constexpr UINT kHour = 3'600'000;
  CountedHandle object;
  std::atomic<DWORD> result{0xFFFFFFFFu};
  std::atomic<UINT_PTR> timer{0};
  std::atomic<DWORD> waiter{0};
  std::thread t([&] {
    HWND w = topWindow("hour", 0, 0, 10, 10, WS_POPUP);
    pump();
    SetTimer(w, 4, kHour, nullptr);
    waiter = GetCurrentThreadId();
    result = MsgWaitForMultipleObjects(1, &object.handle, FALSE, INFINITE, QS_TIMER | QS_POSTMESSAGE);
    timer = takeTimer();
    DestroyWindow(w);
  });
  // Its first look made, the thread is registered as a waiter before the
  // clock's move can wake anyone.
  ASSERT_TRUE(eventually([&] { return object.counter->looks() >= 1; }));
  clock.advance(kHour);
  const bool woke = eventually([&] { return result.load() != 0xFFFFFFFFu; }, 10000);
  if (!woke) PostThreadMessageA(waiter.load(), WM_USER, 0, 0);  // lets the thread end
  t.join();
  EXPECT_TRUE(woke);
  EXPECT_EQ(result.load(), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(timer.load(), 4u);
  EXPECT_LE(object.counter->looks(), 3);  // the first look, the one at the new time, and room for one more
}

}  // namespace user_timer_wait_test
