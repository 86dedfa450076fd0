// Date and time helpers: broken-down local times, packed recorder times and
// the conversions between the time forms.
#include "date_time.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <mutex>

#include "drcore/dr_mutex.h"

namespace {

int offsetField(int value, int offset) {
  const long long shifted = static_cast<long long>(value) - offset;
  return shifted < INT_MIN ? INT_MIN : static_cast<int>(shifted);
}

// The time lock: made at the first SafeLocalTime, exactly once, and
// destroyed at exit before the program's global objects.
std::atomic<DrMutex*> g_timeLock{nullptr};
std::once_flag g_timeLockOnce;

void destroyTimeLock() { delete g_timeLock.exchange(nullptr); }

DrMutex* timeLock() {
  std::call_once(g_timeLockOnce, [] {
    g_timeLock.store(new DrMutex);
    std::atexit(destroyTimeLock);
  });
  return g_timeLock.load();
}

}  // namespace

LocalTm::LocalTm(int year, int month, int day, int hour, int minute, int second, int isdst) : std::tm{} {
  Set(year, month, day, hour, minute, second, isdst);
}

void LocalTm::Set(int year, int month, int day, int hour, int minute, int second, int isdst) {
  static_cast<std::tm&>(*this) = std::tm{};
  tm_year = offsetField(year, 1900);
  tm_mon = offsetField(month, 1);
  tm_mday = day;
  tm_hour = hour;
  tm_min = minute;
  tm_sec = second;
  tm_isdst = isdst;
  _mktime64(this);
}

__time32_t LocalTm::ToTime() const {
  std::tm copy = *this;
  if (copy.tm_isdst != 1) copy.tm_isdst = -1;
  return _mktime32(&copy);
}

unsigned PackedTime::Year() const {
  const unsigned field = value & 0x3F;
  return field <= 32 ? 2000 + field : 1936 + field;
}

bool PackedTime::IsValid() const {
  static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const unsigned month = Month();
  if (month < 1 || month > 12) return false;
  const bool leap = (value & 0x3F) % 4 == 0;
  const unsigned days = (month == 2 && leap) ? 29 : kDays[month - 1];
  const unsigned day = Day();
  if (day < 1 || day > days) return false;
  return Hour() <= 23 && Minute() <= 59 && Second() <= 59;
}

__time32_t PackedTime::ToTime() const {
  if (!IsValid()) return 0;
  std::tm fields{};
  fields.tm_year = static_cast<int>(Year()) - 1900;
  fields.tm_mon = static_cast<int>(Month()) - 1;
  fields.tm_mday = static_cast<int>(Day());
  fields.tm_hour = static_cast<int>(Hour());
  fields.tm_min = static_cast<int>(Minute());
  fields.tm_sec = static_cast<int>(Second());
  fields.tm_isdst = -1;
  return _mktime32(&fields);
}

void PackedTime::FromTime(__time32_t time) {
  LocalTm local;
  if (time <= 0 || !SafeLocalTime(time, &local)) {
    value = 0;
    return;
  }
  const auto field = [](int v, unsigned bits) { return static_cast<std::uint32_t>(v) & ((1u << bits) - 1); };
  value = field(local.tm_sec, 6) << 26 | field(local.tm_min, 6) << 20 | field(local.tm_hour, 5) << 15 |
          field(local.tm_mday, 5) << 10 | field(local.tm_mon + 1, 4) << 6 | field(local.tm_year + 28, 6);
}

__time32_t Time64ToTime32(__time64_t time) {
  if (time < 0) return 0;
  std::tm local;
  if (_localtime64_s(&local, &time) != 0) return -1;
  // The flag of the instant itself, so that a time in the hour repeated at
  // the end of daylight saving keeps its own reading.
  const LocalTm calendar(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                         local.tm_sec, local.tm_isdst > 0 ? 1 : -1);
  return calendar.ToTime();
}

bool TimeToSystemTime(__time64_t time, SYSTEMTIME* out) {
  std::tm local;
  if (!out || _localtime64_s(&local, &time) != 0) return false;
  out->wYear = static_cast<WORD>(local.tm_year + 1900);
  out->wMonth = static_cast<WORD>(local.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  out->wDay = static_cast<WORD>(local.tm_mday);
  out->wHour = static_cast<WORD>(local.tm_hour);
  out->wMinute = static_cast<WORD>(local.tm_min);
  out->wSecond = static_cast<WORD>(local.tm_sec);
  out->wMilliseconds = 0;
  return true;
}

bool SafeLocalTime(__time32_t time, LocalTm* out) {
  DrMutex* lock = timeLock();
  if (lock) lock->Lock();
  const std::tm* local = _localtime32(&time);
  if (local && out) static_cast<std::tm&>(*out) = *local;
  if (lock) lock->Unlock();
  return local != nullptr && out != nullptr;
}
