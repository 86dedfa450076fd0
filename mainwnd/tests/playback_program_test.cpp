// The program started headless on the demo recording and driven from
// outside as a user would: LOCAL opens the recorder disk, the newest
// recorded day is chosen and its last image's time is shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "desk_program.h"
#include "program_desk.h"

namespace playback_program_test {

namespace fs = std::filesystem;
using program_test::mainWindowOrigin;
using program_test::Shot;
using program_test::slurp;

// The skin places LOCAL, the main clock and the time table's clock at fixed
// points of the main window: points relative to its top-left corner.
TEST(PlaybackProgram, LocalOpensTheNewestDayAtItsLastImage) {
  const std::string drive = std::string(VISTREL_BIN_DIR) + "/../demo/drive_c";
  ASSERT_TRUE(fs::exists(drive)) << "the demo recording is made by the build";
  // The demo recording was made in UTC: its days are UTC days.
  vistrel::test::DeskProgram program(std::string(VISTREL_BIN_DIR) + "/Vistrel", {},
                                     {"VISTREL_DRIVE_C=" + drive, "TZ=UTC"});
  ASSERT_TRUE(program.waitForWindow("Vistrel", 20000)) << slurp(program.file("program.err"));
  int left = 0, top = 0;
  ASSERT_TRUE(mainWindowOrigin(program, left, top));

  struct Area {
    const char* what;
    int left, top, right, bottom;
  };
  const Area clocks[] = {{"main clock", 800, 190, 960, 224}, {"time table clock", 60, 597, 160, 621}};
  ASSERT_EQ(program.desk({"click", std::to_string(left + 807), std::to_string(top + 361)}).code, 0);
  // The program reads the recording's information behind its wait box
  // first, which takes a busy machine a while.
  ASSERT_TRUE(program_test::waitForWorkingWindowToGo(program)) << "the program stays reading";
  // Both clocks come to show the time of the newest day's last image.
  Shot shot;
  auto shows = [&](const Area& a) { return shot.colours(left + a.left, top + a.top, left + a.right, top + a.bottom) >= 3; };
  // The picture itself reaches the screen: the video area's middle holds the
  // camera's hue, not the black of an empty view.
  const int viewX = left + 363, viewY = top + 290;
  auto pictureShown = [&] { return viewX < shot.width && viewY < shot.height && shot.rgb[viewY * shot.width + viewX] != 0; };
  const bool shown = vistrel::test::eventually(
      [&] {
        if (program.desk({"shot", program.file("shot.png")}).code != 0 || !shot.load(program.file("shot.png")))
          return false;
        for (const Area& a : clocks)
          if (!shows(a)) return false;
        return pictureShown();
      },
      std::chrono::seconds(15));
  for (const Area& a : clocks) {
    SCOPED_TRACE(a.what);
    EXPECT_TRUE(shows(a)) << shot.colours(left + a.left, top + a.top, left + a.right, top + a.bottom);
  }
  EXPECT_TRUE(pictureShown()) << "the video area stays black";
  EXPECT_TRUE(shown) << slurp(program.file("program.err"));
  EXPECT_TRUE(program.running());
}

}  // namespace playback_program_test
