// The Cinepak compressor: pictures cut into strips, each strip coded with
// its own codebooks of 2 x 2 luma blocks with one colour pair (V4, four per
// 4 x 4 block) and of 4 x 4 blocks at half resolution (V1, one per block).
// Strips are coded side by side on a small crew of threads; delta pictures
// leave unchanged 4 x 4 blocks as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vistrel::vfw {

class CinepakEncoder {
 public:
  // The encoder's speed settings.
  struct Settings {
    int strips = 0;          // 0: chosen from the picture's size
    int codebookPasses = 0;  // refining passes over each codebook after its first cut
    int threads = 0;         // 0: the machine's cores
  };

  // Pictures whose sides are multiples of 4 up to a size where every strip
  // still fits its 16-bit length.
  static bool Fits(int width, int height);

  // `quality` 0 to 10000 (above: the default); a key picture every
  // `keyEvery` pictures (0: only the first).
  CinepakEncoder(int width, int height, int keyEvery, std::uint32_t quality, const Settings& settings);
  CinepakEncoder(int width, int height, int keyEvery, std::uint32_t quality)
      : CinepakEncoder(width, height, keyEvery, quality, Settings{}) {}
  ~CinepakEncoder();
  CinepakEncoder(const CinepakEncoder&) = delete;
  CinepakEncoder& operator=(const CinepakEncoder&) = delete;

  // Codes one BGR picture given by its top row and the step between rows;
  // `out` receives the coded picture, the return is true for a key picture.
  bool Encode(const std::uint8_t* top, std::ptrdiff_t step, std::vector<std::uint8_t>& out);

 private:
  struct Strip;
  class Crew;
  int width_, height_, keyEvery_;
  int lambda_;
  int passes_;
  long frames_ = 0;
  std::vector<std::unique_ptr<Strip>> strips_;
  std::unique_ptr<Crew> crew_;
};

}  // namespace vistrel::vfw
