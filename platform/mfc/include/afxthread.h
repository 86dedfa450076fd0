// CWinThread and AfxBeginThread (worker threads) over the kernel's threads.
//
// A worker runs `proc(param)`; its return value is the thread's exit code.
// With m_bAutoDelete (the default) the CWinThread deletes itself when the
// thread ends, so the creator must not use the pointer after that; clear it
// (start with CREATE_SUSPENDED, set m_bAutoDelete = FALSE, ResumeThread) to
// wait on m_hThread and delete the object yourself. Deleting a thread object
// whose thread was never resumed ends that thread without running it.
//
// Thread priorities are recorded but do not change scheduling here.
#pragma once

#include <memory>

#include "afxobj.h"
#include "win32/kernel.h"
#include "win32/process.h"  // CREATE_SUSPENDED

class CWnd;

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

using AFX_THREADPROC = UINT (*)(LPVOID);

class CWinThread : public CObject {
  DECLARE_DYNAMIC(CWinThread)
 public:
  CWinThread();
  CWinThread(AFX_THREADPROC proc, LPVOID param);
  CWinThread(const CWinThread&) = delete;
  CWinThread& operator=(const CWinThread&) = delete;
  // Closes the thread handle.
  ~CWinThread() override;

  // Starts the thread (suspended with CREATE_SUSPENDED); FALSE when the
  // kernel refuses or the thread was started already.
  BOOL CreateThread(DWORD createFlags = 0, UINT stackSize = 0, LPSECURITY_ATTRIBUTES security = nullptr);
  // The suspend count before the call: 1 releases a thread created
  // suspended, 0 means it was running. 0xFFFFFFFF before CreateThread.
  DWORD ResumeThread();
  int GetThreadPriority() const { return m_nPriority; }
  BOOL SetThreadPriority(int priority);

  // A thread without a worker function runs InitInstance, then Run (when
  // InitInstance succeeded) or ExitInstance; the result is the exit code.
  virtual BOOL InitInstance() { return FALSE; }
  virtual int Run() { return ExitInstance(); }
  virtual int ExitInstance() { return 0; }
  // Deletes the object when m_bAutoDelete is set.
  virtual void Delete();

  operator HANDLE() const { return m_hThread; }

  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  BOOL m_bAutoDelete = TRUE;
  CWnd* m_pMainWnd = nullptr;
  AFX_THREADPROC m_pfnThreadProc = nullptr;
  LPVOID m_pThreadParams = nullptr;

 private:
  struct Start;
  static DWORD threadEntry(LPVOID start);

  std::shared_ptr<Start> m_start;
  int m_nPriority = THREAD_PRIORITY_NORMAL;
};

// Creates and starts a worker thread; null when it cannot be started.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD createFlags = 0, LPSECURITY_ATTRIBUTES security = nullptr);
