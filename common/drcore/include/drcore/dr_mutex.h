// DrMutex: a recursive lock over an unnamed, initially free system mutex.
// The owning thread may lock it again; it is free after as many Unlock calls
// as Lock calls. Failures throw DrExceptionMutex by value.
#pragma once

#include "drcore/dr_exception.h"
#include "win32/types.h"

class DrMutex {
 public:
  DrMutex();
  virtual ~DrMutex();
  DrMutex(const DrMutex&) = delete;
  DrMutex& operator=(const DrMutex&) = delete;

  // Waits without a time limit until the calling thread owns the mutex. A
  // mutex whose owner thread ended while holding it is taken over.
  void Lock();
  // Gives up one level of ownership; throws when the calling thread does not
  // own the mutex.
  void Unlock();

 private:
  HANDLE m_hMutex;
};
