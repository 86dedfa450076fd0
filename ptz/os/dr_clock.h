// The millisecond clock of the library: pulse durations, the pause before a
// port is released and the RS-485 hold time run on it. The system clock is
// used unless a test installs another (which keeps ownership).
#pragma once

#include "win32/types.h"

class DrClock {
 public:
  virtual ~DrClock() = default;
  // Milliseconds, 32 bits, wrapping.
  virtual DWORD Now() = 0;
  virtual void Sleep(DWORD ms) = 0;

  static DrClock& Current();
  // Null installs the system clock again; returns the previous one (null
  // for the system clock).
  static DrClock* Install(DrClock* clock);
};
