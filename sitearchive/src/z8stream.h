// Byte streams: the abstract stream with its typed little-endian operations
// and the memory stream over an owned (growable) or a caller's buffer.
#pragma once

#include <bit>
#include <cstdint>

#include "z8object.h"

namespace Orno {

// The byte order of this machine: 0 little-endian, 1 big-endian.
constexpr std::uint8_t hostByteOrder() { return std::endian::native == std::endian::little ? 0 : 1; }

class Z8Stream : public Z8Object {
 public:
  Z8Stream() : byteOrder_(0), swap_(byteOrder_ != hostByteOrder()) {}
  ~Z8Stream() override;

  virtual bool isOpen() const = 0;
  // Bytes of valid data: the furthest point written.
  virtual std::uint32_t size() const = 0;
  virtual std::uint32_t tell() const = 0;
  // No range test; a bad position shows at the next read or write.
  virtual void seek(std::uint32_t position) = 0;
  virtual void read(void* target, std::uint32_t count) = 0;
  virtual void write(const void* source, std::uint32_t count) = 0;
  virtual void fill(std::uint8_t value, std::uint32_t count) = 0;
  virtual void reset() = 0;
  // Bytes that can still be read from the position on (0 at or past the
  // end). Readers check element counts taken from the input against it
  // before they allocate.
  virtual std::uint32_t available() const = 0;

  std::uint8_t byteOrder() const { return byteOrder_; }
  bool swapped() const { return swap_; }

  std::uint8_t readU8();
  void writeU8(std::uint8_t value);
  void readBytes(void* target, std::uint32_t count) { read(target, count); }
  void writeBytes(const void* source, std::uint32_t count) { write(source, count); }
  std::uint16_t readU16();
  void writeU16(std::uint16_t value);
  std::uint32_t readU32();
  void writeU32(std::uint32_t value);
  std::uint64_t readU64();
  float readFloat();
  double readDouble();
  void readU16Array(std::uint16_t* target, std::uint32_t count);
  void writeU16Array(const std::uint16_t* source, std::uint32_t count);
  void readU32Array(std::uint32_t* target, std::uint32_t count);
  void writeU32Array(const std::uint32_t* source, std::uint32_t count);

  // Reads a 32-bit element count and checks that count elements of
  // `elementSize` bytes follow; Z8RangeException "Z8Stream::readCount()"
  // otherwise (nothing is allocated from a count that the input cannot
  // back).
  std::uint32_t readCount(std::uint32_t elementSize);

 private:
  std::uint8_t byteOrder_;
  bool swap_;
};

class Z8MemoryStream : public Z8Stream {
 public:
  Z8MemoryStream() = default;
  // As attach.
  Z8MemoryStream(void* buffer, std::uint32_t capacity, std::uint32_t size) { attach(buffer, capacity, size); }
  Z8MemoryStream(const Z8MemoryStream&) = delete;
  Z8MemoryStream& operator=(const Z8MemoryStream&) = delete;
  ~Z8MemoryStream() override;

  void writeArchive(Z8Archive& archive) const override;
  void readArchive(Z8Archive& archive) override;
  void writeStream(Z8Stream& stream) const override;
  void readStream(Z8Stream& stream) override;

  bool isOpen() const override { return buffer_ != nullptr; }
  std::uint32_t size() const override { return size_; }
  std::uint32_t tell() const override { return position_; }
  void seek(std::uint32_t position) override { position_ = position; }
  void read(void* target, std::uint32_t count) override;
  void write(const void* source, std::uint32_t count) override;
  void fill(std::uint8_t value, std::uint32_t count) override;
  void reset() override;
  std::uint32_t available() const override { return capacity_ > position_ ? capacity_ - position_ : 0; }
  virtual void advance(std::uint32_t count);

  // Uses the caller's buffer: never grown or freed by the stream.
  void attach(void* buffer, std::uint32_t capacity, std::uint32_t size);
  // A new owned buffer that grows by `capacity` bytes at a time up to
  // `maxCapacity` (0: no limit) when `growable`.
  void init(std::uint32_t capacity, bool growable, std::uint32_t maxCapacity);
  // The bounds are tested without overflow, so `required` is 64 bits wide.
  void reallocIfNeeded(std::uint64_t required);
  void checkCapacity(std::uint64_t required) const;

  std::uint8_t* buffer() const { return buffer_; }
  std::uint32_t capacity() const { return capacity_; }
  bool owned() const { return increment_ != 0; }

 private:
  void release();

  std::uint8_t* buffer_ = nullptr;
  std::uint32_t capacity_ = 0;
  std::uint32_t size_ = 0;
  std::uint32_t position_ = 0;
  std::uint32_t increment_ = 0;
  bool growable_ = false;
  std::uint32_t maxCapacity_ = 0;
};

}  // namespace Orno
