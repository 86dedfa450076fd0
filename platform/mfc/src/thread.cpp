// CWinThread: a kernel thread that waits at its start until released, so the
// object is complete before the worker can see it (or delete it).
#include <mutex>

#include "afxthread.h"

IMPLEMENT_DYNAMIC(CWinThread, CObject)

// What the starting thread and the object share. The thread holds its own
// reference, so the object may go away while the thread still waits.
struct CWinThread::Start {
  HANDLE release = nullptr;  // manual-reset event: the thread may run
  std::mutex lock;
  DWORD suspendCount = 1;
  bool cancelled = false;  // the object went away before the thread ran
  CWinThread* thread = nullptr;

  ~Start() {
    if (release) CloseHandle(release);
  }
};

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID param) : m_pfnThreadProc(proc), m_pThreadParams(param) {}

CWinThread::~CWinThread() {
  if (m_start) {
    std::lock_guard<std::mutex> guard(m_start->lock);
    if (m_start->suspendCount > 0) {
      m_start->cancelled = true;
      SetEvent(m_start->release);
    }
    m_start->thread = nullptr;
  }
  if (m_hThread) CloseHandle(m_hThread);
}

DWORD CWinThread::threadEntry(LPVOID p) {
  std::unique_ptr<std::shared_ptr<Start>> block(static_cast<std::shared_ptr<Start>*>(p));
  std::shared_ptr<Start> start = *block;
  block.reset();
  WaitForSingleObject(start->release, INFINITE);
  CWinThread* self;
  {
    std::lock_guard<std::mutex> guard(start->lock);
    if (start->cancelled || !start->thread) return 0;
    self = start->thread;
  }
  UINT exitCode;
  if (self->m_pfnThreadProc) {
    exitCode = self->m_pfnThreadProc(self->m_pThreadParams);
  } else {
    exitCode = static_cast<UINT>(self->InitInstance() ? self->Run() : self->ExitInstance());
  }
  self->Delete();
  return exitCode;
}

BOOL CWinThread::CreateThread(DWORD createFlags, UINT stackSize, LPSECURITY_ATTRIBUTES security) {
  if (m_start || (createFlags & ~(CREATE_SUSPENDED | STACK_SIZE_PARAM_IS_A_RESERVATION))) return FALSE;
  auto start = std::make_shared<Start>();
  start->release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!start->release) return FALSE;
  start->thread = this;
  auto* block = new std::shared_ptr<Start>(start);
  DWORD id = 0;
  HANDLE h = ::CreateThread(security, stackSize, &CWinThread::threadEntry, block,
                            createFlags & STACK_SIZE_PARAM_IS_A_RESERVATION, &id);
  if (!h) {
    delete block;
    return FALSE;
  }
  m_hThread = h;
  m_nThreadID = id;
  m_start = start;
  if (!(createFlags & CREATE_SUSPENDED)) ResumeThread();
  return TRUE;
}

DWORD CWinThread::ResumeThread() {
  if (!m_start) return 0xFFFFFFFFu;
  std::lock_guard<std::mutex> guard(m_start->lock);
  const DWORD previous = m_start->suspendCount;
  if (previous > 0 && --m_start->suspendCount == 0) SetEvent(m_start->release);
  return previous;
}

BOOL CWinThread::SetThreadPriority(int priority) {
  m_nPriority = priority;
  return TRUE;
}

void CWinThread::Delete() {
  if (m_bAutoDelete) delete this;
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize, DWORD createFlags,
                           LPSECURITY_ATTRIBUTES security) {
  if (!proc) AfxThrowInvalidArgException();
  auto* thread = new CWinThread(proc, param);
  if (!thread->CreateThread(createFlags | CREATE_SUSPENDED, stackSize, security)) {
    delete thread;
    return nullptr;
  }
  thread->SetThreadPriority(priority);
  if (!(createFlags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}
