// One H.264 stream decoded to 4:2:0 pictures (libavcodec, one thread per
// stream: parallel work comes from decoding several cameras at once).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "frames.h"

namespace vistrel::searchcore::engine {

class H264Decoder {
 public:
  enum class Result { Picture, NoPicture, Error };

  H264Decoder();
  ~H264Decoder();
  H264Decoder(const H264Decoder&) = delete;
  H264Decoder& operator=(const H264Decoder&) = delete;

  // False when libavcodec has no H.264 decoder (nothing decodes then).
  bool ok() const;

  // Decodes one access unit. Picture: `out` holds the decoded picture, in
  // the decoder's own frame (nothing is copied; copies of `out` made before
  // keep the frames they hold).
  // NoPicture: the unit decoded but gave no picture yet. Error: the unit
  // does not decode, or the picture is of a size the engine refuses; the
  // stream goes on from the next unit.
  Result decode(const std::uint8_t* data, std::size_t size, YuvPicture& out);

  // Forgets every reference picture: the next unit should be a key picture.
  // Takes effect with the next unit (which, when it is an IDR picture,
  // drops the references itself).
  void reset();

 private:
  Result decodeUnit(const std::uint8_t* data, std::size_t size, YuvPicture& out);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vistrel::searchcore::engine
