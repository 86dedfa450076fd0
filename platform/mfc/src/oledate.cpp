// COleDateTime and COleDateTimeSpan: calendar conversions of the OLE date.
#include <cmath>
#include <cstdlib>

#include "afxdisp.h"
#include "timefmt.h"

namespace {

// Days of 100-01-01 and 9999-12-31 from 1899-12-30.
constexpr long kMinDay = -657434;
constexpr long kMaxDay = 2958465;

// Century years are leap only when divisible by 400: 2000 is, 1900 is not.
bool isLeap(long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must already be 1 to 12, as it indexes the table directly.
int daysInMonth(long y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
constexpr long long daysFromCivil(long long y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day falls at the year's end.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to round down: year -1
  // gives era -1, not 0.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The 153/5 formula gives the days before each month counted from March; April gives (153 + 2) /
  // 5 = 31, the length of March.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years hold 146097 days, and 719468 is the distance from 0000-03-01 to 1970-01-01, which
  // therefore comes out as 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Undoes daysFromCivil step by step. For z = 0 the era is 4, the year of the era 369 and the day
// of the year 306, which gives 1970-01-01.
void civilFromDays(long long z, long& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. Day 1460, the last of the fourth year, gives
  // 1459 / 365 = 3, where a plain division would give 4.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<long>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}

// A constant of the compiler's, not of the program's start: values made by
// other globals' initialisers use it before this file's turn would come.
constexpr long long kDay0 = daysFromCivil(1899, 12, 30);

// The instant a date stands for, in days from 1899-12-30 00:00 on a plain
// number line, and back to the date encoding.
double toLinear(double v) {
  // Before day 0 the fraction still counts forward from midnight: -1.25 is 1899-12-29 06:00, which
  // lies at -0.75 on the line.
  if (v >= 0) return v;
  const double whole = std::trunc(v);
  return whole + (whole - v);
}

double fromLinear(double x) {
  if (x >= 0) return x;
  // Rounding down finds the day that holds the instant: -0.75 gives day -1 and fraction 0.25,
  // encoded as -1.25.
  const double whole = std::floor(x);
  const double frac = x - whole;
  return frac == 0 ? whole : whole - frac;
}

// Month, day and dayOfYear count from 1, and dayOfWeek runs from 1 for Sunday to 7 for Saturday.
struct Fields {
  long year;
  int month, day, hour, minute, second, dayOfWeek, dayOfYear;
};

// Breaks a date into fields, rounded to the nearest second; false outside
// the years 100..9999 or for a value that is not a number.
bool toFields(double v, Fields& f) {
  // Must come before the casts, since converting NaN or infinity to an integer is undefined.
  if (!std::isfinite(v)) return false;
  double whole = std::trunc(v);
  // Leaves a day of slack because rounding may still carry into the range; the exact test follows
  // the carry. It also keeps the cast below within bounds.
  if (whole < kMinDay - 1 || whole > kMaxDay + 1) return false;
  long long day = static_cast<long long>(whole);
  long long secs = std::llround(std::fabs(v - whole) * 86400.0);
  // A time within half a second of midnight rounds to a full day: 1.999999 becomes day 2 at
  // 00:00:00. Adding a day is right for negative dates too, as their time of day also runs
  // forward.
  if (secs >= 86400) {
    secs -= 86400;
    ++day;
  }
  if (day < kMinDay || day > kMaxDay) return false;
  // kDay0 moves the count from the 1899 base to the 1970 base that civilFromDays expects.
  civilFromDays(day + kDay0, f.year, f.month, f.day);
  f.hour = static_cast<int>(secs / 3600);
  f.minute = static_cast<int>(secs / 60 % 60);
  f.second = static_cast<int>(secs % 60);
  // 1899-12-30 was a Saturday.
  f.dayOfWeek = static_cast<int>(((day + 6) % 7 + 7) % 7) + 1;
  f.dayOfYear = static_cast<int>(day + kDay0 - daysFromCivil(f.year, 1, 1)) + 1;
  return true;
}

// Leaves out untouched on failure. The month is tested before daysInMonth is called, which relies
// on it.
bool fromFields(long year, int month, int day, int hour, int minute, int second, double& out) {
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    return false;
  const long long days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kDay0;
  const double frac = (hour * 3600 + minute * 60 + second) / 86400.0;
  // Before day 0 the time is subtracted to match the encoding: 1899-12-29 06:00 is -1 - 0.25 =
  // -1.25.
  out = days >= 0 ? static_cast<double>(days) + frac : static_cast<double>(days) - frac;
  return true;
}

std::tm tmOf(const Fields& f) {
  std::tm tm{};
  tm.tm_year = static_cast<int>(f.year - 1900);
  tm.tm_mon = f.month - 1;
  tm.tm_mday = f.day;
  tm.tm_hour = f.hour;
  tm.tm_min = f.minute;
  tm.tm_sec = f.second;
  tm.tm_wday = f.dayOfWeek - 1;
  tm.tm_yday = f.dayOfYear - 1;
  // A negative value means that daylight saving is unknown; an OLE date does not carry it.
  tm.tm_isdst = -1;
  return tm;
}

bool inRange(double v) {
  Fields f;
  return toFields(v, f);
}

}  // namespace

// ---- COleDateTimeSpan ---------------------------------------------------------

void COleDateTimeSpan::SetDateTimeSpan(LONG days, int hours, int minutes, int seconds) {
  // The parts are not range-checked, so 1 day and 36 hours simply make 2.5. The double factors
  // also keep large hour counts from overflowing an int.
  m_span = days + (hours * 3600.0 + minutes * 60.0 + seconds) / 86400.0;
  m_status = valid;
}

// Every getter starts from this rounded count, so an hour stored as a hair under 1/24 reads as 1
// hour, not 59 minutes and 59 seconds.
long long COleDateTimeSpan::roundedSeconds() const { return std::llround(m_span * 86400.0); }

// The division is on integers, so totals are whole units cut toward zero: 36 hours give 1 day.
double COleDateTimeSpan::GetTotalDays() const { return static_cast<double>(roundedSeconds() / 86400); }
double COleDateTimeSpan::GetTotalHours() const { return static_cast<double>(roundedSeconds() / 3600); }
double COleDateTimeSpan::GetTotalMinutes() const { return static_cast<double>(roundedSeconds() / 60); }
double COleDateTimeSpan::GetTotalSeconds() const { return static_cast<double>(roundedSeconds()); }
LONG COleDateTimeSpan::GetDays() const { return static_cast<LONG>(roundedSeconds() / 86400); }
// The remainder keeps the sign of the span: minus 90 minutes reads as -1 hour and -30 minutes.
LONG COleDateTimeSpan::GetHours() const { return static_cast<LONG>(roundedSeconds() / 3600 % 24); }
LONG COleDateTimeSpan::GetMinutes() const { return static_cast<LONG>(roundedSeconds() / 60 % 60); }
LONG COleDateTimeSpan::GetSeconds() const { return static_cast<LONG>(roundedSeconds() % 60); }

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& s) const {
  COleDateTimeSpan r(m_span + s.m_span);
  // Invalid outweighs null: the sum is null only if one side is null and neither is invalid.
  if (!bothValid(s)) r.m_status = (m_status == null || s.m_status == null) && m_status != invalid &&
                                          s.m_status != invalid
                                      ? null
                                      : invalid;
  return r;
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& s) const { return *this + (-s); }

// Carries the status over, so subtraction, which adds the negated span, follows the same status
// rules as addition.
COleDateTimeSpan COleDateTimeSpan::operator-() const {
  COleDateTimeSpan r(-m_span);
  r.m_status = m_status;
  return r;
}

// ---- COleDateTime -------------------------------------------------------------

COleDateTime COleDateTime::GetCurrentTime() { return COleDateTime(_time64(nullptr)); }

// The value is kept even when it is out of range; only the status tells.
COleDateTime& COleDateTime::operator=(DATE value) {
  m_dt = value;
  m_status = inRange(value) ? valid : invalid;
  return *this;
}

// The result is local time. A time the runtime cannot convert leaves 0 and invalid.
COleDateTime& COleDateTime::operator=(__time32_t time) {
  std::tm tm{};
  if (_localtime32_s(&tm, &time) != 0) {
    m_dt = 0;
    m_status = invalid;
    return *this;
  }
  SetDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return *this;
}

COleDateTime& COleDateTime::operator=(__time64_t time) {
  std::tm tm{};
  if (_localtime64_s(&tm, &time) != 0) {
    m_dt = 0;
    m_status = invalid;
    return *this;
  }
  SetDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return *this;
}

// Milliseconds and the weekday of the source are dropped.
COleDateTime& COleDateTime::operator=(const SYSTEMTIME& st) {
  SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
  return *this;
}

// Fields that make no date, such as 30 February, reset the value to 0 rather than keep the old
// date.
int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
  double v = 0;
  if (fromFields(year, month, day, hour, minute, second, v)) {
    m_dt = v;
    m_status = valid;
  } else {
    m_dt = 0;
    m_status = invalid;
  }
  return m_status;
}

// On FALSE the caller's structure is left unchanged.
BOOL COleDateTime::GetAsSystemTime(SYSTEMTIME& st) const {
  Fields f;
  if (m_status != valid || !toFields(m_dt, f)) return FALSE;
  st = vistrel::mfc::systemTimeOf(tmOf(f));
  return TRUE;
}

namespace {

int fieldOf(const COleDateTime& d, int Fields::*field) {
  Fields f;
  if (d.GetStatus() != COleDateTime::valid || !toFields(d.m_dt, f)) return AFX_OLE_DATETIME_ERROR;
  return f.*field;
}

}  // namespace

// Year is a long, so it cannot go through fieldOf, which takes a pointer to an int member.
int COleDateTime::GetYear() const {
  Fields f;
  if (m_status != valid || !toFields(m_dt, f)) return AFX_OLE_DATETIME_ERROR;
  return static_cast<int>(f.year);
}
int COleDateTime::GetMonth() const { return fieldOf(*this, &Fields::month); }
int COleDateTime::GetDay() const { return fieldOf(*this, &Fields::day); }
int COleDateTime::GetHour() const { return fieldOf(*this, &Fields::hour); }
int COleDateTime::GetMinute() const { return fieldOf(*this, &Fields::minute); }
int COleDateTime::GetSecond() const { return fieldOf(*this, &Fields::second); }
int COleDateTime::GetDayOfWeek() const { return fieldOf(*this, &Fields::dayOfWeek); }
int COleDateTime::GetDayOfYear() const { return fieldOf(*this, &Fields::dayOfYear); }

// A null date gives an empty string, an invalid one a fixed text; a null format counts as empty.
CString COleDateTime::Format(LPCTSTR format) const {
  if (m_status == null) return CString();
  Fields f;
  if (m_status != valid || !toFields(m_dt, f)) return CString("Invalid DateTime");
  return CString(vistrel::mfc::formatTime(format ? format : "", tmOf(f)).c_str());
}

CString COleDateTime::Format(UINT formatId) const {
  CString fmt;
  if (!fmt.LoadString(formatId)) return CString();
  return Format(fmt.GetString());
}

// Compares instants, not encodings: 0.25 and -0.25 are both 1899-12-30 06:00 and are equal.
// Nothing is rounded to seconds here.
bool COleDateTime::operator==(const COleDateTime& d) const {
  return m_status == valid && d.m_status == valid && toLinear(m_dt) == toLinear(d.m_dt);
}
// Also false when either side is not valid, so it is not the negation of operator==.
bool COleDateTime::operator!=(const COleDateTime& d) const {
  return m_status == valid && d.m_status == valid && toLinear(m_dt) != toLinear(d.m_dt);
}
// Raw values would order early dates wrongly: -1.75 is 18:00 and later than -1.25, which is 06:00
// on the same day.
bool COleDateTime::operator<(const COleDateTime& d) const {
  return m_status == valid && d.m_status == valid && toLinear(m_dt) < toLinear(d.m_dt);
}
bool COleDateTime::operator>(const COleDateTime& d) const {
  return m_status == valid && d.m_status == valid && toLinear(m_dt) > toLinear(d.m_dt);
}
bool COleDateTime::operator<=(const COleDateTime& d) const {
  return m_status == valid && d.m_status == valid && toLinear(m_dt) <= toLinear(d.m_dt);
}
bool COleDateTime::operator>=(const COleDateTime& d) const {
  return m_status == valid && d.m_status == valid && toLinear(m_dt) >= toLinear(d.m_dt);
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& s) const {
  COleDateTime r;
  if (m_status != valid || s.m_status != COleDateTimeSpan::valid) {
    const bool anyNull = m_status == null || s.m_status == COleDateTimeSpan::null;
    const bool anyInvalid = m_status == invalid || s.m_status == COleDateTimeSpan::invalid;
    r.m_status = anyNull && !anyInvalid ? null : invalid;
    return r;
  }
  // The sum is made on the linear scale: -1.25 plus half a day is -0.75 + 0.5 = -0.25, encoded as
  // -1.75. Assigning it runs the range check, so a result outside the years 100 to 9999 becomes
  // invalid.
  r = fromLinear(toLinear(m_dt) + s.m_span);
  return r;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& s) const { return *this + (-s); }

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& d) const {
  COleDateTimeSpan r;
  if (m_status != valid || d.m_status != valid) {
    r.m_status = (m_status == null || d.m_status == null) && m_status != invalid && d.m_status != invalid
                     ? COleDateTimeSpan::null
                     : COleDateTimeSpan::invalid;
    return r;
  }
  // 1899-12-30 06:00 minus 1899-12-29 18:00 is 0.25 - (-0.25) = 0.5; the raw values would give 2.
  r.m_span = toLinear(m_dt) - toLinear(d.m_dt);
  return r;
}
