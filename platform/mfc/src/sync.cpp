// Synchronisation objects and CSingleLock.
#include <chrono>
#include <thread>

#include "afxmt.h"

IMPLEMENT_DYNAMIC(CResourceException, CSimpleException)
IMPLEMENT_DYNAMIC(CSyncObject, CObject)
IMPLEMENT_DYNAMIC(CCriticalSection, CSyncObject)
IMPLEMENT_DYNAMIC(CMutex, CSyncObject)
IMPLEMENT_DYNAMIC(CEvent, CSyncObject)

const char* CResourceException::messageText() const { return "A required resource was unavailable."; }
void AfxThrowResourceException() { throw new CResourceException(); }

CSyncObject::CSyncObject(LPCTSTR) {}

CSyncObject::~CSyncObject() {
  // This also runs when a derived constructor throws because its handle could not be created; the
  // handle is then null and there is nothing to close.
  if (m_hObject) CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD timeout) {
  const DWORD r = WaitForSingleObject(m_hObject, timeout);
  // WAIT_ABANDONED means the previous owner ended without releasing the mutex. The wait has still
  // given it to this thread, so it counts as locked and must be unlocked.
  return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

CCriticalSection::CCriticalSection() : m_sect{} { InitializeCriticalSection(&m_sect); }

CCriticalSection::~CCriticalSection() { DeleteCriticalSection(&m_sect); }

BOOL CCriticalSection::Lock() {
  EnterCriticalSection(&m_sect);
  return TRUE;
}

BOOL CCriticalSection::Lock(DWORD timeout) {
  if (timeout == INFINITE) return Lock();
  // Trying once before the clock is read gives a timeout of 0 exactly one attempt. Windows has no
  // timed wait for critical sections, so the loop below polls about once a millisecond.
  if (TryEnterCriticalSection(&m_sect)) return TRUE;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (TryEnterCriticalSection(&m_sect)) return TRUE;
  }
  return FALSE;
}

BOOL CCriticalSection::Unlock() {
  LeaveCriticalSection(&m_sect);
  return TRUE;
}

CMutex::CMutex(BOOL initiallyOwn, LPCTSTR name, LPSECURITY_ATTRIBUTES security) : CSyncObject(name) {
  m_hObject = CreateMutexA(security, initiallyOwn, name);
  if (!m_hObject) AfxThrowResourceException();
}

BOOL CMutex::Unlock() { return ReleaseMutex(m_hObject); }

CEvent::CEvent(BOOL initiallyOwn, BOOL manualReset, LPCTSTR name, LPSECURITY_ATTRIBUTES security)
    : CSyncObject(name) {
  // CreateEventA takes the reset mode before the initial state, the reverse of this constructor's
  // order. Here initiallyOwn means that the event starts signalled.
  m_hObject = CreateEventA(security, manualReset, initiallyOwn, name);
  if (!m_hObject) AfxThrowResourceException();
}

BOOL CEvent::SetEvent() { return ::SetEvent(m_hObject); }
BOOL CEvent::ResetEvent() { return ::ResetEvent(m_hObject); }
BOOL CEvent::PulseEvent() { return ::PulseEvent(m_hObject); }

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock) : m_pObject(object) {
  if (!object) AfxThrowInvalidArgException();
  if (initialLock) Lock();
}

BOOL CSingleLock::Lock(DWORD timeout) {
  // A second Lock while held leaves the object alone, so a single Unlock balances any number of
  // calls.
  if (!m_bAcquired) m_bAcquired = m_pObject->Lock(timeout);
  return m_bAcquired;
}

BOOL CSingleLock::Unlock() {
  // The flag clears only if the object reports a successful release; after a failure the lock
  // still counts as held and FALSE is returned. With nothing held the result is TRUE.
  if (m_bAcquired) m_bAcquired = !m_pObject->Unlock();
  return !m_bAcquired;
}
