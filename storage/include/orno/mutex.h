// An unnamed Win32 mutex owned by one storage object, waited for without
// time-out. Usable with std::lock_guard, so that it is released on every way
// out of a scope.
#pragma once

#include "win32/types.h"

namespace Orno {

class Mutex {
 public:
  // CreateMutex(default security, not owned, no name); throws std::bad_alloc
  // when the system has no mutex left.
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock();
  void unlock();
  HANDLE handle() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace Orno
