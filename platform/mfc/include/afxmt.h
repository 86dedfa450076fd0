// Synchronisation objects over the kernel's (win32/kernel.h): critical
// sections, mutexes and events, and CSingleLock to hold one of them.
//
// Critical sections and mutexes are re-entrant for the owning thread. A
// critical section honours a Lock time-out (it keeps trying until then),
// where the class library would wait without end. An object that the kernel
// cannot create throws CResourceException.
#pragma once

#include "afxobj.h"
#include "win32/kernel.h"

class CResourceException : public CSimpleException {
  DECLARE_DYNAMIC(CResourceException)
 public:
  using CSimpleException::CSimpleException;

 protected:
  const char* messageText() const override;
};
[[noreturn]] void AfxThrowResourceException();

class CSyncObject : public CObject {
  DECLARE_DYNAMIC(CSyncObject)
 public:
  explicit CSyncObject(LPCTSTR name = nullptr);
  CSyncObject(const CSyncObject&) = delete;
  CSyncObject& operator=(const CSyncObject&) = delete;
  ~CSyncObject() override;

  // TRUE when the object was taken within `timeout` milliseconds (an
  // abandoned mutex counts as taken).
  virtual BOOL Lock(DWORD timeout = INFINITE);
  virtual BOOL Unlock() = 0;

  operator HANDLE() const { return m_hObject; }

  HANDLE m_hObject = nullptr;
};

class CCriticalSection : public CSyncObject {
  DECLARE_DYNAMIC(CCriticalSection)
 public:
  CCriticalSection();
  ~CCriticalSection() override;

  BOOL Lock();
  BOOL Lock(DWORD timeout) override;
  BOOL Unlock() override;

  operator CRITICAL_SECTION*() { return &m_sect; }

  CRITICAL_SECTION m_sect;
};

class CMutex : public CSyncObject {
  DECLARE_DYNAMIC(CMutex)
 public:
  // A named mutex is shared with every holder of the name (also in other
  // processes).
  explicit CMutex(BOOL initiallyOwn = FALSE, LPCTSTR name = nullptr, LPSECURITY_ATTRIBUTES security = nullptr);
  // Gives up one level of ownership; FALSE when the caller does not own it.
  BOOL Unlock() override;
};

class CEvent : public CSyncObject {
  DECLARE_DYNAMIC(CEvent)
 public:
  // initiallyOwn: created signalled. Auto-reset unless manualReset.
  explicit CEvent(BOOL initiallyOwn = FALSE, BOOL manualReset = FALSE, LPCTSTR name = nullptr,
                  LPSECURITY_ATTRIBUTES security = nullptr);
  BOOL SetEvent();
  BOOL ResetEvent();
  BOOL PulseEvent();
  BOOL Unlock() override { return TRUE; }
};

// Holds one synchronisation object for a scope: unlocks it on destruction.
class CSingleLock {
 public:
  explicit CSingleLock(CSyncObject* object, BOOL initialLock = FALSE);
  CSingleLock(const CSingleLock&) = delete;
  CSingleLock& operator=(const CSingleLock&) = delete;
  ~CSingleLock() { Unlock(); }

  // Takes the object unless this lock holds it already.
  BOOL Lock(DWORD timeout = INFINITE);
  // Gives it back when held; TRUE when this lock no longer holds it.
  BOOL Unlock();
  BOOL IsLocked() const { return m_bAcquired; }

 private:
  CSyncObject* m_pObject;
  BOOL m_bAcquired = FALSE;
};
