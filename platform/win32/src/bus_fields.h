// Little-endian fields of the desktop bus's formats, written and read one
// byte at a time (internal to platform/win32).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vistrel::win32::bus::fields {

template <class T>
void put(std::uint8_t* at, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) at[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
}

template <class T>
T get(const std::uint8_t* at) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<std::uint64_t>(at[i]) << (8 * i);
  return static_cast<T>(v);
}

}  // namespace vistrel::win32::bus::fields
