// The storage's own packed date-time (not the recorder time of the
// application shell: field order and year base differ) and its arithmetic.
//
//   bits 26-31 year - 1970 (1970-2033), 22-25 month, 17-21 day,
//   12-16 hour, 6-11 minute, 0-5 second.
#pragma once

#include <cstdint>

namespace Orno {

struct PackedDateTime {
  // Bits 0-25 of an invalid value: month 13, day 0, hour 25, minute 61,
  // second 61. The year bits are left as they were.
  static constexpr std::uint32_t invalidPattern = 0x03419F7Du;
  static constexpr std::uint32_t yearMask = 0xFC000000u;

  std::uint32_t bits = invalidPattern;

  int year() const { return 1970 + static_cast<int>(bits >> 26); }
  int month() const { return static_cast<int>((bits >> 22) & 0xF); }
  int day() const { return static_cast<int>((bits >> 17) & 0x1F); }
  int hour() const { return static_cast<int>((bits >> 12) & 0x1F); }
  int minute() const { return static_cast<int>((bits >> 6) & 0x3F); }
  int second() const { return static_cast<int>(bits & 0x3F); }

  bool isValid() const;
  void invalidate() { bits = (bits & yearMask) | invalidPattern; }
  bool operator==(const PackedDateTime& other) const = default;
};

bool isLeapYear(int year);
// Days of the month (1-12) of that year.
int daysInMonth(int year, int month);
// Year 1970-2033, month 1-12, a day of that month, hour 0-23, minute and
// second 0-59.
bool isValidDate(int year, int month, int day, int hour, int minute, int second);

// The packed value, or an invalid one (year bits 0) when the date is not
// valid.
PackedDateTime packDateTime(int year, int month, int day, int hour, int minute, int second);
// The local wall time of a 32-bit time; a local time before 1970 counts as
// 1970-01-01 00:00:00; invalid when the local time cannot be formed or lies
// after 2033.
PackedDateTime packTime(std::int32_t time);
// Seconds since 1970-01-01 00:00:00 of the decoded fields on the Gregorian
// calendar, without time zone; year clamped to 1970-2032 and month to 1-12,
// the other fields used as stored.
std::int64_t toSeconds(PackedDateTime dateTime);

// A signed difference of two date-times; every field carries the sign.
struct TimeSpan {
  std::int32_t days = 0;
  std::int32_t hours = 0;    // -23..23
  std::int32_t minutes = 0;  // -59..59
  std::int32_t seconds = 0;  // -59..59

  // a - b.
  static TimeSpan between(PackedDateTime a, PackedDateTime b);
  void clear() { *this = TimeSpan{}; }
  void assign(const TimeSpan& other) { *this = other; }
  std::int64_t totalSeconds() const { return ((std::int64_t{days} * 24 + hours) * 60 + minutes) * 60 + seconds; }
  std::int64_t totalMinutes() const { return (std::int64_t{days} * 24 + hours) * 60 + minutes; }
};

}  // namespace Orno
