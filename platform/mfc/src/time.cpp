// CTime over the original runtime's 64-bit time functions.
#include "atltime.h"

#include "afxobj.h"
#include "timefmt.h"

namespace {

constexpr __time64_t kFileTimeEpochOffset = 11644473600LL;  // seconds from 1601 to 1970

struct tm* localFields(__time64_t t, struct tm* out) { return _localtime64_s(out, &t) == 0 ? out : nullptr; }

// Reads one calendar field of the local time through a member pointer and shifts it by `add`. If
// the conversion fails the result is plain 0, without `add`: impossible as a month or day, but the
// same as midnight for an hour.
int fieldOr0(const CTime& t, int std::tm::*field, int add) {
  std::tm tm{};
  return t.GetLocalTm(&tm) ? tm.*field + add : 0;
}

}  // namespace

CTime CTime::GetCurrentTime() { return CTime(_time64(nullptr)); }

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst) {
  // The day is tested against 31 whatever the month, so 31 April passes and _mktime64 carries it
  // over to 1 May.
  if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59)
    AfxThrowInvalidArgException();
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // Positive means daylight saving time, 0 standard time, and a negative value lets the runtime
  // decide.
  tm.tm_isdst = dst;
  m_time = _mktime64(&tm);
  if (m_time == -1) AfxThrowInvalidArgException();
}

CTime::CTime(const SYSTEMTIME& st, int dst)
    : CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, dst) {}

CTime::CTime(const FILETIME& ft, int) {
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  const ULONGLONG ticks = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // Ticks are 100 ns long, so 10000000 make a second and any fraction is dropped. For example,
  // 116444736000000000 ticks give 11644473600 seconds and m_time 0. The cast to signed comes
  // before the subtraction so that dates before 1970 turn out negative.
  m_time = static_cast<__time64_t>(ticks / 10000000ULL) - kFileTimeEpochOffset;
}

struct tm* CTime::GetLocalTm(struct tm* result) const {
  if (!result) return nullptr;
  return localFields(m_time, result);
}

struct tm* CTime::GetGmtTm(struct tm* result) const {
  if (!result) return nullptr;
  return _gmtime64_s(result, &m_time) == 0 ? result : nullptr;
}

BOOL CTime::GetAsSystemTime(SYSTEMTIME& st) const {
  std::tm tm{};
  // On failure `st` is left untouched.
  if (!GetLocalTm(&tm)) return FALSE;
  st = vistrel::mfc::systemTimeOf(tm);
  return TRUE;
}

int CTime::GetYear() const { return fieldOr0(*this, &std::tm::tm_year, 1900); }
int CTime::GetMonth() const { return fieldOr0(*this, &std::tm::tm_mon, 1); }
int CTime::GetDay() const { return fieldOr0(*this, &std::tm::tm_mday, 0); }
int CTime::GetHour() const { return fieldOr0(*this, &std::tm::tm_hour, 0); }
int CTime::GetMinute() const { return fieldOr0(*this, &std::tm::tm_min, 0); }
int CTime::GetSecond() const { return fieldOr0(*this, &std::tm::tm_sec, 0); }
// tm_wday counts from 0 for Sunday, so Sunday is 1 and Saturday 7.
int CTime::GetDayOfWeek() const { return fieldOr0(*this, &std::tm::tm_wday, 1); }

CString CTime::Format(LPCTSTR format) const {
  if (!format) return CString();
  std::tm tm{};
  // A null format yields an empty string, but a time that has no calendar form throws.
  if (!GetLocalTm(&tm)) AfxThrowInvalidArgException();
  return CString(vistrel::mfc::formatTime(format, tm).c_str());
}

CString CTime::Format(UINT formatId) const {
  CString fmt;
  if (!fmt.LoadString(formatId)) return CString();
  return Format(fmt.GetString());
}

CString CTime::FormatGmt(LPCTSTR format) const {
  if (!format) return CString();
  std::tm tm{};
  if (!GetGmtTm(&tm)) AfxThrowInvalidArgException();
  return CString(vistrel::mfc::formatTime(format, tm).c_str());
}
