// CString: the class library's 8-bit string. Our text is UTF-8, so lengths,
// indexes and counts are in bytes; case changes touch ASCII letters only, so a
// multi-byte character is never split or altered.
//
// Format and AppendFormat take their arguments as a typed list (a variadic
// template), not as C varargs: every argument keeps its real type, so a CString
// can be passed where "%s" expects text, and a conversion never reads more
// bytes than the argument has. The conversions keep the original platform's
// widths: "%d", "%u", "%x" and "%ld"/"%lu"/"%lx" are 32-bit (long is 32-bit
// there), "%I64d"/"%I64u"/"%I64x" and "%lld" are 64-bit, "%hd" 16-bit.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "win32/types.h"

class CString;

namespace vistrel::mfc {

// One argument of a formatted print, with its kind.
struct FormatArg {
  enum class Kind : unsigned char { Signed, Unsigned, Real, Text, Text16, Text32, Pointer };
  Kind kind = Kind::Signed;
  union {
    long long i;
    unsigned long long u;
    double d;
    const char* s;
    const char16_t* s16;
    const wchar_t* s32;
    const void* p;
  };
  FormatArg() : i(0) {}
};

FormatArg textArg(const CString& s);

template <class T>
FormatArg makeFormatArg(const T& value) {
  using D = std::decay_t<T>;
  FormatArg a;
  if constexpr (std::is_same_v<D, CString>) {
    return textArg(value);
  } else if constexpr (std::is_same_v<D, bool>) {
    a.kind = FormatArg::Kind::Unsigned;
    a.u = value ? 1u : 0u;
  } else if constexpr (std::is_enum_v<D>) {
    using U = std::underlying_type_t<D>;
    return makeFormatArg(static_cast<U>(value));
  } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) {
    a.kind = FormatArg::Kind::Signed;
    a.i = static_cast<long long>(value);
  } else if constexpr (std::is_integral_v<D>) {
    a.kind = FormatArg::Kind::Unsigned;
    a.u = static_cast<unsigned long long>(value);
  } else if constexpr (std::is_floating_point_v<D>) {
    a.kind = FormatArg::Kind::Real;
    a.d = static_cast<double>(value);
  } else if constexpr (std::is_null_pointer_v<D>) {
    a.kind = FormatArg::Kind::Pointer;
    a.p = nullptr;
  } else if constexpr (std::is_pointer_v<D>) {
    using P = std::remove_cv_t<std::remove_pointer_t<D>>;
    if constexpr (std::is_same_v<P, char> || std::is_same_v<P, unsigned char> ||
                  std::is_same_v<P, signed char>) {
      a.kind = FormatArg::Kind::Text;
      a.s = reinterpret_cast<const char*>(value);
    } else if constexpr (std::is_same_v<P, char16_t>) {
      a.kind = FormatArg::Kind::Text16;
      a.s16 = value;
    } else if constexpr (std::is_same_v<P, wchar_t>) {
      a.kind = FormatArg::Kind::Text32;
      a.s32 = value;
    } else {
      a.kind = FormatArg::Kind::Pointer;
      a.p = reinterpret_cast<const void*>(value);
    }
  } else if constexpr (std::is_array_v<T>) {
    return makeFormatArg(static_cast<const std::remove_extent_t<T>*>(value));
  } else {
    static_assert(sizeof(T) == 0, "this type cannot be formatted");
  }
  return a;
}

// The printf engine behind CString::Format and TRACE. A conversion without a
// matching argument, or with an argument of another kind (a number for "%s"),
// prints as if the argument were 0 or empty; "%n" writes nothing.
std::string formatText(const char* format, const FormatArg* args, std::size_t count);

template <class... Args>
std::string format(const char* fmt, const Args&... args) {
  std::array<FormatArg, sizeof...(Args)> list{makeFormatArg(args)...};
  return formatText(fmt, list.data(), list.size());
}

// UTF-16 (unpaired surrogates become U+FFFD) and UTF-8 conversions.
std::string utf16ToUtf8(const char16_t* text, std::size_t units);
std::u16string utf8ToUtf16(std::string_view text);

}  // namespace vistrel::mfc

// String-resource loader installed by the resource layer: fills `out` with
// string `id` and returns TRUE, or returns FALSE when there is no such string.
using AFX_STRING_LOADER = BOOL (*)(UINT id, CString& out);
// Installs the loader (null removes it) and returns the previous one.
AFX_STRING_LOADER AfxSetStringLoader(AFX_STRING_LOADER loader);

[[noreturn]] void AfxThrowInvalidArgException();

class CString {
 public:
  CString() = default;
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString(const char* text) : m_str(text ? text : "") {}
  CString(const unsigned char* text) : CString(reinterpret_cast<const char*>(text)) {}
  CString(const char* text, int length);
  CString(char ch, int repeat = 1) : m_str(repeat > 0 ? static_cast<std::size_t>(repeat) : 0u, ch) {}
  // Wide text is converted to UTF-8.
  CString(const char16_t* text);
  CString(const char16_t* text, int length);
  ~CString() = default;

  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(const char* text) {
    m_str.assign(text ? text : "");
    return *this;
  }
  CString& operator=(const unsigned char* text) { return *this = reinterpret_cast<const char*>(text); }
  CString& operator=(char ch) {
    m_str.assign(1, ch);
    return *this;
  }
  CString& operator=(const char16_t* text) { return *this = CString(text); }

  CString& operator+=(const CString& s) {
    m_str += s.m_str;
    return *this;
  }
  CString& operator+=(const char* text) {
    if (text) m_str += text;
    return *this;
  }
  CString& operator+=(char ch) {
    m_str += ch;
    return *this;
  }
  void Append(const char* text) { *this += text; }
  void Append(const char* text, int length);
  void Append(const CString& s) { m_str += s.m_str; }
  void AppendChar(char ch) { m_str += ch; }

  operator const char*() const { return m_str.c_str(); }
  const char* GetString() const { return m_str.c_str(); }
  int GetLength() const { return static_cast<int>(m_str.size()); }
  bool IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }

  // Index checks throw CInvalidArgException.
  char GetAt(int index) const;
  char operator[](int index) const { return GetAt(index); }
  void SetAt(int index, char ch);

  // strcmp order (unsigned bytes); CompareNoCase folds ASCII letters.
  int Compare(const char* text) const;
  int CompareNoCase(const char* text) const;

  CString Left(int count) const;
  CString Right(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString SpanIncluding(const char* charSet) const;
  CString SpanExcluding(const char* charSet) const;

  int Find(char ch, int start = 0) const;
  int Find(const char* sub, int start = 0) const;
  int ReverseFind(char ch) const;
  int FindOneOf(const char* charSet) const;

  int Replace(char oldCh, char newCh);
  int Replace(const char* oldText, const char* newText);
  int Remove(char ch);
  int Insert(int index, char ch);
  int Insert(int index, const char* text);
  int Delete(int index, int count = 1);

  CString& Trim();
  CString& Trim(char target);
  CString& Trim(const char* targets);
  CString& TrimLeft();
  CString& TrimLeft(char target);
  CString& TrimLeft(const char* targets);
  CString& TrimRight();
  CString& TrimRight(char target);
  CString& TrimRight(const char* targets);

  CString& MakeUpper();
  CString& MakeLower();

  // The buffer holds at least minLength bytes plus a terminating NUL; call
  // ReleaseBuffer before any other member. ReleaseBuffer(-1) takes the length
  // up to the first NUL.
  char* GetBuffer(int minLength);
  char* GetBuffer() { return GetBuffer(0); }
  void ReleaseBuffer(int newLength = -1);
  char* GetBufferSetLength(int length);
  void Preallocate(int length) { m_str.reserve(length > 0 ? static_cast<std::size_t>(length) : 0u); }
  void FreeExtra() { m_str.shrink_to_fit(); }

  // Loads a string resource through the installed loader; FALSE (and the
  // string unchanged) when there is no loader or no such string.
  BOOL LoadString(UINT id);

  template <class... Args>
  void Format(const char* fmt, const Args&... args) {
    m_str = vistrel::mfc::format(fmt ? fmt : "", args...);
  }
  // The format is string resource `formatId`; empty when it does not load.
  template <class... Args>
  void Format(UINT formatId, const Args&... args) {
    CString fmt;
    if (fmt.LoadString(formatId))
      Format(fmt.GetString(), args...);
    else
      Empty();
  }
  template <class... Args>
  void AppendFormat(const char* fmt, const Args&... args) {
    m_str += vistrel::mfc::format(fmt ? fmt : "", args...);
  }

  // The text as a standard string (for platform code).
  const std::string& str() const { return m_str; }

  friend CString operator+(const CString& a, const CString& b) {
    CString r(a);
    r += b;
    return r;
  }
  friend CString operator+(const CString& a, const char* b) {
    CString r(a);
    r += b;
    return r;
  }
  friend CString operator+(const char* a, const CString& b) {
    CString r(a);
    r += b;
    return r;
  }
  friend CString operator+(const CString& a, char b) {
    CString r(a);
    r += b;
    return r;
  }
  friend CString operator+(char a, const CString& b) {
    CString r(a);
    r += b;
    return r;
  }

  friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
  friend bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
  friend bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
  friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
  friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
  friend bool operator!=(const char* a, const CString& b) { return !(a == b); }
  friend bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
  friend bool operator<(const CString& a, const char* b) { return a.Compare(b) < 0; }
  friend bool operator<(const char* a, const CString& b) { return b.Compare(a) > 0; }
  friend bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
  friend bool operator>(const CString& a, const char* b) { return a.Compare(b) > 0; }
  friend bool operator>(const char* a, const CString& b) { return b.Compare(a) < 0; }
  friend bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
  friend bool operator<=(const CString& a, const char* b) { return a.Compare(b) <= 0; }
  friend bool operator<=(const char* a, const CString& b) { return b.Compare(a) >= 0; }
  friend bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
  friend bool operator>=(const CString& a, const char* b) { return a.Compare(b) >= 0; }
  friend bool operator>=(const char* a, const CString& b) { return b.Compare(a) <= 0; }

 private:
  std::string m_str;
};

inline vistrel::mfc::FormatArg vistrel::mfc::textArg(const CString& s) {
  FormatArg a;
  a.kind = FormatArg::Kind::Text;
  a.s = s.GetString();
  return a;
}

using CStringA = CString;
