// Serialisation streams. Stored integers are little-endian and fields follow
// one another without padding; the put/get helpers below encode them byte by
// byte, whatever the machine's own order.
#pragma once

#include <cstdint>

namespace Orno {

class Stream {
 public:
  Stream(std::uint8_t* buffer, std::uint32_t capacity) : buffer_(buffer), capacity_(capacity) {}
  virtual ~Stream() = default;
  virtual bool seek(std::uint32_t position) = 0;
  virtual bool skip(std::uint32_t count) = 0;
  virtual bool read(void* buffer, std::uint32_t length) = 0;
  virtual bool write(const void* buffer, std::uint32_t length) = 0;
  // Writes `count` single zero bytes through write; false at the first
  // failed write.
  virtual bool writeZeros(std::uint32_t count);

  std::uint32_t position() const { return position_; }
  std::uint32_t capacity() const { return capacity_; }

 protected:
  std::uint8_t* buffer_;
  std::uint32_t capacity_;
  std::uint32_t position_ = 0;
};

// A stream over a caller's buffer of exactly one record's stored size. An
// operation that would pass the capacity fails and moves nothing.
class MemoryStream : public Stream {
 public:
  MemoryStream(std::uint8_t* buffer, std::uint32_t capacity) : Stream(buffer, capacity) {}
  bool seek(std::uint32_t position) override;
  bool skip(std::uint32_t count) override;
  bool read(void* buffer, std::uint32_t length) override;
  bool write(const void* buffer, std::uint32_t length) override;
  bool writeZeros(std::uint32_t count) override;

 private:
  bool fits(std::uint32_t length) const {
    return static_cast<std::uint64_t>(position_) + length <= capacity_;
  }
};

bool putU8(Stream& stream, std::uint8_t value);
bool putU16(Stream& stream, std::uint16_t value);
bool putU32(Stream& stream, std::uint32_t value);
bool getU8(Stream& stream, std::uint8_t& value);
bool getU16(Stream& stream, std::uint16_t& value);
bool getU32(Stream& stream, std::uint32_t& value);

// Sum of a stored record's field widths, for the compile-time size checks.
template <class... Widths>
constexpr std::uint32_t fieldWidths(Widths... widths) {
  return (0u + ... + static_cast<std::uint32_t>(widths));
}

}  // namespace Orno
