// The nearest-neighbour plane scale gives the very bytes of libyuv's
// unfiltered plane scaler, whether its rows gather or take the plain loop:
// reductions and enlargements of arbitrary steps (the tiles' sizes among
// them), odd sizes, a region inside a wider image, and the steps it leaves
// to libyuv (which it must refuse, writing nothing).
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

}  // namespace

}  // namespace image_point_scale_test
