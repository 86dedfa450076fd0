// DrThread: base class of a worker thread.
//
// Start runs ThreadProc on a new thread: OnThreadStart, Run(InitInstance()),
// OnThreadExit, then the finished event is set and, as the very last step,
// the alive flag cleared. A derived Run loops while the running flag is set;
// StopThread clears it (and may cancel what the worker is blocked in), Join
// waits for the end. The destructor does not stop the thread: it waits until
// the thread has ended, so a derived class stops and joins in its own
// destructor.
//
// The running and alive flags are plain bools shared by the owner and the
// worker; every access goes through atomic operations, and code handed a
// pointer to the running flag reads it with DrReadFlag.
#pragma once

#include <atomic>
#include <mutex>

#include "drcore/dr_event.h"

static_assert(std::atomic_ref<bool>::required_alignment <= alignof(bool));

inline bool DrReadFlag(const bool* flag) { return std::atomic_ref<bool>(*const_cast<bool*>(flag)).load(); }
inline void DrWriteFlag(bool* flag, bool value) { std::atomic_ref<bool>(*flag).store(value); }

class DrThread {
 public:
  DrThread();
  virtual ~DrThread();
  DrThread(const DrThread&) = delete;
  DrThread& operator=(const DrThread&) = delete;

  // The request to stop: clears the running flag.
  virtual void StopThread();
  // Its result is the argument of Run; 0 by default.
  virtual int InitInstance();
  // The thread's work; its result is the thread's exit code. By default it
  // calls StopThread and returns 0.
  virtual int Run(int argument);
  virtual void OnThreadStart();
  virtual void OnThreadExit();

  // Starts the worker unless the running flag is set already (so a second
  // Start never starts a second thread). A worker that was told to stop but
  // has not ended yet is waited for first, so that one object never has two
  // workers; called on the worker itself, Start does nothing then.
  void Start();
  // When the worker is alive, waits for its end and clears the running flag;
  // otherwise does nothing. It does not ask the worker to stop.
  void Join();

  bool IsRunning() const { return DrReadFlag(&m_bRunning); }
  bool IsAlive() const { return DrReadFlag(&m_bAlive); }

  // The body of every worker thread; `object` is the DrThread.
  static unsigned ThreadProc(void* object);

 protected:
  bool* RunningFlag() { return &m_bRunning; }

 private:
  bool m_bRunning;
  bool m_bAlive;
  DrEvent m_evFinished;
  std::mutex m_startLock;              // one Start at a time
  std::atomic<DWORD> m_workerId{0};  // thread id of the current worker
};
