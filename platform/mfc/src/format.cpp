// The printf engine of CString::Format, and the UTF-8/UTF-16 conversions.
//
// Each conversion is parsed here and printed with the argument converted to
// the width the original platform gives it (int, long and the unprefixed
// conversions 32-bit; "I64", "ll", "j", "z", "t" and "I" 64-bit), so no
// conversion ever reads past its argument.
#include "win32/utf8.h"
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "afxstr.h"

namespace vistrel::mfc {

namespace {

using vistrel::win32::appendUtf8;

// Expands a printf-style format against an array of tagged arguments, and converts text between
// UTF-8 and UTF-16. formatText copies plain text through, has parseSpec fill a Spec for each
// conversion, then picks a formatter by the type letter. One ArgReader serves the whole call, and
// a '*' width or precision draws from it before the value does, so the order of reads must stay as
// it is. Numbers go through snprintf with a rebuilt format, while strings, characters and pointers
// are padded here. A missing argument reads as zero or as empty text.
enum class Length { None, Char, Short, Long, Wide64, LongDouble, Narrow, WideChar };

struct Spec {
  std::string flags;
  // For width and precision, -1 means not given. That must stay distinct from 0, since "%.0f" and
  // "%f" print differently.
  int width = -1;
  int precision = -1;
  Length length = Length::None;
  char conv = 0;
  bool leftAlign() const { return flags.find('-') != std::string::npos; }
};

// Hands out the arguments in order from an array it does not own. Past the end it keeps returning
// null, which the readers below turn into zero or empty text.
class ArgReader {
 public:
  ArgReader(const FormatArg* args, std::size_t count) : args_(args), count_(count) {}
  const FormatArg* next() { return index_ < count_ ? &args_[index_++] : nullptr; }

 private:
  const FormatArg* args_;
  std::size_t count_;
  std::size_t index_ = 0;
};

// Brings an argument to 64 bits whatever its kind, so a mismatched conversion still prints
// something: a real 3.9 under "%d" gives 3. An unsigned value keeps its bit pattern, and
// formatInteger can cast it back without loss.
long long asSigned(const FormatArg* a) {
  if (!a) return 0;
  switch (a->kind) {
    case FormatArg::Kind::Signed: return a->i;
    case FormatArg::Kind::Unsigned: return static_cast<long long>(a->u);
    case FormatArg::Kind::Real: return static_cast<long long>(a->d);
    default: return static_cast<long long>(reinterpret_cast<std::intptr_t>(a->p));
  }
}

double asReal(const FormatArg* a) {
  if (!a) return 0.0;
  switch (a->kind) {
    case FormatArg::Kind::Real: return a->d;
    case FormatArg::Kind::Signed: return static_cast<double>(a->i);
    case FormatArg::Kind::Unsigned: return static_cast<double>(a->u);
    default: return 0.0;
  }
}

// Pads `body` to the conversion's width with blanks (or zeros for numbers when asked).
void appendPadded(std::string& out, const std::string& body, const Spec& spec) {
  // Width counts bytes, not characters, so a two-byte UTF-8 letter fills two places. The size is
  // cast to int because comparing an unset width of -1 as unsigned would make it huge.
  const int pad = spec.width > static_cast<int>(body.size()) ? spec.width - static_cast<int>(body.size()) : 0;
  if (spec.leftAlign()) {
    out += body;
    out.append(static_cast<std::size_t>(pad), ' ');
  } else {
    out.append(static_cast<std::size_t>(pad), ' ');
    out += body;
  }
}

// Rebuilds a format for a single value: flags "0", width 8, modifier "ll" and letter 'X' give
// "%08llX". The type of value must match lengthMod and conv, as snprintf cannot check it: long
// long or its unsigned form with "ll", double with "".
std::string printfOne(const Spec& spec, const char* lengthMod, char conv, auto value) {
  std::string f = "%" + spec.flags;
  if (spec.width >= 0) f += std::to_string(spec.width);
  if (spec.precision >= 0) f += "." + std::to_string(spec.precision);
  f += lengthMod;
  f += conv;
  char small[128];
  int n = std::snprintf(small, sizeof small, f.c_str(), value);
  if (n < 0) return {};
  // snprintf returns the full length even when it had to cut, so 127 characters are the most that
  // fit here. Longer output, possible with widths up to 100000, is printed again into a buffer
  // with room for the terminator.
  if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), f.c_str(), value);
  big.resize(static_cast<std::size_t>(n));
  return big;
}

// Text of a string argument: wide arguments become UTF-8; a precision cuts at
// most that many bytes, never inside a UTF-8 sequence.
std::string textOf(const FormatArg* a, int precision) {
  std::string t;
  if (!a) return t;
  switch (a->kind) {
    case FormatArg::Kind::Text:
      if (!a->s) {
        t = "(null)";
      } else if (precision >= 0) {
        // The precision is tested before the byte is read, so a buffer without a terminator can be
        // printed as long as the precision stays within it.
        std::size_t n = 0;
        while (n < static_cast<std::size_t>(precision) && a->s[n]) ++n;
        t.assign(a->s, n);
      } else {
        t = a->s;
      }
      break;
    case FormatArg::Kind::Text16:
      if (!a->s16) {
        t = "(null)";
      } else {
        std::size_t n = 0;
        while (a->s16[n]) ++n;
        t = utf16ToUtf8(a->s16, n);
      }
      break;
    case FormatArg::Kind::Text32:
      if (!a->s32) {
        t = "(null)";
      } else {
        for (const wchar_t* p = a->s32; *p; ++p) appendUtf8(t, static_cast<char32_t>(*p));
      }
      break;
    case FormatArg::Kind::Pointer:
      // A pointer that is not null has no known text behind it and prints as nothing.
      if (!a->p) t = "(null)";
      break;
    default: break;
  }
  if (precision >= 0 && t.size() > static_cast<std::size_t>(precision)) {
    // Steps back from a continuation byte to the start of its character. With "aé" (61 C3 A9) and
    // precision 2, t[2] is A9, so the cut moves to 1 and leaves "a".
    std::size_t cut = static_cast<std::size_t>(precision);
    while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;
    t.resize(cut);
  }
  return t;
}

// Reads one conversion (flags, width, precision, length, type) starting after '%'; returns the
// position after it, or null when the text ends inside it.
const char* parseSpec(const char* p, Spec& spec, ArgReader& args) {
  while (*p && std::strchr("-+ #0", *p)) spec.flags += *p++;
  if (*p == '*') {
    long long w = asSigned(args.next());
    // A negative width from an argument means left alignment: -5 becomes the '-' flag and width 5.
    if (w < 0) {
      spec.flags += '-';
      w = -w;
    }
    spec.width = static_cast<int>(w > 100000 ? 100000 : w);
    ++p;
  } else {
    // Starts at -1 so that no digits means no width; "%12d" takes it from -1 to 1 to 12.
    long long w = -1;
    while (*p >= '0' && *p <= '9') {
      w = (w < 0 ? 0 : w) * 10 + (*p++ - '0');
      // Capping inside the loop stops a long run of digits from overflowing w, and bounds the
      // padding.
      if (w > 100000) w = 100000;
    }
    spec.width = static_cast<int>(w);
  }
  if (*p == '.') {
    ++p;
    if (*p == '*') {
      long long pr = asSigned(args.next());
      // A negative precision from an argument counts as none given.
      spec.precision = pr < 0 ? -1 : static_cast<int>(pr > 100000 ? 100000 : pr);
      ++p;
    } else {
      // A dot without digits means precision 0, not an unset one.
      long long pr = 0;
      while (*p >= '0' && *p <= '9') {
        pr = pr * 10 + (*p++ - '0');
        if (pr > 100000) pr = 100000;
      }
      spec.precision = static_cast<int>(pr);
    }
  }
  // Longer prefixes are tested before the shorter ones they begin with. If 'I' came first, "%I64d"
  // would leave "64d" and take '6' as the type letter.
  if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
    spec.length = Length::Wide64;
    p += 3;
  } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
    spec.length = Length::None;
    p += 3;
  } else if (p[0] == 'l' && p[1] == 'l') {
    spec.length = Length::Wide64;
    p += 2;
  } else if (p[0] == 'h' && p[1] == 'h') {
    spec.length = Length::Char;
    p += 2;
  } else if (*p == 'I' || *p == 'j' || *p == 'z' || *p == 't' || *p == 'q') {
    spec.length = Length::Wide64;
    ++p;
  } else if (*p == 'l') {
    spec.length = Length::Long;
    ++p;
  } else if (*p == 'h') {
    spec.length = Length::Short;
    ++p;
  } else if (*p == 'w') {
    spec.length = Length::WideChar;
    ++p;
  } else if (*p == 'L') {
    spec.length = Length::LongDouble;
    ++p;
  }
  if (!*p) return nullptr;
  spec.conv = *p++;
  return p;
}

// Narrows the value to the width the prefix names, then prints it as 64-bit, so one modifier
// serves every length. For -1, "%x" gives ffffffff and "%hhx" gives ff.
void formatInteger(std::string& out, const Spec& spec, const FormatArg* a) {
  const bool isSigned = spec.conv == 'd' || spec.conv == 'i';
  const long long raw = asSigned(a);
  if (isSigned) {
    long long v;
    switch (spec.length) {
      case Length::Wide64: v = raw; break;
      // Higher bits are dropped, so 70000 under "%hd" prints 4464.
      case Length::Short: v = static_cast<std::int16_t>(raw); break;
      case Length::Char: v = static_cast<std::int8_t>(raw); break;
      default: v = static_cast<std::int32_t>(raw); break;
    }
    out += printfOne(spec, "ll", spec.conv, v);
  } else {
    unsigned long long v;
    switch (spec.length) {
      case Length::Wide64: v = static_cast<unsigned long long>(raw); break;
      case Length::Short: v = static_cast<std::uint16_t>(raw); break;
      case Length::Char: v = static_cast<std::uint8_t>(raw); break;
      default: v = static_cast<std::uint32_t>(raw); break;
    }
    out += printfOne(spec, "ll", spec.conv, v);
  }
}

}  // namespace

std::string formatText(const char* format, const FormatArg* args, std::size_t count) {
  std::string out;
  if (!format) return out;
  ArgReader reader(args, count);
  const char* p = format;
  while (*p) {
    const char* pct = std::strchr(p, '%');
    if (!pct) {
      out.append(p);
      break;
    }
    out.append(p, static_cast<std::size_t>(pct - p));
    // Handled ahead of parseSpec, so a literal percent sign takes no argument.
    if (pct[1] == '%') {
      out += '%';
      p = pct + 2;
      continue;
    }
    Spec spec;
    const char* after = parseSpec(pct + 1, spec, reader);
    // The text ended before a type letter, as in "50%", so the rest is copied as it stands.
    if (!after) {
      out.append(pct);
      break;
    }
    p = after;
    switch (spec.conv) {
      case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
        formatInteger(out, spec, reader.next());
        break;
      case 'c': case 'C': {
        const long long v = asSigned(reader.next());
        std::string body;
        // 'C' is wide unless marked 'h', and 'c' is narrow unless marked 'l' or 'w'.
        const bool wide = spec.conv == 'C' ? spec.length != Length::Short
                                           : (spec.length == Length::Long || spec.length == Length::WideChar);
        if (wide)
          appendUtf8(body, static_cast<char32_t>(v & 0xFFFF));
        else
          body += static_cast<char>(v);
        appendPadded(out, body, spec);
        break;
      }
      // Both letters act alike, because the argument's own kind tells whether its text is narrow
      // or wide.
      case 's': case 'S':
        appendPadded(out, textOf(reader.next(), spec.precision), spec);
        break;
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
        out += printfOne(spec, "", spec.conv, asReal(reader.next()));
        break;
      case 'p': {
        const FormatArg* a = reader.next();
        const unsigned long long v = a ? static_cast<unsigned long long>(asSigned(a)) : 0;
        char digits[32];
        // Prints upper-case hex without "0x", zero-filled to two digits per pointer byte: 16
        // digits where pointers have 8 bytes.
        std::snprintf(digits, sizeof digits, "%0*llX", static_cast<int>(2 * sizeof(void*)), v);
        appendPadded(out, digits, spec);
        break;
      }
      // Uses up its argument to keep later ones in step, but stores no count through it.
      case 'n':
        reader.next();
        break;
      default:
        // Not a conversion: keep the text as written.
        out.append(pct, static_cast<std::size_t>(after - pct));
        break;
    }
  }
  return out;
}

std::string utf16ToUtf8(const char16_t* text, std::size_t units) {
  std::string out;
  out.reserve(units);
  for (std::size_t i = 0; i < units; ++i) {
    char32_t c = text[i];
    // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The bound is
    // tested before the next unit is read, and an unpaired surrogate goes to appendUtf8 unchanged.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      ++i;
    }
    appendUtf8(out, c);
  }
  return out;
}

// Malformed input does not stop the conversion; each bad piece becomes U+FFFD and decoding goes on
// after it.
std::u16string utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    char32_t cp;
    std::size_t need;
    if (b < 0x80) {
      cp = b;
      need = 0;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      need = 1;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      need = 2;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      need = 3;
    } else {
      out += u'\xFFFD';
      ++i;
      continue;
    }
    std::size_t j = 1;
    for (; j <= need && i + j < text.size(); ++j) {
      const unsigned char c = static_cast<unsigned char>(text[i + j]);
      if ((c & 0xC0) != 0x80) break;
      cp = (cp << 6) | (c & 0x3F);
    }
    // The sequence broke off early. Skipping j bytes passes the lead and its valid continuations
    // but not the byte that broke it: E2 82 41 gives U+FFFD and then 'A'.
    if (j <= need) {
      out += u'\xFFFD';
      i += j;
      continue;
    }
    i += need + 1;
    // Rejects values written in more bytes than they need, such as C0 80 for zero, so each
    // character has one accepted spelling.
    const bool overlong = (need == 1 && cp < 0x80) || (need == 2 && cp < 0x800) || (need == 3 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out += u'\xFFFD';
    } else if (cp >= 0x10000) {
      // Splits into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving D83D and DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

}  // namespace vistrel::mfc
