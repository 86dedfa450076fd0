// The date-and-time formatter behind CTime::Format and COleDateTime::Format.
#pragma once

#include <ctime>
#include <string>

#include "win32/types.h"

namespace vistrel::mfc {

// strftime with the original runtime's forms: "%#c" (long date and time),
// "%#x" (long date: weekday, month name, day, year), "%#X" (time), and '#'
// before d, H, I, j, m, M, S, U, w, W, y, Y dropping leading zeros. Names and
// the short forms %c, %x, %X come from the current C locale. Every field of
// `t` must be filled (weekday and day of year too); years before 1900 are
// fine. An unknown conversion is copied as written.
std::string formatTime(const char* format, const std::tm& t);

// The calendar fields of `t` as a SYSTEMTIME (milliseconds 0).
SYSTEMTIME systemTimeOf(const std::tm& t);

}  // namespace vistrel::mfc
