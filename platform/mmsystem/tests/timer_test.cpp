/*
 * Runs the multimedia timer against real time and checks how often callbacks arrive, and that they
 * stop. Callbacks run apart from the test thread and reach a test's state through the user
 * argument, which carries the address of a local struct with atomic counters. The tests poll those
 * counters with a deadline, then sleep for several periods to show that no further tick comes.
 * Since the structs live on the stack, a timer has to be finished before its test returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "mmsystem.h"
#include "win32/kernel.h"

namespace timer_test {

namespace {

using namespace std::chrono;

struct Counter {
  std::atomic<int> ticks{0};
  std::atomic<UINT> lastId{0};
  std::atomic<DWORD_PTR> user{0};
};

// The count is raised last, so a test that sees the tick also sees the id and user value stored
// before it.
void countTick(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* c = reinterpret_cast<Counter*>(user);
  c->lastId = id;
  c->user = user;
  ++c->ticks;
}

// Waits until the counter reaches n ticks or two seconds pass (a loaded
// machine may run the timer thread late, never early).
bool waitTicks(const Counter& c, int n) {
  const auto until = steady_clock::now() + seconds(2);
  while (c.ticks.load() < n && steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(2));
  // Reads the count again, so a tick that lands right at the deadline still counts.
  return c.ticks.load() >= n;
}

TEST(MmTimer, PeriodicTicksUntilKilled) {
  Counter c;
  // Taken before the timer exists, and elapsed is taken after the kill, so the measured span is
  // never shorter than the timer's life. With 83 ms elapsed the bound below is 83 / 10 + 1 = 9
  // ticks.
  const auto start = steady_clock::now();
  UINT id = timeSetEvent(10, 10, countTick, reinterpret_cast<DWORD_PTR>(&c), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(waitTicks(c, 8));
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  const auto elapsed = duration_cast<milliseconds>(steady_clock::now() - start).count();
  int atKill = c.ticks.load();
  // Never more ticks than periods passed: the timer does not run away.
  EXPECT_LE(atKill, elapsed / 10 + 1);
  EXPECT_EQ(c.lastId.load(), id);
  EXPECT_EQ(c.user.load(), reinterpret_cast<DWORD_PTR>(&c));
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(c.ticks.load(), atKill) << "no tick after timeKillEvent returned";
  EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST(MmTimer, OneShotFiresOnceAndIsGone) {
  Counter c;
  UINT id = timeSetEvent(5, 1, countTick, reinterpret_cast<DWORD_PTR>(&c), TIME_ONESHOT);
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(waitTicks(c, 1));
  // Eight times the delay, enough for a wrongly periodic timer to show a second tick.
  std::this_thread::sleep_for(milliseconds(40));
  EXPECT_EQ(c.ticks.load(), 1);
  // A one-shot that has fired gives up its id, so killing it is refused like an unknown one.
  EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST(MmTimer, RefusesBadArguments) {
  Counter c;
  EXPECT_EQ(timeSetEvent(0, 0, countTick, 0, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeSetEvent(TIME_PERIOD_MAX + 1, 0, countTick, 0, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeSetEvent(10, 0, nullptr, 0, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeKillEvent(0), MMSYSERR_INVALPARAM);
}

// The display's present timer takes the display lock in every tick, and the
// display kills the timer while it holds that lock.
struct LockedTick {
  CRITICAL_SECTION lock;
  std::atomic<int> entered{0};
  std::atomic<int> finished{0};
};

// entered is raised before the lock and finished after it, so entered 1 with finished 0 means a
// tick that is waiting for the lock or holding it.
void lockingTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* t = reinterpret_cast<LockedTick*>(user);
  ++t->entered;
  EnterCriticalSection(&t->lock);
  LeaveCriticalSection(&t->lock);
  ++t->finished;
}

TEST(MmTimer, KillDoesNotWaitForATickBlockedOnTheKillersLock) {
  LockedTick t;
  InitializeCriticalSection(&t.lock);
  // Taken before the timer starts, so the very first tick must block.
  EnterCriticalSection(&t.lock);
  UINT id = timeSetEvent(5, 5, lockingTick, reinterpret_cast<DWORD_PTR>(&t), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  auto deadline = steady_clock::now() + seconds(5);
  while (t.entered.load() == 0 && steady_clock::now() < deadline) std::this_thread::sleep_for(milliseconds(1));
  ASSERT_EQ(t.entered.load(), 1) << "the tick is now blocked on our lock";

  auto start = steady_clock::now();
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  // A kill that waited for the running tick would deadlock here: the tick needs the lock this
  // thread holds until after the call.
  EXPECT_LT(steady_clock::now() - start, milliseconds(500));
  LeaveCriticalSection(&t.lock);

  // The tick outlives the kill and still uses t, so it must finish before the lock is deleted and
  // t goes out of scope.
  deadline = steady_clock::now() + seconds(5);
  while (t.finished.load() == 0 && steady_clock::now() < deadline) std::this_thread::sleep_for(milliseconds(1));
  EXPECT_EQ(t.finished.load(), 1);
  std::this_thread::sleep_for(milliseconds(40));
  EXPECT_EQ(t.entered.load(), 1) << "the killed timer never ticks again";
  DeleteCriticalSection(&t.lock);
}

// result starts at a value other than TIMERR_NOERROR, so a callback that never ran cannot pass for
// a successful kill.
struct SelfKill {
  std::atomic<UINT> id{0};
  std::atomic<int> ticks{0};
  std::atomic<MMRESULT> result{99};
};

// Kills by the id passed in, since the first tick may come before timeSetEvent has returned the id
// to the test.
void killSelf(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* s = reinterpret_cast<SelfKill*>(user);
  ++s->ticks;
  s->result = timeKillEvent(id);
}

TEST(MmTimer, CallbackMayKillItsOwnTimerAndOthersKeepRunning) {
  SelfKill s;
  Counter other;
  UINT otherId = timeSetEvent(10, 10, countTick, reinterpret_cast<DWORD_PTR>(&other), TIME_PERIODIC);
  UINT id = timeSetEvent(5, 5, killSelf, reinterpret_cast<DWORD_PTR>(&s), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  ASSERT_NE(otherId, id);
  // Three 10 ms ticks of the other timer give the 5 ms timer time for several more, so its count
  // of 1 shows that the kill took effect.
  EXPECT_TRUE(waitTicks(other, 3));
  std::this_thread::sleep_for(milliseconds(20));
  EXPECT_EQ(s.ticks.load(), 1);
  EXPECT_EQ(s.result.load(), TIMERR_NOERROR);
  EXPECT_EQ(timeKillEvent(otherId), TIMERR_NOERROR);
}

TEST(MmTimer, EventCallbackSetsTheEvent) {
  // Auto-reset and initially unsignalled, so the wait below can succeed only once the timer sets
  // it.
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  // With TIME_CALLBACK_EVENT_SET the callback argument is an event handle and not a function,
  // hence the cast.
  UINT id = timeSetEvent(5, 5, reinterpret_cast<LPTIMECALLBACK>(event), 0, TIME_ONESHOT | TIME_CALLBACK_EVENT_SET);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(WaitForSingleObject(event, 2000), WAIT_OBJECT_0);
  CloseHandle(event);
}

}  // namespace

}  // namespace timer_test
