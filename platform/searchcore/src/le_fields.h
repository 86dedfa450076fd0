// Little-endian field access for the core's stored records.
#pragma once

#include <cstdint>

namespace searchcore::le {

// Moves 32-bit values to and from four bytes, lowest first, whatever the host's byte order or the
// pointer's alignment.
inline std::uint32_t get32(const unsigned char* p) {
  // Widened first: a byte of 0x80 or more shifted by 24 would overflow int.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void put32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

}  // namespace searchcore::le
