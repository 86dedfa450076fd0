// The mutex and condition functions the audio output drives over CMutex
// objects. They live in namespace searchcore under names of their own, so
// they never clash with the system's pthread functions.
//
// A condition is waited on with its mutex held once by the caller; the wait
// releases the mutex, sleeps until a signal, and takes the mutex again. As
// with any condition, a wait may return without a signal: callers test their
// predicate in a loop.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "afxmt.h"

namespace searchcore {

struct Condition {
  std::mutex lock;
  std::condition_variable changed;
  std::uint64_t signals = 0;
  bool initialised = false;
};

// Each returns 0 on success and a non-zero code (EINVAL-like 22) on a null
// or uninitialised object.
int MutexInit(CMutex* mutex);
int MutexLock(CMutex* mutex);
int MutexUnlock(CMutex* mutex);
int MutexDestroy(CMutex* mutex);
int CondInit(Condition* cond);
int CondWait(Condition* cond, CMutex* mutex);
int CondSignal(Condition* cond);
int CondDestroy(Condition* cond);

}  // namespace searchcore
