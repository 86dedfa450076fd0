// The 32-bit time of a local date and time, daylight saving decided by the
// zone, as the program's own time fields hold it.
#pragma once

#include "win32/crt.h"

namespace vistrel::test {

inline LONG LocalTime(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  struct tm t {};
  t.tm_year = y - 1900;
  t.tm_mon = m - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  t.tm_isdst = -1;
  return static_cast<LONG>(_mktime32(&t));
}

}  // namespace vistrel::test
