// DrMutex, DrEvent and DrThread: ownership, auto-reset waits and the worker
// life cycle.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "drcore/drcore.h"

namespace drcore_test {

namespace {

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Polls `done` for up to two seconds.
template <class F>
bool eventually(F done) {
  const auto start = Clock::now();
  while (!done()) {
    if (msSince(start) > 2000) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(DrCoreMutex, UnlockWithoutOwnershipThrows) {
  DrMutex mutex;
  EXPECT_THROW(mutex.Unlock(), DrExceptionMutex);
  // Held by this thread: another thread may not release it.
  mutex.Lock();
  bool threw = false;
  std::thread other([&] {
    try {
      mutex.Unlock();
    } catch (const DrException&) {
      threw = true;
    }
  });
  other.join();
  EXPECT_TRUE(threw);
  mutex.Unlock();
  EXPECT_THROW(mutex.Unlock(), DrExceptionMutex);
}

TEST(DrCoreMutex, RecursiveLockNeedsAsManyUnlocks) {
  DrMutex mutex;
  mutex.Lock();
  mutex.Lock();  // the owner gets it again at once
  std::atomic<bool> taken{false};
  std::thread other([&] {
    mutex.Lock();
    taken = true;
    mutex.Unlock();
  });
  mutex.Unlock();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(taken) << "one unlock freed a mutex locked twice";
  mutex.Unlock();
  other.join();
  EXPECT_TRUE(taken);
}

TEST(DrCoreMutex, ExcludesOtherThreads) {
  DrMutex mutex;
  long counter = 0;
  std::thread threads[4];
  for (auto& t : threads) {
    t = std::thread([&] {
      for (int i = 0; i < 20000; ++i) {
        mutex.Lock();
        const long seen = counter;
        counter = seen + 1;
        mutex.Unlock();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 4 * 20000);
}

TEST(DrCoreEvent, WaitZeroAndAutoReset) {
  DrEvent event;
  auto start = Clock::now();
  EXPECT_EQ(event.Wait(0), 1);
  EXPECT_LT(msSince(start), 50);
  event.Set();
  event.Set();  // not counted: still one signal
  EXPECT_EQ(event.Wait(0), 0);
  EXPECT_EQ(event.Wait(0), 1) << "a satisfied wait leaves the event clear";
  event.Set();
  event.Reset();
  EXPECT_EQ(event.Wait(0), 1);

  start = Clock::now();
  EXPECT_EQ(event.Wait(60), 1);
  EXPECT_GE(msSince(start), 55);
}

TEST(DrCoreEvent, OneSetReleasesOneWaiter) {
  DrEvent event;
  std::atomic<int> released{0};
  auto waiter = [&] {
    if (event.Wait(3000) == 0) ++released;
  };
  std::thread a(waiter), b(waiter);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  event.Set();
  ASSERT_TRUE(eventually([&] { return released == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(released, 1);
  event.Set();
  a.join();
  b.join();
  EXPECT_EQ(released, 2);

  // WaitForever returns on a Set from another thread.
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    event.Set();
  });
  event.WaitForever();
  setter.join();
  EXPECT_EQ(event.Wait(0), 1);
}

// A worker that loops until told to stop and records what it went through.
class Worker : public DrThread {
 public:
  ~Worker() override {
    StopThread();
    Join();
  }
  int Run(int argument) override {
    runs++;
    runArgument = argument;
    while (IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Still busy for a while after the stop request.
    std::this_thread::sleep_for(std::chrono::milliseconds(lingerMs));
    return 7;
  }
  int InitInstance() override { return 42; }
  void OnThreadStart() override { starts++; }
  void OnThreadExit() override { exits++; }

  std::atomic<int> runs{0}, starts{0}, exits{0}, runArgument{0};
  int lingerMs = 0;
};

TEST(DrCoreThread, StartTwiceStartsOneThread) {
  Worker worker;
  EXPECT_FALSE(worker.IsRunning());
  worker.Start();
  worker.Start();
  EXPECT_TRUE(worker.IsRunning());
  EXPECT_TRUE(worker.IsAlive());
  ASSERT_TRUE(eventually([&] { return worker.runs == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(worker.starts, 1);
  EXPECT_EQ(worker.runArgument, 42);
  worker.StopThread();
  worker.Join();
  EXPECT_EQ(worker.runs, 1);
}

TEST(DrCoreThread, JoinWaitsForTheEndAndLeavesItIdle) {
  Worker worker;
  worker.lingerMs = 80;
  worker.Start();
  ASSERT_TRUE(eventually([&] { return worker.runs == 1; }));
  const auto start = Clock::now();
  worker.StopThread();
  worker.Join();
  EXPECT_GE(msSince(start), 70);
  EXPECT_EQ(worker.exits, 1) << "Join returned before the exit hook ran";
  EXPECT_FALSE(worker.IsRunning());
  EXPECT_TRUE(eventually([&] { return !worker.IsAlive(); }));
  // It can be started again.
  worker.lingerMs = 0;
  worker.Start();
  ASSERT_TRUE(eventually([&] { return worker.runs == 2; }));
  worker.StopThread();
  worker.Join();
  EXPECT_EQ(worker.exits, 2);
}

// Stop and join, then join again (as a destructor does after an explicit
// stop): the second Join may find the worker between its last two steps.
TEST(DrCoreThread, SecondJoinReturns) {
  auto rounds = std::async(std::launch::async, [] {
    for (int i = 0; i < 200; ++i) {
      Worker worker;
      worker.Start();
      while (worker.runs == 0) std::this_thread::yield();
      worker.StopThread();
      worker.Join();
      worker.Join();
    }
  });
  if (rounds.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "a second Join never returned";
    std::fflush(nullptr);
    std::_Exit(1);
  }
}

// A worker whose Run returns by itself, without StopThread.
class OneShot : public DrThread {
 public:
  ~OneShot() override {
    StopThread();
    Join();
  }
  int Run(int) override {
    ++runs;
    while (DrReadFlag(&hold)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 3;
  }
  std::atomic<int> runs{0};
  bool hold = false;
};

TEST(DrCoreThread, JoinAfterTheEndKeepsTheRunningFlag) {
  OneShot worker;
  worker.Start();
  ASSERT_TRUE(eventually([&] { return !worker.IsAlive(); }));
  EXPECT_TRUE(worker.IsRunning());
  const auto start = Clock::now();
  worker.Join();
  EXPECT_LT(msSince(start), 50);
  EXPECT_TRUE(worker.IsRunning());
  worker.Start();  // still "running": starts nothing
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(worker.runs, 1);

  // After StopThread it starts again, and a Join on the new run waits for
  // it even though the first run's end was never joined.
  worker.StopThread();
  DrWriteFlag(&worker.hold, true);
  worker.Start();
  worker.StopThread();
  std::atomic<bool> joined{false};
  std::thread joiner([&] {
    worker.Join();
    joined = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(joined) << "Join returned while the second run was still going";
  EXPECT_EQ(worker.runs, 2);
  DrWriteFlag(&worker.hold, false);
  joiner.join();
  EXPECT_FALSE(worker.IsAlive());
}

class Hooks : public DrThread {
 public:
  void OnThreadStart() override { ++starts; }
  void OnThreadExit() override { ++exits; }
  std::atomic<int> starts{0}, exits{0};
};

TEST(DrCoreThread, DefaultRunStopsItselfWithExitCodeZero) {
  {
    Hooks worker;
    worker.Start();
    ASSERT_TRUE(eventually([&] { return !worker.IsAlive(); }));
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(worker.starts, 1);
    EXPECT_EQ(worker.exits, 1);
  }
  // The thread body, run on this thread, gives the exit code.
  Hooks direct;
  EXPECT_EQ(DrThread::ThreadProc(&direct), 0u);
  EXPECT_EQ(direct.starts, 1);
  EXPECT_EQ(direct.exits, 1);

  class Seven : public DrThread {
    int Run(int argument) override { return argument + 7; }
  } seven;
  EXPECT_EQ(DrThread::ThreadProc(&seven), 7u);
}

TEST(DrCoreThread, DestroyingANeverStartedThreadReturnsAtOnce) {
  const auto start = Clock::now();
  {
    DrThread thread;
    thread.Join();  // nothing to wait for
    thread.StopThread();
  }
  EXPECT_LT(msSince(start), 50);
}

// A restart while the previous worker, told to stop, is still finishing its
// turn waits for it: the two never run at the same time.
TEST(DrCoreThread, RestartWaitsForTheStoppingWorker) {
  class Counting : public DrThread {
   public:
    ~Counting() override {
      StopThread();
      Join();
    }
    int Run(int) override {
      const int now = ++inside;
      if (now > most) most = now;
      while (IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(40));  // still busy after the stop
      --inside;
      ++runs;
      return 0;
    }
    std::atomic<int> inside{0}, most{0}, runs{0};
  } worker;
  for (int i = 0; i < 3; ++i) {
    worker.Start();
    ASSERT_TRUE(eventually([&] { return worker.inside == 1; }));
    worker.StopThread();  // not waited for
  }
  worker.Start();
  EXPECT_TRUE(worker.IsRunning());
  EXPECT_TRUE(worker.IsAlive());
  worker.StopThread();
  worker.Join();
  EXPECT_EQ(worker.most, 1);
  EXPECT_EQ(worker.runs, 4);
  EXPECT_TRUE(eventually([&] { return !worker.IsAlive(); }));  // cleared just after the finished signal
}

}  // namespace

}  // namespace drcore_test
