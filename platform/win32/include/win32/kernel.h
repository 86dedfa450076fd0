// Kernel services: threads, critical sections, mutexes (unnamed and named,
// shared between processes), events, semaphores, waits, sleeps, tick counts
// and performance counters, system and local time, interlocked operations and
// debugger output.
//
// Every kernel object lives behind a HANDLE in the one process-wide handle
// table and is closed with CloseHandle, whatever its kind (files and
// processes included).
//
// Choices made where the platform leaves room:
// - Thread ids are the system's thread ids (unique across processes).
// - Named mutexes are visible to every process of the same VISTREL_HOME and
//   vanish when the last handle in every process is closed or its process
//   dies. Events and semaphores are unnamed only (a name fails with
//   ERROR_NOT_SUPPORTED).
// - FileTimeToLocalFileTime applies the time-zone offset in effect at the
//   given instant (not today's offset), so converted file times stay right
//   across daylight-saving changes.
// - Time-outs of waits run on the real clock; Sleep, GetTickCount(64),
//   timeGetTime, QueryPerformanceCounter and the system time follow the
//   replaceable clock below.
// - OutputDebugString writes to standard error when VISTREL_DEBUG is set to
//   a non-empty value, and to the installed debug sink in any case.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "win32/errors.h"
#include "win32/types.h"

// ---- error codes and constants of this area -------------------------------

constexpr DWORD ERROR_TOO_MANY_POSTS = 298;  // semaphore would pass its maximum
constexpr DWORD STILL_ACTIVE = 259;          // exit code of a running thread

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_ABANDONED_0 = 0x80;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// Access rights (accepted and otherwise ignored: there is one user).
constexpr DWORD SYNCHRONIZE = 0x00100000u;
constexpr DWORD MUTEX_MODIFY_STATE = 0x0001u;
constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001u;
constexpr DWORD EVENT_MODIFY_STATE = 0x0002u;
constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003u;

// CreateThread flags.
constexpr DWORD STACK_SIZE_PARAM_IS_A_RESERVATION = 0x00010000u;

// ---- threads ---------------------------------------------------------------

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);
using PTHREAD_START_ROUTINE = LPTHREAD_START_ROUTINE;

// Starts `start(param)` on a new thread (normal priority; a non-zero stack
// size is honoured, rounded up to the system minimum). Returns a handle that
// is signalled when the thread has ended; GetExitCodeThread then gives the
// routine's return value. `threadId` (may be null) receives the new id.
// Flags other than STACK_SIZE_PARAM_IS_A_RESERVATION fail with
// ERROR_INVALID_PARAMETER.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID param, DWORD flags, LPDWORD threadId);
// STILL_ACTIVE while the thread runs.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
DWORD GetCurrentThreadId();
// Pseudo handles: stand for the calling thread / this process wherever a
// thread or process handle is taken; closing them does nothing.
HANDLE GetCurrentThread();
HANDLE GetCurrentProcess();

// ---- critical sections (re-entrant for the owning thread) ------------------

// Opaque; initialise with InitializeCriticalSection before use (an all-zero
// section is a valid free one). Holds no system resources, so
// DeleteCriticalSection has nothing to free.
struct CRITICAL_SECTION {
  int state;        // 0 free, 1 taken, 2 taken with sleepers
  DWORD owner;      // thread id of the owner, 0 when free
  LONG recursion;   // times the owner has entered
  DWORD reserved;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
using PCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION cs);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
// Leaving a section the calling thread does not own does nothing.
void LeaveCriticalSection(LPCRITICAL_SECTION cs);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);

// ---- mutexes ---------------------------------------------------------------

// A named mutex that exists already (in this or another process) is opened
// instead, and GetLastError() is ERROR_ALREADY_EXISTS (initialOwner is then
// ignored); otherwise GetLastError() is 0. Recursive for the owner.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCSTR name);
inline HANDLE CreateMutex(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCSTR name) {
  return CreateMutexA(security, initialOwner, name);
}
// ERROR_FILE_NOT_FOUND when no process has the name open.
HANDLE OpenMutexA(DWORD access, BOOL inheritHandle, LPCSTR name);
inline HANDLE OpenMutex(DWORD access, BOOL inheritHandle, LPCSTR name) {
  return OpenMutexA(access, inheritHandle, name);
}
// Gives up one level of ownership; ERROR_NOT_OWNER when the calling thread
// does not own the mutex. A mutex whose owner thread (or process) ended
// without releasing it is abandoned: the next wait that takes it returns
// WAIT_ABANDONED(_0 + n) and owns it.
BOOL ReleaseMutex(HANDLE mutex);

// ---- events ----------------------------------------------------------------

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name);
inline HANDLE CreateEvent(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name) {
  return CreateEventA(security, manualReset, initialState, name);
}
// Manual reset: wakes every waiter and stays set. Auto reset: the first wait
// that sees it consumes it (one waiter wakes).
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Wakes the threads waiting at this moment (all for manual reset, one for
// auto reset) and leaves the event clear.
BOOL PulseEvent(HANDLE event);

// ---- semaphores ------------------------------------------------------------

// 0 <= initialCount <= maximumCount, maximumCount > 0.
HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES security, LONG initialCount, LONG maximumCount, LPCSTR name);
inline HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES security, LONG initialCount, LONG maximumCount,
                              LPCSTR name) {
  return CreateSemaphoreA(security, initialCount, maximumCount, name);
}
// Adds `releaseCount` (> 0); ERROR_TOO_MANY_POSTS and no change when that
// would pass the maximum. `previousCount` may be null.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);

// ---- waits and handles -----------------------------------------------------

// WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT, or WAIT_FAILED with
// ERROR_INVALID_HANDLE for a handle that is not a waitable object.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Wait-any: WAIT_OBJECT_0 + n (or WAIT_ABANDONED_0 + n) for the lowest
// signalled n. Wait-all: takes every object at once or none; the result is
// WAIT_OBJECT_0, or WAIT_ABANDONED_0 + n naming an abandoned mutex among
// them. 1..MAXIMUM_WAIT_OBJECTS handles, no repeats in a wait-all
// (ERROR_INVALID_PARAMETER).
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
// Closes a handle of any kind; ERROR_INVALID_HANDLE when it is not open.
BOOL CloseHandle(HANDLE handle);

// ---- sleeps, ticks and counters (follow the replaceable clock) -------------

// 0 gives up the rest of the time slice; INFINITE never returns.
void Sleep(DWORD milliseconds);
// Milliseconds since the machine started; 32 bits, wraps after 49.7 days,
// so compare with unsigned differences.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
// The multimedia timer's millisecond clock (32 bits, wraps).
DWORD timeGetTime();
// A 10 MHz counter.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// ---- system and local time -------------------------------------------------

void GetSystemTime(LPSYSTEMTIME time);  // UTC
void GetLocalTime(LPSYSTEMTIME time);   // the TZ time zone
void GetSystemTimeAsFileTime(LPFILETIME time);
// Fail with ERROR_INVALID_PARAMETER on a file time with the top bit set, a
// year outside 1601..30827 or a field out of range (wDayOfWeek is ignored
// on input and filled on output).
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);

// ---- interlocked operations (full barriers) --------------------------------

inline LONG InterlockedIncrement(LONG volatile* addend) { return __atomic_add_fetch(addend, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* addend) { return __atomic_sub_fetch(addend, 1, __ATOMIC_SEQ_CST); }
// The three below return the value held before the operation.
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* addend, LONG value) {
  return __atomic_fetch_add(addend, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

// ---- debugging -------------------------------------------------------------

void OutputDebugStringA(LPCSTR text);
inline void OutputDebugString(LPCSTR text) { OutputDebugStringA(text); }
// Stops in a debugger when one is attached; does nothing otherwise.
void DebugBreak();

// ---- for tests and the rest of the layer -----------------------------------

namespace vistrel::win32 {

// The clock behind Sleep, the tick counts, the performance counter and the
// system time. The real clock is used unless a test installs another. A
// thread waiting for something due on the clock (a window timer) sleeps for
// the real time that is left until then; installing a clock and moving a
// FakeClock wake it to look again at the new time.
class Clock {
 public:
  virtual ~Clock() = default;
  // Nanoseconds since the machine started (never goes back).
  virtual std::uint64_t monotonicNs() = 0;
  // Nanoseconds since 1970-01-01 UTC.
  virtual std::int64_t unixNs() = 0;
  // Blocks the calling thread for `ms` milliseconds of this clock (never
  // called with 0 or INFINITE).
  virtual void sleep(DWORD ms) = 0;
};

// Installs `clock` (null: the real clock again) and returns the previous one
// (null when it was the real clock). The caller keeps ownership.
Clock* setClock(Clock* clock);
Clock& currentClock();

// A clock that moves only when told to: Sleep(ms) advances it by ms at once.
// Thread-safe.
class FakeClock : public Clock {
 public:
  // Starts at the given tick count (ms since "boot") and wall time.
  explicit FakeClock(std::uint64_t startTickMs = 0, std::int64_t startUnixMs = 1'600'000'000'000);
  std::uint64_t monotonicNs() override;
  std::int64_t unixNs() override;
  void sleep(DWORD ms) override;
  void advance(std::uint64_t ms);

 private:
  std::atomic<std::uint64_t> ns_;  // monotonic
  const std::int64_t unixBase_;    // unix ns at monotonic 0
};

// Installs a sink that receives every OutputDebugString text (null: none);
// returns the previous sink.
using DebugSink = std::function<void(const char*)>;
DebugSink setDebugSink(DebugSink sink);

// Runs `hook` on every thread CreateThread starts, before its start routine
// (at most 8 hooks; the exception layer gives each thread its alternate
// signal stack this way).
void addThreadStartHook(void (*hook)());

// Copies `size` bytes of this process's memory without faulting; `copied`
// (may be null) receives how much was copied before memory that cannot be
// read. True when all of it was.
bool readOwnMemory(const void* address, void* out, std::size_t size, std::size_t* copied);

}  // namespace vistrel::win32
