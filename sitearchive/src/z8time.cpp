/*
 * Packs local date and time into one 32-bit word, unpacks it for the C library and turns it into
 * text by a percent format. Seconds are broken down by the library and then pass the range tests
 * of setDateTime, which stores the word or the invalid mark. For output, toTm rebuilds the
 * broken-down time and formatTime hands it to wcsftime one conversion at a time. Streams carry no
 * item numbers, so the read and write methods must keep the same field order.
 */
#include "z8time.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "win32/crt.h"
#include "z8archive.h"
#include "z8crash.h"

namespace Orno {
namespace {

// The nine tokens, made at load.
const Z8String g_tokens[9] = {Z8String(u"%Y"), Z8String(u"%y"), Z8String(u"%m"), Z8String(u"%d"), Z8String(u"%H"),
                              Z8String(u"%I"), Z8String(u"%M"), Z8String(u"%S"), Z8String(u"%p")};

const std::u16string& acceptedLetters() {
  static const std::u16string letters = u"@AaBbCcDdEeFGgHhIjklMmnOpRrSsTtUuVvWwXxYyZz";
  return letters;
}

[[noreturn]] void unknownType(char16_t after) {
  std::string line = "Orno::Z8TimeFormatter::formatTime(): Unknown type \"%";
  if (after == 0)
    line.push_back('\0');
  else
    line += toUtf8(Z8String(std::u16string(1, after)));
  // The line goes out by its length, since a format that ends right after the percent sign puts a
  // zero character into it.
  line += "\"\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::abort();
}

std::u16string fromWide(const wchar_t* w) {
  std::u16string out;
  for (; *w; ++w) {
    const auto c = static_cast<std::uint32_t>(*w);
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else if (c < 0x110000) {
      // Where wchar_t is 32 bits wide, a character above 0xFFFF becomes a surrogate pair: 0x1F600
      // leaves 0xF600, which gives 0xD83D and 0xDE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  return out;
}

}  // namespace

const Z8String& Z8TimeFormatter::tokenYear = g_tokens[0];
const Z8String& Z8TimeFormatter::tokenYear2 = g_tokens[1];
const Z8String& Z8TimeFormatter::tokenMonth = g_tokens[2];
const Z8String& Z8TimeFormatter::tokenDay = g_tokens[3];
const Z8String& Z8TimeFormatter::tokenHour = g_tokens[4];
const Z8String& Z8TimeFormatter::tokenHour12 = g_tokens[5];
const Z8String& Z8TimeFormatter::tokenMinute = g_tokens[6];
const Z8String& Z8TimeFormatter::tokenSecond = g_tokens[7];
const Z8String& Z8TimeFormatter::tokenAmPm = g_tokens[8];

// ---- Z8Time -----------------------------------------------------------------

Z8Time::Z8Time(std::int32_t seconds) {
  const __time32_t t = seconds;
  std::tm local{};
  // An early return leaves packed at its default, the invalid mark.
  if (_localtime32_s(&local, &t) != 0) return;
  setDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

Z8Time::~Z8Time() = default;

Z8Time Z8Time::now() { return Z8Time(_time32(nullptr)); }

std::int32_t Z8Time::daysInMonth(std::int32_t year, std::int32_t month) {
  if (!(1 <= month && month <= 12)) {
    g_z8AssertHandler(Z8String(u"1 <= month && month <= 12"), Z8String(), Z8String(u"Orno::Z8Time::daysInMonth"),
                      fromUtf8(__FILE__), 45);
    return 0;
  }
  static const std::int32_t cumulative[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
  // Differences of running totals give the length: February is 59 - 31 = 28, and a leap year adds
  // one.
  std::int32_t days = cumulative[month] - cumulative[month - 1];
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && leap) ++days;
  return days;
}

void Z8Time::setDateTime(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                         std::int32_t minute, std::int32_t second) {
  const auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
  // The unsigned casts let one comparison catch both ends: day 0 becomes 0xFFFFFFFF and fails. The
  // month test must come before daysInMonth, which calls the assert handler for a month outside 1
  // to 12.
  const bool valid = u(year - 1970) <= 63 && u(month - 1) < 12 && u(day - 1) < u(daysInMonth(year, month)) &&
                     u(hour) <= 23 && u(minute) <= 59 && u(second) <= 59;
  // 2024-02-29 12:30:45 packs to 0xD8BAC7AD. The invalid mark holds month 13, so no valid date can
  // equal it.
  packed = valid ? (u(year - 1970) << 26) | (u(month) << 22) | (u(day) << 17) | (u(hour) << 12) | (u(minute) << 6) |
                       u(second)
                 : kInvalid;
}

std::tm Z8Time::toTm() const {
  std::tm t{};
  t.tm_year = year() - 1900;
  t.tm_mon = month() - 1;
  t.tm_mday = day();
  t.tm_hour = hour();
  t.tm_min = minute();
  t.tm_sec = second();
  t.tm_isdst = -1;
  // Called for its effect on t: it also fills in the weekday and the day of the year, which some
  // conversions print.
  _mktime32(&t);
  return t;
}

void Z8Time::writeArchive(Z8Archive& a) const { a.writeUInt32(1, packed); }
void Z8Time::readArchive(Z8Archive& a) { a.readUInt32(1, packed); }
void Z8Time::writeStream(Z8Stream& s) const { s.writeU32(packed); }
void Z8Time::readStream(Z8Stream& s) { packed = s.readU32(); }

Z8String Z8Time::toString() const {
  Z8String f;
  // The tokens fill the %@ places and give "%Y-%m-%d %H:%M:%S", which is then the format for this
  // time.
  f.format(u"%@-%@-%@ %@:%@:%@", &Z8TimeFormatter::tokenYear, &Z8TimeFormatter::tokenMonth,
           &Z8TimeFormatter::tokenDay, &Z8TimeFormatter::tokenHour, &Z8TimeFormatter::tokenMinute,
           &Z8TimeFormatter::tokenSecond);
  return Z8TimeFormatter(f).formatTime(*this);
}

// ---- Z8TimeFormatter --------------------------------------------------------

Z8TimeFormatter::~Z8TimeFormatter() = default;

Z8String Z8TimeFormatter::formatTime(const Z8Time& time) const {
  const std::tm t = time.toTm();
  const Z8String& period = t.tm_hour < 12 ? am : pm;
  const std::u16string& f = format.text();
  std::u16string out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t percent = f.find(u'%', at);
    if (percent == std::u16string::npos) {
      out.append(f, at, std::u16string::npos);
      break;
    }
    if (percent + 1 < f.size() && f[percent + 1] == u'%') {
      out.append(f, at, percent + 1 - at);
      at = percent + 2;
      continue;
    }
    // The search may pass over flags or digits, so "%-d" is taken whole as one conversion.
    const std::size_t letter = f.find_first_of(acceptedLetters(), percent + 1);
    if (letter == std::u16string::npos) unknownType(percent + 1 < f.size() ? f[percent + 1] : 0);
    out.append(f, at, percent - at);
    at = letter + 1;
    if (f[letter] == u'p' && !period.empty()) {
      out += period.text();
      continue;
    }
    std::wstring spec;
    for (std::size_t i = percent; i <= letter; ++i) spec.push_back(static_cast<wchar_t>(f[i]));
    // The size counts the terminating zero, so a conversion can give at most 255 characters.
    wchar_t buffer[256];
    // A conversion longer than the buffer adds nothing.
    if (std::wcsftime(buffer, 256, spec.c_str(), &t) > 0) out += fromWide(buffer);
  }
  return Z8String(std::move(out));
}

void Z8TimeFormatter::writeArchive(Z8Archive& a) const {
  a.writeObject(1, format);
  a.writeObject(2, am);
  a.writeObject(3, pm);
}

void Z8TimeFormatter::readArchive(Z8Archive& a) {
  a.readObject(1, format);
  a.readObject(2, am);
  a.readObject(3, pm);
}

void Z8TimeFormatter::writeStream(Z8Stream& s) const {
  format.writeStream(s);
  am.writeStream(s);
  pm.writeStream(s);
}

void Z8TimeFormatter::readStream(Z8Stream& s) {
  format.readStream(s);
  am.readStream(s);
  pm.readStream(s);
}

Z8String Z8TimeFormatter::toString() const {
  Z8String s;
  s.format(u"format=\"%@\", am=\"%@\", pm=\"%@\"", &format, &am, &pm);
  return s;
}

}  // namespace Orno
