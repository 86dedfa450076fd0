// Decoding of compressed AVI video frames with libavcodec into 24-bit
// bottom-up DIB rows (internal to platform/vfw).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vistrel::vfw {

struct DecodedPicture {
  std::int64_t position = -1;
  int width = 0, height = 0;
  std::vector<std::uint8_t> bits;  // bottom-up rows of 24 bits, each padded to 4 bytes
};

class VideoDecoder {
 public:
  struct Format {
    std::uint32_t compression = 0;  // biCompression
    std::uint32_t handler = 0;      // the stream header's fccHandler
    int width = 0, height = 0, bitCount = 0;
    const std::uint8_t* extra = nullptr;  // the format block after its 40-byte header
    std::size_t extraSize = 0;
    const std::uint8_t* palette = nullptr;  // RGBQUADs
    int paletteCount = 0;
  };
  // Null when no decoder knows the format.
  static std::unique_ptr<VideoDecoder> create(const Format& format);
  virtual ~VideoDecoder() = default;

  // Forgets every picture held back; the next packet should be a key frame.
  virtual void reset() = 0;
  // Hands one compressed frame over (false when the decoder refused it).
  virtual bool send(const std::uint8_t* data, std::size_t size, std::int64_t position) = 0;
  // Asks for the pictures still held back (no send after it before reset()).
  virtual void drain() = 0;
  // Takes the next picture out of the decoder; false when there is none
  // now. A picture that could not be converted comes with position -1.
  virtual bool receive(DecodedPicture& out) = 0;
};

// Whether a fourcc names a format we decode (biCompression or handler).
bool decoderKnown(std::uint32_t fourcc);

// Row size of a DIB.
inline std::size_t dibStride(int width, int bitCount) {
  return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32) * 4;
}

}  // namespace vistrel::vfw
