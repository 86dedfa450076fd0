#include "orno/date_time.h"

#include <ctime>

#include "win32/crt.h"

namespace Orno {

namespace {

constexpr int daysBefore[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// Leap years among 1970 .. year - 1.
std::int64_t leapDaysBefore(int year) {
  auto upTo = [](int y) { return y / 4 - y / 100 + y / 400; };  // leap years in 1 .. y
  return upTo(year - 1) - upTo(1969);
}

}  // namespace

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  if (month < 1 || month > 12) return 0;
  return daysBefore[month] - daysBefore[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
}

bool isValidDate(int year, int month, int day, int hour, int minute, int second) {
  if (year - 1970 < 0 || year - 1970 > 63) return false;
  if (month < 1 || month > 12) return false;
  if (day < 1 || day > daysInMonth(year, month)) return false;
  return static_cast<unsigned>(hour) <= 23 && static_cast<unsigned>(minute) <= 59 &&
         static_cast<unsigned>(second) <= 59;
}

bool PackedDateTime::isValid() const { return isValidDate(year(), month(), day(), hour(), minute(), second()); }

PackedDateTime packDateTime(int year, int month, int day, int hour, int minute, int second) {
  PackedDateTime result;
  if (!isValidDate(year, month, day, hour, minute, second)) {
    result.bits = PackedDateTime::invalidPattern;
    return result;
  }
  result.bits = (static_cast<std::uint32_t>(year - 1970) % 64) << 26 | static_cast<std::uint32_t>(month) << 22 |
                static_cast<std::uint32_t>(day) << 17 | static_cast<std::uint32_t>(hour) << 12 |
                static_cast<std::uint32_t>(minute) << 6 | static_cast<std::uint32_t>(second);
  return result;
}

PackedDateTime packTime(std::int32_t time) {
  struct tm local {};
  const __time32_t t = time;
  if (_localtime32_s(&local, &t) != 0) {
    PackedDateTime invalid;
    invalid.invalidate();
    return invalid;
  }
  int year = local.tm_year + 1900;
  if (year < 1970) return packDateTime(1970, 1, 1, 0, 0, 0);
  return packDateTime(year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

std::int64_t toSeconds(PackedDateTime dateTime) {
  int year = dateTime.year();
  if (year > 2032) year = 2032;
  int month = dateTime.month();
  if (month < 1) month = 1;
  if (month > 12) month = 12;
  std::int64_t days = 365 * std::int64_t{year - 1970} + leapDaysBefore(year) + daysBefore[month - 1] +
                      (month > 2 && isLeapYear(year) ? 1 : 0) + dateTime.day() - 1;
  return ((days * 24 + dateTime.hour()) * 60 + dateTime.minute()) * 60 + dateTime.second();
}

TimeSpan TimeSpan::between(PackedDateTime a, PackedDateTime b) {
  const std::int64_t d = toSeconds(a) - toSeconds(b);
  TimeSpan span;
  span.days = static_cast<std::int32_t>(d / 86400);
  span.hours = static_cast<std::int32_t>((d / 3600) % 24);
  span.minutes = static_cast<std::int32_t>((d / 60) % 60);
  span.seconds = static_cast<std::int32_t>(d - 60 * (d / 60));
  return span;
}

}  // namespace Orno
