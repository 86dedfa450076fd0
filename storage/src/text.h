// Small text helpers shared by the library's sources.
#pragma once

#include <cstddef>
#include <cstring>

namespace Orno::detail {

// Length of `text` up to its NUL, but at most `limit` (reads no byte past
// text[limit - 1]).
inline std::size_t boundedLength(const char* text, std::size_t limit) {
  std::size_t n = 0;
  while (n < limit && text[n] != '\0') ++n;
  return n;
}

// Copies at most `size - 1` characters and always terminates `dest`.
inline void copyCut(char* dest, std::size_t size, const char* source) {
  std::size_t n = source ? boundedLength(source, size - 1) : 0;
  std::memcpy(dest, source ? source : "", n);
  std::memset(dest + n, 0, size - n);
}

}  // namespace Orno::detail
