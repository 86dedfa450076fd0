// Kernel objects behind HANDLE values, and the one wait protocol that all
// waitable objects share (internal to platform/win32).
//
// Every handle-backed object derives from KObject and lives in one process-wide
// handle table. Waits (WaitForSingleObject, WaitForMultipleObjects and the
// message-aware waits built on them) run under one lock, waitLock(): a waiter
// asks each object whether it is signalled for the calling thread and, when
// the wait is satisfied, acquires it (an auto-reset event clears, a mutex
// becomes owned, a semaphore counts down). An object whose state changes
// calls notifyWaiters() on itself, which completes the waits it satisfies and
// wakes only those threads; signalChanged() wakes every waiter of the process
// so each looks again, and is for changes that concern no object in
// particular. Objects whose state can change outside
// this process (a named mutex held by another process, a child process
// ending) say so through polled(), and waiters then re-check them on a short
// period (pollPeriodMs). An object that turns signalled by itself at a known
// time (a message queue whose timer falls due) says when through dueNs(), and
// its waiters sleep until then, not a moment sooner; a change of the clock's
// time (a test's clock moved on) wakes every waiter to look again.
//
// Closing: CloseHandle removes the handle; when the last handle of an object
// is gone, onLastClose() runs once. The object itself lives on while anything
// still refers to it (a wait in progress, say), so anything that must be freed
// with the object belongs in its destructor.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win32/types.h"

namespace vistrel::win32 {

struct Waiter;

class KObject {
 public:
  virtual ~KObject() = default;
  virtual bool waitable() const { return false; }
  // Both called with waitLock() held.
  virtual bool signalled(DWORD threadId) { return false; }
  virtual void acquire(DWORD threadId) {}
  // Acquires a signalled object for a wait; returns WAIT_ABANDONED when the
  // object was a mutex abandoned by its previous owner, else 0. Called with
  // waitLock() held; the default calls acquire().
  virtual DWORD take(DWORD threadId);
  // Called with waitLock() held after a look at the object (signalled()
  // true or false) that did not end in take(), so an object whose look has
  // side effects (it reserved something for the thread) can undo them.
  virtual void cancelProbe(DWORD threadId) {}
  // True when the object's state may change without a notification in this
  // process.
  virtual bool polled() const { return false; }
  // The time on currentClock() (its monotonicNs()) from which the object is
  // signalled for the thread without any notification, because something
  // falls due then; UINT64_MAX when nothing does. signalled() must be true
  // once that time is reached. Called with waitLock() held.
  virtual std::uint64_t dueNs(DWORD threadId) { return UINT64_MAX; }
  // Called once when the last handle to the object is closed.
  virtual void onLastClose() {}

  // Call after a change of state that may satisfy waits on this object:
  // the waits it now satisfies are completed at once, first come first
  // served, on behalf of their threads (so an auto-reset event set twice
  // releases two waiters), and their threads wake. Takes waitLock() itself
  // (it may be held already).
  void notifyWaiters();

 private:
  friend HANDLE insertHandle(std::shared_ptr<KObject> object);
  friend bool removeHandle(HANDLE h);
  friend struct WaitRegistration;
  std::atomic<int> handles_{0};
  std::vector<Waiter*> waiters_;  // guarded by waitLock()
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
// Waits (with waitLock() held through `lock`) until signalChanged() or any
// object's notifyWaiters() is called, or `ms` milliseconds pass, whichever is
// first.
void waitForChange(std::unique_lock<std::recursive_mutex>& lock, DWORD ms);

// How often waiters re-check polled objects.
constexpr DWORD pollPeriodMs = 10;

// The wait behind WaitForSingleObject and WaitForMultipleObjects, over
// objects already looked up (every one non-null and waitable). Returns
// WAIT_OBJECT_0 + n, WAIT_ABANDONED_0 + n or WAIT_TIMEOUT; the time-out runs
// on the real clock. Message-aware waits pass their queue as one more object.
DWORD waitForObjects(const std::vector<std::shared_ptr<KObject>>& objects, bool waitAll, DWORD ms);
DWORD waitForObjects(const std::shared_ptr<KObject>* objects, size_t count, bool waitAll, DWORD ms);

// Pseudo handles of the calling thread and of this process.
inline HANDLE currentThreadPseudoHandle() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)); }
inline HANDLE currentProcessPseudoHandle() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }

// Clean-up of the calling thread's kernel state when it ends: the mutexes it
// still owns become abandoned. Runs by itself at thread exit; a thread made
// by CreateThread runs it before its handle is signalled.
void endThreadState();
// Makes sure endThreadState() runs when the calling thread ends (every wait
// does this; so must anything that makes a thread an owner outside a wait).
void watchThreadEnd();

}  // namespace vistrel::win32
