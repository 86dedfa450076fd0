// Section deletion on a recorder, on the program started headless as an
// edition that deletes sections (Q7 on a recorder of OEM code 2003, as its
// registry says) while the recorder's shell window "Corvel" stands on the
// desktop: LOCAL on a stamped recording of two cameras, SETUP's general page
// offers "Delete Section...", and the dialog deletes one minute of camera 1.
// Afterwards camera 1 plays over that minute without a picture of it, and
// camera 2 still plays it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "program_base/Layout.h"
#include "desk_program.h"
#include "program_desk.h"
#include "test_home.h"
#include "tools/mkrecording/content.h"

namespace section_delete_desk_test {

using program_test::Player;

namespace {

constexpr int kLocalCommand = 11, kSetupCommand = 15, kDeleteSection = 7075;
constexpr int kClock = 42, kView = 100, kCamList = 83, kRecList = 84, kStopCommand = 63, kPlayCommand = 64,
              kFfCommand = 65;
// The deletion dialog's pickers and its Delete button.
constexpr int kFrom = 4105, kTo = 4108, kDelete = 4607;
constexpr std::int64_t kClipStart = 1796634000;  // 2026-12-07 09:00:00 UTC

// The skin of the main window at `main`, whose top-left corner is at
// (left, top), read from its controls: the video view is the largest
// child 100.
program_test::Skin skinOf(const vistrel::test::DeskProgram& program, const std::string& main, int left, int top) {
  program_test::Skin skin{};
  auto area = [&](const std::array<int, 4>& r) { return program_test::Area{r[0] - left, r[1] - top, r[2] - left, r[3] - top}; };
  auto middle = [&](const std::array<int, 4>& r) { return program_test::Point{(r[0] + r[2]) / 2 - left, (r[1] + r[3]) / 2 - top}; };
  long largest = 0;
  for (const auto& c : program_test::listedControls(program, main)) {
    if (!c.visible) continue;
    const long size = static_cast<long>(c.r[2] - c.r[0]) * (c.r[3] - c.r[1]);
    if (c.id == kLocalCommand) skin.local = middle(c.r);
    if (c.id == kClock) skin.mainClock = area(c.r);
    if (c.id == kView && size > largest) largest = size, skin.view = area(c.r);
    if (c.id == kRecList) skin.recList = area(c.r);
    if (c.id == kCamList) skin.camList = middle(c.r).x;
    if (c.id == kPlayCommand) skin.play = middle(c.r);
  }
  return skin;
}

// Where a picture's stamp lies in the clip, in tenths of a second.
long inClip(long stamp) {
  const long first = static_cast<long>(mkrec::StampValue(kClipStart * 1000));
  return stamp < 0 ? -1 : ((stamp - first) % (1L << 20) + (1L << 20)) % (1L << 20);
}

}  // namespace

TEST(SectionDeletionOnTheDesk, ADeletedMinuteNoLongerPlaysAndTheRestStillDoes) {
  // 09:00:00 to 09:02:59, cameras 1 and 2.
  program_test::Recording rec("--cameras 2 --clip 2026-12-07T09:00:00,180 --size 352x288 --fps 5 --gop 10");
  ASSERT_TRUE(rec.error.empty()) << rec.error;
  const std::string machine = rec.scratch.path() + "/machine";
  ASSERT_TRUE(program_test::writeMachineRegistry(machine, "Software\\ORNO\\SearchCore", [](IRegistry& registry) {
    registry.Set("OEMCode", static_cast<DWORD>(2003));
  }));
  vistrel::test::DeskProgram shell(vistrel::test::testProgram("bus_winpeer"),
                                   {"Corvel", "CorvelShell", rec.scratch.path() + "/shell.log"},
                                   {"VISTREL_HOME=" + machine});
  ASSERT_TRUE(shell.waitForWindow("Corvel")) << program_test::slurp(shell.file("program.err"));
  // The Q7 edition, with the branding library it loads.
  program_test::Skin skin{};
  program_test::EditionProgram q7("Q7");
  std::filesystem::create_symlink(std::filesystem::path(VISTREL_BIN_DIR) / "libBrandux.so", q7.folder / "libBrandux.so");
  Player p(rec, skin, q7, {"VISTREL_HOME=" + machine, "VISTREL_DEBUG=1"});
  vistrel::test::DeskProgram& program = p.program();
  auto err = [&] { return program.desk({"windows"}).out + p.err(); };
  ASSERT_TRUE(program.waitForWindow("Vistrel", 20000)) << err();
  const std::string main = program_test::shownHandle(program, "Vistrel");
  int left = 0, top = 0;
  ASSERT_TRUE(program_test::mainWindowOrigin(program, left, top));
  skin = skinOf(program, main, left, top);
  // The edition's record list shows a minute in this many pixels.
  SelectLayout(1);
  const int minute = g_layoutMetrics[layout::kPixelsPerMinute];
  ASSERT_TRUE(p.openLocal()) << err();
  auto press = [&](const std::string& window, int id) {
    const auto control = program_test::shownControl(program, window, id);
    return control && control->enabled && program_test::clickMiddle(program, control->r);
  };
  auto shown = [&](const std::string& title) { return program_test::shownHandle(program, title); };
  // Camera 1 alone in the clip's first minute, standing.
  const auto tile = p.tile(1, 0);
  ASSERT_TRUE(p.pickMinute(0, 2 * minute)) << err();
  ASSERT_TRUE(press(main, kStopCommand));
  ASSERT_LT(inClip(p.standing(tile)), 600);

  // SETUP, "Delete Section..." on the general page.
  ASSERT_TRUE(press(main, kSetupCommand)) << err();
  std::string settings, dialog;
  ASSERT_TRUE(vistrel::test::eventually([&] { return !(settings = shown("Settings")).empty(); })) << err();
  ASSERT_TRUE(vistrel::test::eventually([&] { return press(settings, kDeleteSection); })) << err();
  ASSERT_TRUE(vistrel::test::eventually([&] { return !(dialog = shown("Delete Section")).empty(); })) << err();

  // Both pickers start at the picture's time, 09:00:ss; the section is
  // 09:01:00 to 09:01:59, typed minute and second.
  const struct {
    int picker;
    const char* second;
  } times[] = {{kFrom, "00"}, {kTo, "59"}};
  for (const auto& t : times) {
    ASSERT_TRUE(press(dialog, t.picker));
    for (const char* key : {"Home", "Right"}) ASSERT_EQ(program.desk({"key", key}).code, 0);
    ASSERT_EQ(program.desk({"text", "01"}).code, 0);
    ASSERT_EQ(program.desk({"key", "Right"}).code, 0);
    ASSERT_EQ(program.desk({"text", t.second}).code, 0);
  }
  // Delete; the headless desktop answers the question with Yes. The
  // program then opens the source again.
  ASSERT_TRUE(press(dialog, kDelete));
  ASSERT_TRUE(vistrel::test::eventually([&] { return shown("Delete Section").empty(); })) << err();
  EXPECT_NE(p.err().find("정말로 삭제하시겠습니까?"), std::string::npos) << err();
  // Cancel closes the settings; the refresh has made the main window the
  // active one.
  ASSERT_TRUE(press(settings, IDCANCEL)) << err();
  ASSERT_TRUE(vistrel::test::eventually([&] { return shown("Settings").empty(); })) << err();
  EXPECT_EQ(p.err().find("삭제하지 못하였습니다"), std::string::npos) << err();

  // The record list, its cursor at the day's last minute: camera 1's row
  // is blank in the minute before, camera 2's is not; both rows hold the
  // minute before that.
  {
    const int row = g_layoutMetrics[layout::kRowHeight];
    auto blank = [](std::uint32_t rgb) { return rgb == 0xD6D6D6 || rgb == 0xFFFFFF; };
    int cursor = -1;
    program_test::Shot list;
    auto at = [&](int minutesBack, int camera) {
      return list.at(left + cursor - minutesBack * minute, top + skin.recList.top + camera * row + row / 2);
    };
    // The source opened again shows its day once it has read it: the rows
    // are judged once the minutes that stay recorded are drawn.
    ASSERT_TRUE(vistrel::test::eventually([&] {
      return (cursor = p.cursorX((list = p.now().shot))) >= 0 && !blank(at(1, 1)) && !blank(at(2, 0)) &&
             !blank(at(2, 1));
    })) << err();
    EXPECT_TRUE(blank(at(1, 0))) << std::hex << at(1, 0);
    EXPECT_FALSE(blank(at(1, 1))) << std::hex << at(1, 1);
    EXPECT_FALSE(blank(at(2, 0))) << std::hex << at(2, 0);
    EXPECT_FALSE(blank(at(2, 1))) << std::hex << at(2, 1);
  }

  // Camera 1 from its first minute: fast forward (pressed twice, the faster
  // speed) over the deleted one shows none of its pictures and runs on to
  // the clip's last second, where play ends.
  ASSERT_TRUE(p.pickMinute(0, 2 * minute)) << err();
  std::vector<long> seen;
  ASSERT_TRUE(press(main, kFfCommand));
  ASSERT_TRUE(press(main, kFfCommand));
  EXPECT_TRUE(vistrel::test::eventually(
      [&] {
        const long at = inClip(Player::stamp(p.now().shot, tile));
        if (at >= 0 && (seen.empty() || seen.back() != at)) seen.push_back(at);
        return at >= 1790;
      },
      std::chrono::seconds(90)))
      << "fast forward does not reach the clip's end: " << ::testing::PrintToString(seen);
  // Play has ended once SETUP, which is disabled while pictures play, is
  // enabled again. The last pictures after the one the wait saw may still be
  // showing, and a camera picked meanwhile would only be selected, not
  // shown.
  ASSERT_TRUE(vistrel::test::eventually([&] {
    const auto setup = program_test::shownControl(program, main, kSetupCommand);
    return setup && setup->enabled;
  })) << err();
  for (long at : seen) EXPECT_TRUE(at < 600 || at >= 1200) << "camera 1 shows " << at / 10 << " s into the clip";
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](long at) { return at < 600; }));

  // Camera 2 still has that minute.
  ASSERT_TRUE(p.pickMinute(1, minute)) << err();
  const long at = inClip(Player::stamp(p.now().shot, tile));
  EXPECT_TRUE(at >= 600 && at < 1200) << at;
  EXPECT_TRUE(program.running()) << err();
}

}  // namespace section_delete_desk_test
