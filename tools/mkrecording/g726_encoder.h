// G.726 32 kbit/s encoder: for each sample it picks the code whose decoded
// value comes nearest, running the platform's G.726 decoder as the
// encoder's own reconstruction, so encoder and any conforming decoder stay
// in step. Codes are packed least significant bit first, two to a byte.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace mkrec {

class G726Encoder {
 public:
  G726Encoder();
  ~G726Encoder();
  // Encodes `pcm` (an even count of samples); the stream continues from the
  // previous call.
  void Encode(const std::vector<std::int16_t>& pcm, std::vector<std::uint8_t>* codes);

 private:
  std::unique_ptr<std::uint8_t[]> state_, trial_;
  unsigned stateSize_ = 0;
};

}  // namespace mkrec
