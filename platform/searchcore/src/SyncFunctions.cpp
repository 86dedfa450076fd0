/*
 * Mutex and condition calls that return 0 on success and 22 on failure. A condition counts its
 * signals: a waiter notes the count and sleeps until it moves, so one signal releases everyone
 * then waiting. CondInit has to run before a wait or a signal can succeed, and CondDestroy
 * releases those still waiting.
 */
#include "searchcore/SyncFunctions.h"

namespace searchcore {

namespace {
constexpr int kInvalid = 22;
}

int MutexInit(CMutex* mutex) { return mutex ? 0 : kInvalid; }

int MutexLock(CMutex* mutex) { return mutex && mutex->Lock(INFINITE) ? 0 : kInvalid; }

int MutexUnlock(CMutex* mutex) { return mutex && mutex->Unlock() ? 0 : kInvalid; }

int MutexDestroy(CMutex* mutex) { return mutex ? 0 : kInvalid; }

int CondInit(Condition* cond) {
  if (!cond) return kInvalid;
  std::lock_guard<std::mutex> hold(cond->lock);
  cond->signals = 0;
  cond->initialised = true;
  return 0;
}

int CondWait(Condition* cond, CMutex* mutex) {
  if (!cond || !mutex) return kInvalid;
  std::unique_lock<std::mutex> hold(cond->lock);
  if (!cond->initialised) return kInvalid;
  const std::uint64_t seen = cond->signals;
  // The condition's own lock is held before the caller's mutex is let go, so
  // a signal sent in between is not lost.
  if (!mutex->Unlock()) return kInvalid;
  // A spurious wakeup goes back to sleep: with seen = 4, only another count or a destroyed
  // condition ends the wait.
  cond->changed.wait(hold, [&] { return cond->signals != seen || !cond->initialised; });
  // Let go before the caller's mutex is taken, so a thread holding that mutex can still signal.
  hold.unlock();
  mutex->Lock(INFINITE);
  return 0;
}

int CondSignal(Condition* cond) {
  if (!cond) return kInvalid;
  {
    std::lock_guard<std::mutex> hold(cond->lock);
    if (!cond->initialised) return kInvalid;
    ++cond->signals;
  }
  cond->changed.notify_all();
  return 0;
}

int CondDestroy(Condition* cond) {
  if (!cond) return kInvalid;
  {
    std::lock_guard<std::mutex> hold(cond->lock);
    cond->initialised = false;
  }
  cond->changed.notify_all();
  return 0;
}

}  // namespace searchcore
