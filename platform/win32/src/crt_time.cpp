// The Windows C runtime's time functions over the host's zone database, with
// the Windows runtime's range limits checked at both ends.
#include "win32/crt.h"
#include "win32/kernel.h"

#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Days from 1970-01-01 to the given proleptic Gregorian date (month 1-12).
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  y -= m <= 2;
  const std::int64_t era = floorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (m + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The record's calendar fields as seconds since 1970 on a clock without a
// zone ("wall seconds"), carrying fields that are out of range.
std::int64_t wallSeconds(const struct tm& t) {
  std::int64_t month = t.tm_mon;
  const std::int64_t year = std::int64_t{t.tm_year} + 1900 + floorDiv(month, 12);
  month -= floorDiv(month, 12) * 12;
  const std::int64_t days = daysFromCivil(year, month + 1, 1) + (std::int64_t{t.tm_mday} - 1);
  return days * kSecondsPerDay + std::int64_t{t.tm_hour} * 3600 + std::int64_t{t.tm_min} * 60 +
         std::int64_t{t.tm_sec};
}

// UTC offset in seconds of the local zone at instant t.
bool offsetAt(std::int64_t t, long* offset, int* isdst = nullptr) {
  const time_t host = static_cast<time_t>(t);
  struct tm local;
  if (!localtime_r(&host, &local)) return false;
  *offset = local.tm_gmtoff;
  if (isdst) *isdst = local.tm_isdst;
  return true;
}

// The instant of a local calendar time whose daylight flag is left to the
// zone database (see crt.h for the gap and overlap rule).
bool resolveLocal(std::int64_t wall, std::int64_t* result) {
  long before = 0, after = 0;
  if (!offsetAt(wall - kSecondsPerDay, &before) || !offsetAt(wall + kSecondsPerDay, &after)) return false;
  const std::int64_t tBefore = wall - before;
  const std::int64_t tAfter = wall - after;
  long check = 0;
  const bool validBefore = offsetAt(tBefore, &check) && check == before;
  const bool validAfter = offsetAt(tAfter, &check) && check == after;
  if (validBefore && validAfter) {
    *result = tBefore > tAfter ? tBefore : tAfter;  // repeated hour: the later, standard-time one
  } else if (validAfter) {
    *result = tAfter;
  } else {
    *result = tBefore;  // valid, or a skipped hour read with the offset before the change
  }
  return true;
}

std::int64_t makeTime(struct tm* timeptr, std::int64_t maxTime) {
  if (!timeptr) {
    errno = EINVAL;
    return -1;
  }
  const std::int64_t wall = wallSeconds(*timeptr);
  // Local offsets stay within a day, so this refuses what cannot be in range
  // before the zone database sees an absurd value.
  if (wall < -2 * kSecondsPerDay || wall > maxTime + 2 * kSecondsPerDay) {
    errno = EINVAL;
    return -1;
  }
  std::int64_t t = 0;
  if (timeptr->tm_isdst < 0) {
    if (!resolveLocal(wall, &t)) {
      errno = EINVAL;
      return -1;
    }
  } else {
    struct tm copy{};
    copy.tm_sec = timeptr->tm_sec;
    copy.tm_min = timeptr->tm_min;
    copy.tm_hour = timeptr->tm_hour;
    copy.tm_mday = timeptr->tm_mday;
    copy.tm_mon = timeptr->tm_mon;
    copy.tm_year = timeptr->tm_year;
    copy.tm_isdst = timeptr->tm_isdst > 0 ? 1 : 0;
    const time_t host = mktime(&copy);
    if (host == static_cast<time_t>(-1)) {
      errno = EINVAL;
      return -1;
    }
    t = host;
  }
  if (t < 0 || t > maxTime) {
    errno = EINVAL;
    return -1;
  }
  const time_t host = static_cast<time_t>(t);
  struct tm normalised;
  if (!localtime_r(&host, &normalised)) {
    errno = EINVAL;
    return -1;
  }
  *timeptr = normalised;
  return t;
}

void invalidate(struct tm* result) {
  result->tm_sec = result->tm_min = result->tm_hour = -1;
  result->tm_mday = result->tm_mon = result->tm_year = -1;
  result->tm_wday = result->tm_yday = result->tm_isdst = -1;
}

errno_t breakDown(struct tm* result, const std::int64_t* timer, std::int64_t maxTime, bool local) {
  if (!result) {
    errno = EINVAL;
    return EINVAL;
  }
  if (!timer || *timer < 0 || *timer > maxTime) {
    invalidate(result);
    errno = EINVAL;
    return EINVAL;
  }
  const time_t host = static_cast<time_t>(*timer);
  if (!(local ? localtime_r(&host, result) : gmtime_r(&host, result))) {
    invalidate(result);
    errno = EINVAL;
    return EINVAL;
  }
  return 0;
}

errno_t breakDown32(struct tm* result, const __time32_t* timer, bool local) {
  if (!timer) return breakDown(result, nullptr, VISTREL_MAX_TIME32, local);
  const std::int64_t wide = *timer;
  return breakDown(result, &wide, VISTREL_MAX_TIME32, local);
}

// The buffer of the forms without _s: one per thread.
thread_local struct tm tlsBuffer;

}  // namespace

__time32_t _mktime32(struct tm* timeptr) {
  return static_cast<__time32_t>(makeTime(timeptr, VISTREL_MAX_TIME32));
}

__time64_t _mktime64(struct tm* timeptr) { return makeTime(timeptr, VISTREL_MAX_TIME64); }

errno_t _localtime32_s(struct tm* result, const __time32_t* timer) { return breakDown32(result, timer, true); }
errno_t _localtime64_s(struct tm* result, const __time64_t* timer) {
  return breakDown(result, timer, VISTREL_MAX_TIME64, true);
}
errno_t _gmtime32_s(struct tm* result, const __time32_t* timer) { return breakDown32(result, timer, false); }
errno_t _gmtime64_s(struct tm* result, const __time64_t* timer) {
  return breakDown(result, timer, VISTREL_MAX_TIME64, false);
}

struct tm* _localtime32(const __time32_t* timer) {
  return _localtime32_s(&tlsBuffer, timer) == 0 ? &tlsBuffer : nullptr;
}
struct tm* _localtime64(const __time64_t* timer) {
  return _localtime64_s(&tlsBuffer, timer) == 0 ? &tlsBuffer : nullptr;
}
struct tm* _gmtime32(const __time32_t* timer) { return _gmtime32_s(&tlsBuffer, timer) == 0 ? &tlsBuffer : nullptr; }
struct tm* _gmtime64(const __time64_t* timer) { return _gmtime64_s(&tlsBuffer, timer) == 0 ? &tlsBuffer : nullptr; }

namespace {

// Seconds since 1970 by the layer's clock (which tests may replace).
std::int64_t nowSeconds() {
  const std::int64_t ns = vistrel::win32::currentClock().unixNs();
  return ns >= 0 ? ns / 1'000'000'000 : -((-ns + 999'999'999) / 1'000'000'000);
}

}  // namespace

__time32_t _time32(__time32_t* timer) {
  const std::int64_t now = nowSeconds();
  const __time32_t result = (now < 0 || now > VISTREL_MAX_TIME32) ? -1 : static_cast<__time32_t>(now);
  if (timer) *timer = result;
  return result;
}

__time64_t _time64(__time64_t* timer) {
  const __time64_t now = nowSeconds();
  if (timer) *timer = now;
  return now;
}

void _tzset() { tzset(); }

errno_t _putenv_s(const char* name, const char* value) {
  if (!name || !*name || std::strchr(name, '=') || !value) return EINVAL;
  const int rc = *value ? setenv(name, value, 1) : unsetenv(name);
  return rc == 0 ? 0 : EINVAL;
}
