// DrMutex, DrEvent and the exception base over the kernel's mutex and event
// objects.
#include "drcore/dr_event.h"
#include "drcore/dr_exception.h"
#include "drcore/dr_mutex.h"
#include "windows.h"

DrException::~DrException() = default;

DrMutex::DrMutex() : m_hMutex(CreateMutex(nullptr, FALSE, nullptr)) {}

DrMutex::~DrMutex() {
  if (m_hMutex) CloseHandle(m_hMutex);
}

void DrMutex::Lock() {
  // An abandoned mutex is owned by the caller once the wait returns, so it
  // counts as taken; refusing it would leave it held for ever.
  const DWORD result = WaitForSingleObject(m_hMutex, INFINITE);
  if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED) throw DrExceptionMutex();
}

void DrMutex::Unlock() {
  if (!ReleaseMutex(m_hMutex)) throw DrExceptionMutex();
}

DrEvent::DrEvent() : m_hEvent(CreateEvent(nullptr, FALSE, FALSE, nullptr)) {}

DrEvent::~DrEvent() {
  if (m_hEvent) CloseHandle(m_hEvent);
}

void DrEvent::Set() { SetEvent(m_hEvent); }

void DrEvent::Reset() { ResetEvent(m_hEvent); }

int DrEvent::Wait(unsigned ms) {
  switch (WaitForSingleObject(m_hEvent, ms)) {
    case WAIT_OBJECT_0:
      return 0;
    case WAIT_TIMEOUT:
      return 1;
    default:
      throw DrExceptionEvent();
  }
}

void DrEvent::WaitForever() {
  if (WaitForSingleObject(m_hEvent, INFINITE) != WAIT_OBJECT_0) throw DrExceptionEvent();
}
