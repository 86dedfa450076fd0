// Sleeps, tick counts, the performance counter and system/local time, all
// read from one replaceable clock.
#include <sched.h>
#include <time.h>

#include <atomic>
#include <thread>

#include "kobject.h"
#include "win32/kernel.h"

namespace vistrel::win32 {
namespace {

// The clock used while no other is set.
class RealClock : public Clock {
 public:
  std::uint64_t monotonicNs() override {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);  // counts suspended time, as tick counts do
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000ull + static_cast<std::uint64_t>(ts.tv_nsec);
  }
  std::int64_t unixNs() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000ll + ts.tv_nsec;
  }
  void sleep(DWORD ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

RealClock g_realClock;
// Null stands for g_realClock; see currentClock().
std::atomic<Clock*> g_clock{nullptr};

constexpr std::int64_t kTicksPerSecond = 10'000'000;            // FILETIME units
constexpr std::int64_t kUnixEpochAsFileTime = 116444736000000000;  // 1970-01-01 in FILETIME
constexpr std::int64_t kTicksPerDay = 86400 * kTicksPerSecond;
// The same distance as kUnixEpochAsFileTime, in days: 134774 * 86400 * 10,000,000 =
// 116444736000000000.
constexpr std::int64_t kDays1601To1970 = 134774;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the year's end, where it shifts no other month.
  y -= m <= 2;
  // Rounds the 400-year era down for negative years too: year -1 gives -400 / 400 = -1, where
  // plain division would give 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For 2000-03-01
  // the era is 5 and the day within it 0, so the result is 730485 - 719468 = 11017.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Undoes daysFromCivil step by step: 11017 gives era 5 and day 0 of it, which is 2000-03-01.
void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365. On the era's last day, 146096, this gives
  // 145999 / 365 = 399; without the corrections it would give year 400, outside the era.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

bool leapYear(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, since it indexes the table; SystemTimeToFileTime tests the month
// before it calls this.
unsigned daysInMonth(unsigned y, unsigned m) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leapYear(y) ? 29 : days[m - 1];
}

std::uint64_t toValue(const FILETIME& ft) {
  return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME fromValue(std::uint64_t v) {
  return FILETIME{static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)};
}

// FILETIME value (100-ns units since 1601) to its calendar fields.
void splitFileTime(std::uint64_t v, SYSTEMTIME& st) {
  const auto days = static_cast<std::int64_t>(v / kTicksPerDay);
  std::uint64_t rest = v % kTicksPerDay;
  std::int64_t y;
  unsigned m, d;
  civilFromDays(days - kDays1601To1970, y, m, d);
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  // Sunday is 0, so day 0 has to give 1.
  st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  st.wHour = static_cast<WORD>(rest / (3600 * kTicksPerSecond));
  rest %= 3600 * kTicksPerSecond;
  st.wMinute = static_cast<WORD>(rest / (60 * kTicksPerSecond));
  rest %= 60 * kTicksPerSecond;
  st.wSecond = static_cast<WORD>(rest / kTicksPerSecond);
  // Whatever lies below a millisecond is cut off, so a time taken to SYSTEMTIME and back can come
  // out up to 9999 units earlier.
  st.wMilliseconds = static_cast<WORD>((rest % kTicksPerSecond) / 10'000);
}

std::uint64_t nowAsFileTime() {
  return static_cast<std::uint64_t>(currentClock().unixNs() / 100 + kUnixEpochAsFileTime);
}

// Offset of local time from UTC, in seconds, at a FILETIME instant.
bool localOffsetAt(std::uint64_t v, long& offset) {
  const std::int64_t ticks = static_cast<std::int64_t>(v) - kUnixEpochAsFileTime;
  std::int64_t secs = ticks / kTicksPerSecond;
  // Division rounds towards zero, so instants before 1970 are moved down to the second that
  // contains them: one tick before the epoch is second -1, not 0.
  if (ticks % kTicksPerSecond < 0) --secs;
  time_t t = static_cast<time_t>(secs);
  tm parts{};
  // localtime_r need not look at the time zone setting itself, so it is read here on each call.
  tzset();
  if (!localtime_r(&t, &parts)) return false;
  offset = parts.tm_gmtoff;
  return true;
}

}  // namespace

// The clock isn't copied or owned: it must stay alive while it is set. The result is the clock
// replaced, null if that was the real one, and can be passed back to restore it.
Clock* setClock(Clock* clock) {
  Clock* previous = g_clock.exchange(clock);
  signalChanged();  // what falls due is measured on the new clock now
  return previous;
}

Clock& currentClock() {
  Clock* c = g_clock.load(std::memory_order_acquire);
  return c ? *c : g_realClock;
}

// Only the tick count is stored; Unix time is kept as a fixed distance from it, so both move
// together. Starting at tick 1000 ms and Unix 5000 ms the distance is 4000 ms, and after
// advance(250) they read 1250 and 5250.
FakeClock::FakeClock(std::uint64_t startTickMs, std::int64_t startUnixMs)
    : ns_(startTickMs * 1'000'000ull),
      unixBase_(startUnixMs * 1'000'000ll - static_cast<std::int64_t>(startTickMs * 1'000'000ull)) {}

std::uint64_t FakeClock::monotonicNs() { return ns_.load(); }
std::int64_t FakeClock::unixNs() { return unixBase_ + static_cast<std::int64_t>(ns_.load()); }
// Moves the time on for everyone who reads this clock instead of blocking, then gives other
// threads a chance to run.
void FakeClock::sleep(DWORD ms) {
  advance(ms);
  std::this_thread::yield();
}
// Waits sleep until what they wait for falls due on this clock: every
// waiter looks again at the new time.
void FakeClock::advance(std::uint64_t ms) {
  // The time must change before the signal, or a woken waiter could look at the old time and go
  // back to sleep.
  ns_.fetch_add(ms * 1'000'000ull);
  signalChanged();
}

}  // namespace vistrel::win32

using namespace vistrel::win32;

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
  } else if (milliseconds == INFINITE) {
    // An endless sleep doesn't depend on the replaceable clock, so advancing a fake one doesn't
    // end it.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  } else {
    currentClock().sleep(milliseconds);
  }
}

ULONGLONG GetTickCount64() { return currentClock().monotonicNs() / 1'000'000ull; }
// Keeps the low 32 bits, so the count wraps to 0 after about 49.7 days. Unsigned subtraction of
// two readings still gives the right interval across one wrap.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }
DWORD timeGetTime() { return static_cast<DWORD>(GetTickCount64()); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Counts in units of 100 ns, which must agree with the 10,000,000 per second that
  // QueryPerformanceFrequency reports.
  count->QuadPart = static_cast<LONGLONG>(currentClock().monotonicNs() / 100);
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  frequency->QuadPart = kTicksPerSecond;
  return TRUE;
}

void GetSystemTimeAsFileTime(LPFILETIME time) {
  if (time) *time = fromValue(nowAsFileTime());
}

void GetSystemTime(LPSYSTEMTIME time) {
  if (time) splitFileTime(nowAsFileTime(), *time);
}

void GetLocalTime(LPSYSTEMTIME time) {
  if (!time) return;
  std::uint64_t now = nowAsFileTime();
  long offset = 0;
  // On failure the offset stays 0 and the time given is UTC.
  localOffsetAt(now, offset);
  splitFileTime(now + static_cast<std::int64_t>(offset) * kTicksPerSecond, *time);
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
  // Values with the top bit set would turn negative in the signed arithmetic further on, so they
  // are refused.
  if (!fileTime || !systemTime || (fileTime->dwHighDateTime & 0x80000000u)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  splitFileTime(toValue(*fileTime), *systemTime);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME fileTime) {
  // The month is tested before daysInMonth uses it. 29 February passes only in leap years,
  // wDayOfWeek is ignored, and the upper year keeps the result within 63 bits.
  if (!st || !fileTime || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
      st->wDay < 1 || st->wDay > daysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 ||
      st->wSecond > 59 || st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Moves the count to start at 1601: 1970-01-01 is day 0 before the addition and 134774 after it.
  const std::int64_t days = daysFromCivil(st->wYear, st->wMonth, st->wDay) + kDays1601To1970;
  const std::int64_t v = days * kTicksPerDay +
                         ((st->wHour * 60 + st->wMinute) * 60 + st->wSecond) * kTicksPerSecond +
                         st->wMilliseconds * 10'000ll;
  *fileTime = fromValue(static_cast<std::uint64_t>(v));
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
  long offset = 0;
  if (!fileTime || !localFileTime || (fileTime->dwHighDateTime & 0x80000000u) ||
      !localOffsetAt(toValue(*fileTime), offset)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::int64_t v = static_cast<std::int64_t>(toValue(*fileTime)) + offset * kTicksPerSecond;
  // Just after the start of 1601, a zone behind UTC would give a time before the first one a
  // FILETIME can hold.
  if (v < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *localFileTime = fromValue(static_cast<std::uint64_t>(v));
  return TRUE;
}
