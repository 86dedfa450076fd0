// A button and a slider clicked through SDL under a private X server show
// and report what they do on the headless desktop.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/test_home.h"
#include "tests/support/xvfb.h"

namespace sdl_test {

namespace {

// The thumb moves from 0 to 9 ((101 x 1) / 11) with the click.
const std::vector<std::string> kExpected = {
    "pixel button c80000", "pixel slider-left 1e1e1e", "pixel slider-right 00783c", "command 64",
    "slider 72 1",         "pixel button c80000",      "pixel slider-left 00783c",  "pixel slider-right 1e1e1e",
};

}  // namespace

TEST(ControlsSdl, ButtonAndSliderClickedThroughSdlAsHeadless) {
  vistrel::test::TempHome home;
  const std::string probe = vistrel::test::testProgram("controls_sdl_probe");
  const auto headless = vistrel::test::runLines("VISTREL_DESKTOP=headless " + probe);
  EXPECT_EQ(headless, kExpected);
  if (!vistrel::test::onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  vistrel::test::Xvfb x;
  std::string why;
  ASSERT_TRUE(x.start(1280, 1024, why)) << why;
  const auto sdl = vistrel::test::runLines("DISPLAY=" + x.display() + " VISTREL_DESKTOP=sdl VISTREL_SCREEN=1280x1024x32 SDL_AUDIODRIVER=dummy " +
                            probe);
  EXPECT_EQ(sdl, headless);
}

}  // namespace sdl_test
