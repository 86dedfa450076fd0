// Windows sockets' address conversion.
#include "win32/winsock.h"

#include <cstdint>

ULONG inet_addr(const char* text) {
  if (!text || !*text) return INADDR_NONE;
  std::uint64_t parts[4] = {};
  int count = 0;
  const char* p = text;
  for (;;) {
    if (count == 4) return INADDR_NONE;
    std::uint64_t base = 10, v = 0;
    int digits = 0;
    if (*p == '0' && (p[1] == 'x' || p[1] == 'X')) {
      base = 16;
      p += 2;
    } else if (*p == '0') {
      // The 0 is not skipped: it counts as a digit, so a lone "0" is valid.
      base = 8;
    }
    for (;; ++p) {
      int d;
      const char c = *p;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else break;
      if (static_cast<std::uint64_t>(d) >= base) return INADDR_NONE;
      v = v * base + static_cast<std::uint64_t>(d);
      // Checking after each digit keeps the 64-bit product from overflowing.
      if (v > 0xFFFFFFFFu) return INADDR_NONE;
      ++digits;
    }
    // Catches "0x", "1..2" and a trailing dot.
    if (digits == 0) return INADDR_NONE;
    parts[count++] = v;
    if (*p == '.') {
      ++p;
      continue;
    }
    break;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p) return INADDR_NONE;
  // All parts but the last are one byte; the last fills what is left.
  std::uint64_t host = 0;
  for (int i = 0; i < count - 1; ++i) {
    if (parts[i] > 0xFF) return INADDR_NONE;
    host |= parts[i] << (8 * (3 - i));
  }
  const int restBytes = 4 - (count - 1);
  const std::uint64_t last = parts[count - 1];
  // "10.1.258" leaves two bytes, limit 65536, giving 10.1.1.2. A lone number was already held to
  // 32 bits.
  if (restBytes < 4 && last >= (std::uint64_t{1} << (8 * restBytes))) return INADDR_NONE;
  host |= last;
  // Network order: the most significant byte first in memory.
  const auto h = static_cast<std::uint32_t>(host);
  return static_cast<ULONG>(((h >> 24) & 0xFFu) | ((h >> 8) & 0xFF00u) | ((h << 8) & 0xFF0000u) | (h << 24));
}
