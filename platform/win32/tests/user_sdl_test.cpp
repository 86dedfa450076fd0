// A window on the SDL desktop under a private X server: it is painted onto
// the screen, and a click pushed through SDL reaches it as WM_LBUTTONDOWN and
// WM_LBUTTONUP at the right client point.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_home.h"
#include "xvfb.h"

namespace user_sdl_test {

namespace {

using vistrel::test::runLines;

}  // namespace

TEST(UserSdl, ClickThroughSdlReachesTheWindow) {
  if (!vistrel::test::onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  vistrel::test::TempHome home;
  vistrel::test::Xvfb x;
  std::string why;
  ASSERT_TRUE(x.start(1280, 1024, why)) << why;
  const std::string command = "DISPLAY=" + x.display() + " VISTREL_DESKTOP=sdl VISTREL_SCREEN=1280x1024x32" +
                              " SDL_AUDIODRIVER=dummy " + vistrel::test::testProgram("user_sdl_click");
  std::vector<std::string> lines = runLines(command);
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  const std::vector<std::string> expected = {"painted 1", "pixel 2080c0", "msg down 200 150", "msg up 200 150"};
  EXPECT_EQ(lines, expected) << all;
}

}  // namespace user_sdl_test
