// Threads, critical sections, mutexes, events, semaphores and waits within
// one process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "kobject.h"
#include "win32/kernel.h"

namespace sync_test {

namespace w = vistrel::win32;
using namespace std::chrono_literals;

namespace {

// Polls `done` for up to two seconds (for states another thread reaches).
template <class F>
bool eventually(F done) {
  for (int i = 0; i < 400; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  // One more look after the last sleep, so a state reached during it still counts.
  return done();
}

// Closes its handle when the scope ends, also when an ASSERT leaves the test early. A null value
// is kept but not closed. Keep one Handle per HANDLE: a copy would close the same one again.
struct Handle {
  HANDLE h;
  explicit Handle(HANDLE value) : h(value) {}
  ~Handle() {
    if (h) CloseHandle(h);
  }
  operator HANDLE() const { return h; }
};

// Thread routine that ends when the event is set. It exits with 7 after a good wait and 9 after
// any other result, so the exit code tells how the wait went.
DWORD waitOn(LPVOID event) { return WaitForSingleObject(static_cast<HANDLE>(event), INFINITE) == WAIT_OBJECT_0 ? 7 : 9; }

}  // namespace

TEST(Win32SyncThread, RunsRoutineAndSignalsHandleWithExitCode) {
  // The thread blocks on this gate, so the checks for a running thread below do not race with its
  // end.
  Handle gate(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  DWORD id = 0;
  Handle thread(CreateThread(nullptr, 0, waitOn, gate.h, 0, &id));
  ASSERT_NE(thread.h, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());

  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(thread, 30), WAIT_TIMEOUT);

  SetEvent(gate);
  EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 7u);
  // An ended thread stays signalled.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
}

TEST(Win32SyncThread, ReportsItsOwnIdWithAGivenStackSize) {
  // Static, because the routine must convert to a plain function pointer and so cannot capture a
  // local.
  static std::atomic<DWORD> seen{0};
  auto routine = [](LPVOID) -> DWORD {
    seen = GetCurrentThreadId();
    char big[64 * 1024];  // needs more than the smallest stack
    big[0] = 1;
    // The volatile read keeps the big buffer in use and yields the 1 expected as exit code.
    return static_cast<DWORD>(reinterpret_cast<volatile char*>(big)[0]);
  };
  DWORD id = 0;
  Handle thread(CreateThread(nullptr, 1024 * 1024, routine, nullptr, 0, &id));
  ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  // Read only after the wait on the thread, so the routine has stored its id by then.
  EXPECT_EQ(seen.load(), id);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 1u);
}

TEST(Win32SyncThread, BadArgumentsAndPseudoHandles) {
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Starting suspended is refused outright; waitOn does not run with its null argument.
  EXPECT_EQ(CreateThread(nullptr, 0, waitOn, nullptr, 0x4 /* suspended */, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  DWORD code = 0;
  // The pseudo handle stands for the calling thread, which is plainly still running.
  EXPECT_TRUE(GetExitCodeThread(GetCurrentThread(), &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  Handle event(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  EXPECT_FALSE(GetExitCodeThread(event, &code));  // not a thread
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // Closing a pseudo handle succeeds and ends nothing: the calls after it still work.
  EXPECT_TRUE(CloseHandle(GetCurrentThread()));
  EXPECT_TRUE(CloseHandle(GetCurrentProcess()));
  EXPECT_NE(GetCurrentThread(), GetCurrentProcess());
}

TEST(Win32SyncCriticalSection, ReentrantOnOneThreadAndExclusiveAgainstOthers) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));  // third level, same thread

  // triedResult starts as true, so the false expected later can only come from the other thread's
  // failed try.
  std::atomic<bool> tried{false}, triedResult{true}, entered{false};
  std::thread other([&] {
    triedResult = TryEnterCriticalSection(&cs) != FALSE;
    // Set after the result is stored, so whoever sees tried also sees the outcome.
    tried = true;
    EnterCriticalSection(&cs);
    entered = true;
    LeaveCriticalSection(&cs);
  });
  ASSERT_TRUE(eventually([&] { return tried.load(); }));
  EXPECT_FALSE(triedResult.load());

  // Three levels were taken, so after these two leaves one remains and the other thread must stay
  // blocked until the third.
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(entered.load()) << "still held once";
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(eventually([&] { return entered.load(); }));
  other.join();
  DeleteCriticalSection(&cs);
}

TEST(Win32SyncCriticalSection, LeaveByNonOwnerDoesNotFreeIt) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  std::thread([&] {
    // A leave from a thread that does not own the section must change nothing, so the try right
    // after it still fails.
    LeaveCriticalSection(&cs);
    EXPECT_FALSE(TryEnterCriticalSection(&cs));
  }).join();
  // The owner's single level is intact despite the foreign leave, and this leave frees the section
  // for the next thread.
  LeaveCriticalSection(&cs);
  std::thread([&] {
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    LeaveCriticalSection(&cs);
  }).join();
}

TEST(Win32SyncCriticalSection, SerialisesManyThreads) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  // A plain long on purpose: only the critical section guards it.
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 100000; ++i) {
        EnterCriticalSection(&cs);
        EnterCriticalSection(&cs);
        // Read and write are separate steps, so two threads inside at once would lose counts and
        // the total would fall short of 4 x 100000.
        long v = counter;
        counter = v + 1;
        LeaveCriticalSection(&cs);
        LeaveCriticalSection(&cs);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 400000);
}

TEST(Win32SyncMutex, RecursiveForOwnerAndRefusedToOthers) {
  Handle m(CreateMutexA(nullptr, FALSE, nullptr));
  ASSERT_NE(m.h, nullptr);
  EXPECT_FALSE(ReleaseMutex(m));  // nobody owns it yet
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

  EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
  // The owner's second wait succeeds at once and adds a level, so two releases are needed before
  // another thread can get the mutex.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  std::thread([&] {
    EXPECT_EQ(WaitForSingleObject(m, 30), WAIT_TIMEOUT);
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  }).join();

  EXPECT_TRUE(ReleaseMutex(m));
  std::thread([&] { EXPECT_EQ(WaitForSingleObject(m, 30), WAIT_TIMEOUT) << "still owned once"; }).join();
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

  std::thread([&] {
    EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
  }).join();
}

TEST(Win32SyncMutex, InitialOwnerAndWaiterWakesOnRelease) {
  // Created already owned by this thread, so the waiter has to block until the release below.
  Handle m(CreateMutexA(nullptr, TRUE, nullptr));
  std::atomic<bool> got{false};
  std::thread waiter([&] {
    EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
    got = true;
    ReleaseMutex(m);
  });
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(got.load());
  EXPECT_TRUE(ReleaseMutex(m));
  waiter.join();
  EXPECT_TRUE(got.load());
}

// A thread takes the mutex and ends without releasing it, once as a std::thread and once through
// CreateThread, since both ways of ending must be noticed.
TEST(Win32SyncMutex, OwnerThreadEndingAbandonsIt) {
  Handle m(CreateMutexA(nullptr, FALSE, nullptr));
  for (bool viaCreateThread : {false, true}) {
    SCOPED_TRACE(viaCreateThread ? "CreateThread" : "std::thread");
    if (viaCreateThread) {
      auto take = [](LPVOID h) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(h), 0); };
      Handle t(CreateThread(nullptr, 0, take, m.h, 0, nullptr));
      // The thread handle is signalled once the thread has ended, so the mutex has lost its owner
      // before the next wait.
      ASSERT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
    } else {
      std::thread([&] { ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); }).join();
    }
    EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "owned now, abandonment reported once";
    // The abandoned wait gave one level and the wait after it a second. Both are released so that
    // the next pass starts with a free mutex.
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
  }
}

TEST(Win32SyncEvent, AutoResetWakesExactlyOneWaiterPerSet) {
  Handle e(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      if (WaitForSingleObject(e, 5000) == WAIT_OBJECT_0) ++woken;
    });
  }
  std::this_thread::sleep_for(50ms);  // all three are waiting
  EXPECT_TRUE(SetEvent(e));
  EXPECT_TRUE(eventually([&] { return woken.load() == 1; }));
  // Gives a second waiter, wrongly woken by the same set, time to show up in the count.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(woken.load(), 1);
  // Two sets in a row with two threads still waiting: each must release its own waiter. If the
  // second set merged with the first, one thread would time out and the count would stay at 2.
  SetEvent(e);
  SetEvent(e);
  for (auto& t : waiters) t.join();
  EXPECT_EQ(woken.load(), 3);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT) << "each set was consumed";

  // A set with nobody waiting is kept for the next wait, once.
  SetEvent(e);
  // An event holds a flag, not a count, so two sets with nobody waiting satisfy one wait only.
  SetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
}

TEST(Win32SyncEvent, ManualResetWakesAllAndStaysSet) {
  Handle e(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      if (WaitForSingleObject(e, 5000) == WAIT_OBJECT_0) ++woken;
    });
  }
  std::this_thread::sleep_for(50ms);
  SetEvent(e);
  // One set is enough for the three joins, because a manual-reset event stays set until
  // ResetEvent.
  for (auto& t : waiters) t.join();
  EXPECT_EQ(woken.load(), 3);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  ResetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);

  Handle on(CreateEventA(nullptr, TRUE, TRUE, nullptr));
  EXPECT_EQ(WaitForSingleObject(on, 0), WAIT_OBJECT_0);
}

TEST(Win32SyncEvent, PulseWakesCurrentWaitersAndLeavesItClear) {
  for (BOOL manual : {TRUE, FALSE}) {
    SCOPED_TRACE(manual ? "manual" : "auto");
    Handle e(CreateEventA(nullptr, manual, FALSE, nullptr));
    EXPECT_TRUE(PulseEvent(e));  // nobody waits: nothing is kept
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);

    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i) {
      waiters.emplace_back([&] {
        // The wait is short because in the auto-reset pass one of the two threads is not woken and
        // must time out before the join can finish.
        if (WaitForSingleObject(e, 300) == WAIT_OBJECT_0) ++woken;
      });
    }
    std::this_thread::sleep_for(50ms);
    PulseEvent(e);
    for (auto& t : waiters) t.join();
    // One pulse frees both waiters of a manual-reset event but a single one of an auto-reset
    // event.
    EXPECT_EQ(woken.load(), manual ? 2 : 1);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  }
}

TEST(Win32SyncSemaphore, CountsAndRefusesToPassMaximum) {
  // Starts at 2 of at most 3, so two waits pass and the third finds nothing.
  Handle s(CreateSemaphoreA(nullptr, 2, 3, nullptr));
  ASSERT_NE(s.h, nullptr);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);

  LONG previous = -1;
  EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
  EXPECT_EQ(previous, 0);
  // The count is 2 here and 2 + 2 would pass the maximum of 3. The release is refused as a whole
  // rather than filling up to 3, so the next one still sees 2 as the previous count.
  EXPECT_FALSE(ReleaseSemaphore(s, 2, &previous));
  EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
  EXPECT_TRUE(ReleaseSemaphore(s, 1, &previous));
  EXPECT_EQ(previous, 2) << "the refused release changed nothing";
  EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // In order: a zero maximum, a negative start, a start above the maximum, and a negative maximum.
  struct Bad { LONG initial, maximum; } bad[] = {{0, 0}, {-1, 3}, {4, 3}, {0, -1}};
  for (auto b : bad) {
    EXPECT_EQ(CreateSemaphoreA(nullptr, b.initial, b.maximum, nullptr), nullptr) << b.initial << "/" << b.maximum;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // Semaphores and events are refused when given a name; only the unnamed kinds are made.
  EXPECT_EQ(CreateSemaphoreA(nullptr, 0, 1, "named"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, "named"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(Win32SyncWait, TimeOutTakesAboutAsLongAsAsked) {
  Handle e(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  for (DWORD ms : {20u, 150u}) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(e, ms), WAIT_TIMEOUT);
    auto took = std::chrono::steady_clock::now() - start;
    // A wait must not end early. The upper bound is loose, as a busy machine may wake the thread
    // late.
    EXPECT_GE(took, std::chrono::milliseconds(ms));
    EXPECT_LT(took, std::chrono::milliseconds(ms + 500));
  }
  HANDLE both[] = {e.h, e.h};
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 60), WAIT_TIMEOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 60ms);
}

TEST(Win32SyncWait, BadHandlesAndArgumentsFail) {
  Handle e(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  HANDLE closed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(closed));
  // A null handle, one that was valid until closed, and a number that was not handed out must fail
  // alike.
  for (HANDLE h : {static_cast<HANDLE>(nullptr), closed, reinterpret_cast<HANDLE>(0x12345)}) {
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // One bad handle fails the whole wait, even beside a good one.
    HANDLE pair[] = {e.h, h};
    EXPECT_EQ(WaitForMultipleObjects(2, pair, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  EXPECT_FALSE(CloseHandle(closed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // One entry more than a single wait accepts, each the same event, which also serves the checks
  // on repeated handles.
  HANDLE many[MAXIMUM_WAIT_OBJECTS + 1];
  for (auto& h : many) h = e.h;
  EXPECT_EQ(WaitForMultipleObjects(0, many, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, many, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WaitForMultipleObjects(2, many, TRUE, 0), WAIT_FAILED) << "repeat in a wait-all";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WaitForMultipleObjects(2, many, FALSE, 0), WAIT_TIMEOUT) << "repeat in a wait-any is fine";
}

TEST(Win32SyncWait, WaitAnyGivesLowestSignalledIndex) {
  Handle a(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  Handle b(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  Handle c(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  HANDLE set[] = {a.h, b.h, c.h};
  // c is set before b, so the answer of 1 shows that position in the array decides, not the order
  // of signalling.
  SetEvent(c);
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), WAIT_OBJECT_0 + 2) << "only b was consumed";
  EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), WAIT_TIMEOUT);

  std::thread setter([&] {
    std::this_thread::sleep_for(30ms);
    SetEvent(c);
  });
  EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 5000), WAIT_OBJECT_0 + 2);
  setter.join();

  // An abandoned mutex in a wait-any reports its own index.
  Handle m(CreateMutexA(nullptr, FALSE, nullptr));
  std::thread([&] { WaitForSingleObject(m, 0); }).join();
  HANDLE withMutex[] = {a.h, m.h};
  EXPECT_EQ(WaitForMultipleObjects(2, withMutex, FALSE, 1000), WAIT_ABANDONED_0 + 1);
  // The abandoned result made this thread the owner, so the mutex has to be released.
  ReleaseMutex(m);
}

TEST(Win32SyncWait, WaitAllTakesAllOrNone) {
  Handle sem(CreateSemaphoreA(nullptr, 1, 5, nullptr));
  Handle ev(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  Handle m(CreateMutexA(nullptr, FALSE, nullptr));
  // The semaphore has one count and the mutex is free, so only the unset event keeps the first
  // wait from completing.
  HANDLE set[] = {sem.h, m.h, ev.h};

  EXPECT_EQ(WaitForMultipleObjects(3, set, TRUE, 20), WAIT_TIMEOUT);
  LONG previous = -1;
  // Doubles as a probe: a previous count of 1 means nothing was taken. It also raises the count to
  // 2 for the second wait.
  ReleaseSemaphore(sem, 1, &previous);
  EXPECT_EQ(previous, 1) << "the semaphore was not taken by the failed wait";
  std::thread([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "nor the mutex"; ReleaseMutex(m); })
      .join();

  // The wait completes only once the last object becomes signalled.
  std::atomic<DWORD> result{0xDEAD};
  std::thread waiter([&] { result = WaitForMultipleObjects(3, set, TRUE, 5000); });
  std::this_thread::sleep_for(50ms);
  // The starting value is still there, so the wait has not returned.
  EXPECT_EQ(result.load(), 0xDEADu);
  SetEvent(ev);
  waiter.join();
  EXPECT_EQ(result.load(), WAIT_OBJECT_0);
  ReleaseSemaphore(sem, 1, &previous);
  // The count went from 2 to 1 in the completed wait, and the release reports that 1 as the
  // previous count.
  EXPECT_EQ(previous, 1) << "one count taken";
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT) << "event consumed";
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED) << "the waiter owned the mutex and ended";
  ReleaseMutex(m);
}

TEST(Win32SyncWait, WaitAllDoesNotTakeAHalfWhileAnotherThreadHoldsTheRest) {
  Handle m1(CreateMutexA(nullptr, FALSE, nullptr));
  Handle m2(CreateMutexA(nullptr, FALSE, nullptr));
  Handle release(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  std::atomic<bool> held{false};
  std::thread holder([&] {
    WaitForSingleObject(m2, 0);
    // Set after m2 is taken, so the waiter starts only when one of its two mutexes is already
    // held.
    held = true;
    WaitForSingleObject(release, INFINITE);
    ReleaseMutex(m2);
  });
  ASSERT_TRUE(eventually([&] { return held.load(); }));
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    HANDLE both[] = {m1.h, m2.h};
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 5000), WAIT_OBJECT_0);
    done = true;
    ReleaseMutex(m1);
    ReleaseMutex(m2);
  });
  std::this_thread::sleep_for(50ms);
  // Had the wait-all grabbed m1 while waiting for m2, this immediate wait would time out.
  EXPECT_EQ(WaitForSingleObject(m1, 0), WAIT_OBJECT_0) << "m1 is free while the wait-all waits";
  ReleaseMutex(m1);
  // Lets the holder give up m2. With m1 released as well, the waiter can take both in one step.
  SetEvent(release);
  waiter.join();
  holder.join();
  EXPECT_TRUE(done.load());
}

// Workers that wait on their own event with short time-outs, as polling
// channel workers do: every set must reach its worker, also when it lands
// just as the worker's time-out runs out.
TEST(Win32SyncWait, ManyShortTimeOutWaitersLoseNoSignal) {
  constexpr int kWorkers = 16;
  std::vector<HANDLE> events;
  for (int i = 0; i < kWorkers; ++i) events.push_back(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  // The maximum fits one acknowledgement per worker, as many as a round can bring.
  Handle acks(CreateSemaphoreA(nullptr, 0, kWorkers, nullptr));
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  for (int i = 0; i < kWorkers; ++i) {
    workers.emplace_back([&, i] {
      while (!stop.load()) {
        // Time-outs of 1, 2 and 3 ms spread over the workers, so they run out at different
        // moments.
        DWORD r = WaitForSingleObject(events[i], 1 + i % 3);
        if (r == WAIT_OBJECT_0) ReleaseSemaphore(acks, 1, nullptr);
        else ASSERT_EQ(r, WAIT_TIMEOUT);
      }
    });
  }
  int lost = 0;
  // Stops after the first round with a loss, since each missing acknowledgement costs a 5 s wait.
  for (int round = 0; round < 150 && lost == 0; ++round) {
    // Odd rounds pause between 0 and 2 ms, for example 500 microseconds in round 1 and 1500 in
    // round 3, so the sets fall at varying points of the workers' time-outs.
    if (round % 2) std::this_thread::sleep_for(std::chrono::microseconds(500 * (round % 5)));
    for (HANDLE e : events) SetEvent(e);
    // Each round collects its acknowledgements before the next sets. Otherwise a second set could
    // merge with one not yet consumed and look like a lost signal.
    for (int i = 0; i < kWorkers; ++i) lost += WaitForSingleObject(acks, 5000) == WAIT_TIMEOUT;
  }
  stop = true;
  // No wake-up is needed: a worker's wait runs out within a few milliseconds and it then sees
  // stop. The events are closed only after the joins, as the workers still use them.
  for (auto& t : workers) t.join();
  EXPECT_EQ(lost, 0);
  for (HANDLE e : events) CloseHandle(e);
}

TEST(Win32SyncHandles, WaitForChangeWakesOnAnySignal) {
  Handle e(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  // The same waiter is woken once by signalChanged directly and once by setting an event, which
  // must count as a change too.
  for (bool viaObject : {false, true}) {
    std::atomic<bool> back{false}, waiting{false};
    std::thread waiter([&] {
      std::unique_lock<std::recursive_mutex> lock(w::waitLock());
      waiting = true;
      w::waitForChange(lock, 5000);
      back = true;
    });
    // The waiter holds the wait lock from before it says so until it sleeps,
    // so once the lock is had here it is waiting: a signal cannot come early.
    EXPECT_TRUE(eventually([&] { return waiting.load(); }));
    { std::lock_guard<std::recursive_mutex> inside(w::waitLock()); }
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(back.load());
    if (viaObject)
      SetEvent(e);
    else
      w::signalChanged();
    EXPECT_TRUE(eventually([&] { return back.load(); }));
    waiter.join();
  }
}

TEST(Win32SyncHandles, LastCloseRunsOnceAfterEveryHandle) {
  // Counts its onLastClose calls through a pointer to the test's own variable.
  struct Counted : w::KObject {
    int* closes;
    explicit Counted(int* c) : closes(c) {}
    void onLastClose() override { ++*closes; }
  };
  int closes = 0;
  auto object = std::make_shared<Counted>(&closes);
  // Two handles to one object: closing the first must not run onLastClose, closing the second
  // must.
  HANDLE h1 = w::insertHandle(object);
  HANDLE h2 = w::insertHandle(object);
  EXPECT_TRUE(CloseHandle(h1));
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(CloseHandle(h2));
  EXPECT_EQ(closes, 1) << "even though a reference is still held here";
  EXPECT_FALSE(CloseHandle(h2));
  // A plain KObject can have a handle, but a wait on it fails as if the handle were invalid.
  EXPECT_EQ(WaitForSingleObject(w::insertHandle(std::make_shared<w::KObject>()), 0), WAIT_FAILED)
      << "not a waitable object";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Win32SyncInterlocked, ReturnValuesAndAtomicity) {
  LONG v = 5;
  // Increment and decrement return the new value, while the exchange calls return the old one: the
  // exchange gives 5 and stores 9, then adding -4 gives 9 and leaves 5.
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&v, -4), 9);
  EXPECT_EQ(v, 5);
  // The stored 5 is compared with 7, so 1 is not written. The next call compares with 5 and does
  // write it.
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 7), 5) << "no match: unchanged";
  EXPECT_EQ(v, 5);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 5), 5);
  EXPECT_EQ(v, 1);

  LONG counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // Lost updates between the four threads would leave the total below 400000.
      for (int i = 0; i < 100000; ++i) InterlockedIncrement(&counter);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 400000);
}

}  // namespace sync_test
