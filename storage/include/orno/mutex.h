// The lock of one storage object (a pool's free list, a logical file's
// transfers, a physical file's seek and transfer): re-entrant for the owning
// thread, waited for without time-out, private to this process. Usable with
// std::lock_guard, so that it is released on every way out of a scope.
//
// It is a critical section rather than a kernel mutex object: nothing outside
// the object ever names or waits on it, so no other process can take it, and
// a lock that nobody else holds is taken and released without a system call
// or a handle look-up, which matters on the read and write paths where it is
// taken several times per record.
#pragma once

#include "win32/kernel.h"

namespace Orno {

class Mutex {
 public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock();
  void unlock();
  // Takes the lock when no other thread holds it; false at once otherwise.
  bool try_lock();

 private:
  CRITICAL_SECTION section_;
};

}  // namespace Orno
