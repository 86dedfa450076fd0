// UTF-8 encoding shared by every layer that converts text (our texts are
// UTF-8; Windows wide strings are UTF-16).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vistrel::win32 {

// Appends one code point; surrogates and values past U+10FFFF become U+FFFD.
inline void appendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The length of the longest prefix of `text` (`length` bytes) of at most
// `limit` bytes that does not end inside a UTF-8 character.
inline std::size_t utf8CutLength(const char* text, std::size_t length, std::size_t limit) {
  if (length <= limit) return length;
  std::size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

// Decodes the well-formed sequence at s[i] into `cp` and moves i past it.
// Anything else (a stray or missing continuation byte, an over-long form, an
// encoded surrogate, a value past U+10FFFF) returns false with i moved past
// the longest start of a sequence that could still have been well-formed
// (at least one byte), so a broken sequence never swallows the byte after it.
inline bool decodeUtf8(std::string_view s, std::size_t& i, char32_t& cp) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    cp = b;
    ++i;
    return true;
  }
  int extra;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the first continuation byte
  if (b >= 0xC2 && b <= 0xDF) {
    extra = 1;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    extra = 2;
    cp = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;  // over-long
    if (b == 0xED) hi = 0x9F;  // surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    extra = 3;
    cp = b & 0x07;
    if (b == 0xF0) lo = 0x90;  // over-long
    if (b == 0xF4) hi = 0x8F;  // past U+10FFFF
  } else {
    ++i;  // C0, C1 (over-long forms of ASCII), F5..FF, or a lone continuation
    return false;
  }
  std::size_t j = i + 1;
  for (int k = 0; k < extra; ++k, ++j) {
    const auto c = j < s.size() ? static_cast<unsigned char>(s[j]) : 0;
    if (j >= s.size() || c < (k == 0 ? lo : 0x80) || c > (k == 0 ? hi : 0xBF)) {
      i = j;
      return false;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i = j;
  return true;
}

// Whether the whole text is well-formed UTF-8 (see decodeUtf8).
inline bool validUtf8(std::string_view s) {
  char32_t cp;
  for (std::size_t i = 0; i < s.size();)
    if (!decodeUtf8(s, i, cp)) return false;
  return true;
}

}  // namespace vistrel::win32
