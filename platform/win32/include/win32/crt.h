// The Windows C runtime's time functions, as the program relies on them.
//
// The host's mktime and localtime accept any time; the Windows runtime does
// not, and the program's time helpers depend on its limits:
//   - the 32-bit forms (_mktime32, _localtime32, _gmtime32, _time32) cover
//     1970-01-01 00:00:00 UTC to 2038-01-19 03:14:07 UTC;
//   - the 64-bit forms (_mktime64, _localtime64, _gmtime64, _time64) cover
//     1970-01-01 00:00:00 UTC to 3000-12-31 23:59:59 UTC.
// Outside its range a make-time function returns -1 and leaves the record
// as it was; a break-down function returns null (the _s forms return EINVAL
// and set every field of the record to -1), and errno is EINVAL.
//
// The local zone is the host's zone database (TZ, read by _tzset and by the
// first conversion). A calendar time given with tm_isdst = -1 is resolved by
// that database: a wall time that exists once takes its own offset; a wall
// time that exists twice (the hour repeated when daylight saving ends) is the
// later of the two, the standard-time one; a wall time that does not exist
// (the hour skipped when daylight saving starts) is read with the offset in
// force before the change, so 02:30 on a spring-forward day becomes 03:30.
// tm_isdst = 0 or 1 reads the wall time as standard or daylight time.
//
// The record is the host's struct tm; only its nine standard fields are read.
// On success the make-time functions normalise the record in place (fields
// out of range carry over, weekday, day of year and the resolved daylight
// flag are filled in). The break-down functions without _s return a buffer
// that belongs to the calling thread and is overwritten by its next call.
#pragma once

#include <cstdint>
#include <ctime>

using __time32_t = std::int32_t;
using __time64_t = std::int64_t;
using errno_t = int;

// Last second of each form's range, in seconds since 1970-01-01 UTC.
constexpr __time32_t VISTREL_MAX_TIME32 = 0x7FFFFFFF;                // 2038-01-19 03:14:07 UTC
constexpr __time64_t VISTREL_MAX_TIME64 = INT64_C(32535215999);      // 3000-12-31 23:59:59 UTC

__time32_t _mktime32(struct tm* timeptr);
__time64_t _mktime64(struct tm* timeptr);

struct tm* _localtime32(const __time32_t* timer);
struct tm* _localtime64(const __time64_t* timer);
struct tm* _gmtime32(const __time32_t* timer);
struct tm* _gmtime64(const __time64_t* timer);

errno_t _localtime32_s(struct tm* result, const __time32_t* timer);
errno_t _localtime64_s(struct tm* result, const __time64_t* timer);
errno_t _gmtime32_s(struct tm* result, const __time32_t* timer);
errno_t _gmtime64_s(struct tm* result, const __time64_t* timer);

// The current time, by the same clock as GetSystemTime (see win32/kernel.h);
// _time32 gives -1 once the 32-bit range has ended. When timer is not null
// the result is also stored there.
__time32_t _time32(__time32_t* timer);
__time64_t _time64(__time64_t* timer);

// Re-reads the time zone from the environment (TZ).
void _tzset();
// Sets (or, with an empty value, removes) an environment variable; 0 on
// success, EINVAL for a missing or malformed name.
errno_t _putenv_s(const char* name, const char* value);
