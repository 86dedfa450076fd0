// CString members that are not inline, and the string-resource hook.
#include <atomic>
#include <cstring>

#include "afxstr.h"

namespace {

// Implements searching, slicing, editing and trimming on text held in a std::string, with UTF-16
// input converted to UTF-8. Positions, counts and lengths are therefore in bytes, not characters.
// Slicing and editing by position pull bad indexes into range, whereas GetAt and SetAt throw.
// Direct writing goes through GetBuffer and then ReleaseBuffer, which sets the length again.
// Resource strings come from a process-wide loader that must be installed before LoadString can
// succeed.
std::atomic<AFX_STRING_LOADER> g_stringLoader{nullptr};

// Case changes touch ASCII letters alone, whatever the locale, so the bytes of multi-byte UTF-8
// characters are never altered.
char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The white space that Trim removes: blank, tab, CR, LF, vertical tab, form feed.
bool isTrimSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int clampCount(int v) { return v < 0 ? 0 : v; }

}  // namespace

// Returns the previous loader so that a caller can put it back. Installing null makes LoadString
// return FALSE.
AFX_STRING_LOADER AfxSetStringLoader(AFX_STRING_LOADER loader) { return g_stringLoader.exchange(loader); }

// The caller vouches for length readable bytes. They are copied without looking for a terminator,
// so embedded nulls are kept; null text or a length of zero or less gives an empty string.
CString::CString(const char* text, int length) {
  if (text && length > 0) m_str.assign(text, static_cast<std::size_t>(length));
}

CString::CString(const char16_t* text) {
  if (text) {
    std::size_t n = 0;
    while (text[n]) ++n;
    // n counts UTF-16 units; the length in bytes can be larger.
    m_str = vistrel::mfc::utf16ToUtf8(text, n);
  }
}

CString::CString(const char16_t* text, int length) {
  if (text && length > 0) m_str = vistrel::mfc::utf16ToUtf8(text, static_cast<std::size_t>(length));
}

void CString::Append(const char* text, int length) {
  if (text && length > 0) m_str.append(text, static_cast<std::size_t>(length));
}

char CString::GetAt(int index) const {
  // An index equal to the length is refused too, so the terminator cannot be read or, in SetAt,
  // overwritten.
  if (index < 0 || index >= GetLength()) AfxThrowInvalidArgException();
  return m_str[static_cast<std::size_t>(index)];
}

void CString::SetAt(int index, char ch) {
  if (index < 0 || index >= GetLength()) AfxThrowInvalidArgException();
  m_str[static_cast<std::size_t>(index)] = ch;
}

// Orders by byte value and reduces the result to -1, 0 or 1. Null text counts as empty, and the
// comparison ends at the first null byte.
int CString::Compare(const char* text) const {
  int r = std::strcmp(m_str.c_str(), text ? text : "");
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(const char* text) const {
  const unsigned char* a = reinterpret_cast<const unsigned char*>(m_str.c_str());
  const unsigned char* b = reinterpret_cast<const unsigned char*>(text ? text : "");
  for (;; ++a, ++b) {
    // Folding to lower case decides how letters sort against the signs between the two cases: '_'
    // comes before 'A' here, though its code is higher. The unsigned type puts bytes from 0x80 up
    // after ASCII.
    unsigned char ca = static_cast<unsigned char>(asciiLower(static_cast<char>(*a)));
    unsigned char cb = static_cast<unsigned char>(asciiLower(static_cast<char>(*b)));
    if (ca != cb) return ca < cb ? -1 : 1;
    // Both bytes are equal at this point, so one test covers the end of both strings.
    if (ca == 0) return 0;
  }
}

CString CString::Left(int count) const {
  count = clampCount(count);
  if (count >= GetLength()) return *this;
  return CString(m_str.data(), count);
}

CString CString::Right(int count) const {
  count = clampCount(count);
  if (count >= GetLength()) return *this;
  return CString(m_str.data() + (m_str.size() - static_cast<std::size_t>(count)), count);
}

// A start past the end makes the count negative, which the other overload turns into 0.
CString CString::Mid(int first) const { return Mid(first, GetLength() - clampCount(first)); }

CString CString::Mid(int first, int count) const {
  first = clampCount(first);
  count = clampCount(count);
  const int len = GetLength();
  // first is limited before count, so len - first cannot be negative. For "abcde", Mid(3, 10)
  // takes 2 bytes and gives "de".
  if (first > len) first = len;
  if (count > len - first) count = len - first;
  return CString(m_str.data() + first, count);
}

CString CString::SpanIncluding(const char* charSet) const {
  return Left(static_cast<int>(std::strspn(m_str.c_str(), charSet ? charSet : "")));
}

// A null set stops at nothing, so the whole text is returned, while SpanIncluding with a null set
// returns an empty string.
CString CString::SpanExcluding(const char* charSet) const {
  return Left(static_cast<int>(std::strcspn(m_str.c_str(), charSet ? charSet : "")));
}

int CString::Find(char ch, int start) const {
  if (start < 0) start = 0;
  if (start >= GetLength()) return -1;
  std::size_t p = m_str.find(ch, static_cast<std::size_t>(start));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char* sub, int start) const {
  if (!sub) return -1;
  if (start < 0) start = 0;
  // A start equal to the length is allowed here, unlike in the search for a single character, so
  // empty text is found at the very end.
  if (start > GetLength()) return -1;
  std::size_t p = m_str.find(sub, static_cast<std::size_t>(start));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char ch) const {
  std::size_t p = m_str.rfind(ch);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const char* charSet) const {
  if (!charSet || !*charSet) return -1;
  std::size_t p = m_str.find_first_of(charSet);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Replace(char oldCh, char newCh) {
  int n = 0;
  // Equal characters report 0 replacements even if the character occurs.
  if (oldCh == newCh) return 0;
  for (char& c : m_str)
    if (c == oldCh) {
      c = newCh;
      ++n;
    }
  return n;
}

int CString::Replace(const char* oldText, const char* newText) {
  // Empty text would match everywhere without moving pos forward, and the loop below would not
  // end.
  if (!oldText || !*oldText) return 0;
  const std::string_view from(oldText);
  const std::string_view to(newText ? newText : "");
  std::string out;
  int n = 0;
  std::size_t pos = 0;
  for (;;) {
    // The search resumes behind each match, so matches do not overlap and inserted text is not
    // searched: replacing "aa" by "b" in "aaa" gives "ba" and returns 1.
    std::size_t hit = m_str.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(m_str, pos, hit - pos);
    out.append(to);
    pos = hit + from.size();
    ++n;
  }
  if (n) {
    out.append(m_str, pos, std::string::npos);
    // The string changes only here, so both arguments may point into its own text during the loop.
    m_str.swap(out);
  }
  return n;
}

int CString::Remove(char ch) {
  std::size_t before = m_str.size();
  std::erase(m_str, ch);
  return static_cast<int>(before - m_str.size());
}

// An index past the end appends. The result is the new length, not the position.
int CString::Insert(int index, char ch) {
  index = clampCount(index);
  if (index > GetLength()) index = GetLength();
  m_str.insert(static_cast<std::size_t>(index), 1, ch);
  return GetLength();
}

int CString::Insert(int index, const char* text) {
  index = clampCount(index);
  if (index > GetLength()) index = GetLength();
  if (text) m_str.insert(static_cast<std::size_t>(index), text);
  return GetLength();
}

int CString::Delete(int index, int count) {
  index = clampCount(index);
  count = clampCount(count);
  if (index < GetLength()) {
    // Comparing with the remaining length avoids the sum index + count, which could overflow.
    // Delete(4, 10) on "abcdef" removes 2 bytes.
    if (count > GetLength() - index) count = GetLength() - index;
    m_str.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
  }
  return GetLength();
}

CString& CString::TrimLeft() {
  std::size_t i = 0;
  while (i < m_str.size() && isTrimSpace(m_str[i])) ++i;
  m_str.erase(0, i);
  return *this;
}

CString& CString::TrimLeft(char target) {
  std::size_t i = 0;
  while (i < m_str.size() && m_str[i] == target) ++i;
  m_str.erase(0, i);
  return *this;
}

CString& CString::TrimLeft(const char* targets) {
  if (!targets || !*targets) return *this;
  std::size_t i = m_str.find_first_not_of(targets);
  // No position found means that the whole text consists of target characters, so all of it goes.
  m_str.erase(0, i == std::string::npos ? m_str.size() : i);
  return *this;
}

CString& CString::TrimRight() {
  std::size_t n = m_str.size();
  while (n > 0 && isTrimSpace(m_str[n - 1])) --n;
  m_str.resize(n);
  return *this;
}

CString& CString::TrimRight(char target) {
  std::size_t n = m_str.size();
  while (n > 0 && m_str[n - 1] == target) --n;
  m_str.resize(n);
  return *this;
}

CString& CString::TrimRight(const char* targets) {
  if (!targets || !*targets) return *this;
  std::size_t i = m_str.find_last_not_of(targets);
  // The last byte to keep is at i, hence the length i + 1; if there is none, the string becomes
  // empty.
  m_str.resize(i == std::string::npos ? 0 : i + 1);
  return *this;
}

// With the right end cut first, fewer bytes have to move when the left end is erased.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char target) { return TrimRight(target).TrimLeft(target); }
CString& CString::Trim(const char* targets) { return TrimRight(targets).TrimLeft(targets); }

CString& CString::MakeUpper() {
  for (char& c : m_str) c = asciiUpper(c);
  return *this;
}

CString& CString::MakeLower() {
  for (char& c : m_str) c = asciiLower(c);
  return *this;
}

// Growth is filled with null bytes that count in GetLength until ReleaseBuffer trims them. The
// pointer holds only until the string is next changed.
char* CString::GetBuffer(int minLength) {
  if (minLength > GetLength()) m_str.resize(static_cast<std::size_t>(minLength), '\0');
  return m_str.data();
}

// A negative length means up to the first null byte. The string is only ever shortened here; a
// larger length has no effect.
void CString::ReleaseBuffer(int newLength) {
  std::size_t n = newLength < 0 ? std::strlen(m_str.c_str()) : static_cast<std::size_t>(newLength);
  if (n < m_str.size()) m_str.resize(n);
}

// Sets the length exactly, so unlike GetBuffer it can also cut the text.
char* CString::GetBufferSetLength(int length) {
  m_str.resize(static_cast<std::size_t>(clampCount(length)), '\0');
  return m_str.data();
}

BOOL CString::LoadString(UINT id) {
  // One load into a local ensures that the pointer tested is the one called, even if another
  // thread swaps the loader in between.
  AFX_STRING_LOADER loader = g_stringLoader.load();
  if (!loader) return FALSE;
  // The loader fills a separate string, so a failed load leaves the current text as it was.
  CString text;
  if (!loader(id, text)) return FALSE;
  *this = std::move(text);
  return TRUE;
}
