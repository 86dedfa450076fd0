// Bookmarks as an operator uses them, on the program started headless on a
// stamped recording: SELECTOR shows the bookmark panel, ADD marks the
// picture shown under a typed description, and after the picture has moved
// on a click on the bookmark's row brings that picture back. The bookmarks
// file of the machine holds the bookmark once the program has closed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "desk_program.h"
#include "program_desk.h"
#include "tools/mkrecording/content.h"

namespace bookmark_desk_test {

using program_test::ListedControl;
using program_test::Player;

namespace {

constexpr int kPowerCommand = 10, kSelectorCommand = 110;
// The bookmark panel's list and its ADD button.
constexpr int kBookmarkList = 101, kAddCommand = 102;
constexpr std::int64_t kClipStart = 1796634000;  // 2026-12-07 09:00:00 UTC

}  // namespace

TEST(BookmarksOnTheDesk, AMarkedPictureComesBackFromTheListAndStaysInTheFile) {
  program_test::Recording rec("--cameras 2 --clip 2026-12-07T09:00:00,90 --size 352x288 --fps 5 --gop 10");
  ASSERT_TRUE(rec.error.empty()) << rec.error;
  Player p(rec, program_test::kSkin, {}, {"VISTREL_DEBUG=1"});
  vistrel::test::DeskProgram& program = p.program();
  ASSERT_TRUE(p.openLocal()) << p.err();
  // Camera 1's row of the camera list: camera 1 alone at the day's last
  // picture, the clip's end, where play from any time of its last second
  // stands again.
  const auto tile = p.tile(1, 0);
  ASSERT_TRUE(p.click({program_test::kSkin.camList, program_test::kSkin.recList.top + program_test::kRowHeight / 2}));
  ASSERT_TRUE(vistrel::test::eventually([&] { return Player::showsCamera(p.now().shot, tile, 0); })) << p.err();
  const long marked = p.standing(tile);
  ASSERT_GE(marked, 0);
  const std::string main = program_test::shownHandle(program, "Vistrel");
  auto press = [&](const std::string& window, int id) {
    const auto control = program_test::shownControl(program, window, id);
    return control && control->enabled && program_test::clickMiddle(program, control->r);
  };

  // SELECTOR, ADD, a description typed into the prompt.
  ASSERT_TRUE(press(main, kSelectorCommand)) << p.err();
  ASSERT_TRUE(vistrel::test::eventually([&] { return press(main, kAddCommand); })) << p.err();
  ASSERT_TRUE(vistrel::test::eventually([&] { return !program_test::shownHandle(program, "Bookmark").empty(); }))
      << program.desk({"windows"}).out;
  ASSERT_EQ(program.desk({"text", "north quay"}).code, 0);
  ASSERT_EQ(program.desk({"key", "Enter"}).code, 0);
  std::optional<ListedControl> list;
  ASSERT_TRUE(vistrel::test::eventually([&] {
    return (list = program_test::shownControl(program, main, kBookmarkList)) && list->rows.size() == 1;
  })) << (list ? ::testing::PrintToString(list->rows) : "no bookmark list");
  ASSERT_FALSE(list->rows[0].empty());
  // Camera 1 and the time of the picture, to the second.
  EXPECT_EQ(list->rows[0][0].substr(0, 4), " 1  ") << list->rows[0][0];

  // The picture moves elsewhere: a minute back, where it plays from; STOP.
  ASSERT_TRUE(p.pickMinute(0, 1)) << p.err();
  ASSERT_TRUE(p.click(program_test::kStop));
  const long elsewhere = p.standing(tile);
  ASSERT_GE(elsewhere, 0);
  ASSERT_NE(elsewhere, marked);

  // The bookmark's row (six rows fill the list) plays camera 1 alone from
  // the marked second, which stands again at the marked picture.
  const int rowHeight = (list->r[3] - list->r[1]) / 6;
  ASSERT_EQ(program.desk({"click", std::to_string(list->r[0] + 20), std::to_string(list->r[1] + rowHeight / 2)}).code,
            0);
  ASSERT_TRUE(vistrel::test::eventually([&] { return Player::stamp(p.now().shot, tile) != elsewhere; }))
      << "the bookmark does not move the picture";
  EXPECT_EQ(p.standing(tile), marked);
  EXPECT_TRUE(Player::showsCamera(p.now().shot, tile, 0));

  // POWER and the question answered Yes (the headless desktop's answer):
  // the program closes, and its bookmarks file holds the mark.
  ASSERT_TRUE(press(main, kPowerCommand));
  ASSERT_TRUE(vistrel::test::eventually([&] { return !program.running(); }, std::chrono::seconds(20)));
  EXPECT_NE(p.err().find("Do you want to quit Vistrel?"), std::string::npos) << p.err();
  const std::string file = (std::filesystem::path(program.home()) / "ProgramData" / "Vistrel" / "Vistrel.bmk").string();
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  const std::string text = program_test::slurp(file);
  // The local disk's section holds the one entry and its description.
  auto value = [&](const std::string& key) {
    const std::size_t at = text.find("\n" + key + "=");
    if (text.rfind("[Bookmark]", 0) != 0 || at == std::string::npos) return std::string("(none)");
    const std::size_t from = at + key.size() + 2;
    return text.substr(from, text.find_first_of("\r\n", from) - from);
  };
  EXPECT_EQ(value("Count"), "1") << text;
  EXPECT_EQ(value("desc00001"), "north quay") << text;
  int camera = -1;
  long time = 0;
  ASSERT_EQ(std::sscanf(value("00001").c_str(), "%d %ld", &camera, &time), 2) << text;
  EXPECT_EQ(camera, 0);
  // The marked picture's second.
  EXPECT_GE(time, kClipStart);
  const long stamp = static_cast<long>(mkrec::StampValue(time * 1000LL));
  EXPECT_TRUE(marked >= stamp && marked - stamp < 10) << "the file's time " << time << " against the picture's "
                                                      << marked;
}

}  // namespace bookmark_desk_test
