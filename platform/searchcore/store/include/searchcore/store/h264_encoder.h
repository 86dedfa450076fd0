// H.264 encoder for made recordings, over libavcodec's libx264 encoder: one
// access unit in Annex B form per picture, no reordering (the output picture
// is the input picture), a key picture with its parameter sets every `gop`
// pictures and nowhere else.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace searchcore::store {

class H264Encoder {
 public:
  // Null with `error` set when libavcodec has no libx264 encoder or refuses
  // the size (width and height even).
  static std::unique_ptr<H264Encoder> Create(int width, int height, int fps, int gop, std::string* error);
  virtual ~H264Encoder() = default;
  // Encodes one I420 picture (Y plane, then U, then V, rows back to back);
  // `key` says whether the access unit is a key picture.
  virtual bool Encode(const std::uint8_t* i420, std::vector<std::uint8_t>* accessUnit, bool* key) = 0;
};

}  // namespace searchcore::store
