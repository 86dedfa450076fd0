// Date-time picker: a date and time shown through a format string, edited
// field by field with the keyboard (Left/Right choose a field, Up/Down and
// the mouse wheel step it, digits type it), with the two spin arrows at the
// right end, and with a check box for "no date" under DTS_SHOWNONE. Every
// change by the user is reported with DTN_DATETIMECHANGE. No month calendar
// drops down.
//
// Format letters: d dd ddd dddd (day, day name), M MM MMM MMMM (month),
// y yy yyy yyyy (one digit, two digits, full year twice), h hh H HH, m mm,
// s ss, t tt (A/P, AM/PM); text in single quotes is literal ('' is a quote);
// any other character is literal.
#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "cc_common.h"
#include "control_procs.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/kernel.h"

namespace vistrel::win32::ctl {

namespace {

enum class Kind { Literal, Day, DayName, Month, Year, Hour12, Hour24, Minute, Second, AmPm };

struct Field {
  Kind kind = Kind::Literal;
  int width = 0;      // letters in the format
  std::string text;   // literal text
};

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

std::vector<Field> parseFormat(const std::string& f) {
  std::vector<Field> out;
  auto literal = [&](const std::string& t) {
    if (!out.empty() && out.back().kind == Kind::Literal) out.back().text += t;
    else out.push_back(Field{Kind::Literal, 0, t});
  };
  for (size_t i = 0; i < f.size();) {
    char c = f[i];
    if (c == '\'') {
      std::string t;
      size_t j = i + 1;
      for (; j < f.size(); ++j) {
        if (f[j] == '\'') {
          if (j + 1 < f.size() && f[j + 1] == '\'') {
            t += '\'';
            ++j;
            continue;
          }
          break;
        }
        t += f[j];
      }
      if (j == i + 1 && j < f.size() && f[j] == '\'') t.assign(1, '\'');  // '' outside quotes
      literal(t);
      i = j + 1;
      continue;
    }
    size_t j = i;
    while (j < f.size() && f[j] == c) ++j;
    int n = static_cast<int>(j - i);
    Kind k = Kind::Literal;
    switch (c) {
      case 'd': k = n >= 3 ? Kind::DayName : Kind::Day; break;
      case 'M': k = Kind::Month; break;
      case 'y': k = Kind::Year; break;
      case 'h': k = Kind::Hour12; break;
      case 'H': k = Kind::Hour24; break;
      case 'm': k = Kind::Minute; break;
      case 's': k = Kind::Second; break;
      case 't': k = Kind::AmPm; break;
      default: break;
    }
    if (k == Kind::Literal) {
      literal(f.substr(i, j - i));
    } else {
      out.push_back(Field{k, std::min(n, k == Kind::Year || k == Kind::DayName || k == Kind::Month ? 4 : 2), {}});
    }
    i = j;
  }
  return out;
}

std::string two(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

std::string fieldText(const Field& f, const SYSTEMTIME& st) {
  switch (f.kind) {
    case Kind::Literal: return f.text;
    case Kind::Day: return f.width == 1 ? std::to_string(st.wDay) : two(st.wDay);
    case Kind::DayName: {
      std::string n = kDays[st.wDayOfWeek % 7];
      return f.width == 3 ? n.substr(0, 3) : n;
    }
    case Kind::Month: {
      if (f.width <= 2) return f.width == 1 ? std::to_string(st.wMonth) : two(st.wMonth);
      std::string n = kMonths[(st.wMonth + 11) % 12];
      return f.width == 3 ? n.substr(0, 3) : n;
    }
    case Kind::Year:
      if (f.width == 1) return std::to_string(st.wYear % 10);
      if (f.width == 2) return two(st.wYear % 100);
      return std::to_string(st.wYear);
    case Kind::Hour12: {
      int h = st.wHour % 12 == 0 ? 12 : st.wHour % 12;
      return f.width == 1 ? std::to_string(h) : two(h);
    }
    case Kind::Hour24: return f.width == 1 ? std::to_string(st.wHour) : two(st.wHour);
    case Kind::Minute: return f.width == 1 ? std::to_string(st.wMinute) : two(st.wMinute);
    case Kind::Second: return f.width == 1 ? std::to_string(st.wSecond) : two(st.wSecond);
    case Kind::AmPm: return f.width == 1 ? (st.wHour < 12 ? "A" : "P") : (st.wHour < 12 ? "AM" : "PM");
  }
  return {};
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int daysIn(int y, int m) {
  static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : d[(m + 11) % 12];
}
// Days since 1970-01-01 (proleptic Gregorian).
long daysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  long era = (y >= 0 ? y : y - 399) / 400;
  long yoe = y - era * 400;
  long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}
void civilFromDays(long z, int& y, int& m, int& d) {
  z += 719468;
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}
void fixDayOfWeek(SYSTEMTIME& st) {
  long days = daysFromCivil(st.wYear, st.wMonth, st.wDay);
  st.wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
}
bool validTime(const SYSTEMTIME& st) {
  return st.wYear >= 1601 && st.wYear <= 30827 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
         st.wDay <= daysIn(st.wYear, st.wMonth) && st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60;
}
auto key(const SYSTEMTIME& st) {
  return std::make_tuple(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

struct DateTime {
  SYSTEMTIME st{};
  bool valid = true;
  SYSTEMTIME range[2]{};
  DWORD rangeFlags = 0;
  std::string format;  // empty: the style's default
  std::vector<Field> fields;
  int field = -1;       // index into fields of the selected field
  std::string typed;    // digits typed into the selected field
  HFONT font = nullptr;
  HFONT mcFont = nullptr;
  COLORREF mcColours[6] = {};
  bool built = false;
};
cc::StateMap<DateTime> gPickers;

std::string defaultFormat(DWORD style) {
  if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) return "h:mm:ss tt";
  if (style & DTS_LONGDATEFORMAT) return "dddd, MMMM dd, yyyy";
  return "M/d/yyyy";
}

void rebuild(HWND h, DateTime& s) {
  s.fields = parseFormat(s.format.empty() ? defaultFormat(cc::styleOf(h)) : s.format);
  s.field = -1;
  for (size_t i = 0; i < s.fields.size(); ++i)
    if (s.fields[i].kind != Kind::Literal) {
      s.field = static_cast<int>(i);
      break;
    }
  s.typed.clear();
}

DateTime& state(HWND h) {
  DateTime& s = *gPickers.get(h);
  if (!s.built) {
    s.built = true;
    GetLocalTime(&s.st);
    s.st.wMilliseconds = 0;
    rebuild(h, s);
  }
  return s;
}

void clampToRange(DateTime& s) {
  if ((s.rangeFlags & GDTR_MIN) && key(s.st) < key(s.range[0])) s.st = s.range[0];
  if ((s.rangeFlags & GDTR_MAX) && key(s.st) > key(s.range[1])) s.st = s.range[1];
  fixDayOfWeek(s.st);
}

void tell(HWND h, const DateTime& s) {
  NMDATETIMECHANGE nm{};
  nm.dwFlags = s.valid ? GDT_VALID : GDT_NONE;
  if (s.valid) nm.st = s.st;
  cc::notify(h, DTN_DATETIMECHANGE, &nm.nmhdr);
}

// Applies a new time chosen by the user: kept in range, drawn, reported.
void userSet(HWND h, DateTime& s, SYSTEMTIME next) {
  next.wDay = static_cast<WORD>(std::min<int>(next.wDay, daysIn(next.wYear, next.wMonth)));
  SYSTEMTIME old = s.st;
  s.st = next;
  clampToRange(s);
  cc::invalidate(h);
  if (key(old) != key(s.st)) tell(h, s);
}

int wrap(int v, int lo, int hi) {
  int n = hi - lo + 1;
  return lo + (((v - lo) % n) + n) % n;
}

// Steps the selected field by `delta`, wrapping within the field as the
// platform's picker does (the day stays in its month, the month in its year).
void stepField(HWND h, DateTime& s, int delta) {
  if (!s.valid || s.field < 0) return;
  SYSTEMTIME t = s.st;
  switch (s.fields[static_cast<size_t>(s.field)].kind) {
    case Kind::Day: t.wDay = static_cast<WORD>(wrap(t.wDay + delta, 1, daysIn(t.wYear, t.wMonth))); break;
    case Kind::DayName: {
      int y = 0, m = 0, d = 0;
      civilFromDays(daysFromCivil(t.wYear, t.wMonth, t.wDay) + delta, y, m, d);
      t.wYear = static_cast<WORD>(y);
      t.wMonth = static_cast<WORD>(m);
      t.wDay = static_cast<WORD>(d);
      break;
    }
    case Kind::Month: t.wMonth = static_cast<WORD>(wrap(t.wMonth + delta, 1, 12)); break;
    case Kind::Year: t.wYear = static_cast<WORD>(std::clamp(t.wYear + delta, 1601, 9999)); break;
    case Kind::Hour12:
    case Kind::Hour24: t.wHour = static_cast<WORD>(wrap(t.wHour + delta, 0, 23)); break;
    case Kind::Minute: t.wMinute = static_cast<WORD>(wrap(t.wMinute + delta, 0, 59)); break;
    case Kind::Second: t.wSecond = static_cast<WORD>(wrap(t.wSecond + delta, 0, 59)); break;
    case Kind::AmPm: t.wHour = static_cast<WORD>((t.wHour + 12) % 24); break;
    case Kind::Literal: return;
  }
  userSet(h, s, t);
}

int digitsOf(const Field& f) {
  if (f.kind == Kind::Year) return f.width <= 2 ? 2 : 4;
  return 2;
}

// A digit typed into the selected field.
void typeDigit(HWND h, DateTime& s, char digit) {
  if (!s.valid || s.field < 0) return;
  const Field& f = s.fields[static_cast<size_t>(s.field)];
  if (f.kind == Kind::Literal || f.kind == Kind::DayName || f.kind == Kind::AmPm) return;
  s.typed += digit;
  int v = std::stoi(s.typed);
  SYSTEMTIME t = s.st;
  bool ok = true;
  switch (f.kind) {
    case Kind::Day: ok = v >= 1 && v <= daysIn(t.wYear, t.wMonth); if (ok) t.wDay = static_cast<WORD>(v); break;
    case Kind::Month: ok = v >= 1 && v <= 12; if (ok) t.wMonth = static_cast<WORD>(v); break;
    case Kind::Year:
      if (static_cast<int>(s.typed.size()) < digitsOf(f)) { ok = false; break; }
      t.wYear = static_cast<WORD>(digitsOf(f) == 2 ? (v < 70 ? 2000 + v : 1900 + v) : std::max(v, 1601));
      break;
    case Kind::Hour12:
      ok = v >= 1 && v <= 12;
      if (ok) t.wHour = static_cast<WORD>((v % 12) + (t.wHour >= 12 ? 12 : 0));
      break;
    case Kind::Hour24: ok = v <= 23; if (ok) t.wHour = static_cast<WORD>(v); break;
    case Kind::Minute: ok = v <= 59; if (ok) t.wMinute = static_cast<WORD>(v); break;
    case Kind::Second: ok = v <= 59; if (ok) t.wSecond = static_cast<WORD>(v); break;
    default: return;
  }
  if (!ok && f.kind != Kind::Year) {
    // The digits so far make no value: start again from this one (a lone
    // 0 waits for the next digit).
    if (s.typed.size() > 1) {
      s.typed.clear();
      typeDigit(h, s, digit);
    }
    return;
  }
  if (static_cast<int>(s.typed.size()) >= digitsOf(f)) s.typed.clear();
  if (ok) userSet(h, s, t);
}

void moveField(DateTime& s, int dir) {
  s.typed.clear();
  int n = static_cast<int>(s.fields.size());
  for (int i = s.field + dir; i >= 0 && i < n; i += dir)
    if (s.fields[static_cast<size_t>(i)].kind != Kind::Literal) {
      s.field = i;
      return;
    }
}

// Layout: [check box] text ... [spin arrows]
constexpr int kSpinWidth = 15;
RECT checkRect(HWND h) {
  RECT c = cc::clientRect(h);
  int y = (c.bottom - look::kMarkSize) / 2;
  return RECT{3, y, 3 + look::kMarkSize, y + look::kMarkSize};
}
RECT spinRect(HWND h) {
  RECT c = cc::clientRect(h);
  return RECT{c.right - kSpinWidth - 2, 2, c.right - 2, c.bottom - 2};
}
int textLeft(HWND h) { return (cc::styleOf(h) & DTS_SHOWNONE) ? 3 + look::kMarkSize + 4 : 4; }

// The x range of each field as drawn.
std::vector<std::pair<int, int>> fieldSpans(HWND h, const DateTime& s) {
  HFONT font = look::fontOr(s.font);
  std::vector<std::pair<int, int>> out;
  int x = textLeft(h);
  for (const Field& f : s.fields) {
    int w = look::textWidth(font, fieldText(f, s.st));
    out.emplace_back(x, x + w);
    x += w;
  }
  return out;
}

void paint(HWND h, DateTime& s) {
  cc::PaintBuffer pb(h);
  HDC dc = pb.dc;
  bool enabled = IsWindowEnabled(h) != 0;
  look::fillColour(dc, pb.rect(), enabled ? COLOR_WINDOW : COLOR_BTNFACE);
  RECT inner = look::drawFrame(dc, pb.rect(), look::Frame::Sunken);
  (void)inner;
  if (cc::styleOf(h) & DTS_SHOWNONE) look::drawCheckMark(dc, checkRect(h), s.valid ? BST_CHECKED : BST_UNCHECKED, false, !enabled);
  HFONT font = look::fontOr(s.font);
  auto spans = fieldSpans(h, s);
  RECT c = pb.rect();
  bool focus = GetFocus() == h;
  for (size_t i = 0; i < s.fields.size(); ++i) {
    RECT r{spans[i].first, 2, spans[i].second, c.bottom - 2};
    bool sel = focus && s.valid && static_cast<int>(i) == s.field;
    if (sel) look::fillColour(dc, r, COLOR_HIGHLIGHT);
    bool grey = !enabled || !s.valid;
    look::drawText(dc, fieldText(s.fields[i], s.st), r, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX, font,
                   !enabled, sel ? COLOR_HIGHLIGHTTEXT : grey ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
  }
  RECT spin = spinRect(h);
  RECT up{spin.left, spin.top, spin.right, (spin.top + spin.bottom) / 2};
  RECT down{spin.left, up.bottom, spin.right, spin.bottom};
  look::drawArrowButton(dc, up, look::Arrow::Up, false, !enabled || !s.valid);
  look::drawArrowButton(dc, down, look::Arrow::Down, false, !enabled || !s.valid);
}

void toggleNone(HWND h, DateTime& s) {
  if (!(cc::styleOf(h) & DTS_SHOWNONE)) return;
  s.valid = !s.valid;
  cc::invalidate(h);
  tell(h, s);
}

void click(HWND h, DateTime& s, int x, int y) {
  if (cc::styleOf(h) & DTS_SHOWNONE) {
    RECT cb = checkRect(h);
    InflateRect(&cb, 2, 2);
    if (cc::inRect(cb, x, y)) {
      toggleNone(h, s);
      return;
    }
  }
  RECT spin = spinRect(h);
  if (cc::inRect(spin, x, y)) {
    stepField(h, s, y < (spin.top + spin.bottom) / 2 ? 1 : -1);
    return;
  }
  auto spans = fieldSpans(h, s);
  for (size_t i = 0; i < s.fields.size(); ++i)
    if (s.fields[i].kind != Kind::Literal && x >= spans[i].first && x < spans[i].second) {
      s.field = static_cast<int>(i);
      s.typed.clear();
      cc::invalidate(h);
      return;
    }
}

}  // namespace

LRESULT dateTimeProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_CREATE:
      state(h);
      break;
    case WM_NCDESTROY:
      gPickers.drop(h);
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paint(h, state(h));
      return 0;
    case WM_SETFONT:
      state(h).font = reinterpret_cast<HFONT>(w);
      if (l) cc::invalidate(h);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(state(h).font);
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      state(h).typed.clear();
      cc::invalidate(h);
      cc::notifySimple(h, m == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      cc::invalidate(h);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(h);
      click(h, state(h), GET_X_LPARAM(l), GET_Y_LPARAM(l));
      return 0;
    case WM_MOUSEWHEEL:
      stepField(h, state(h), GET_WHEEL_DELTA_WPARAM(w) > 0 ? 1 : -1);
      return 0;
    case WM_KEYDOWN: {
      DateTime& s = state(h);
      switch (w) {
        case VK_LEFT: moveField(s, -1); cc::invalidate(h); break;
        case VK_RIGHT: moveField(s, 1); cc::invalidate(h); break;
        case VK_UP:
        case VK_ADD: s.typed.clear(); stepField(h, s, 1); break;
        case VK_DOWN:
        case VK_SUBTRACT: s.typed.clear(); stepField(h, s, -1); break;
        case VK_HOME:
          // The first field: the search starts before it.
          s.field = -1;
          moveField(s, 1);
          cc::invalidate(h);
          break;
        case VK_SPACE: toggleNone(h, s); break;
        default: break;
      }
      return 0;
    }
    case WM_CHAR: {
      DateTime& s = state(h);
      char c = static_cast<char>(w);
      if (c >= '0' && c <= '9') {
        typeDigit(h, s, c);
      } else if (s.valid && s.field >= 0 && s.fields[static_cast<size_t>(s.field)].kind == Kind::AmPm &&
                 (c == 'a' || c == 'A' || c == 'p' || c == 'P')) {
        bool pm = c == 'p' || c == 'P';
        if (pm != (s.st.wHour >= 12)) stepField(h, s, 1);
      }
      return 0;
    }
    case DTM_GETSYSTEMTIME: {
      DateTime& s = state(h);
      auto* st = reinterpret_cast<SYSTEMTIME*>(l);
      if (!st) return GDT_ERROR;
      if (!s.valid) return GDT_NONE;
      *st = s.st;
      return GDT_VALID;
    }
    case DTM_SETSYSTEMTIME: {
      DateTime& s = state(h);
      if (w == GDT_NONE) {
        if (!(cc::styleOf(h) & DTS_SHOWNONE)) return FALSE;
        s.valid = false;
        cc::invalidate(h);
        return TRUE;
      }
      auto* st = reinterpret_cast<const SYSTEMTIME*>(l);
      if (w != GDT_VALID || !st || !validTime(*st)) return FALSE;
      s.st = *st;
      s.st.wMilliseconds = 0;
      s.valid = true;
      clampToRange(s);
      s.typed.clear();
      cc::invalidate(h);
      return TRUE;
    }
    case DTM_GETRANGE: {
      DateTime& s = state(h);
      auto* r = reinterpret_cast<SYSTEMTIME*>(l);
      if (!r) return 0;
      r[0] = (s.rangeFlags & GDTR_MIN) ? s.range[0] : SYSTEMTIME{};
      r[1] = (s.rangeFlags & GDTR_MAX) ? s.range[1] : SYSTEMTIME{};
      return s.rangeFlags;
    }
    case DTM_SETRANGE: {
      DateTime& s = state(h);
      auto* r = reinterpret_cast<const SYSTEMTIME*>(l);
      DWORD flags = static_cast<DWORD>(w) & (GDTR_MIN | GDTR_MAX);
      if (flags && !r) return FALSE;
      if ((flags & GDTR_MIN) && !validTime(r[0])) return FALSE;
      if ((flags & GDTR_MAX) && !validTime(r[1])) return FALSE;
      s.rangeFlags = flags;
      if (flags & GDTR_MIN) s.range[0] = r[0];
      if (flags & GDTR_MAX) s.range[1] = r[1];
      clampToRange(s);
      cc::invalidate(h);
      return TRUE;
    }
    case DTM_SETFORMATA: {
      DateTime& s = state(h);
      s.format = cc::textIn(reinterpret_cast<LPCSTR>(l));
      rebuild(h, s);
      cc::invalidate(h);
      return TRUE;
    }
    case DTM_GETMONTHCAL:
      return 0;
    case DTM_SETMCCOLOR: {
      DateTime& s = state(h);
      if (w >= 6) return static_cast<LRESULT>(CLR_INVALID);
      COLORREF old = s.mcColours[w];
      s.mcColours[w] = static_cast<COLORREF>(l);
      return static_cast<LRESULT>(old);
    }
    case DTM_GETMCCOLOR:
      return w < 6 ? static_cast<LRESULT>(state(h).mcColours[w]) : static_cast<LRESULT>(CLR_INVALID);
    case DTM_SETMCFONT:
      state(h).mcFont = reinterpret_cast<HFONT>(w);
      return 0;
    case DTM_GETMCFONT:
      return reinterpret_cast<LRESULT>(state(h).mcFont);
    case WM_GETTEXT: {
      // The text as shown ("" with no date).
      DateTime& s = state(h);
      std::string text;
      if (s.valid)
        for (const Field& f : s.fields) text += fieldText(f, s.st);
      return cc::copyOut(text, reinterpret_cast<LPSTR>(l), static_cast<int>(w));
    }
    case WM_GETTEXTLENGTH: {
      DateTime& s = state(h);
      size_t n = 0;
      if (s.valid)
        for (const Field& f : s.fields) n += fieldText(f, s.st).size();
      return static_cast<LRESULT>(n);
    }
    default:
      break;
  }
  return DefWindowProcA(h, m, w, l);
}

}  // namespace vistrel::win32::ctl
