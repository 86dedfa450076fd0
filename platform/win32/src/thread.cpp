// Threads: creation, ids, exit codes and the handle that is signalled when a
// thread ends.
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <semaphore>

#include "kobject.h"
#include "win32/kernel.h"

namespace vistrel::win32 {
namespace {

// What a thread handle refers to. It outlives the thread for as long as a handle or a waiter holds
// it, so the exit code can still be read afterwards.
class ThreadObject : public KObject {
 public:
  bool waitable() const override { return true; }
  bool signalled(DWORD) override { return done; }

  // Guarded by waitLock().
  bool done = false;
  DWORD exitCode = STILL_ACTIVE;
};

// Carries the start routine to the new thread and the thread's id back to CreateThread.
struct StartBlock {
  std::shared_ptr<ThreadObject> object;
  LPTHREAD_START_ROUTINE start;
  LPVOID param;
  DWORD threadId = 0;
  std::binary_semaphore started{0};
};

constexpr int kMostHooks = 8;
// A slot is reserved before its pointer is stored, so a starting thread can meet a null slot and
// has to test for it.
std::atomic<void (*)()> g_startHooks[kMostHooks];
std::atomic<int> g_startHookCount{0};

void* threadMain(void* arg) {
  // Both this thread and its creator hold the block, so neither can free it
  // under the other's semaphore call.
  std::shared_ptr<StartBlock> block(std::move(*static_cast<std::shared_ptr<StartBlock>*>(arg)));
  delete static_cast<std::shared_ptr<StartBlock>*>(arg);
  // Own references are taken before the block is let go. The object must last until the end of the
  // thread, even if the handle is closed earlier.
  std::shared_ptr<ThreadObject> object = block->object;
  LPTHREAD_START_ROUTINE start = block->start;
  LPVOID param = block->param;
  // The id has to be written before the release, which is what lets the creator read it after its
  // acquire.
  block->threadId = GetCurrentThreadId();
  block->started.release();
  block.reset();

  // The counter keeps rising when registrations exceed the table, so it is capped here.
  const int hooks = std::min(g_startHookCount.load(), kMostHooks);
  for (int i = 0; i < hooks; ++i)
    if (auto hook = g_startHooks[i].load()) hook();
  DWORD code = start(param);

  // Runs before done is set, so a waiter that sees the thread ended also finds this step finished.
  endThreadState();
  {
    // The exit code and done change under one lock, so a waiter that sees the signal doesn't read
    // STILL_ACTIVE left over from before.
    std::lock_guard<std::recursive_mutex> g(waitLock());
    object->exitCode = code;
    object->done = true;
  }
  object->notifyWaiters();
  return nullptr;
}

}  // namespace

// Hooks run on the new thread ahead of its start routine. One added later doesn't reach threads
// already past that point, and one beyond the eighth is dropped.
void addThreadStartHook(void (*hook)()) {
  const int slot = g_startHookCount.fetch_add(1);
  if (slot < kMostHooks) g_startHooks[slot].store(hook);
}

}  // namespace vistrel::win32

using namespace vistrel::win32;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID param,
                    DWORD flags, LPDWORD threadId) {
  // The stack reservation flag is the only one accepted; a request for a suspended start fails
  // here.
  if (!start || (flags & ~STACK_SIZE_PARAM_IS_A_RESERVATION) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto block = std::make_shared<StartBlock>();
  block->object = std::make_shared<ThreadObject>();
  block->start = start;
  block->param = param;

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // Nothing joins the thread: waiting goes through the ThreadObject, so the system may reclaim the
  // thread as soon as it ends.
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (stackSize > 0) {
    const SIZE_T page = static_cast<SIZE_T>(sysconf(_SC_PAGESIZE));
    SIZE_T size = std::max<SIZE_T>(stackSize, PTHREAD_STACK_MIN);
    // Rounds up to whole pages: with 4096-byte pages, 20000 becomes 5 pages, 20480 bytes.
    size = (size + page - 1) / page * page;
    pthread_attr_setstacksize(&attr, size);
  }
  pthread_t thread;
  auto* arg = new std::shared_ptr<StartBlock>(block);
  int rc = pthread_create(&thread, &attr, threadMain, arg);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    // The thread did not start, so threadMain won't free the argument.
    delete arg;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Blocks until the new thread has stored its id. The start routine may already be running, or
  // even finished, when the handle is returned.
  block->started.acquire();
  if (threadId) *threadId = block->threadId;
  return insertHandle(block->object);
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The pseudo handle means the calling thread, which is plainly still running, so no lookup is
  // needed.
  if (thread == currentThreadPseudoHandle()) {
    *exitCode = STILL_ACTIVE;
    return TRUE;
  }
  auto object = findHandleAs<ThreadObject>(thread);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> g(waitLock());
  *exitCode = object->exitCode;
  return TRUE;
}

namespace {
// The calling thread's id, learnt on first use; the thread of a forked child
// learns its own id afresh.
thread_local DWORD t_threadId = 0;
// Runs in the child after a fork, on the one thread that survives there. Its copied id would
// otherwise still name the parent's thread.
void forgetThreadId() { t_threadId = 0; }
}  // namespace

DWORD GetCurrentThreadId() {
  if (t_threadId) return t_threadId;
  // The static initialiser registers the fork handler once for the process, however many threads
  // come through here.
  static const bool watched = (pthread_atfork(nullptr, nullptr, forgetThreadId), true);
  (void)watched;
  t_threadId = static_cast<DWORD>(gettid());
  return t_threadId;
}

HANDLE GetCurrentThread() { return currentThreadPseudoHandle(); }
HANDLE GetCurrentProcess() { return currentProcessPseudoHandle(); }
