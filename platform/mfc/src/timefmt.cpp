/*
 * Expands a strftime-style format into text. appendFormat copies plain characters and hands each
 * conversion to appendConversion, which computes the numeric fields itself and asks the host's
 * strftime for names and short locale forms. The two call each other, because the long date forms
 * are written as further format strings. Output gathers in one string passed by reference, and its
 * growth tells appendFormat whether a conversion was known.
 */
#include "timefmt.h"

#include <cstdio>
#include <cstring>

namespace vistrel::mfc {

namespace {

// One conversion through the host's strftime (names and locale forms only).
std::string hostStrftime(const char* conversion, const std::tm& t) {
  std::tm copy = t;
  char buf[256];
  // strftime returns 0 both for empty output and for text that does not fit, so either gives an
  // empty string.
  std::size_t n = std::strftime(buf, sizeof buf, conversion, &copy);
  return std::string(buf, n);
}

std::string number(int value, int width, bool noLeadingZeros) {
  char buf[32];
  if (noLeadingZeros)
    std::snprintf(buf, sizeof buf, "%d", value);
  else
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
  return buf;
}

// Week of the year with weeks starting on `firstDay` (0 Sunday, 1 Monday);
// days before the first such day are week 0.
int weekOfYear(const std::tm& t, int firstDay) {
  // Days since the week last began. With Monday as first day and 1 January a Wednesday, wday is 2
  // and (0 + 7 - 2) / 7 is week 0; the next Monday has yday 5, and (5 + 7 - 0) / 7 is week 1.
  const int wday = (t.tm_wday - firstDay + 7) % 7;
  return (t.tm_yday + 7 - wday) / 7;
}

void appendConversion(std::string& out, char c, bool alt, const std::tm& t);

void appendFormat(std::string& out, const char* format, const std::tm& t) {
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    const char* start = p;
    bool alt = false;
    if (p[1] == '#') {
      alt = true;
      ++p;
    }
    // A format ending in "%" or "%#" is copied as it stands. Going on would step past the
    // terminator.
    if (!p[1]) {
      out.append(start);
      return;
    }
    ++p;
    const std::size_t before = out.size();
    appendConversion(out, *p, alt, t);
    // No growth marks an unknown conversion, except for p, Z and z, whose text may rightly be
    // empty.
    if (out.size() == before && *p != '%' && !std::strchr("pZz", *p)) {
      // Unknown conversion: copy it as written.
      out.append(start, static_cast<std::size_t>(p - start + 1));
    }
  }
}

void appendConversion(std::string& out, char c, bool alt, const std::tm& t) {
  const int year = t.tm_year + 1900;
  switch (c) {
    case '%': out += '%'; break;
    case 'a': out += hostStrftime("%a", t); break;
    case 'A': out += hostStrftime("%A", t); break;
    case 'b': out += hostStrftime("%b", t); break;
    case 'B': out += hostStrftime("%B", t); break;
    case 'p': out += hostStrftime("%p", t); break;
    case 'Z': out += hostStrftime("%Z", t); break;
    case 'z': out += hostStrftime("%z", t); break;
    case 'd': out += number(t.tm_mday, 2, alt); break;
    case 'H': out += number(t.tm_hour, 2, alt); break;
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    case 'I': out += number(t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12, 2, alt); break;
    case 'j': out += number(t.tm_yday + 1, 3, alt); break;
    case 'm': out += number(t.tm_mon + 1, 2, alt); break;
    case 'M': out += number(t.tm_min, 2, alt); break;
    case 'S': out += number(t.tm_sec, 2, alt); break;
    case 'U': out += number(weekOfYear(t, 0), 2, alt); break;
    case 'W': out += number(weekOfYear(t, 1), 2, alt); break;
    case 'w': out += number(t.tm_wday, 1, alt); break;
    // The second remainder keeps negative years in range: -5 gives 95.
    case 'y': out += number(((year % 100) + 100) % 100, 2, alt); break;
    case 'Y': out += number(year, 4, alt); break;
    case 'x':
      if (alt)
        appendFormat(out, "%A, %B %#d, %Y", t);
      else
        out += hostStrftime("%x", t);
      break;
    case 'X': out += hostStrftime("%X", t); break;
    case 'c':
      if (alt) {
        appendFormat(out, "%#x %X", t);
      } else {
        out += hostStrftime("%x", t);
        out += ' ';
        out += hostStrftime("%X", t);
      }
      break;
    // Writing nothing here is what lets appendFormat notice the unknown letter.
    default: break;
  }
}

}  // namespace

SYSTEMTIME systemTimeOf(const std::tm& t) {
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(t.tm_year + 1900);
  st.wMonth = static_cast<WORD>(t.tm_mon + 1);
  // Both structures count weekdays from Sunday as 0, so no shift is needed, unlike the year and
  // month.
  st.wDayOfWeek = static_cast<WORD>(t.tm_wday);
  st.wDay = static_cast<WORD>(t.tm_mday);
  st.wHour = static_cast<WORD>(t.tm_hour);
  st.wMinute = static_cast<WORD>(t.tm_min);
  st.wSecond = static_cast<WORD>(t.tm_sec);
  st.wMilliseconds = 0;
  return st;
}

std::string formatTime(const char* format, const std::tm& t) {
  std::string out;
  // A null format gives an empty string.
  if (format) appendFormat(out, format, t);
  return out;
}

}  // namespace vistrel::mfc
