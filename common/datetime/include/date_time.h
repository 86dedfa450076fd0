// Date and time helpers. The program keeps times as 32-bit times (seconds
// since 1970-01-01 UTC, ending in 2038), 64-bit times of the same epoch,
// IDateTime values (idate_time.h) and recorder packed times. Every conversion
// goes through the PC's local time zone; a calendar time becomes a time with
// the daylight flag left to the zone database (-1) unless stated otherwise.
// The Windows runtime's range rules apply (win32/crt.h): nothing before 1970,
// and the 32-bit forms end in January 2038.
#pragma once

#include <cstdint>
#include <ctime>

#include "win32/crt.h"
#include "win32/types.h"

// A broken-down local time: the platform's record, so it goes to the make-time
// functions and is filled by the break-down functions directly. Month 0-11,
// years since 1900, daylight flag 1 in effect, 0 not, -1 left to the zone.
struct LocalTm : std::tm {
  LocalTm() : std::tm{} {}
  // Month 1-12; see Set.
  LocalTm(int year, int month, int day, int hour, int minute, int second, int isdst);

  // Stores the fields (year - 1900, month - 1) and normalises the record in
  // place: fields out of range carry into the next unit, and weekday, day
  // of year and the resolved daylight flag are filled in. A calendar time
  // outside the 64-bit range (before 1970) stays as stored.
  void Set(int year, int month, int day, int hour, int minute, int second, int isdst);

  // The 32-bit time of the record, read with its daylight flag when that is
  // 1 and left to the zone otherwise; -1 outside the 32-bit range. The record
  // is not changed.
  __time32_t ToTime() const;
};

// The recorder's packed calendar time, stored in clip and export records.
// Fields from the least significant bit: year - 2000 modulo 64 (6 bits),
// month 1-12 (4), day (5), hour (5), minute (6), second (6). Year fields
// 0-32 read as 2000-2032, 33-63 as 1969-1999. 0 means no time.
struct PackedTime {
  std::uint32_t value = 0;

  PackedTime() = default;
  explicit PackedTime(std::uint32_t packed) : value(packed) {}

  // Month 1-12, day within the month (29 February in years whose field is
  // divisible by 4), hour 0-23, minute and second 0-59.
  bool IsValid() const;
  // The local time of the fields; 0 when not valid, -1 when outside the
  // 32-bit range (the year fields of 1969).
  __time32_t ToTime() const;
  // Packs the local time of `time`; 0 or less stores 0. Years after 2032
  // wrap (2033 packs as the field of 1969).
  void FromTime(__time32_t time);
  // The packed local time of `time`, as FromTime packs it.
  static PackedTime Of(__time32_t time) {
    PackedTime p;
    p.FromTime(time);
    return p;
  }

 private:
  unsigned Year() const;  // by the year rule
  unsigned Month() const { return (value >> 6) & 0xF; }
  unsigned Day() const { return (value >> 10) & 0x1F; }
  unsigned Hour() const { return (value >> 15) & 0x1F; }
  unsigned Minute() const { return (value >> 20) & 0x3F; }
  unsigned Second() const { return (value >> 26) & 0x3F; }
};
static_assert(sizeof(PackedTime) == 4);

// A 64-bit time as a 32-bit time: 0 for a negative time, -1 past the 32-bit
// range; otherwise the same instant.
__time32_t Time64ToTime32(__time64_t time);

// The local calendar fields of `time` (milliseconds 0); false when the time
// cannot be broken down (negative, or past the year 3000).
bool TimeToSystemTime(__time64_t time, SYSTEMTIME* out);

// The local time of `time`, copied whole into `out`, under the process-wide
// time lock (created at the first call). False, and `out` unchanged, when
// the time cannot be broken down. Throws DrExceptionMutex when the lock
// fails.
bool SafeLocalTime(__time32_t time, LocalTm* out);
