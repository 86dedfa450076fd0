/*
 * Runs ThreadProc on a thread of its own and signals it through the m_running flag. Quit clears
 * the flag and calls ReadyToQuit but does not wait; ThreadJoin waits without a time limit and
 * closes the handle.
 */
#include "searchcore/IThread.h"


#include "win32/kernel.h"


IThread::~IThread() {
  Quit();
  ThreadJoin(nullptr);
}

DWORD IThread::Start(LPVOID self) {
  auto* thread = static_cast<IThread*>(self);
  return static_cast<DWORD>(thread->ThreadProc(thread->GetThreadArg()));
}

bool IThread::Run() {
  if (m_hThread) {
    DWORD code = 0;
    // Refuses a second start while the thread runs; the handle of a finished one is closed so that
    // Run can be used again.
    if (GetExitCodeThread(m_hThread, &code) && code == STILL_ACTIVE) return false;
    CloseHandle(m_hThread);
    m_hThread = nullptr;
  }
  if (!ReadyToRun()) return false;
  // Set before the thread exists, so ThreadProc cannot find the flag still clear.
  __atomic_store_n(&m_running, 1, __ATOMIC_SEQ_CST);
  m_hThread = CreateThread(nullptr, 0, &IThread::Start, this, 0, nullptr);
  if (!m_hThread) {
    __atomic_store_n(&m_running, 0, __ATOMIC_SEQ_CST);
    return false;
  }
  return true;
}

void IThread::Quit() {
  __atomic_store_n(&m_running, 0, __ATOMIC_SEQ_CST);
  ReadyToQuit();
}

bool IThread::IsRunning() const { return __atomic_load_n(&m_running, __ATOMIC_SEQ_CST) != 0; }

bool IThread::ThreadJoin(int* result) {
  if (!m_hThread) return false;
  WaitForSingleObject(m_hThread, INFINITE);
  DWORD code = 0;
  GetExitCodeThread(m_hThread, &code);
  if (result) *result = static_cast<int>(code);
  CloseHandle(m_hThread);
  m_hThread = nullptr;
  return true;
}
