// IDateTime: conversions between the date-time value and 32-bit times.
#include "idatetime.h"

IDateTime::IDateTime() { SetDateTime(0, 0, 0, 0, 0, 0); }

IDateTime::IDateTime(__time32_t time) { SetTime(time); }

IDateTime::IDateTime(int year, int month, int day, int hour, int minute, int second) {
  SetDateTime(year, month, day, hour, minute, second);
}

IDateTime::~IDateTime() = default;

__time32_t IDateTime::GetTime() const {
  if (GetStatus() != valid) return -1;
  return LocalTm(GetYear(), GetMonth(), GetDay(), GetHour(), GetMinute(), GetSecond(), -1).ToTime();
}

void IDateTime::SetTime(__time32_t time) {
  SYSTEMTIME st;
  if (!TimeToSystemTime(time, &st)) {
    m_dt = 0;
    SetStatus(invalid);
    return;
  }
  SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

void IDateTime::SetDate(int year, int month, int day) {
  // An invalid value's hour, minute and second read as -1, which the
  // conversion rejects.
  SetDateTime(year, month, day, GetHour(), GetMinute(), GetSecond());
}

bool IDateTime::operator<(const IDateTime& other) const {
  return GetStatus() == valid && other.GetStatus() == valid &&
         static_cast<const COleDateTime&>(*this) < static_cast<const COleDateTime&>(other);
}

bool IDateTime::operator!=(const IDateTime& other) const {
  const bool mine = GetStatus() == valid, theirs = other.GetStatus() == valid;
  if (mine && theirs) return static_cast<const COleDateTime&>(*this) != static_cast<const COleDateTime&>(other);
  return true;
}
