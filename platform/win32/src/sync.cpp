// Critical sections, events, semaphores, the wait functions and CloseHandle.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "kobject.h"
#include "win32/kernel.h"

namespace vistrel::win32 {
namespace {

// ---- critical sections: a futex lock with an owner and a recursion count ----

static_assert(std::atomic_ref<int>::required_alignment <= alignof(int));
static_assert(std::atomic_ref<DWORD>::required_alignment <= alignof(DWORD));
static_assert(std::atomic_ref<int>::is_always_lock_free);

void futexWait(int* word, int value) {
  ::syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}
void futexWake(int* word) { ::syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// state: 0 free, 1 taken, 2 taken and someone may sleep on it.
void lockSlow(CRITICAL_SECTION* cs) {
  std::atomic_ref<int> state(cs->state);
  for (int spin = 0; spin < 100; ++spin) {
    int c = 0;
    if (state.load(std::memory_order_relaxed) == 0 &&
        state.compare_exchange_weak(c, 1, std::memory_order_acquire, std::memory_order_relaxed))
      return;
    cpuRelax();
  }
  int c = state.exchange(2, std::memory_order_acquire);
  while (c != 0) {
    futexWait(&cs->state, 2);
    c = state.exchange(2, std::memory_order_acquire);
  }
}

// ---- events ----

class EventObject : public KObject {
 public:
  EventObject(bool manual, bool initial) : manual_(manual), set_(initial) {}
  bool waitable() const override { return true; }
  bool signalled(DWORD) override { return set_; }
  void acquire(DWORD) override {
    if (!manual_) set_ = false;
  }
  // With waitLock() held.
  void set(bool on) { set_ = on; }

 private:
  const bool manual_;
  bool set_;
};

// ---- semaphores ----

class SemaphoreObject : public KObject {
 public:
  SemaphoreObject(LONG count, LONG maximum) : count_(count), maximum_(maximum) {}
  bool waitable() const override { return true; }
  bool signalled(DWORD) override { return count_ > 0; }
  void acquire(DWORD) override { --count_; }

  // With waitLock() held.
  DWORD release(LONG n, LONG* previous) {
    if (n <= 0) return ERROR_INVALID_PARAMETER;
    if (count_ > maximum_ - n) return ERROR_TOO_MANY_POSTS;
    if (previous) *previous = count_;
    count_ += n;
    return 0;
  }

 private:
  LONG count_;
  const LONG maximum_;
};

bool refuseName(LPCSTR name) {
  if (name && *name) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return true;
  }
  return false;
}

template <class F>
BOOL withEvent(HANDLE h, F&& change) {
  auto event = findHandleAs<EventObject>(h);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  bool wake;
  {
    std::lock_guard<std::recursive_mutex> g(waitLock());
    wake = change(*event);
  }
  if (wake) event->notifyWaiters();
  return TRUE;
}

}  // namespace
}  // namespace vistrel::win32

using namespace vistrel::win32;

void InitializeCriticalSection(LPCRITICAL_SECTION cs) { *cs = CRITICAL_SECTION{}; }

void DeleteCriticalSection(LPCRITICAL_SECTION) {}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
  const DWORD me = GetCurrentThreadId();
  std::atomic_ref<DWORD> owner(cs->owner);
  if (owner.load(std::memory_order_relaxed) == me) {
    ++cs->recursion;
    return;
  }
  int c = 0;
  if (!std::atomic_ref<int>(cs->state).compare_exchange_strong(c, 1, std::memory_order_acquire,
                                                               std::memory_order_relaxed))
    lockSlow(cs);
  owner.store(me, std::memory_order_relaxed);
  cs->recursion = 1;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  const DWORD me = GetCurrentThreadId();
  std::atomic_ref<DWORD> owner(cs->owner);
  if (owner.load(std::memory_order_relaxed) == me) {
    ++cs->recursion;
    return TRUE;
  }
  int c = 0;
  if (!std::atomic_ref<int>(cs->state).compare_exchange_strong(c, 1, std::memory_order_acquire,
                                                               std::memory_order_relaxed))
    return FALSE;
  owner.store(me, std::memory_order_relaxed);
  cs->recursion = 1;
  return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  std::atomic_ref<DWORD> owner(cs->owner);
  if (owner.load(std::memory_order_relaxed) != GetCurrentThreadId()) return;  // not ours to leave
  if (--cs->recursion > 0) return;
  owner.store(0, std::memory_order_relaxed);
  std::atomic_ref<int> state(cs->state);
  if (state.fetch_sub(1, std::memory_order_release) != 1) {
    state.store(0, std::memory_order_release);
    futexWake(&cs->state);
  }
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
  if (refuseName(name)) return nullptr;
  SetLastError(ERROR_SUCCESS);
  return insertHandle(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event) {
  return withEvent(event, [](EventObject& e) {
    e.set(true);
    return true;
  });
}

BOOL ResetEvent(HANDLE event) {
  return withEvent(event, [](EventObject& e) {
    e.set(false);
    return false;
  });
}

BOOL PulseEvent(HANDLE event) {
  // Set, release whom that releases, and clear, all in one step.
  return withEvent(event, [](EventObject& e) {
    e.set(true);
    e.notifyWaiters();
    e.set(false);
    return false;
  });
}

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name) {
  if (refuseName(name)) return nullptr;
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return insertHandle(std::make_shared<SemaphoreObject>(initialCount, maximumCount));
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount) {
  auto object = findHandleAs<SemaphoreObject>(semaphore);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DWORD error;
  {
    std::lock_guard<std::recursive_mutex> g(waitLock());
    error = object->release(releaseCount, previousCount);
  }
  if (error) {
    SetLastError(error);
    return FALSE;
  }
  object->notifyWaiters();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  auto object = findHandle(handle);
  if (!object || !object->waitable()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return waitForObjects(&object, 1, false, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::shared_ptr<KObject> objects[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < count; ++i) {
    objects[i] = findHandle(handles[i]);
    if (!objects[i] || !objects[i]->waitable()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    // Taking one object twice in a single all-or-none step is meaningless.
    if (waitAll) {
      for (DWORD j = 0; j < i; ++j) {
        if (objects[j] == objects[i]) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return WAIT_FAILED;
        }
      }
    }
  }
  return waitForObjects(objects, count, waitAll != FALSE, milliseconds);
}

BOOL CloseHandle(HANDLE handle) {
  if (handle == currentProcessPseudoHandle() || handle == currentThreadPseudoHandle()) return TRUE;
  if (!removeHandle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
