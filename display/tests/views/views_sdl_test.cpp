// The split-screen view used through SDL under a private X server, as a new
// user would, behaves as on the headless desktop: the tiles show their
// pictures, a double click asks for the single tile at the tile's time, the
// wheel zooms and a drag pans.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_home.h"
#include "tests/support/xvfb.h"

namespace views_sdl_test {

TEST(ViewsSdl, TilesWheelDragAndDoubleClickThroughSdlAsHeadless) {
  vistrel::test::TempHome home;
  const std::string probe = vistrel::test::testProgram("views_sdl_probe");
  const auto headless = vistrel::test::runLines("VISTREL_DESKTOP=headless " + probe);
  EXPECT_EQ(headless, (std::vector<std::string>{"tile 0 ok", "tile 1 ok", "tile 2 ok", "tile 3 ok",
                                                "layout 2 1700000002", "zoom 140", "pan 20"}));
  if (!vistrel::test::onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  vistrel::test::Xvfb x;
  std::string why;
  ASSERT_TRUE(x.start(1280, 1024, why)) << why;
  const auto sdl = vistrel::test::runLines("DISPLAY=" + x.display() +
                                           " VISTREL_DESKTOP=sdl VISTREL_SCREEN=1280x1024x32 SDL_AUDIODRIVER=dummy " + probe);
  EXPECT_EQ(sdl, headless);
}

}  // namespace views_sdl_test
