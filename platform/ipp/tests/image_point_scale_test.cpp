// The nearest-neighbour plane scale gives the very bytes of libyuv's
// unfiltered plane scaler, whether its rows gather or take the plain loop:
// reductions and enlargements of arbitrary steps (the tiles' sizes among
// them), odd sizes, a region inside a wider image, and the steps it leaves
// to libyuv (which it must refuse, writing nothing). Rectangles that do not
// map onto each other exactly (a tile's chroma, a cut destination) take the
// resampler, whose one-plane nearest road gathers rows too: it gives the
// bytes its three-channel road computes with the weighted passes.
#include <gtest/gtest.h>

#include <libyuv/scale.h>

#include <random>
#include <vector>

#include "checks.h"

namespace image_point_scale_test {

namespace {

using Bytes = std::vector<Ipp8u>;

TEST(IppImagePointScale, SameBytesAsLibyuvUnfiltered) {
  const struct {
    int sw, sh, dw, dh;
    bool ours;  // false: a step libyuv has its own rows for
  } cases[] = {
      {352, 288, 106, 80, true},  {176, 144, 53, 40, true},   {352, 288, 133, 100, true},
      {352, 288, 160, 120, true}, {176, 144, 320, 240, true}, {352, 288, 704, 576, true},
      {37, 19, 5, 3, true},       {5, 3, 37, 19, true},       {8, 1, 3, 1, true},
      {1920, 1080, 213, 160, true},
      {352, 288, 352, 100, false}, {352, 288, 176, 144, false}, {352, 288, 264, 216, false},
      {352, 288, 88, 72, false},   {64, 64, 24, 24, false},
  };
  std::mt19937 random(7);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
    // The region lies 3 columns in from the left of an image 5 columns
    // wider, and ends at the image's last row, so the last row's gathers
    // would read past the image.
    const int step = c.sw + 5, left = 3;
    Bytes image(static_cast<std::size_t>(step) * (c.sh - 1) + left + c.sw);
    for (auto& b : image) b = static_cast<Ipp8u>(random());
    const Ipp8u* region = image.data() + left;
    Bytes ours(static_cast<std::size_t>(c.dw) * c.dh, 0xA5), theirs(ours.size());
    ASSERT_EQ(vistrel::ipp::scalePlanePoint(region, step, c.sw, c.sh, c.sh - 1, ours.data(), c.dw, c.dw, c.dh), c.ours);
    if (!c.ours) {
      EXPECT_EQ(ours, Bytes(ours.size(), 0xA5)) << "a refused step wrote";
      continue;
    }
    libyuv::ScalePlane(region, step, c.sw, c.sh, theirs.data(), c.dw, c.dw, c.dh, libyuv::kFilterNone);
    ASSERT_EQ(ours, theirs);
  }
}

TEST(IppImagePointScale, ResamplerGatherGivesTheBytesOfTheWeightedPasses) {
  const struct {
    int sw, sh;      // source image
    IppiRect from;   // source region
    IppiSize to;     // destination image
    IppiRect into;   // destination region
    double xf, yf, xShift, yShift;
  } cases[] = {
      // A 133 x 100 tile's chroma: the luma's factors on the halved sizes.
      {176, 144, {0, 0, 176, 144}, {66, 50}, {0, 0, 66, 50}, 133.0 / 352, 100.0 / 288, 0, 0},
      // A destination cut on the left and the top: the shifts move it.
      {352, 288, {0, 0, 352, 288}, {120, 90}, {0, 0, 120, 90}, 133.0 / 352, 100.0 / 288, -7, -5},
      // A source region inside the image, enlarged, reaching its last row.
      {64, 40, {5, 3, 50, 37}, {200, 150}, {0, 0, 200, 150}, 3.3, 3.9, -5 * 3.3 + 0.4, -3 * 3.9 - 0.3},
      // Narrower than a gather's window.
      {12, 9, {0, 0, 12, 9}, {7, 5}, {0, 0, 7, 5}, 0.61, 0.57, 0.2, 0.1},
  };
  std::mt19937 random(11);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.to.width << "x" << c.to.height);
    // The plane ends at its last byte, so a gather past the last row's end
    // would read outside it.
    Bytes plane(static_cast<std::size_t>(c.sw) * c.sh), wide(plane.size() * 3);
    for (std::size_t i = 0; i < plane.size(); ++i)
      wide[3 * i] = wide[3 * i + 1] = wide[3 * i + 2] = plane[i] = static_cast<Ipp8u>(random());
    int size1 = 0, size3 = 0;
    ASSERT_EQ(ippiResizeGetBufSize(c.from, c.into, 1, IPPI_INTER_NN, &size1), ippStsNoErr);
    ASSERT_EQ(ippiResizeGetBufSize(c.from, c.into, 3, IPPI_INTER_NN, &size3), ippStsNoErr);
    Bytes buffer1(static_cast<std::size_t>(size1)), buffer3(static_cast<std::size_t>(size3));
    const std::size_t pixels = static_cast<std::size_t>(c.to.width) * c.to.height;
    Bytes one(pixels, 0xA5), three(pixels * 3, 0xA5);
    ASSERT_EQ(ippiResizeSqrPixel_8u_C1R(plane.data(), {c.sw, c.sh}, c.sw, c.from, one.data(), c.to.width, c.into,
                                        c.xf, c.yf, c.xShift, c.yShift, IPPI_INTER_NN, buffer1.data()),
              ippStsNoErr);
    ASSERT_EQ(ippiResizeSqrPixel_8u_C3R(wide.data(), {c.sw, c.sh}, 3 * c.sw, c.from, three.data(), 3 * c.to.width,
                                        c.into, c.xf, c.yf, c.xShift, c.yShift, IPPI_INTER_NN, buffer3.data()),
              ippStsNoErr);
    Bytes firstChannel(pixels);
    for (std::size_t i = 0; i < pixels; ++i) firstChannel[i] = three[3 * i];
    ASSERT_EQ(one, firstChannel);
    EXPECT_NE(one, Bytes(pixels, 0xA5));
  }
}

}  // namespace

}  // namespace image_point_scale_test
