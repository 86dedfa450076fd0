// The program started headless on a recorder disk of two banks whose first
// bank's index has random bytes over its first 64 KiB: LOCAL tells the user
// which bank is damaged, and the newest day, whose last minutes the good
// bank holds, still shows its last picture; FIRST goes to the first picture
// of the good bank's part of the day and PLAY plays on from there. A bank
// whose data file was cut short is named the same way. Every
// picture carries its time (mkrecording --stamp on), so a screenshot tells
// which picture is shown.
#include <gtest/gtest.h>

#include <array>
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
// The newest day opens at its last picture (30 a second for 20 minutes), in
// tenths of a second after the day's recording began.
constexpr long kLastPicture = 11999;

// Two cameras at 30 pictures a second for 20 minutes on each of two days:
// more entries than one bank's index holds, so the second day ends in a
// second bank.
void makeTwoDays(const vistrel::test::TempHome& work, const fs::path& drive) {
  fs::create_directories(drive);
  const std::string make = std::string(VISTREL_BIN_DIR) + "/mkrecording";
  ASSERT_EQ(std::system(("VISTREL_HOME='" + std::string(work.path()) + "/home' VISTREL_DRIVE_C='" + drive.string() +
                         "' TZ=UTC " + make + " --drive C --cameras 2 --size 176x144 --fps 30 --gop 30 --stamp on" +
                         " --clip " + std::to_string(kFirstDay) + ",1200 --clip " + std::to_string(kSecondDay) +
                         ",1200 --site Lab > /dev/null 2>&1")
                            .c_str()),
            0);
  ASSERT_TRUE(fs::exists(drive / "KTBANK" / "00001.iix")) << "the recording needs a second bank";
}

// The program on the drive, LOCAL pressed.
class OnTheDisk {
 public:
  explicit OnTheDisk(const fs::path& drive)
      : program_(std::string(VISTREL_BIN_DIR) + "/Vistrel", {},
                 {"VISTREL_DRIVE_C=" + drive.string(), "TZ=UTC", "VISTREL_DEBUG=1"}) {}
  // Empty once LOCAL is pressed, else what went wrong.
  std::string pressLocal() {
    if (!program_.waitForWindow("Vistrel", 20000)) return "no main window\n" + err();
    if (!program_test::waitForSplashToGo(program_)) return "the splash stays";
    main_ = program_test::shownHandle(program_, "Vistrel");
    const auto view = program_test::shownControl(program_, main_, kView);
    if (!view) return "no view";
    view_ = {view->r[0], view->r[1], view->r[2], view->r[3]};
    return press(kLocal) ? std::string() : "no LOCAL";
  }
  bool press(int id) {
    const auto button = program_test::shownControl(program_, main_, id);
    return button && program_test::clickMiddle(program_, button->r);
  }
  // The headless desk answers message boxes itself and logs them.
  bool told(const std::string& text) {
    return vistrel::test::eventually([&] { return err().find(text) != std::string::npos; }, std::chrono::seconds(20));
  }
  // What the view shows: the time of its picture, in tenths of a second
  // after the second day's recording began (-1: no stamped picture).
  long shownTime() {
    const long dayStart = static_cast<long>(mkrec::StampValue(std::int64_t{kSecondDay} * 1000));
    const long stamp = program_test::pictureStamp(program_test::screenOf(program_), view_[0], view_[1], view_[2], view_[3]);
    return stamp < 0 ? -1 : (stamp - dayStart + (1L << mkrec::kStampBits)) % (1L << mkrec::kStampBits);
  }
  std::string err() { return slurp(program_.file("program.err")); }
  bool running() { return program_.running(); }

 private:
  vistrel::test::DeskProgram program_;
  std::string main_;
  std::array<int, 4> view_{};
};
}  // namespace

TEST(DamagedIndexProgram, LocalNamesTheDamagedBankAndTheGoodBankStillPlays) {
  vistrel::test::TempHome work;
  const fs::path drive = fs::path(work.path()) / "drive_c";
  makeTwoDays(work, drive);
  if (HasFatalFailure()) return;
  const fs::path index = drive / "KTBANK" / "00000.iix";
  {
    std::mt19937 random(7);  // a fixed seed: the same bytes every run
    std::vector<char> noise(64 * 1024);
    for (char& b : noise) b = static_cast<char>(random());
    std::fstream f(index, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(84);  // past the index head
    f.write(noise.data(), static_cast<std::streamsize>(noise.size()));
  }

  OnTheDisk program(drive);
  ASSERT_EQ(program.pressLocal(), "");
  EXPECT_TRUE(program.told("The recording data is damaged. (Bank 00000)")) << program.err();
  long shown = -1;
  EXPECT_TRUE(vistrel::test::eventually([&] { return (shown = program.shownTime()) == kLastPicture; },
                                        std::chrono::seconds(20)))
      << "the view shows " << shown << "\n" << program.err();

  // FIRST: the day's first picture that can be shown, in the good bank (the
  // day's first minutes lay in the damaged one).
  ASSERT_TRUE(program.press(kFirst));
  EXPECT_TRUE(vistrel::test::eventually([&] { return (shown = program.shownTime()) > 0 && shown < kLastPicture; }))
      << "after FIRST the view shows " << shown << "\n" << program.err();
  const long first = shown;

  // PLAY: the pictures move on from there.
  ASSERT_TRUE(program.press(kPlay));
  long later = -1;
  EXPECT_TRUE(vistrel::test::eventually([&] { return (later = program.shownTime()) > first; }))
      << "the view stays at " << later << " after PLAY from " << first;
  EXPECT_TRUE(vistrel::test::eventually([&] { return program.shownTime() > later; })) << "the view stops at " << later;
  EXPECT_TRUE(program.running());
}

// The second bank's data file cut to half, its index whole: LOCAL tells the
// user that bank 00001 is damaged, and the newest day opens at the last
// picture the cut bank still holds, after every picture of the first bank.
TEST(DamagedIndexProgram, LocalNamesABankCutShortAndShowsWhatItStillHolds) {
  vistrel::test::TempHome work;
  const fs::path drive = fs::path(work.path()) / "drive_c";
  makeTwoDays(work, drive);
  if (HasFatalFailure()) return;
  // The last picture of a bank, in tenths of a second after the second
  // day's recording began, and where its frame lies in the data file: the
  // entries of a bank's index come in time order; the unused end of the
  // index file is zeros.
  auto lastOf = [&](const char* index, std::uint32_t* offset) {
    long last = -1;
    std::ifstream in(drive / "KTBANK" / index, std::ios::binary);
    in.seekg(84);  // past the index head
    std::uint8_t e[16];
    while (in.read(reinterpret_cast<char*>(e), 16)) {
      const std::uint32_t time = e[0] | e[1] << 8 | e[2] << 16 | static_cast<std::uint32_t>(e[3]) << 24;
      if (time == 0) break;
      last = (static_cast<long>(time) - kSecondDay) * 10 + e[15] / 25;
      *offset = e[4] | e[5] << 8 | e[6] << 16 | static_cast<std::uint32_t>(e[7]) << 24;
    }
    return last;
  };
  std::uint32_t offset = 0;
  const long firstBankEnd = lastOf("00000.iix", &offset);
  ASSERT_GT(firstBankEnd, 0) << "the first bank ends on the second day";
  ASSERT_EQ(lastOf("00001.iix", &offset), kLastPicture);
  // The second bank's data cut at half of what it used.
  fs::resize_file(drive / "KTBANK" / "00001.idt", offset / 2);

  OnTheDisk program(drive);
  ASSERT_EQ(program.pressLocal(), "");
  EXPECT_TRUE(program.told("The recording data is damaged. (Bank 00001)")) << program.err();
  long shown = -1;
  EXPECT_TRUE(vistrel::test::eventually([&] { return (shown = program.shownTime()) > firstBankEnd; },
                                        std::chrono::seconds(20)))
      << "the view shows " << shown << ", the first bank ends at " << firstBankEnd << "\n" << program.err();
  EXPECT_LT(shown, kLastPicture);
  EXPECT_TRUE(program.running());
}

}  // namespace damaged_index_program_test
