// DrThread: the worker thread base class.
#include "drcore/dr_thread.h"

#include "windows.h"

DrThread::DrThread() : m_bRunning(false), m_bAlive(false) {}

DrThread::~DrThread() {
  while (DrReadFlag(&m_bAlive)) Sleep(1);
}

void DrThread::StopThread() { DrWriteFlag(&m_bRunning, false); }

int DrThread::InitInstance() { return 0; }

int DrThread::Run(int) {
  StopThread();
  return 0;
}

void DrThread::OnThreadStart() {}

void DrThread::OnThreadExit() {}

void DrThread::Start() {
  std::lock_guard<std::mutex> starting(m_startLock);
  if (DrReadFlag(&m_bRunning)) return;
  if (DrReadFlag(&m_bAlive)) {
    // The previous worker was told to stop and is finishing its turn.
    if (m_workerId.load() == GetCurrentThreadId()) return;
    m_evFinished.WaitForever();
    // Leave the signal for a Join that waits as well.
    m_evFinished.Set();
    // The worker clears its alive flag just after the signal.
    while (DrReadFlag(&m_bAlive)) Sleep(1);
  }
  bool idle = false;
  if (!std::atomic_ref<bool>(m_bRunning).compare_exchange_strong(idle, true)) return;
  DrWriteFlag(&m_bAlive, true);
  // A run that ended without Join leaves the finished event set; clear it
  // before the new worker exists, so that a Join cannot return on that old
  // signal while the new worker is still running.
  m_evFinished.Reset();
  HANDLE thread = CreateThread(nullptr, 0, &DrThread::ThreadProc, this, 0, nullptr);
  if (!thread) {
    DrWriteFlag(&m_bAlive, false);
    DrWriteFlag(&m_bRunning, false);
    return;
  }
  CloseHandle(thread);
}

void DrThread::Join() {
  if (!DrReadFlag(&m_bAlive)) return;
  m_evFinished.WaitForever();
  // The worker may still be between setting the event and clearing its
  // alive flag, so a second Join (a destructor after an explicit stop and
  // join) can find it alive: leave the event set for it, or it would wait
  // for a signal that this Join has consumed. Start clears it again.
  m_evFinished.Set();
  // The worker's last touch of the object is clearing its alive flag; wait
  // for it, so that the owner may destroy the object once Join returns.
  while (DrReadFlag(&m_bAlive)) Sleep(1);
  DrWriteFlag(&m_bRunning, false);
}

unsigned DrThread::ThreadProc(void* object) {
  DrThread* self = static_cast<DrThread*>(object);
  self->m_workerId.store(GetCurrentThreadId());
  self->m_evFinished.Reset();
  self->OnThreadStart();
  const int result = self->Run(self->InitInstance());
  self->OnThreadExit();
  self->m_evFinished.Set();
  // Last touch of the object: the owner may destroy it from here on.
  DrWriteFlag(&self->m_bAlive, false);
  return static_cast<unsigned>(result);
}
