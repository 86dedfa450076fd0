// The calendar clicked through SDL under a private X server reports the same
// days as on the headless desktop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_home.h"
#include "tests/support/xvfb.h"

namespace calendar_sdl_test {

TEST(CalendarSdl, DaysClickedThroughSdlAsHeadless) {
  vistrel::test::TempHome home;
  const std::string probe = vistrel::test::testProgram("calendar_sdl_probe");
  const auto headless = vistrel::test::runLines("VISTREL_DESKTOP=headless " + probe);
  EXPECT_EQ(headless, (std::vector<std::string>{"goto 2 1236124800", "goto 2 1237507200"}));
  if (!vistrel::test::onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  vistrel::test::Xvfb x;
  std::string why;
  ASSERT_TRUE(x.start(1280, 1024, why)) << why;
  const auto sdl = vistrel::test::runLines("DISPLAY=" + x.display() +
                                           " VISTREL_DESKTOP=sdl VISTREL_SCREEN=1280x1024x32 SDL_AUDIODRIVER=dummy " + probe);
  EXPECT_EQ(sdl, headless);
}

}  // namespace calendar_sdl_test
