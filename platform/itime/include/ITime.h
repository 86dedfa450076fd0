// ITime: the time-formatting library. One object holds one 32-bit time value
// (seconds since 1970) and prints its local date and time in the user's
// chosen format.
//
// The user's formats are the library's settings in the registry: HKLM
// "Software\ORNO\ITime", DWORD "DateFormat" (0..5, default 0) and DWORD
// "TimeFormat" (0 = 24-hour clock, 1 = 12-hour clock; default 0). They are
// changed through CITimeFormatDlg.
//
// Format codes:
// - date (PrintDate, PrintDateTime's first code): -1 the user's format;
//   0 "2024-03-05", 1 "03-05-2024", 2 "05-03-2024", 3 "2024/03/05",
//   4 "03/05/2024", 5 "05/03/2024" (the date pickers' styles 0..5); any
//   other code is the user's format.
// - time (PrintDateTime's second code, the getters' numbers): -1 the user's
//   clock, 0 "14:05:09", 1 "02:05:09 PM"; any other code is the user's clock.
// - PrintTime: -1 the user's clock as above; 0 the short form for small
//   tiles, hours and minutes only ("14:05" or "02:05 PM"); any other code is
//   the user's clock.
// - PrintDateTime: the date, a blank, the time.
// An invalid value (IsValid false) prints an empty text.
//
// The getters are reachable under both spellings the program uses,
// GetDateFormat / GetTimeFormat and GetDateFormatA / GetTimeFormatA; they are
// static members, so they never collide with functions of the platform.
#pragma once

#include <ctime>

#include "afxstr.h"
#include "win32/types.h"

class ITime {
 public:
  // The longest text with its closing NUL ("03/05/2024 02:05:09 PM").
  static constexpr int kMaxText = 32;
  static constexpr int kDateFormats = 6;

  ITime() = default;
  ITime(time_t t) : m_time(static_cast<LONG>(t)) {}  // NOLINT: built from a frame time
  virtual ~ITime() = default;

  void SetTime(LONG t) { m_time = t; }
  LONG GetTime() const { return m_time; }
  ITime& operator=(LONG t) {
    m_time = t;
    return *this;
  }
  bool operator==(LONG t) const { return m_time == t; }
  bool operator!=(LONG t) const { return m_time != t; }
  bool operator<(LONG t) const { return m_time < t; }
  bool operator>(LONG t) const { return m_time > t; }

  // True for a time after 1970-01-01 00:00:00 that has local fields.
  bool IsValid() const;

  // Write at most kMaxText bytes including the NUL.
  void PrintTime(char* text, int format) const;
  void PrintTime(CString& text, int format) const;
  void PrintDate(char* text, int format) const;
  void PrintDate(CString& text, int format) const;
  void PrintDateTime(char* text, int dateFormat, int timeFormat) const;
  void PrintDateTime(CString& text, int dateFormat, int timeFormat) const;

  // Local fields; 0 when not valid.
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;

  // The user's date format number (0..5) and clock (0 = 24 h, 1 = 12 h).
  static int GetDateFormat();
  static int GetTimeFormat();
  static int GetDateFormatA() { return GetDateFormat(); }
  static int GetTimeFormatA() { return GetTimeFormat(); }
  // Stores the user's formats; false for numbers out of range (nothing
  // stored) or when the registry cannot be written.
  static bool SetFormats(int dateFormat, int timeFormat);

 private:
  bool Fields(struct tm& out) const;
  int Field(int std::tm::*member, int offset) const;

  LONG m_time = 0;
};
