#include "kobject.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <unordered_map>

#include "win32/errors.h"
#include "win32/kernel.h"

namespace vistrel::win32 {

namespace {
constexpr DWORD kNotYet = 0xFFFFFFFEu;
}

// One thread in a wait.
//
// Two ways to wake it: nudge() asks it to look again and is only called
// under waitLock() while it is registered, so it cannot be gone; hand() tells
// it that a signalling thread completed its wait (result set, registration
// removed, both under waitLock()) and is called after waitLock() is released,
// so the woken thread need not take waitLock() again. hand() is the last
// touch of the waiter, made under its own mutex; a thread that finds its
// wait completed before the hand arrives waits for it before leaving.
struct Waiter {
  std::mutex m;
  std::condition_variable cv;
  bool nudged = false;  // under m
  bool handed = false;  // under m
  bool busy = false;    // in use by a wait of its thread
  DWORD threadId = 0;
  // What the thread waits for (null for waitForChange); under waitLock().
  const std::shared_ptr<KObject>* objects = nullptr;
  size_t count = 0;
  bool waitAll = false;
  bool registered = false;
  DWORD result = kNotYet;

  void nudge() {
    std::lock_guard<std::mutex> g(m);
    nudged = true;
    cv.notify_one();
  }
  void hand() {
    std::lock_guard<std::mutex> g(m);
    handed = true;
    cv.notify_one();
  }
};

namespace {

struct HandleTable {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, std::shared_ptr<KObject>> objects;
  std::uintptr_t next = 0x100;
};

HandleTable& table() {
  static HandleTable* t = new HandleTable;  // lives until exit, after statics
  return *t;
}

// Every waiter of the process (for signalChanged), and the waiters that wait
// for any change at all (waitForChange). Guarded by waitLock().
struct WaiterLists {
  std::vector<Waiter*> all;
  std::vector<Waiter*> anyChange;
};

WaiterLists& lists() {
  static auto* l = new WaiterLists;
  return *l;
}

// Keeps the order of the others: waits are satisfied first come, first served.
void eraseOne(std::vector<Waiter*>& v, Waiter* w) {
  auto it = std::find(v.begin(), v.end(), w);
  if (it != v.end()) v.erase(it);
}

// The calling thread's waiter; a nested wait on the same thread (a wait made
// from inside a look at an object) gets a waiter of its own.
class ThreadWaiter {
 public:
  ThreadWaiter() {
    thread_local Waiter mine;
    if (!mine.busy) {
      w_ = &mine;
    } else {
      owned_ = std::make_unique<Waiter>();
      w_ = owned_.get();
    }
    w_->busy = true;
    w_->nudged = false;
    w_->handed = false;
    w_->threadId = GetCurrentThreadId();
    w_->objects = nullptr;
    w_->count = 0;
    w_->registered = false;
    w_->result = kNotYet;
  }
  ~ThreadWaiter() { w_->busy = false; }
  Waiter* operator->() { return w_; }
  Waiter* get() { return w_; }

 private:
  Waiter* w_;
  std::unique_ptr<Waiter> owned_;
};

// Sleeps (waitLock() released) until nudged, handed or `until`. Returns true
// when handed (waitLock() then stays released), else false with waitLock()
// held again.
template <class TimePoint>
bool sleepWaiter(std::unique_lock<std::recursive_mutex>& lock, Waiter* w, const TimePoint* until) {
  lock.unlock();
  {
    std::unique_lock<std::mutex> wl(w->m);
    auto woken = [w] { return w->nudged || w->handed; };
    if (until)
      w->cv.wait_until(wl, *until, woken);
    else
      w->cv.wait(wl, woken);
    if (w->handed) return true;
    w->nudged = false;
  }
  lock.lock();
  return false;
}

// Waits for the hand of a signalling thread that completed the wait.
void awaitHand(Waiter* w) {
  std::unique_lock<std::mutex> wl(w->m);
  w->cv.wait(wl, [w] { return w->handed; });
}

void registerWaiter(Waiter* w, const std::shared_ptr<KObject>* objects, size_t count, bool waitAll);
void unregisterWaiter(Waiter* w);

}  // namespace

// Registration of a waiter with the objects of one wait (waitLock() held).
struct WaitRegistration {
  static void add(Waiter* w, const std::shared_ptr<KObject>* objects, size_t count, bool waitAll) {
    w->objects = objects;
    w->count = count;
    w->waitAll = waitAll;
    w->registered = true;
    lists().all.push_back(w);
    for (size_t i = 0; i < count; ++i) objects[i]->waiters_.push_back(w);
  }
  static void remove(Waiter* w) {
    if (!w->registered) return;
    for (size_t i = 0; i < w->count; ++i) eraseOne(w->objects[i]->waiters_, w);
    eraseOne(lists().all, w);
    w->registered = false;
  }
};

namespace {
void registerWaiter(Waiter* w, const std::shared_ptr<KObject>* objects, size_t count, bool waitAll) {
  WaitRegistration::add(w, objects, count, waitAll);
}
void unregisterWaiter(Waiter* w) { WaitRegistration::remove(w); }

// One look at the objects of a wait, with waitLock() held: takes what the
// wait asks for and returns its result, or kNotYet.
DWORD lookOnce(const std::shared_ptr<KObject>* objects, size_t count, bool waitAll, DWORD threadId) {
  if (!waitAll) {
    for (size_t i = 0; i < count; ++i) {
      if (objects[i]->signalled(threadId)) {
        DWORD abandoned = objects[i]->take(threadId);
        for (size_t j = 0; j < i; ++j) objects[j]->cancelProbe(threadId);
        return (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + static_cast<DWORD>(i);
      }
    }
    for (size_t i = 0; i < count; ++i) objects[i]->cancelProbe(threadId);
    return kNotYet;
  }
  bool all = true;
  for (size_t i = 0; i < count; ++i) all = objects[i]->signalled(threadId) && all;
  if (!all) {
    for (size_t i = 0; i < count; ++i) objects[i]->cancelProbe(threadId);
    return kNotYet;
  }
  DWORD result = WAIT_OBJECT_0;
  for (size_t i = 0; i < count; ++i) {
    if (objects[i]->take(threadId) && result == WAIT_OBJECT_0)
      result = WAIT_ABANDONED_0 + static_cast<DWORD>(i);
  }
  return result;
}

struct ThreadEnd {
  ~ThreadEnd() { endThreadState(); }
};

// The earliest time any object of a wait falls due (UINT64_MAX: none).
std::uint64_t earliestDue(const std::shared_ptr<KObject>* objects, size_t count, DWORD threadId) {
  std::uint64_t due = UINT64_MAX;
  for (size_t i = 0; i < count; ++i) due = std::min(due, objects[i]->dueNs(threadId));
  return due;
}

// A due time further away than this is waited for in steps of it, so the
// sum with the steady clock's reading cannot overflow.
constexpr std::uint64_t kLongestDueWaitNs = 24ull * 3600 * 1'000'000'000ull;

}  // namespace

DWORD KObject::take(DWORD threadId) {
  acquire(threadId);
  return 0;
}

// Completes, in arrival order, the waits on this object that its new state
// allows, on behalf of their threads (a set auto-reset event releases one
// waiter at once, so setting it again releases a second).
void KObject::notifyWaiters() {
  Waiter* single = nullptr;  // most notifications complete at most one wait
  std::vector<Waiter*> more;
  {
    std::lock_guard<std::recursive_mutex> g(waitLock());
    // Looks change objects' states, never the lists of waiters.
    for (Waiter* w : waiters_) {
      if (w->result != kNotYet) continue;
      w->result = lookOnce(w->objects, w->count, w->waitAll, w->threadId);
      if (w->result == kNotYet) continue;
      if (!single)
        single = w;
      else
        more.push_back(w);
    }
    if (single) unregisterWaiter(single);
    for (Waiter* w : more) unregisterWaiter(w);
    for (Waiter* w : lists().anyChange) w->nudge();
  }
  if (single) single->hand();
  for (Waiter* w : more) w->hand();
}

HANDLE insertHandle(std::shared_ptr<KObject> object) {
  auto& t = table();
  object->handles_.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard<std::mutex> g(t.lock);
  std::uintptr_t value = t.next;
  t.next += 4;
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KObject> findHandle(HANDLE h) {
  auto& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(h));
  return it == t.objects.end() ? nullptr : it->second;
}

bool removeHandle(HANDLE h) {
  std::shared_ptr<KObject> object;
  {
    auto& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(h));
    if (it == t.objects.end()) return false;
    object = std::move(it->second);
    t.objects.erase(it);
  }
  if (object->handles_.fetch_sub(1, std::memory_order_acq_rel) == 1) object->onLastClose();
  return true;
}

std::recursive_mutex& waitLock() {
  static auto* m = new std::recursive_mutex;
  return *m;
}

void signalChanged() {
  std::lock_guard<std::recursive_mutex> g(waitLock());
  for (Waiter* w : lists().all) w->nudge();
}

void waitForChange(std::unique_lock<std::recursive_mutex>& lock, DWORD ms) {
  ThreadWaiter w;
  lists().all.push_back(w.get());
  lists().anyChange.push_back(w.get());
  // Never handed (not registered with objects), so waitLock() comes back.
  if (ms == INFINITE) {
    sleepWaiter<std::chrono::steady_clock::time_point>(lock, w.get(), nullptr);
  } else {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    sleepWaiter(lock, w.get(), &until);
  }
  eraseOne(lists().anyChange, w.get());
  eraseOne(lists().all, w.get());
}

void watchThreadEnd() {
  thread_local ThreadEnd end;
  (void)end;
}

DWORD waitForObjects(const std::shared_ptr<KObject>* objects, size_t count, bool waitAll, DWORD ms) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const DWORD threadId = GetCurrentThreadId();
  watchThreadEnd();
  std::unique_lock<std::recursive_mutex> lock(waitLock());
  DWORD result = lookOnce(objects, count, waitAll, threadId);
  if (result != kNotYet) return result;
  if (ms == 0) return WAIT_TIMEOUT;

  bool polled = false;
  for (size_t i = 0; i < count; ++i) polled = polled || objects[i]->polled();
  const auto deadline = start + std::chrono::milliseconds(ms == INFINITE ? 0 : ms);
  ThreadWaiter w;
  registerWaiter(w.get(), objects, count, waitAll);
  for (;;) {
    auto now = Clock::now();
    if (ms != INFINITE && now >= deadline) break;
    // The thread sleeps until a notification, the time-out, the next poll of
    // an object that changes unseen, or the earliest time an object falls
    // due, whichever comes first; nothing else makes it look again.
    auto until = Clock::time_point::max();
    if (ms != INFINITE) until = deadline;
    if (polled) until = std::min(until, now + std::chrono::milliseconds(pollPeriodMs));
    const std::uint64_t due = earliestDue(objects, count, threadId);
    if (due != UINT64_MAX) {
      const std::uint64_t clockNow = currentClock().monotonicNs();
      const std::uint64_t left = due > clockNow ? due - clockNow : 0;
      until = std::min(until, now + std::chrono::nanoseconds(std::min<std::uint64_t>(left, kLongestDueWaitNs)));
    }
    const bool handed = until == Clock::time_point::max() ? sleepWaiter<Clock::time_point>(lock, w.get(), nullptr)
                                                          : sleepWaiter(lock, w.get(), &until);
    if (handed) return w->result;
    if (w->result != kNotYet) break;  // completed, the hand is on its way
    result = lookOnce(objects, count, waitAll, threadId);
    if (result != kNotYet) {
      unregisterWaiter(w.get());
      return result;
    }
  }
  // Time-out, unless a signalling thread completed the wait meanwhile.
  if (w->result != kNotYet) {
    lock.unlock();
    awaitHand(w.get());
    return w->result;
  }
  unregisterWaiter(w.get());
  return WAIT_TIMEOUT;
}

DWORD waitForObjects(const std::vector<std::shared_ptr<KObject>>& objects, bool waitAll, DWORD ms) {
  return waitForObjects(objects.data(), objects.size(), waitAll, ms);
}

}  // namespace vistrel::win32

namespace {
thread_local DWORD t_lastError = 0;
}
DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }
