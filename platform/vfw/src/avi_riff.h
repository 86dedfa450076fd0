// The AVI 1.0 RIFF reader: headers, format blocks and where every sample of
// every stream lies (internal to platform/vfw; the writer's merge reads its
// inputs through it too).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vistrel::vfw {

// Random access to the bytes of a file or of a buffer.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  // Exactly `n` bytes at `offset`, or false.
  virtual bool read(std::uint64_t offset, void* out, std::size_t n) const = 0;
};

// Bytes held in memory (not copied: they must outlive the source).
class MemorySource : public ByteSource {
 public:
  MemorySource(const void* data, std::size_t size) : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, void* out, std::size_t n) const override;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// A file opened through the Windows file layer (drive map, sharing).
// Null when it cannot be opened; `shareMode` is CreateFile's.
std::unique_ptr<ByteSource> openFileSource(const char* path, std::uint32_t shareMode);

struct AviSample {
  std::uint64_t offset = 0;  // of the chunk's data
  std::uint32_t size = 0;
  bool key = false;
  bool missing = false;  // the chunk lies (partly) past the end of the file
};

struct AviStreamHeader {
  std::uint32_t type = 0, handler = 0, flags = 0;
  std::uint16_t priority = 0, language = 0;
  std::uint32_t initialFrames = 0, scale = 0, rate = 0, start = 0, length = 0;
  std::uint32_t suggestedBufferSize = 0, quality = 0, sampleSize = 0;
  std::int16_t frame[4] = {};  // left, top, right, bottom
};

struct AviStream {
  bool valid = false;  // its "strh" was read
  AviStreamHeader header;
  std::vector<std::uint8_t> format;  // "strf"
  std::string name;                  // "strn"
  std::vector<AviSample> samples;
};

struct AviContents {
  std::uint32_t microSecPerFrame = 0, flags = 0, totalFrames = 0, width = 0, height = 0;
  std::vector<AviStream> streams;  // in "strl" order: stream n is chunk id "nn.."
  bool indexed = false;            // samples come from "idx1" (key flags known)
};

// Reads the structure of an AVI file. False with a reason for anything that
// is not a readable AVI file (no RIFF "AVI " form, no header list, no
// "movi" list). Cut-short files keep what lies inside them.
bool readAvi(const ByteSource& source, AviContents& out, std::string& why);

constexpr std::uint32_t fourcc(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24;
}

// Stream number of a chunk id such as "00dc" (two hexadecimal digits), or -1.
int chunkStream(std::uint32_t id);

}  // namespace vistrel::vfw
