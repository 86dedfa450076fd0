// IDateTime: the class library's date-time value with the program's
// conversions to and from 32-bit times, both through local time.
#pragma once

#include "afxdisp.h"
#include "date_time.h"

class IDateTime : public COleDateTime {
 public:
  // From year, month, day, hour, minute and second all 0: invalid.
  IDateTime();
  // The local date and time of `time`; invalid when the time cannot be
  // broken down (a negative time).
  IDateTime(__time32_t time);
  // Valid when the fields form an existing date (years 100-9999) and time
  // of day; 31 April is rejected, not carried over.
  IDateTime(int year, int month, int day, int hour, int minute, int second);
  IDateTime(const IDateTime&) = default;
  IDateTime& operator=(const IDateTime&) = default;
  virtual ~IDateTime();

  // The 32-bit time of the value's local calendar fields (daylight flag left
  // to the zone); -1 when the value is invalid or outside the 32-bit range.
  __time32_t GetTime() const;
  // As the time constructor.
  void SetTime(__time32_t time);
  // The given date at the value's time of day; an invalid value stays
  // invalid.
  void SetDate(int year, int month, int day);

  // True when both values are valid and this one is earlier.
  bool operator<(const IDateTime& other) const;
  // True unless both values are valid and equal: a valid and an invalid
  // value differ, and so do two invalid ones.
  bool operator!=(const IDateTime& other) const;
};
