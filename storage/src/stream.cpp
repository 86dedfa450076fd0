/*
 * Moves raw bytes and fixed-width integers through streams. The put and get functions work on any
 * Stream by passing one to four bytes to its write or read, while MemoryStream serves a fixed
 * buffer and checks the room before it touches data or position, so a refused call changes
 * nothing.
 */
#include "orno/stream.h"

#include <cstring>

#include "le_fields.h"

namespace Orno {

bool Stream::writeZeros(std::uint32_t count) {
  const std::uint8_t zero = 0;
  // When a write fails midway, the zeros before it have already gone out.
  for (std::uint32_t i = 0; i < count; ++i)
    if (!write(&zero, 1)) return false;
  return true;
}

bool MemoryStream::seek(std::uint32_t position) {
  // The end itself is a valid position: with capacity 16, seek(16) succeeds and seek(17) fails.
  if (position > capacity_) return false;
  position_ = position;
  return true;
}

bool MemoryStream::skip(std::uint32_t count) {
  if (!fits(count)) return false;
  position_ += count;
  return true;
}

bool MemoryStream::read(void* buffer, std::uint32_t length) {
  if (!fits(length)) return false;
  // memcpy must not get a null pointer, even for zero bytes.
  if (length) std::memcpy(buffer, buffer_ + position_, length);
  position_ += length;
  return true;
}

bool MemoryStream::write(const void* buffer, std::uint32_t length) {
  if (!fits(length)) return false;
  if (length) std::memcpy(buffer_ + position_, buffer, length);
  position_ += length;
  return true;
}

bool MemoryStream::writeZeros(std::uint32_t count) {
  if (!fits(count)) return false;
  if (count) std::memset(buffer_ + position_, 0, count);
  position_ += count;
  return true;
}

bool putU8(Stream& stream, std::uint8_t value) { return stream.write(&value, 1); }

bool putU16(Stream& stream, std::uint16_t value) {
  std::uint8_t b[2];
  le_put16(b, value);
  return stream.write(b, 2);
}

bool putU32(Stream& stream, std::uint32_t value) {
  std::uint8_t b[4];
  le_put32(b, value);
  return stream.write(b, 4);
}

bool getU8(Stream& stream, std::uint8_t& value) { return stream.read(&value, 1); }

bool getU16(Stream& stream, std::uint16_t& value) {
  std::uint8_t b[2];
  // On failure the caller's value stays untouched.
  if (!stream.read(b, 2)) return false;
  value = le_get16(b);
  return true;
}

bool getU32(Stream& stream, std::uint32_t& value) {
  std::uint8_t b[4];
  if (!stream.read(b, 4)) return false;
  value = le_get32(b);
  return true;
}

}  // namespace Orno
