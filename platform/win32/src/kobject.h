// Kernel objects behind HANDLE values, and the one wait protocol that all
// waitable objects share (internal to platform/win32).
//
// Every handle-backed object derives from KObject and lives in one process-wide
// handle table. Waits (WaitForSingleObject, WaitForMultipleObjects and the
// message-aware waits built on them) run under one lock, waitLock(): a waiter
// asks each object whether it is signalled for the calling thread and, when
// the wait is satisfied, acquires it (an auto-reset event clears, a mutex
// becomes owned, a semaphore counts down). Any object whose state changes
// calls signalChanged() so that waiters look again. Objects whose state can
// change outside this process (a named mutex held by another process, a child
// process ending) say so through polled(), and waiters then re-check them on
// a short period.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "win32/types.h"

namespace vistrel::win32 {

class KObject {
 public:
  virtual ~KObject() = default;
  virtual bool waitable() const { return false; }
  // Both called with waitLock() held.
  virtual bool signalled(DWORD threadId) { return false; }
  virtual void acquire(DWORD threadId) {}
  // True when the object's state may change without a signalChanged() call
  // in this process.
  virtual bool polled() const { return false; }
  // Called once when the last handle to the object is closed.
  virtual void onLastClose() {}
};

// Adds an object to the handle table and returns its new handle.
HANDLE insertHandle(std::shared_ptr<KObject> object);
// The object behind a handle, or null (sets no error).
std::shared_ptr<KObject> findHandle(HANDLE h);
template <class T>
std::shared_ptr<T> findHandleAs(HANDLE h) {
  return std::dynamic_pointer_cast<T>(findHandle(h));
}
// Removes a handle; false when it was not in the table.
bool removeHandle(HANDLE h);

// The lock of the wait protocol, and the wake-up of every waiter.
std::recursive_mutex& waitLock();
void signalChanged();
// Waits (with waitLock() held through `lock`) until signalChanged() is called
// or `ms` milliseconds pass, whichever is first.
void waitForChange(std::unique_lock<std::recursive_mutex>& lock, DWORD ms);

}  // namespace vistrel::win32
