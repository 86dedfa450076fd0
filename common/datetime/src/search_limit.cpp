#include "search_limit.h"

#include <algorithm>
#include <limits>

#include "date_time.h"

namespace {

__time64_t LocalMidnight(int year, int month, int day) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_isdst = -1;
  return _mktime64(&t);
}

}  // namespace

__time64_t SearchLimitDaysStart(int days, __time64_t now) {
  struct tm today {};
  if (_localtime64_s(&today, &now) != 0) return -1;
  // Days out of any sensible range would overflow the day field.
  const int back = std::clamp(days, 0, 400000);
  return LocalMidnight(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday - back);
}

__time64_t SearchLimitDateCutoff(std::int32_t fromDate) {
  const std::uint32_t v = static_cast<std::uint32_t>(fromDate);
  const std::uint32_t year = std::clamp<std::uint32_t>(v / 10000, 1970, 3000);
  const std::uint32_t month = std::clamp<std::uint32_t>((v - year * 10000) / 100, 1, 12);
  const std::int32_t day =
      std::clamp<std::int32_t>(static_cast<std::int32_t>(v - (year * 100 + month) * 100), 1, 31);
  const __time64_t midnight = LocalMidnight(static_cast<int>(year), static_cast<int>(month), day);
  return midnight < 0 ? -1 : midnight - 1;
}

std::int32_t SearchLimitCutoff(bool byDays, int days, std::int32_t fromDate, __time64_t now) {
  __time64_t cutoff = -1;
  if (byDays) {
    const __time64_t start = SearchLimitDaysStart(days, now);
    if (start >= 0) cutoff = start - 1;
  } else {
    cutoff = SearchLimitDateCutoff(fromDate);
  }
  if (cutoff <= 0 || cutoff > std::numeric_limits<std::int32_t>::max()) return 0;
  return static_cast<std::int32_t>(cutoff);
}

bool SearchLimitEarliest(bool byDays, int days, std::int32_t fromDate, __time64_t now, std::int32_t& limit) {
  __time64_t earliest = -1;
  if (byDays) {
    earliest = SearchLimitDaysStart(days, now);
  } else {
    const int year = fromDate / 10000, month = (fromDate % 10000) / 100, day = fromDate % 100;
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    earliest = SearchLimitDateCutoff(fromDate);
  }
  if (earliest < 0) return false;
  limit = Time64ToTime32(earliest);
  return true;
}
