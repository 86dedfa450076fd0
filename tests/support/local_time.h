// The 32-bit time of a local date and time, daylight saving decided by the
// zone, as the program's own time fields hold it.
#pragma once

#include "win32/crt.h"

namespace vistrel::test {

// Seconds since 1970 of a local date and time, in 64 bits (past 2038 too).
inline __time64_t LocalTime64(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  struct tm t {};
  t.tm_year = y - 1900;
  t.tm_mon = m - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  t.tm_isdst = -1;
  return _mktime64(&t);
}

// The same in the recorder's 32-bit seconds (-1 past January 2038).
inline LONG LocalTime(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  const __time64_t t = LocalTime64(y, m, d, h, mi, s);
  return t < 0 || t > 0x7FFFFFFF ? -1 : static_cast<LONG>(t);
}

}  // namespace vistrel::test
