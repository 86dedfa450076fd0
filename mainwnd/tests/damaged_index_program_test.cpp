// The program started headless on a recorder disk of two banks whose first
// bank's index has random bytes over its first 64 KiB: LOCAL tells the user
// which bank is damaged, and the newest day, held by the good bank, still
// shows its picture and plays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "desk_program.h"
#include "program_desk.h"
#include "test_home.h"

namespace fs = std::filesystem;
using program_test::mainWindowOrigin;
using program_test::Shot;
using program_test::slurp;

namespace {
// 2026-12-08 09:00:00 and 2026-12-09 09:00:00 UTC.
constexpr long kFirstDay = 1796720400, kSecondDay = kFirstDay + 86400;
}  // namespace

TEST(DamagedIndexProgram, LocalNamesTheDamagedBankAndTheGoodBankStillPlays) {
  vistrel::test::TempHome work;
  const fs::path drive = fs::path(work.path()) / "drive_c";
  fs::create_directories(drive);
  // Two cameras at 30 pictures a second for 20 minutes on each of two days:
  // more entries than one bank's index holds, so the second day ends in a
  // second bank.
  const std::string make = std::string(VISTREL_BIN_DIR) + "/mkrecording";
  ASSERT_EQ(std::system(("VISTREL_HOME='" + std::string(work.path()) + "/home' VISTREL_DRIVE_C='" + drive.string() +
                         "' TZ=UTC " + make + " --drive C --cameras 2 --size 176x144 --fps 30 --gop 30 --reuse-groups on" +
                         " --clip " + std::to_string(kFirstDay) + ",1200 --clip " + std::to_string(kSecondDay) +
                         ",1200 --site Lab > /dev/null 2>&1")
                            .c_str()),
            0);
  const fs::path index = drive / "KTBANK" / "00000.iix";
  ASSERT_TRUE(fs::exists(drive / "KTBANK" / "00001.iix")) << "the recording needs a second bank";
  {
    std::mt19937 random(7);  // a fixed seed: the same bytes every run
    std::vector<char> noise(64 * 1024);
    for (char& b : noise) b = static_cast<char>(random());
    std::fstream f(index, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(84);  // past the index head
    f.write(noise.data(), static_cast<std::streamsize>(noise.size()));
  }

  vistrel::test::DeskProgram program(std::string(VISTREL_BIN_DIR) + "/Vistrel", {},
                                     {"VISTREL_DRIVE_C=" + drive.string(), "TZ=UTC", "VISTREL_DEBUG=1"});
  ASSERT_TRUE(program.waitForWindow("Vistrel", 20000)) << slurp(program.file("program.err"));
  int left = 0, top = 0;
  ASSERT_TRUE(mainWindowOrigin(program, left, top));
  ASSERT_TRUE(program_test::waitForSplashToGo(program));
  ASSERT_EQ(program.desk({"click", std::to_string(left + 807), std::to_string(top + 361)}).code, 0);

  // The headless desk answers message boxes itself and logs them.
  const std::string told = "The recording data is damaged. (Bank 00000)";
  EXPECT_TRUE(vistrel::test::eventually([&] { return slurp(program.file("program.err")).find(told) != std::string::npos; },
                                        std::chrono::seconds(20)))
      << slurp(program.file("program.err"));

  // The newest day's last picture reaches the screen in a camera's colour,
  // not the black of an empty view (three points, as the moving bar may
  // cover one).
  Shot shot;
  const int viewY = top + 290;
  std::uint32_t seen = 0;
  auto pictureShown = [&] {
    for (int x : {left + 323, left + 363, left + 403}) {
      if (x >= shot.width || viewY >= shot.height) return false;
      seen = shot.rgb[viewY * shot.width + x];
      if (program_test::near(seen, program_test::cameraRgb(0)) || program_test::near(seen, program_test::cameraRgb(1)))
        return true;
    }
    return false;
  };
  const bool shown = vistrel::test::eventually(
      [&] {
        return program.desk({"shot", program.file("shot.png")}).code == 0 && shot.load(program.file("shot.png")) &&
               pictureShown();
      },
      std::chrono::seconds(20));
  EXPECT_TRUE(shown) << "the video area shows " << std::hex << seen << "\n" << slurp(program.file("program.err"));
  EXPECT_TRUE(program.running());
}
