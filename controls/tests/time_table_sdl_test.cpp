// The time table clicked through SDL under a private X server chooses,
// refuses, plays and scrolls as on the headless desktop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_home.h"
#include "tests/support/xvfb.h"

namespace time_table_sdl_test {

TEST(TimeTableSdl, ClickedThroughSdlAsHeadless) {
  vistrel::test::TempHome home;
  const std::string probe = vistrel::test::testProgram("time_table_sdl_probe");
  const auto headless = vistrel::test::runLines("VISTREL_DESKTOP=headless " + probe);
  // Camera 3 has no recordings: the choice stays on camera 2, which plays
  // again; the record list plays from 06:00 (the day is centred on 10:00) of the shown day.
  EXPECT_EQ(headless, (std::vector<std::string>{"camera 1", "play 10 1709978400", "camera 1", "play 10 1709978400",
                                                "play 10 1709964000", "top 1 1"}));
  if (!vistrel::test::onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  vistrel::test::Xvfb x;
  std::string why;
  ASSERT_TRUE(x.start(1280, 1024, why)) << why;
  const auto sdl = vistrel::test::runLines("DISPLAY=" + x.display() +
                                           " VISTREL_DESKTOP=sdl VISTREL_SCREEN=1280x1024x32 SDL_AUDIODRIVER=dummy " +
                                           probe);
  EXPECT_EQ(sdl, headless);
}

}  // namespace time_table_sdl_test
