// Code-page conversion: every 8-bit page is UTF-8 here, wide text UTF-16.
#include "win32/utf8.h"
#include <cstring>
#include <string>

#include "win32/system.h"

namespace {

// The page numbers both conversions accept. Others are refused with ERROR_INVALID_PARAMETER rather
// than being read as UTF-8.
bool utf8Page(UINT codePage) {
  return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_THREAD_ACP || codePage == CP_UTF8;
}

constexpr char16_t kReplacement = 0xFFFD;

// Decodes UTF-8; an invalid sequence becomes one U+FFFD per maximal invalid
// part (or, when `strict`, fails).
bool decodeUtf8(const unsigned char* s, std::size_t n, bool strict, std::u16string& out) {
  std::string_view text(reinterpret_cast<const char*>(s), n);
  // The loop has no step of its own: the shared decoder moves i forward, and it must do so after
  // an invalid part too, or the loop would not end.
  for (std::size_t i = 0; i < n;) {
    char32_t cp;
    if (!vistrel::win32::decodeUtf8(text, i, cp)) {
      if (strict) return false;
      out += kReplacement;
    } else if (cp >= 0x10000) {
      // Splits a code point above the 16-bit range into a surrogate pair. U+1F600 less 0x10000 is
      // 0xF600; its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return true;
}

void appendUtf8(char32_t cp, std::string& out) { vistrel::win32::appendUtf8(out, cp); }

}  // namespace

UINT GetACP() { return CP_UTF8; }

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR wide, int wideSize) {
  if (!utf8Page(codePage) || !text || bytes == 0 || bytes < -1 || wideSize < 0 || (wideSize > 0 && !wide)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With -1 the NUL is converted and counted as well, so the result is terminated. With an
  // explicit length it is terminated only if the input held the NUL.
  std::size_t n = bytes == -1 ? std::strlen(text) + 1 : static_cast<std::size_t>(bytes);
  std::u16string out;
  if (!decodeUtf8(reinterpret_cast<const unsigned char*>(text), n, (flags & MB_ERR_INVALID_CHARS) != 0, out)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  // A size of 0 asks for the room needed, in UTF-16 units. The text has been fully converted by
  // now, so invalid input under the strict flag fails this query too.
  if (wideSize == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<std::size_t>(wideSize)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(wide, out.data(), out.size() * sizeof(WCHAR));
  return static_cast<int>(out.size());
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR text, int bytes,
                        LPCSTR defaultChar, LPBOOL usedDefault) {
  // The default character and its flag are refused for CP_UTF8 but accepted for the other page
  // numbers, though those produce UTF-8 as well.
  if (!utf8Page(codePage) || !wide || wideLength == 0 || wideLength < -1 || bytes < 0 || (bytes > 0 && !text) ||
      (codePage == CP_UTF8 && (defaultChar || usedDefault))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::size_t n = 0;
  if (wideLength == -1) {
    while (wide[n]) ++n;
    ++n;
  } else {
    n = static_cast<std::size_t>(wideLength);
  }
  if (usedDefault) *usedDefault = FALSE;
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    char32_t c = wide[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
      // Joins a pair back into one code point: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. The extra step of i then passes over the second half.
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A surrogate without its partner fails under the strict flag, becomes U+FFFD for CP_UTF8,
      // and becomes the default character, or '?', for the other pages.
      if (flags & WC_ERR_INVALID_CHARS) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
      }
      if (codePage != CP_UTF8) {
        out += defaultChar && *defaultChar ? *defaultChar : '?';
        if (usedDefault) *usedDefault = TRUE;
        continue;
      }
      c = kReplacement;
    }
    appendUtf8(c, out);
  }
  if (bytes == 0) return static_cast<int>(out.size());
  // The size is checked before the copy, so a buffer that is too small is left untouched.
  if (out.size() > static_cast<std::size_t>(bytes)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(text, out.data(), out.size());
  return static_cast<int>(out.size());
}
