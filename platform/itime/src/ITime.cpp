/*
 * Turns a 32-bit time into text or single calendar fields, and keeps the chosen date and clock
 * formats in the registry. The print methods break the time down through Fields, format it into a
 * local buffer and pass that to copyOut; a time that can't be broken down gives an empty text.
 * Format codes outside the known range fall back to the stored ones, which are read from the
 * registry again on each use, so a change by SetFormats shows in the next text.
 */
#include "ITime.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "win32/crt.h"
#include "win32/registry.h"

namespace {

constexpr const char* kKey = "Software\\ORNO\\ITime";

// Gives the fallback when the key or value is absent, or when the value isn't a four-byte
// REG_DWORD. The bytes are joined lowest first, so 3, 0, 0, 0 reads as 3.
DWORD readSetting(const char* name, DWORD fallback) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return fallback;
  DWORD type = 0, size = 4;
  BYTE raw[4] = {};
  const LSTATUS rc = RegQueryValueEx(key, name, nullptr, &type, raw, &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != 4) return fallback;
  return static_cast<DWORD>(raw[0]) | (static_cast<DWORD>(raw[1]) << 8) | (static_cast<DWORD>(raw[2]) << 16) |
         (static_cast<DWORD>(raw[3]) << 24);
}

// strncpy fills the rest of the buffer with zeros, so all kMaxText bytes are written even for a
// short text. The caller's buffer must be at least that large; a null pointer is ignored.
void copyOut(char* text, const char* s) {
  if (!text) return;
  std::strncpy(text, s, ITime::kMaxText - 1);
  text[ITime::kMaxText - 1] = '\0';
}

// Codes 0 to 5 are used as they are; others, such as -1 or 9, mean the stored format.
int dateCode(int format) { return format >= 0 && format < ITime::kDateFormats ? format : ITime::GetDateFormat(); }

int clockCode(int format) { return format == 0 || format == 1 ? format : ITime::GetTimeFormat(); }

void formatDate(const struct tm& t, int code, char (&out)[ITime::kMaxText]) {
  const int y = t.tm_year + 1900, m = t.tm_mon + 1, d = t.tm_mday;
  switch (code) {
    case 1: std::snprintf(out, sizeof out, "%02d-%02d-%04d", m, d, y); break;
    case 2: std::snprintf(out, sizeof out, "%02d-%02d-%04d", d, m, y); break;
    case 3: std::snprintf(out, sizeof out, "%04d/%02d/%02d", y, m, d); break;
    case 4: std::snprintf(out, sizeof out, "%02d/%02d/%04d", m, d, y); break;
    case 5: std::snprintf(out, sizeof out, "%02d/%02d/%04d", d, m, y); break;
    default: std::snprintf(out, sizeof out, "%04d-%02d-%02d", y, m, d); break;
  }
}

void formatTime(const struct tm& t, bool twelve, bool seconds, char (&out)[ITime::kMaxText]) {
  int h = t.tm_hour;
  const char* half = "";
  if (twelve) {
    // The half of the day must be taken before h is reduced. Hour 0 becomes 12 AM, 12 stays 12 PM
    // and 14 becomes 02 PM.
    half = h < 12 ? " AM" : " PM";
    h %= 12;
    if (h == 0) h = 12;
  }
  if (seconds)
    std::snprintf(out, sizeof out, "%02d:%02d:%02d%s", h, t.tm_min, t.tm_sec, half);
  else
    std::snprintf(out, sizeof out, "%02d:%02d%s", h, t.tm_min, half);
}

}  // namespace

bool ITime::Fields(struct tm& out) const {
  // Zero and negative times count as no time at all, which is why a time of 0 prints as an empty
  // text.
  if (m_time <= 0) return false;
  const __time32_t t = m_time;
  return _localtime32_s(&out, &t) == 0;
}

bool ITime::IsValid() const {
  struct tm t {};
  return Fields(t);
}

void ITime::PrintTime(char* text, int format) const {
  struct tm t {};
  char out[kMaxText] = {};
  // Here the format only decides on seconds: 0 leaves them out, other values show them. The clock
  // is always the stored one, unlike in PrintDateTime, where the caller can choose it.
  if (Fields(t)) formatTime(t, GetTimeFormat() == 1, format != 0, out);
  copyOut(text, out);
}

void ITime::PrintDate(char* text, int format) const {
  struct tm t {};
  char out[kMaxText] = {};
  if (Fields(t)) formatDate(t, dateCode(format), out);
  copyOut(text, out);
}

void ITime::PrintDateTime(char* text, int dateFormat, int timeFormat) const {
  struct tm t {};
  char out[kMaxText] = {};
  if (Fields(t)) {
    char date[kMaxText], time[kMaxText];
    formatDate(t, dateCode(dateFormat), date);
    formatTime(t, clockCode(timeFormat) == 1, true, time);
    const std::string both = std::string(date) + " " + time;
    copyOut(out, both.c_str());
  }
  copyOut(text, out);
}

void ITime::PrintTime(CString& text, int format) const {
  char out[kMaxText];
  PrintTime(out, format);
  text = out;
}

void ITime::PrintDate(CString& text, int format) const {
  char out[kMaxText];
  PrintDate(out, format);
  text = out;
}

void ITime::PrintDateTime(CString& text, int dateFormat, int timeFormat) const {
  char out[kMaxText];
  PrintDateTime(out, dateFormat, timeFormat);
  text = out;
}

int ITime::Field(int std::tm::*member, int offset) const {
  struct tm t {};
  // The offset is added only to a valid time, so an invalid one gives year 0, not 1900.
  return Fields(t) ? t.*member + offset : 0;
}

int ITime::GetYear() const { return Field(&std::tm::tm_year, 1900); }
int ITime::GetMonth() const { return Field(&std::tm::tm_mon, 1); }
int ITime::GetDay() const { return Field(&std::tm::tm_mday, 0); }
int ITime::GetHour() const { return Field(&std::tm::tm_hour, 0); }
int ITime::GetMinute() const { return Field(&std::tm::tm_min, 0); }
int ITime::GetSecond() const { return Field(&std::tm::tm_sec, 0); }

int ITime::GetDateFormat() {
  const DWORD v = readSetting("DateFormat", 0);
  // The comparison is unsigned, so 6 and very large stored values alike end up as format 0.
  return v < static_cast<DWORD>(kDateFormats) ? static_cast<int>(v) : 0;
}

int ITime::GetTimeFormat() { return readSetting("TimeFormat", 0) == 1 ? 1 : 0; }

bool ITime::SetFormats(int dateFormat, int timeFormat) {
  // Both codes are checked before the registry is touched, so a bad one leaves the stored pair
  // unchanged.
  if (dateFormat < 0 || dateFormat >= kDateFormats || (timeFormat != 0 && timeFormat != 1)) return false;
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                     &key, nullptr) != ERROR_SUCCESS)
    return false;
  // Small numbers: the low byte carries the value, the other three are 0.
  const BYTE d[4] = {static_cast<BYTE>(dateFormat), 0, 0, 0};
  const BYTE t[4] = {static_cast<BYTE>(timeFormat), 0, 0, 0};
  // The clock is written only once the date format has been stored; true means both writes
  // succeeded.
  const bool ok = RegSetValueEx(key, "DateFormat", 0, REG_DWORD, d, 4) == ERROR_SUCCESS &&
                  RegSetValueEx(key, "TimeFormat", 0, REG_DWORD, t, 4) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}
