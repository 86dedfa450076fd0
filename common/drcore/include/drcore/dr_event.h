// DrEvent: an unnamed auto-reset event, created clear. One Set releases one
// waiter and the event is clear again; a Set with nobody waiting stays until
// the next wait. Failed waits throw DrExceptionEvent by value (an event that
// could not be created fails at its first wait).
#pragma once

#include "drcore/dr_exception.h"
#include "win32/types.h"

class DrEvent {
 public:
  DrEvent();
  virtual ~DrEvent();
  DrEvent(const DrEvent&) = delete;
  DrEvent& operator=(const DrEvent&) = delete;

  void Set();
  void Reset();
  // 0 when the event was set (which clears it), 1 when `ms` milliseconds
  // passed first.
  int Wait(unsigned ms);
  void WaitForever();

 private:
  HANDLE m_hEvent;
};
