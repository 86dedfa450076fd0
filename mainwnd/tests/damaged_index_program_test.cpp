// The program started headless on a recorder disk of two banks whose first
// bank's index has random bytes over its first 64 KiB: LOCAL tells the user
// which bank is damaged, and the newest day, whose last minutes the good
// bank holds, still shows its last picture; FIRST goes to the first picture
// of the good bank's part of the day and PLAY plays on from there. Every
// picture carries its time (mkrecording --stamp on), so a screenshot tells
// which picture is shown.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "desk_program.h"
#include "program_desk.h"
#include "test_home.h"

namespace damaged_index_program_test {

namespace fs = std::filesystem;
using program_test::slurp;

namespace {
// 2026-12-08 09:00:00 and 2026-12-09 09:00:00 UTC.
constexpr long kFirstDay = 1796720400, kSecondDay = kFirstDay + 86400;
// The main window's LOCAL, PLAY and FIRST, and its picture view.
constexpr int kLocal = 11, kPlay = 64, kFirst = 66, kView = 100;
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
                         "' TZ=UTC " + make + " --drive C --cameras 2 --size 176x144 --fps 30 --gop 30 --stamp on" +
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
  ASSERT_TRUE(program_test::waitForSplashToGo(program));
  const std::string main = program_test::shownHandle(program, "Vistrel");
  const auto view = program_test::shownControl(program, main, kView);
  ASSERT_TRUE(view);
  auto press = [&](int id) {
    const auto button = program_test::shownControl(program, main, id);
    return button && program_test::clickMiddle(program, button->r);
  };
  ASSERT_TRUE(press(kLocal));

  // The headless desk answers message boxes itself and logs them.
  const std::string told = "The recording data is damaged. (Bank 00000)";
  EXPECT_TRUE(vistrel::test::eventually([&] { return slurp(program.file("program.err")).find(told) != std::string::npos; },
                                        std::chrono::seconds(20)))
      << slurp(program.file("program.err"));

  // What the view shows: the time of its picture, in tenths of a second
  // after the second day's recording began (-1: no stamped picture).
  const long dayStart = static_cast<long>(mkrec::StampValue(std::int64_t{kSecondDay} * 1000));
  auto shownTime = [&] {
    const long stamp = program_test::pictureStamp(program_test::screenOf(program), view->r[0], view->r[1], view->r[2],
                                                  view->r[3]);
    return stamp < 0 ? -1 : (stamp - dayStart + (1L << mkrec::kStampBits)) % (1L << mkrec::kStampBits);
  };
  // The newest day opens at its last picture (30 a second for 20 minutes).
  constexpr long kLastPicture = 11999;
  long shown = -1;
  EXPECT_TRUE(vistrel::test::eventually([&] { return (shown = shownTime()) == kLastPicture; }, std::chrono::seconds(20)))
      << "the view shows " << shown << "\n" << slurp(program.file("program.err"));

  // FIRST: the day's first picture that can be shown, in the good bank (the
  // day's first minutes lay in the damaged one).
  ASSERT_TRUE(press(kFirst));
  EXPECT_TRUE(vistrel::test::eventually([&] { return (shown = shownTime()) > 0 && shown < kLastPicture; }))
      << "after FIRST the view shows " << shown << "\n" << slurp(program.file("program.err"));
  const long first = shown;

  // PLAY: the pictures move on from there.
  ASSERT_TRUE(press(kPlay));
  long later = -1;
  EXPECT_TRUE(vistrel::test::eventually([&] { return (later = shownTime()) > first; }))
      << "the view stays at " << later << " after PLAY from " << first;
  EXPECT_TRUE(vistrel::test::eventually([&] { return shownTime() > later; })) << "the view stops at " << later;
  EXPECT_TRUE(program.running());
}

}  // namespace damaged_index_program_test
