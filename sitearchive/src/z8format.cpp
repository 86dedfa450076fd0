// The formatter and the UTF-8 conversions of Z8String.
#include "z8format.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string_view>
#include <vector>

#include "z8object.h"

namespace Orno {
namespace {

constexpr std::u16string_view kConversions = u"@diouxXDOUeEfFgGaACcSspn";
constexpr std::size_t kConversionLimit = 255;

// UTF-16 to the C library's wide characters (UTF-32): pairs are joined, lone
// surrogates stay as they are.
std::wstring toWide(std::u16string_view s) {
  std::wstring w;
  w.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      w.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00)));
      ++i;
    } else {
      w.push_back(static_cast<wchar_t>(c));
    }
  }
  return w;
}

// Wide characters back to UTF-16; what UTF-16 cannot hold becomes U+FFFD.
void appendUtf16(std::u16string& out, std::wstring_view w) {
  for (wchar_t wc : w) {
    const auto c = static_cast<std::uint32_t>(wc);
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else if (c < 0x110000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(u'\uFFFD');
    }
  }
}

// A narrow byte as the C library's current locale reads it; a byte it does
// not know stands for the character of the same value.
wchar_t byteToWide(unsigned char byte) {
  const std::wint_t w = std::btowc(byte);
  return w == WEOF ? static_cast<wchar_t>(byte) : static_cast<wchar_t>(w);
}

// The C library's wide formatted print of one conversion, however long its
// text turns out.
template <class... Arg>
std::wstring printOne(const std::wstring& spec, Arg... arg) {
  std::vector<wchar_t> buffer(256);
  for (;;) {
    const int n = std::swprintf(buffer.data(), buffer.size(), spec.c_str(), arg...);
    if (n >= 0) return std::wstring(buffer.data(), static_cast<std::size_t>(n));
    if (buffer.size() >= (1u << 22)) return std::wstring();  // an encoding error, or an absurd width
    buffer.resize(buffer.size() * 4);
  }
}

// What lies between '%' and the conversion character.
struct Spec {
  std::wstring flags;  // flags, width and precision, as given
  std::wstring length; // the length modifier passed on ("h", "hh"), or empty
  bool wide64 = false; // "I64" or "ll": the argument is 64 bits
};

Spec parseSpec(std::u16string_view between) {
  Spec spec;
  for (std::size_t i = 0; i < between.size(); ++i) {
    const char16_t c = between[i];
    if (between.substr(i, 3) == u"I64") {
      spec.wide64 = true;
      i += 2;
    } else if (between.substr(i, 2) == u"ll") {
      spec.wide64 = true;
      ++i;
    } else if (c == u'h') {
      spec.length.push_back(L'h');
    } else if ((c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == u' ' || c == u'#' || c == u'.') {
      spec.flags.push_back(static_cast<wchar_t>(c));
    }
    // Other length modifiers (l, L, I32, ...) keep the argument at 32 bits
    // and are dropped, as is anything else between '%' and the conversion
    // ('*' among them: widths come from the format only).
  }
  return spec;
}

std::u16string cut(std::u16string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  text.resize(limit);
  if (!text.empty() && text.back() >= 0xD800 && text.back() < 0xDC00) text.pop_back();
  return text;
}

std::string utf8Of(char16_t c) {
  std::u16string one(1, c);
  return Z8String(one).toMultiByte(utf8Locale());
}

[[noreturn]] void unknownType(char16_t after) {
  std::string line = "Orno::_z8_wstring_vformat";
  line += "(): Unknown type \"%";
  if (after == 0)
    line.push_back('\0');
  else
    line += utf8Of(after);
  line += "\"\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace

void _z8_wstring_vformat(std::u16string& out, const char16_t* format, va_list arguments) {
  out.clear();
  if (!format) return;
  va_list args;
  va_copy(args, arguments);
  const std::u16string_view f(format);
  std::size_t at = 0;
  for (;;) {
    const std::size_t percent = f.find(u'%', at);
    if (percent == std::u16string_view::npos) {
      out.append(f.substr(at));
      break;
    }
    if (percent + 1 < f.size() && f[percent + 1] == u'%') {
      out.append(f.substr(at, percent + 1 - at));
      at = percent + 2;
      continue;
    }
    const std::size_t conv = f.find_first_of(kConversions, percent + 1);
    if (conv == std::u16string_view::npos) unknownType(percent + 1 < f.size() ? f[percent + 1] : 0);
    out.append(f.substr(at, percent - at));
    at = conv + 1;
    const char16_t type = f[conv];
    const Spec spec = parseSpec(f.substr(percent + 1, conv - percent - 1));
    std::wstring base = L"%" + spec.flags;
    std::u16string text;
    std::size_t limit = kConversionLimit;
    switch (type) {
      case u'@': {
        const auto* object = va_arg(args, const Z8Object*);
        out += object ? object->toString().text() : std::u16string(u"(null)");
        continue;
      }
      case u'd':
      case u'i':
      case u'o':
      case u'u':
      case u'x':
      case u'X': {
        const wchar_t t = static_cast<wchar_t>(type);
        const bool isSigned = type == u'd' || type == u'i';
        std::wstring w;
        if (spec.wide64) {
          const std::wstring s = base + L"ll" + t;
          w = isSigned ? printOne(s, va_arg(args, long long)) : printOne(s, va_arg(args, unsigned long long));
        } else {
          const std::wstring s = base + spec.length + t;
          w = isSigned ? printOne(s, va_arg(args, int)) : printOne(s, va_arg(args, unsigned int));
        }
        appendUtf16(text, w);
        break;
      }
      case u'e':
      case u'E':
      case u'f':
      case u'F':
      case u'g':
      case u'G':
      case u'a':
      case u'A':
        appendUtf16(text, printOne(base + static_cast<wchar_t>(type), va_arg(args, double)));
        break;
      case u'c': {
        const auto byte = static_cast<unsigned char>(va_arg(args, int));
        appendUtf16(text, printOne(base + L"lc", static_cast<std::wint_t>(byteToWide(byte))));
        break;
      }
      case u'C': {
        const auto unit = static_cast<char16_t>(va_arg(args, int));
        appendUtf16(text, printOne(base + L"lc", static_cast<std::wint_t>(unit)));
        break;
      }
      case u's': {
        const char* narrow = va_arg(args, const char*);
        std::wstring w;
        if (!narrow) {
          w = L"(null)";
        } else {
          for (const char* p = narrow; *p; ++p) w.push_back(byteToWide(static_cast<unsigned char>(*p)));
        }
        if (w.size() > kConversionLimit) limit = w.size();
        appendUtf16(text, printOne(base + L"ls", w.c_str()));
        break;
      }
      case u'S': {
        const char16_t* wide = va_arg(args, const char16_t*);
        const std::u16string_view s = wide ? std::u16string_view(wide) : std::u16string_view(u"(null)");
        if (s.size() > kConversionLimit) limit = s.size();
        appendUtf16(text, printOne(base + L"ls", toWide(s).c_str()));
        break;
      }
      case u'p':
        appendUtf16(text, printOne(base + L"p", va_arg(args, void*)));
        break;
      default:  // D, O, U, n: no argument, no text
        break;
    }
    out += cut(std::move(text), limit);
  }
  va_end(args);
}

void Z8String::format(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string result;
  _z8_wstring_vformat(result, format, args);
  va_end(args);
  text_ = std::move(result);
}

void Z8String::appendFormat(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string result;
  _z8_wstring_vformat(result, format, args);
  va_end(args);
  text_ += result;
}

// ---- UTF-8 ------------------------------------------------------------------

using WideConverter = std::codecvt<wchar_t, char, std::mbstate_t>;

void Z8String::fromMultiByte(std::string_view bytes, const std::locale& locale) {
  const auto& converter = std::use_facet<WideConverter>(locale);
  std::vector<wchar_t> buffer(bytes.size() + 1, 0);
  std::mbstate_t state{};
  const char* fromNext = bytes.data();
  wchar_t* toNext = buffer.data();
  const auto result = converter.in(state, bytes.data(), bytes.data() + bytes.size(), fromNext, buffer.data(),
                                   buffer.data() + bytes.size(), toNext);
  text_.clear();
  if (result == std::codecvt_base::error) return;
  appendUtf16(text_, std::wstring_view(buffer.data()));
}

std::string Z8String::toMultiByte(const std::locale& locale) const {
  const auto& converter = std::use_facet<WideConverter>(locale);
  // Each code unit on its own: a surrogate becomes three bytes of its own.
  std::wstring units(text_.begin(), text_.end());
  const std::size_t perUnit = static_cast<std::size_t>(std::max(converter.max_length(), 1));
  std::vector<char> buffer((units.size() + 1) * perUnit, 0);
  std::mbstate_t state{};
  const wchar_t* fromNext = units.data();
  char* toNext = buffer.data();
  const auto result = converter.out(state, units.data(), units.data() + units.size(), fromNext, buffer.data(),
                                    buffer.data() + buffer.size() - 1, toNext);
  if (result == std::codecvt_base::error) return std::string();
  return std::string(buffer.data());
}

}  // namespace Orno
