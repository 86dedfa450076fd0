/*
 * Reads and writes typed values over raw byte copies, reversing their bytes when swap_ is set, and
 * keeps those bytes in a memory buffer that is either owned or borrowed. Reading and writing share
 * one position. A write first makes room, which may move the buffer, then copies and advances; a
 * read never grows it. increment_ serves as both growth unit and ownership mark, so it must change
 * together with buffer_.
 */
#include "z8stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "z8archive.h"

namespace Orno {
namespace {

std::int32_t asBound(std::uint64_t value) {
  return static_cast<std::int32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

// Works on a byte copy, so it serves float and double as well: 0x1234 becomes 0x3412.
template <class T>
T byteSwapped(T value) {
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  std::reverse(bytes, bytes + sizeof(T));
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

}  // namespace

Z8Stream::~Z8Stream() = default;

std::uint8_t Z8Stream::readU8() {
  std::uint8_t v;
  read(&v, 1);
  return v;
}

void Z8Stream::writeU8(std::uint8_t value) { write(&value, 1); }

std::uint16_t Z8Stream::readU16() {
  std::uint16_t v;
  read(&v, 2);
  return swap_ ? byteSwapped(v) : v;
}

void Z8Stream::writeU16(std::uint16_t value) {
  if (swap_) value = byteSwapped(value);
  write(&value, 2);
}

std::uint32_t Z8Stream::readU32() {
  std::uint32_t v;
  read(&v, 4);
  return swap_ ? byteSwapped(v) : v;
}

void Z8Stream::writeU32(std::uint32_t value) {
  if (swap_) value = byteSwapped(value);
  write(&value, 4);
}

std::uint64_t Z8Stream::readU64() {
  std::uint64_t v;
  read(&v, 8);
  return swap_ ? byteSwapped(v) : v;
}

float Z8Stream::readFloat() {
  float v;
  read(&v, 4);
  return swap_ ? byteSwapped(v) : v;
}

double Z8Stream::readDouble() {
  double v;
  read(&v, 8);
  return swap_ ? byteSwapped(v) : v;
}

void Z8Stream::readU16Array(std::uint16_t* target, std::uint32_t count) {
  read(target, static_cast<std::uint32_t>(std::uint64_t{count} * 2));
  if (swap_)
    for (std::uint32_t i = 0; i < count; ++i) target[i] = byteSwapped(target[i]);
}

void Z8Stream::writeU16Array(const std::uint16_t* source, std::uint32_t count) {
  if (!swap_) {
    write(source, static_cast<std::uint32_t>(std::uint64_t{count} * 2));
    return;
  }
  // The source is const and cannot be swapped in place, so each element goes through writeU16,
  // which swaps its own copy.
  for (std::uint32_t i = 0; i < count; ++i) writeU16(source[i]);
}

void Z8Stream::readU32Array(std::uint32_t* target, std::uint32_t count) {
  read(target, static_cast<std::uint32_t>(std::uint64_t{count} * 4));
  if (swap_)
    for (std::uint32_t i = 0; i < count; ++i) target[i] = byteSwapped(target[i]);
}

void Z8Stream::writeU32Array(const std::uint32_t* source, std::uint32_t count) {
  if (!swap_) {
    write(source, static_cast<std::uint32_t>(std::uint64_t{count} * 4));
    return;
  }
  for (std::uint32_t i = 0; i < count; ++i) writeU32(source[i]);
}

std::uint32_t Z8Stream::readCount(std::uint32_t elementSize) {
  const std::uint32_t count = readU32();
  const std::uint32_t left = available();
  // The 64-bit product cannot wrap, so a huge count is caught before the caller makes room for it.
  // With 10 bytes left and elements of 4, a count of 2 passes and 3 throws with bounds [0, 1].
  if (std::uint64_t{count} * elementSize > left)
    throw Z8RangeException(u"Z8Stream::readCount()", 0,
                           static_cast<std::int32_t>(elementSize ? left / elementSize : left) - 1, asBound(count));
  return count;
}

// ---- memory stream ----------------------------------------------------------

Z8MemoryStream::~Z8MemoryStream() { release(); }

void Z8MemoryStream::release() {
  if (increment_ != 0) delete[] buffer_;
  buffer_ = nullptr;
}

void Z8MemoryStream::attach(void* buffer, std::uint32_t capacity, std::uint32_t size) {
  // Comes before increment_ is set to 0; the other way round an owned buffer would leak.
  release();
  buffer_ = static_cast<std::uint8_t*>(buffer);
  capacity_ = capacity;
  size_ = size;
  position_ = 0;
  increment_ = 0;
  growable_ = false;
  maxCapacity_ = 0;
}

void Z8MemoryStream::init(std::uint32_t capacity, bool growable, std::uint32_t maxCapacity) {
  release();
  capacity_ = 0;
  size_ = 0;
  position_ = 0;
  // Everything is zero before the allocation, so a failed one leaves an empty stream.
  increment_ = 0;
  // The growth unit is the initial capacity, so a stream made with 0 has no
  // buffer and can never grow.
  if (capacity != 0) {
    std::uint8_t* fresh = new (std::nothrow) std::uint8_t[capacity];
    if (!fresh) throw Z8BadAllocException(u"Z8MemoryStream::init()", capacity);
    buffer_ = fresh;
    capacity_ = capacity;
    increment_ = capacity;
  }
  growable_ = growable;
  maxCapacity_ = maxCapacity;
}

void Z8MemoryStream::checkCapacity(std::uint64_t required) const {
  if (capacity_ < required)
    throw Z8RangeException(u"MemoryStream", 0, static_cast<std::int32_t>(capacity_) - 1, asBound(required));
}

void Z8MemoryStream::reallocIfNeeded(std::uint64_t required) {
  if (capacity_ >= required) return;
  const auto refuse = [&](std::uint32_t limit) {
    throw Z8RangeException(u"MemoryStream::reallocIfNeeded()", 0, static_cast<std::int32_t>(limit) - 1,
                           asBound(required));
  };
  // Also keeps a zero increment_ out of the division below. refuse throws, so nothing after it
  // runs.
  if (increment_ == 0 || !growable_) refuse(capacity_);
  // Rounds up to whole units, with one to spare on an exact multiple: a unit of 32 gives 64 for 40
  // and 96 for 64. A ceiling of 50 cuts the 64 to 50, enough for 40, while a need of 51 is
  // refused.
  std::uint64_t grown = (required / increment_ + 1) * increment_;
  if (maxCapacity_ != 0 && maxCapacity_ < grown) {
    grown = maxCapacity_;
    if (maxCapacity_ < required) refuse(maxCapacity_);
  }
  if (grown > std::numeric_limits<std::uint32_t>::max()) refuse(capacity_);
  const auto newCapacity = static_cast<std::uint32_t>(grown);
  std::uint8_t* fresh = new (std::nothrow) std::uint8_t[newCapacity];
  if (!fresh) throw Z8BadAllocException(u"Z8MemoryStream::reallocIfNeeded()", newCapacity);
  // The old buffer goes only once the new one is filled, so a failed allocation changes nothing.
  if (buffer_) std::memcpy(fresh, buffer_, capacity_);
  delete[] buffer_;
  buffer_ = fresh;
  capacity_ = newCapacity;
}

void Z8MemoryStream::read(void* target, std::uint32_t count) {
  checkCapacity(std::uint64_t{position_} + count);
  // buffer_ can be null when count is 0, and memcpy must not be given a null pointer.
  if (count) std::memcpy(target, buffer_ + position_, count);
  position_ += count;
}

void Z8MemoryStream::write(const void* source, std::uint32_t count) {
  // Growth frees the old buffer, so source must not point into it, and buffer_ is used only
  // afterwards.
  reallocIfNeeded(std::uint64_t{position_} + count);
  if (count) std::memcpy(buffer_ + position_, source, count);
  advance(count);
}

void Z8MemoryStream::fill(std::uint8_t value, std::uint32_t count) {
  reallocIfNeeded(std::uint64_t{position_} + count);
  if (count) std::memset(buffer_ + position_, value, count);
  advance(count);
}

// Writing over the middle leaves size_ alone: 4 bytes at 2 in a size of 10 give position 6 and
// size 10; at 8 they give 12 and 12.
void Z8MemoryStream::advance(std::uint32_t count) {
  position_ += count;
  size_ = std::max(size_, position_);
}

// The buffer and its capacity stay for reuse.
void Z8MemoryStream::reset() {
  size_ = 0;
  position_ = 0;
}

// Archive form: item 1 the size, item 2 the bytes.
void Z8MemoryStream::writeArchive(Z8Archive& archive) const {
  archive.writeUInt32(1, size_);
  archive.writeBinary(2, buffer_, size_);
}

void Z8MemoryStream::readArchive(Z8Archive& archive) {
  std::uint32_t n = 0;
  archive.readUInt32(1, n);
  // The bytes must be there before the buffer grows for them.
  std::uint8_t type = 0;
  std::uint32_t stored = 0;
  if (n != 0) {
    if (!archive.hasItem(2, &type, &stored) || type != Z8Archive::BINARY || stored != n ||
        archive.stream()->available() < n)
      throw Z8RangeException(u"Z8MemoryStream::readArchive()", 0, static_cast<std::int32_t>(stored) - 1,
                             asBound(n));
  }
  reallocIfNeeded(std::uint64_t{position_} + n);
  if (n) archive.readBinary(2, buffer_, n);
  position_ = 0;
  size_ = n;
}

void Z8MemoryStream::writeStream(Z8Stream& stream) const {
  stream.writeU32(size_);
  stream.write(buffer_, size_);
}

void Z8MemoryStream::readStream(Z8Stream& stream) {
  // Elements are one byte, so readCount holds n to the bytes left and a damaged count throws
  // before the buffer grows.
  const std::uint32_t n = stream.readCount(1);
  reallocIfNeeded(std::uint64_t{position_} + n);
  if (n) stream.read(buffer_, n);
  position_ = 0;
  size_ = n;
}

}  // namespace Orno
