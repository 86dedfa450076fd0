// COleDateTime and COleDateTimeSpan: the OLE Automation date.
//
// A date is a double counting days since 1899-12-30 00:00, the time of day
// as its fraction. Before that day the whole part counts back while the
// fraction still counts forward: -1.25 is 1899-12-29 06:00 (not 1899-12-28
// 18:00). Comparisons and arithmetic work on the instants the values stand
// for, so they are right across that point. Years run from 100 to 9999.
//
// Status: valid, invalid or null. A conversion that fails (a date that does
// not exist, such as 31 April, is rejected, not carried over; a field out of
// range; a time with no local fields) leaves an invalid value. Accessors of
// an invalid value return AFX_OLE_DATETIME_ERROR (-1); comparisons are true
// only when both values are valid; arithmetic with an invalid operand gives
// an invalid result.
//
// Seconds are whole: a value is read back rounded to the nearest second.
// Times from time_t follow the original runtime's local-time rules
// (win32/crt.h): a time before 1970 gives an invalid value.
#pragma once

#include "afxstr.h"
#include "win32/crt.h"
#include "win32/types.h"

using DATE = double;

constexpr int AFX_OLE_DATETIME_ERROR = -1;

class COleDateTimeSpan {
 public:
  enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

  COleDateTimeSpan() = default;
  COleDateTimeSpan(double days) : m_span(days) {}
  COleDateTimeSpan(LONG days, int hours, int minutes, int seconds) { SetDateTimeSpan(days, hours, minutes, seconds); }

  void SetDateTimeSpan(LONG days, int hours, int minutes, int seconds);
  DateTimeSpanStatus GetStatus() const { return m_status; }
  void SetStatus(DateTimeSpanStatus status) { m_status = status; }

  // Whole units of the span rounded to the nearest second, truncated toward
  // zero; the parts (GetDays, GetHours, ...) carry the span's sign.
  double GetTotalDays() const;
  double GetTotalHours() const;
  double GetTotalMinutes() const;
  double GetTotalSeconds() const;
  LONG GetDays() const;
  LONG GetHours() const;
  LONG GetMinutes() const;
  LONG GetSeconds() const;

  operator double() const { return m_span; }

  COleDateTimeSpan operator+(const COleDateTimeSpan& s) const;
  COleDateTimeSpan operator-(const COleDateTimeSpan& s) const;
  COleDateTimeSpan& operator+=(const COleDateTimeSpan& s) { return *this = *this + s; }
  COleDateTimeSpan& operator-=(const COleDateTimeSpan& s) { return *this = *this - s; }
  COleDateTimeSpan operator-() const;

  bool operator==(const COleDateTimeSpan& s) const { return bothValid(s) && m_span == s.m_span; }
  bool operator!=(const COleDateTimeSpan& s) const { return bothValid(s) && m_span != s.m_span; }
  bool operator<(const COleDateTimeSpan& s) const { return bothValid(s) && m_span < s.m_span; }
  bool operator>(const COleDateTimeSpan& s) const { return bothValid(s) && m_span > s.m_span; }
  bool operator<=(const COleDateTimeSpan& s) const { return bothValid(s) && m_span <= s.m_span; }
  bool operator>=(const COleDateTimeSpan& s) const { return bothValid(s) && m_span >= s.m_span; }

  double m_span = 0.0;
  DateTimeSpanStatus m_status = valid;

 private:
  bool bothValid(const COleDateTimeSpan& s) const { return m_status == valid && s.m_status == valid; }
  long long roundedSeconds() const;
};

class COleDateTime {
 public:
  enum DateTimeStatus { error = -1, valid = 0, invalid = 1, null = 2 };

  // The current local time, in whole seconds.
  static COleDateTime GetCurrentTime();

  // 1899-12-30 00:00, valid.
  COleDateTime() = default;
  // Valid when the value lies in the years 100..9999.
  COleDateTime(DATE value) { *this = value; }
  COleDateTime(__time32_t time) { *this = time; }
  COleDateTime(__time64_t time) { *this = time; }
  COleDateTime(const SYSTEMTIME& st) { *this = st; }
  COleDateTime(int year, int month, int day, int hour, int minute, int second) {
    SetDateTime(year, month, day, hour, minute, second);
  }

  COleDateTime& operator=(DATE value);
  COleDateTime& operator=(__time32_t time);
  COleDateTime& operator=(__time64_t time);
  COleDateTime& operator=(const SYSTEMTIME& st);

  DateTimeStatus GetStatus() const { return m_status; }
  void SetStatus(DateTimeStatus status) { m_status = status; }

  // 0 when the fields form a valid date and time, else 1 (the value is then
  // invalid). SetDate keeps 00:00:00; SetTime is on 1899-12-30.
  int SetDateTime(int year, int month, int day, int hour, int minute, int second);
  int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }
  int SetTime(int hour, int minute, int second) { return SetDateTime(1899, 12, 30, hour, minute, second); }

  // FALSE when the value is not valid.
  BOOL GetAsSystemTime(SYSTEMTIME& st) const;
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  // 1 = Sunday .. 7 = Saturday.
  int GetDayOfWeek() const;
  // 1 = 1 January.
  int GetDayOfYear() const;

  // strftime forms of the original runtime ("%#c", "%#x", "%#X" included);
  // an invalid value gives "Invalid DateTime", a null one an empty string.
  CString Format(LPCTSTR format) const;
  CString Format(UINT formatId) const;

  operator DATE() const { return m_dt; }

  bool operator==(const COleDateTime& d) const;
  bool operator!=(const COleDateTime& d) const;
  bool operator<(const COleDateTime& d) const;
  bool operator>(const COleDateTime& d) const;
  bool operator<=(const COleDateTime& d) const;
  bool operator>=(const COleDateTime& d) const;

  COleDateTime operator+(const COleDateTimeSpan& s) const;
  COleDateTime operator-(const COleDateTimeSpan& s) const;
  COleDateTime& operator+=(const COleDateTimeSpan& s) { return *this = *this + s; }
  COleDateTime& operator-=(const COleDateTimeSpan& s) { return *this = *this - s; }
  COleDateTimeSpan operator-(const COleDateTime& d) const;

  DATE m_dt = 0.0;
  DateTimeStatus m_status = valid;
};
