// IThread: a thread object. A subclass gives ThreadProc; Run starts a thread
// that calls it with GetThreadArg's value; Quit only clears the running flag,
// which ThreadProc polls through IsRunning; ThreadJoin waits for the end.
#pragma once

#include "win32/types.h"

class IThread {
 public:
  IThread() = default;
  // Clears the running flag and joins a thread that is still running.
  virtual ~IThread();
  IThread(const IThread&) = delete;
  IThread& operator=(const IThread&) = delete;

  virtual void* GetThreadArg() { return nullptr; }
  // Called by Run before the thread starts; false refuses the start.
  virtual bool ReadyToRun() { return true; }
  virtual int ThreadProc(void* arg) = 0;
  // Called by Quit after the running flag was cleared.
  virtual void ReadyToQuit() {}

  // Starts the thread; false when it runs already, ReadyToRun refused or the
  // thread could not be made.
  bool Run();
  void Quit();
  bool IsRunning() const;
  // Waits until the thread has ended; `result` (may be null) receives
  // ThreadProc's value. Returns false when no thread was started.
  bool ThreadJoin(int* result);

 private:
  static DWORD Start(LPVOID self);

  LONG m_running = 0;
  HANDLE m_hThread = nullptr;
};
