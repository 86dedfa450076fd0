/*
 * Checks the lock and event wrappers and the worker threads with real threads. Helper threads
 * report through atomics and are joined, or waited for, before their results are read. Waits that
 * must fail are short and waits that must succeed are long, so a slow machine delays a passing
 * test rather than failing it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "afx.h"

namespace sync_test {

namespace {

using Clock = std::chrono::steady_clock;

long long elapsedMs(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

TEST(MfcSync, MutexIsRecursiveForItsOwner) {
  CMutex mutex;
  {
    CSingleLock outer(&mutex, TRUE);
    ASSERT_TRUE(outer.IsLocked());
    CSingleLock inner(&mutex);
    ASSERT_TRUE(inner.Lock(0));
    // Another thread cannot take it while either level is held.
    std::atomic<int> got{-1};
    std::thread t([&] {
      CSingleLock other(&mutex);
      got = other.Lock(50) ? 1 : 0;
    });
    t.join();
    EXPECT_EQ(got, 0);
    // Takes the owner's count from two to one, so the second thread must still be kept out.
    inner.Unlock();
    EXPECT_FALSE(inner.IsLocked());
    std::thread t2([&] {
      CSingleLock other(&mutex);
      got = other.Lock(50) ? 1 : 0;
    });
    t2.join();
    EXPECT_EQ(got, 0);
  }
  // Both levels released by the locks' destructors.
  std::atomic<int> got{-1};
  std::thread t([&] {
    CSingleLock other(&mutex);
    got = other.Lock(1000) ? 1 : 0;
  });
  t.join();
  EXPECT_EQ(got, 1);
  // Unlock by a thread that does not own it fails.
  EXPECT_FALSE(mutex.Unlock());
}

TEST(MfcSync, SingleLockTimesOutAndLocksOnlyOnce) {
  CMutex mutex;
  CCriticalSection section;
  CEvent event;  // auto-reset, never set: a wait on it can only time out
  struct Case {
    CSyncObject* object;
    bool needsHolder;
  };
  const Case cases[] = {{&mutex, true}, {&section, true}, {&event, false}};
  for (const Case& c : cases) {
    const char* name = c.object->GetRuntimeClass()->m_lpszClassName;
    // Without a holder, held starts as true and the waiting loop below ends at once.
    std::atomic<bool> held{!c.needsHolder}, release{false};
    std::thread holder;
    if (c.needsHolder) {
      // The object is held by another thread because its own thread could enter the mutex or the
      // section again.
      holder = std::thread([&] {
        c.object->Lock();
        held = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        c.object->Unlock();
      });
    }
    while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    CSingleLock lock(c.object);
    const auto start = Clock::now();
    EXPECT_FALSE(lock.Lock(80)) << name;
    const long long took = elapsedMs(start);
    // Allows 10 ms below the requested 80 for timer inaccuracy.
    EXPECT_GE(took, 70) << name;
    EXPECT_LT(took, 2000) << name;
    EXPECT_FALSE(lock.IsLocked());
    // Must come before join, since the holder loops until it sees this flag.
    release = true;
    if (holder.joinable()) holder.join();
    // Free again: the same lock now takes it at once.
    if (c.needsHolder) {
      EXPECT_TRUE(lock.Lock(0)) << name;
      lock.Unlock();
    }
  }
  // A lock that holds its object does not take it a second time.
  CSingleLock lock(&section, TRUE);
  // Returns TRUE without adding a level. If it added one, the single Unlock would leave the
  // section held and the thread below would time out.
  EXPECT_TRUE(lock.Lock());
  lock.Unlock();
  std::atomic<int> got{-1};
  std::thread t([&] {
    CSingleLock other(&section);
    got = other.Lock(1000) ? 1 : 0;
  });
  t.join();
  EXPECT_EQ(got, 1);
}

TEST(MfcSync, EventsAutoAndManualReset) {
  CEvent autoEvent;
  autoEvent.SetEvent();
  EXPECT_TRUE(autoEvent.Lock(0));
  EXPECT_FALSE(autoEvent.Lock(0));  // consumed
  // The arguments are the initial state and manual reset. A wait does not consume a manual event,
  // so both locks succeed.
  CEvent manual(TRUE, TRUE);
  EXPECT_TRUE(manual.Lock(0));
  EXPECT_TRUE(manual.Lock(0));
  manual.ResetEvent();
  EXPECT_FALSE(manual.Lock(0));

  std::atomic<int> woke{0};
  std::thread a([&] { woke += manual.Lock(5000) ? 1 : 0; });
  std::thread b([&] { woke += manual.Lock(5000) ? 1 : 0; });
  // Gives both threads time to start waiting. A late one still gets through, as the event stays
  // set.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  manual.SetEvent();
  a.join();
  b.join();
  EXPECT_EQ(woke, 2);
}

struct Job {
  std::atomic<int> runs{0};
  CEvent done{FALSE, TRUE};
};

UINT runJob(LPVOID p) {
  auto* job = static_cast<Job*>(p);
  // Counted before the event is set, so whoever waits for done finds the run counted.
  ++job->runs;
  job->done.SetEvent();
  return 42;
}

TEST(MfcThread, WorkerRunsAndReportsItsExitCode) {
  Job job;
  CWinThread* thread = AfxBeginThread(runJob, &job, THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(thread->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
  EXPECT_NE(thread->m_nThreadID, 0u);
  // Cleared while the thread is still suspended. Otherwise the object could delete itself at the
  // end of the run, and the handle and the delete below would use freed memory.
  thread->m_bAutoDelete = FALSE;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(job.runs, 0);  // still suspended
  // Returns the suspend count before the call: 1 here, and 0 once the thread has run.
  EXPECT_EQ(thread->ResumeThread(), 1u);
  EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 5000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread->m_hThread, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(job.runs, 1);
  EXPECT_EQ(thread->ResumeThread(), 0u);
  delete thread;
}

TEST(MfcThread, AutoDeleteAndNeverResumedThreads) {
  Job job;
  // The pointer is only compared with null, since an auto-deleting object may be gone at any
  // moment.
  ASSERT_NE(AfxBeginThread(runJob, &job), nullptr);
  EXPECT_TRUE(job.done.Lock(5000));
  // A thread object deleted before it was resumed ends its thread unrun.
  Job idle;
  CWinThread* never = AfxBeginThread(runJob, &idle, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(never, nullptr);
  never->m_bAutoDelete = FALSE;
  delete never;
  // Leaves time for a wrongly started thread to show itself in the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(idle.runs, 0);
}

}  // namespace

}  // namespace sync_test
