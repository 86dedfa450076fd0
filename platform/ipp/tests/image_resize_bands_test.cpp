// The 3-byte resize of a whole region, made a band of rows at a time, gives
// the very bytes of libyuv's whole-image chain (widen, scale, narrow): the
// bands widen every source row they read, up and down and for both kernels.
// The reductions on 3-byte rows run once with the byte-permute column blend
// and once with its plain form, which a machine with the permutes never takes
// on its own.
#include <gtest/gtest.h>

#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <libyuv/scale_argb.h>

#include <random>
#include <vector>

#include "checks.h"
#include "ipp.h"

namespace image_resize_bands_test {

namespace {

using Bytes = std::vector<Ipp8u>;

TEST(IppImageResizeBands, SameBytesAsTheWholeImageChain) {
  const struct {
    int sw, sh, dw, dh, interpolation;
  } cases[] = {
      {352, 288, 264, 216, IPPI_INTER_LINEAR},
      {100, 37, 160, 59, IPPI_INTER_LINEAR},
      {64, 300, 48, 17, IPPI_INTER_LINEAR},
      {40, 20, 90, 333, IPPI_INTER_LINEAR},
      {352, 288, 264, 216, IPPI_INTER_NN},
      {40, 20, 90, 333, IPPI_INTER_NN},
      // Reductions made on the 3-byte rows: blocks of a few pixels for a
      // strong one, a last partial block, an unscaled height, steps of a
      // third or whole numbers (which libyuv takes other roads for).
      {1920, 1200, 1440, 900, IPPI_INTER_LINEAR},
      {1920, 1200, 97, 61, IPPI_INTER_LINEAR},
      {701, 333, 700, 333, IPPI_INTER_LINEAR},
      {99, 40, 33, 30, IPPI_INTER_LINEAR},
      {90, 30, 45, 15, IPPI_INTER_LINEAR},
      {90, 30, 45, 16, IPPI_INTER_LINEAR},
      {5, 300, 3, 299, IPPI_INTER_LINEAR},
      {3000, 3, 31, 2, IPPI_INTER_LINEAR},
  };
  std::mt19937 rng(3);
  for (const bool permutes : {true, false})
    for (const auto &c : cases) {
      SCOPED_TRACE(testing::Message()
                   << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh
                   << " mode " << c.interpolation
                   << (permutes ? "" : ", plain column blend"));
      vistrel::ipp::setAvx512vbmiKernels(permutes);
      Bytes src(3 * c.sw * c.sh);
      for (auto &b : src)
        b = static_cast<Ipp8u>(rng());
      Bytes ours(3 * c.dw * c.dh), wide(4 * c.sw * c.sh),
          scaled(4 * c.dw * c.dh), theirs(ours.size());
      const IppiRect sr{0, 0, c.sw, c.sh}, dr{0, 0, c.dw, c.dh};
      int bytes = 0;
      ASSERT_EQ(ippiResizeGetBufSize(sr, dr, 3, c.interpolation, &bytes),
                ippStsNoErr);
      Bytes buffer(bytes);
      ASSERT_EQ(ippiResizeSqrPixel_8u_C3R(
                    src.data(), {c.sw, c.sh}, 3 * c.sw, sr, ours.data(),
                    3 * c.dw, dr, double(c.dw) / c.sw, double(c.dh) / c.sh, 0,
                    0, c.interpolation, buffer.data()),
                ippStsNoErr);
      vistrel::ipp::setAvx512vbmiKernels(true);
      libyuv::RGB24ToARGB(src.data(), 3 * c.sw, wide.data(), 4 * c.sw, c.sw,
                          c.sh);
      libyuv::ARGBScale(wide.data(), 4 * c.sw, c.sw, c.sh, scaled.data(),
                        4 * c.dw, c.dw, c.dh,
                        c.interpolation == IPPI_INTER_NN
                            ? libyuv::kFilterNone
                            : libyuv::kFilterBilinear);
      libyuv::ARGBToRGB24(scaled.data(), 4 * c.dw, theirs.data(), 3 * c.dw,
                          c.dw, c.dh);
      EXPECT_EQ(ours, theirs);
    }
}

} // namespace

}  // namespace image_resize_bands_test
