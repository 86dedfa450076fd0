/* Little-endian fields: every stored and wire format of the tree reads and
 * writes its integers through these, one byte at a time, so that the bytes
 * do not depend on the machine's own order or on alignment.
 *
 * Usable from C and C++. The pointers need no alignment; a get reads exactly
 * the field's bytes and a put writes exactly them. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
#define LE_FIELDS_INLINE inline
#else
#define LE_FIELDS_INLINE static inline
#endif

LE_FIELDS_INLINE uint16_t le_get16(const void* at) {
  const unsigned char* p = (const unsigned char*)at;
  return (uint16_t)(p[0] | (unsigned)p[1] << 8);
}

LE_FIELDS_INLINE uint32_t le_get32(const void* at) {
  const unsigned char* p = (const unsigned char*)at;
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

LE_FIELDS_INLINE uint64_t le_get64(const void* at) {
  const unsigned char* p = (const unsigned char*)at;
  return (uint64_t)le_get32(p) | (uint64_t)le_get32(p + 4) << 32;
}

LE_FIELDS_INLINE void le_put16(void* at, uint16_t value) {
  unsigned char* p = (unsigned char*)at;
  p[0] = (unsigned char)value;
  p[1] = (unsigned char)(value >> 8);
}

LE_FIELDS_INLINE void le_put32(void* at, uint32_t value) {
  unsigned char* p = (unsigned char*)at;
  p[0] = (unsigned char)value;
  p[1] = (unsigned char)(value >> 8);
  p[2] = (unsigned char)(value >> 16);
  p[3] = (unsigned char)(value >> 24);
}

LE_FIELDS_INLINE void le_put64(void* at, uint64_t value) {
  unsigned char* p = (unsigned char*)at;
  le_put32(p, (uint32_t)value);
  le_put32(p + 4, (uint32_t)(value >> 32));
}

#undef LE_FIELDS_INLINE

#ifdef __cplusplus
#include <type_traits>
#include <vector>

// A field of the size of T (1, 2, 4 or 8 bytes; an integer or enumeration
// type, signed ones in two's complement).
template <class T>
inline T le_get(const void* at) {
  static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "an integer field");
  if constexpr (sizeof(T) == 1) return static_cast<T>(*static_cast<const unsigned char*>(at));
  else if constexpr (sizeof(T) == 2) return static_cast<T>(le_get16(at));
  else if constexpr (sizeof(T) == 4) return static_cast<T>(le_get32(at));
  else {
    static_assert(sizeof(T) == 8, "a field of 1, 2, 4 or 8 bytes");
    return static_cast<T>(le_get64(at));
  }
}

template <class T>
inline void le_put(void* at, T value) {
  static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "an integer field");
  if constexpr (sizeof(T) == 1) *static_cast<unsigned char*>(at) = static_cast<unsigned char>(value);
  else if constexpr (sizeof(T) == 2) le_put16(at, static_cast<uint16_t>(value));
  else if constexpr (sizeof(T) == 4) le_put32(at, static_cast<uint32_t>(value));
  else {
    static_assert(sizeof(T) == 8, "a field of 1, 2, 4 or 8 bytes");
    le_put64(at, static_cast<uint64_t>(value));
  }
}

// Appends a field to the end of a growing byte buffer (a vector of
// unsigned char or of char).
template <class Byte>
inline void le_append16(std::vector<Byte>& out, uint16_t value) {
  out.resize(out.size() + 2);
  le_put16(out.data() + out.size() - 2, value);
}

template <class Byte>
inline void le_append32(std::vector<Byte>& out, uint32_t value) {
  out.resize(out.size() + 4);
  le_put32(out.data() + out.size() - 4, value);
}

template <class Byte>
inline void le_append64(std::vector<Byte>& out, uint64_t value) {
  out.resize(out.size() + 8);
  le_put64(out.data() + out.size() - 8, value);
}
#endif
