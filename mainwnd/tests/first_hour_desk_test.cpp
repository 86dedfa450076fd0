// What a new user meets in the first hour, tried on the program started
// headless on the demo recording from a start folder of its own, on a fresh
// machine home.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "desk_program.h"
#include "program_desk.h"
#include "save_desk.h"
#include "win32/gdi.h"

namespace first_hour_desk_test {

namespace fs = std::filesystem;
using program_test::ListedControl;
using program_test::slurp;

namespace {

constexpr int kRemoteCommand = 12, kFullScreenCommand = 47, kPlayPanel = 60, kTimeTable = 80;
constexpr int kBurnBox = 1001;  // Clip Copy's "Write the clip to disc"
// SELECTOR, the bookmark panel's list and its ADD button.
constexpr int kSelectorCommand = 110, kBookmarkList = 101, kAddCommand = 102;

std::string buildFolder() { return fs::path(VISTREL_BIN_DIR).parent_path().string(); }

// The program on the demo recording, started in a start folder of the
// test's own (where it reads "Hubra.cfg"), on a fresh machine home, its
// debugger output (with the messages the headless desktop answers) kept.
struct Demo {
  program_test::StartFolder start;
  std::optional<vistrel::test::DeskProgram> program;
  std::string main;

  // `settings`: the settings file the machine starts with, when given.
  void run(std::vector<std::string> env = {}, const std::string& settings = {}) {
    const std::string machine = start.scratch.path() + "/machine";
    if (!settings.empty()) std::ofstream(program_test::settingsFile(machine)) << settings;
    env.push_back("VISTREL_HOME=" + machine);
    env.push_back("VISTREL_DRIVE_C=" + buildFolder() + "/demo/drive_c");
    env.push_back("VISTREL_DEBUG=1");
    env.push_back("TZ=UTC");
    program.emplace(std::string(VISTREL_BIN_DIR) + "/Vistrel", std::vector<std::string>{}, env);
  }
  bool ready(std::string& why) { return program_test::waitForMainWindow(*program, main, why); }
  // LOCAL, then the wait until the main window's button `id` takes clicks
  // (the day is loaded); empty when it does, else what failed.
  std::string local(int id) {
    int left = 0, top = 0;
    if (!program_test::mainWindowOrigin(*program, left, top)) return "no main window";
    if (program->desk({"click", std::to_string(left + 807), std::to_string(top + 361)}).code != 0) return "LOCAL";
    return program_test::waitForEnabled(*program, id, "the button");
  }
  std::string err() const { return slurp(program->file("program.err")); }
  // The visible child `id` of the main window, or of `window`.
  std::optional<ListedControl> control(int id, const std::string& window = {}) const {
    return program_test::shownControl(*program, window.empty() ? main : window, id);
  }
  bool click(const std::array<int, 4>& r) const { return program_test::clickMiddle(*program, r); }
  bool press(int command) const {
    auto button = control(command);
    return button && click(button->r);
  }
  bool says(const std::string& text) const {
    return vistrel::test::eventually([&] { return err().find(text) != std::string::npos; });
  }
  // SAVE, then the kind of the Save dialog `downs` rows below the still
  // picture, OK.
  std::string save(int downs) {
    int saveX = 0, saveY = 0;
    if (std::string why = program_test::readyToSave(*program, saveX, saveY); !why.empty()) return why;
    if (program->desk({"click", std::to_string(saveX), std::to_string(saveY)}).code != 0) return "SAVE";
    if (!vistrel::test::eventually([&] { return !program_test::shownHandle(*program, "Save").empty(); },
                                   std::chrono::seconds(10)))
      return "no Save dialog: " + program->desk({"windows"}).out;
    for (int i = 0; i < downs; ++i)
      if (program->desk({"key", "Down"}).code != 0) return "Down";
    if (program->desk({"key", "Enter"}).code != 0) return "Enter";
    return {};
  }
};

// The ink of a text: its pixels, and how far right of where it starts its
// last inked column lies (columns from the start, the last one included).
struct Ink {
  int pixels = 0, right = 0;
};

// The ink that `text` has when drawn whole on one line in "MS Sans Serif"
// at `points` (8, the dialogs' face, unless told), as the program draws it:
// dark pixels of black text on white, or with `light` bright pixels of
// white text on black.
Ink inkOfText(const std::string& text, int points = 8, bool light = false) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 800;
  info.bmiHeader.biHeight = -40;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HFONT font = CreateFontA(-MulDiv(points, 96, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0,
                           0, "MS Sans Serif");
  HGDIOBJ oldFont = SelectObject(dc, font);
  RECT all{0, 0, 800, 40};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(light ? BLACK_BRUSH : WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, light ? RGB(255, 255, 255) : RGB(0, 0, 0));
  constexpr int kStart = 4;
  TextOutA(dc, kStart, 4, text.c_str(), static_cast<int>(text.size()));
  Ink ink;
  for (int i = 0; i < 800 * 40; ++i) {
    const std::uint32_t p = static_cast<const std::uint32_t*>(bits)[i];
    if (light ? program_test::bright(p) : (((p >> 16) & 255) < 64 && ((p >> 8) & 255) < 64 && (p & 255) < 64)) {
      ++ink.pixels;
      ink.right = std::max(ink.right, i % 800 - kStart + 1);
    }
  }
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(font);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return ink;
}

// Pixels of the rectangle that differ between two screenshots.
int changedIn(const program_test::Shot& a, const program_test::Shot& b, const std::array<int, 4>& r) {
  const auto pa = a.area(r[0], r[1], r[2], r[3]), pb = b.area(r[0], r[1], r[2], r[3]);
  int n = 0;
  for (std::size_t i = 0; i < pa.size() && i < pb.size(); ++i) n += pa[i] != pb[i];
  return n;
}

// A host path as the program names it: drive Z: is the host's root.
std::string onDriveZ(const fs::path& host) {
  std::string path = "Z:" + host.string();
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

}  // namespace

// The General page's two longest texts are drawn whole (every pixel of ink
// the text has on one line shows in its box, right of the check mark), and
// the day map's date labels, one an hour, end before the next one begins.
TEST(FirstHourOnTheDesk, TextsFitTheirPlaces) {
  Demo demo;
  demo.run();
  std::string why;
  ASSERT_TRUE(demo.ready(why)) << why;
  ASSERT_EQ(demo.local(program_test::kSaveCommand), "");

  // The date row of the day map's time bar: labels "2026-12-10" in light
  // ink, one from each hour's tick (a light square below the hour) on: the
  // two columns before the next tick stay clear of the label before.
  const auto table = demo.control(kTimeTable);
  ASSERT_TRUE(table);
  const std::array<int, 4> dates{table->r[0] + 134, table->r[1] + 12, table->r[0] + 680, table->r[1] + 24};
  const int tickRow = table->r[1] + 38;
  std::vector<int> ticks, runInto;
  ASSERT_TRUE(vistrel::test::eventually([&] {
    const program_test::Shot s = program_test::screenOf(*demo.program);
    ticks.clear();
    runInto.clear();
    for (int x = dates[0]; x < dates[2]; ++x)
      if (program_test::bright(s.at(x, tickRow)) && !program_test::bright(s.at(x - 1, tickRow))) ticks.push_back(x);
    auto inked = [&](int x) {
      for (int y = dates[1]; y < dates[3]; ++y)
        if (program_test::bright(s.at(x, y))) return true;
      return false;
    };
    for (std::size_t i = 1; i < ticks.size(); ++i)
      if (inked(ticks[i] - 1) || inked(ticks[i])) runInto.push_back(ticks[i]);
    return ticks.size() >= 6;
  })) << ticks.size() << " hour ticks";
  EXPECT_TRUE(runInto.empty()) << "the date labels run into the labels of " << runInto.size() << " of "
                               << ticks.size() << " hours";

  ASSERT_TRUE(demo.press(program_test::kSetupCommand));
  std::string settings;
  ASSERT_TRUE(vistrel::test::eventually(
      [&] { return !(settings = program_test::shownHandle(*demo.program, "Settings")).empty(); }))
      << demo.err();
  for (int id : {2520, 10046}) {
    std::optional<ListedControl> box;
    ASSERT_TRUE(vistrel::test::eventually([&] { return (box = demo.control(id, settings)).has_value(); })) << id;
    const int whole = inkOfText(box->text).pixels;
    int shown = 0;
    vistrel::test::eventually([&] {
      shown = program_test::inkIn(program_test::screenOf(*demo.program), {box->r[0] + 15, box->r[1], box->r[2], box->r[3]});
      return shown >= whole;
    });
    EXPECT_GE(shown, whole) << "\"" << box->text << "\" is cut";
  }
}

// A bookmark's row shows its camera, date and time whole: the selected row
// (light text on the highlight) has all the ink its text has drawn whole in
// the rows' face, 11 points, out to the column where that text ends.
TEST(FirstHourOnTheDesk, ABookmarkRowShowsItsTimeWhole) {
  Demo demo;
  demo.run();
  std::string why;
  ASSERT_TRUE(demo.ready(why)) << why;
  ASSERT_EQ(demo.local(program_test::kSaveCommand), "");
  ASSERT_TRUE(demo.press(kSelectorCommand));
  ASSERT_TRUE(vistrel::test::eventually([&] {
    auto add = demo.control(kAddCommand);
    return add && add->enabled && demo.click(add->r);
  })) << demo.err();
  ASSERT_TRUE(vistrel::test::eventually([&] { return !program_test::shownHandle(*demo.program, "Bookmark").empty(); }))
      << demo.program->desk({"windows"}).out;
  ASSERT_EQ(demo.program->desk({"key", "Enter"}).code, 0);
  std::optional<ListedControl> list;
  ASSERT_TRUE(vistrel::test::eventually(
      [&] { return (list = demo.control(kBookmarkList)) && list->rows.size() == 1 && !list->rows[0].empty(); }))
      << (list ? ::testing::PrintToString(list->rows) : "no bookmark list");
  const std::string text = list->rows[0][0];
  ASSERT_NE(text.find(":"), std::string::npos) << text;
  // Six rows fill the list.
  const std::array<int, 4> row{list->r[0], list->r[1], list->r[2], list->r[1] + (list->r[3] - list->r[1]) / 6};
  const Ink whole = inkOfText(text, 11, true);
  Ink shown;
  vistrel::test::eventually([&] {
    const program_test::Shot s = program_test::screenOf(*demo.program);
    shown = {};
    for (int y = row[1]; y < row[3]; ++y)
      for (int x = row[0]; x < row[2]; ++x)
        if (program_test::bright(s.at(x, y))) {
          ++shown.pixels;
          shown.right = std::max(shown.right, x - row[0] + 1);
        }
    return shown.pixels >= whole.pixels && shown.right == whole.right;
  });
  EXPECT_GE(shown.pixels, whole.pixels) << "\"" << text << "\"";
  EXPECT_EQ(shown.right, whole.right) << "\"" << text << "\" ends elsewhere in its row " << row[2] - row[0]
                                      << " pixels wide";
}

// Leaving full screen by a click on the picture gives the controls back as
// they were: nothing of the picture stays painted in the day map's or the
// play panel's place.
TEST(FirstHourOnTheDesk, LeavingFullScreenLeavesNoPicture) {
  Demo demo;
  demo.run();
  std::string why;
  ASSERT_TRUE(demo.ready(why)) << why;
  ASSERT_EQ(demo.local(kFullScreenCommand), "");
  const auto table = demo.control(kTimeTable), panel = demo.control(kPlayPanel), button = demo.control(kFullScreenCommand);
  ASSERT_TRUE(table && panel && button);
  // The window stands still (stopped at the day's last picture) before the
  // switch: two screenshots alike.
  program_test::Shot before;
  ASSERT_TRUE(vistrel::test::eventually([&] {
    before = program_test::screenOf(*demo.program);
    const program_test::Shot again = program_test::screenOf(*demo.program);
    return changedIn(before, again, table->r) == 0 && changedIn(before, again, panel->r) == 0;
  }));
  ASSERT_TRUE(demo.click(button->r));
  ASSERT_TRUE(vistrel::test::eventually([&] { return !demo.control(kTimeTable).has_value(); })) << "full screen";
  int left = 0, top = 0;
  ASSERT_TRUE(program_test::mainWindowOrigin(*demo.program, left, top));
  ASSERT_TRUE(demo.click({left + 400, top + 300, left + 401, top + 301}));  // on the picture
  ASSERT_TRUE(vistrel::test::eventually([&] { return demo.control(kTimeTable).has_value(); })) << "back";
  int changed = 0;
  EXPECT_TRUE(vistrel::test::eventually([&] {
    const program_test::Shot after = program_test::screenOf(*demo.program);
    changed = changedIn(before, after, table->r) + changedIn(before, after, panel->r);
    return changed == 0;
  })) << changed << " pixels of the day map and the play panel differ";
}

// The still's file dialog takes a typed full path, as the system's own file
// dialog does: the picture lands in that folder, not in the folder the
// dialog shows. A path into a disc drive's folder, where nothing is saved,
// keeps the dialog open and says why.
TEST(FirstHourOnTheDesk, StillDialogTakesATypedFullPath) {
  Demo demo;
  const fs::path elsewhere = fs::path(demo.start.scratch.path()) / "elsewhere";
  const fs::path disc = fs::path(demo.start.scratch.path()) / "disc";
  fs::create_directories(elsewhere);
  fs::create_directories(disc);
  demo.run({"VISTREL_DRIVE_G=" + disc.string() + ", cdrom"});
  std::string why;
  ASSERT_TRUE(demo.ready(why)) << why;
  ASSERT_EQ(demo.save(0), "") << demo.err();
  const std::string dialog = "Still picture (JPEG or BMP)";
  ASSERT_TRUE(vistrel::test::eventually([&] { return !program_test::shownHandle(*demo.program, dialog).empty(); },
                                        std::chrono::seconds(10)))
      << demo.program->desk({"windows"}).out << demo.err();

  ASSERT_EQ(demo.program->desk({"text", "G:\\still0.jpg"}).code, 0);
  ASSERT_EQ(demo.program->desk({"key", "Enter"}).code, 0);
  EXPECT_TRUE(demo.says("Files cannot be saved in the folder G:\\.")) << demo.err();
  EXPECT_FALSE(program_test::shownHandle(*demo.program, dialog).empty()) << "the dialog stays open";

  // The name box still holds the refused path: select it and type anew.
  ASSERT_EQ(demo.program->desk({"key", "End"}).code, 0);
  ASSERT_EQ(demo.program->desk({"key", "Shift+Home"}).code, 0);
  ASSERT_EQ(demo.program->desk({"text", onDriveZ(elsewhere / "still1.jpg")}).code, 0);
  ASSERT_EQ(demo.program->desk({"key", "Enter"}).code, 0);
  EXPECT_TRUE(vistrel::test::eventually([&] { return fs::exists(elsewhere / "still1.jpg"); },
                                        std::chrono::seconds(10)))
      << demo.program->desk({"windows"}).out << demo.err();
  EXPECT_TRUE(vistrel::test::eventually([&] { return program_test::shownHandle(*demo.program, dialog).empty(); }));
  EXPECT_TRUE(fs::is_empty(disc));
  EXPECT_TRUE(program_test::findFile({demo.start.folder.string()}, "still1.jpg").empty());
}

// 3,000 random bytes as "Hubra.cfg" are neither form of the site file: REMOTE
// lists no sites from it and says the file is damaged.
TEST(FirstHourOnTheDesk, DamagedSiteFileIsReported) {
  Demo demo;
  {
    std::mt19937 random(56);
    std::ofstream out(demo.start.folder / "Hubra.cfg", std::ios::binary);
    for (int i = 0; i < 3000; ++i) out.put(static_cast<char>(random() & 0xFF));
  }
  // The local drive is not opened at start-up: nothing else takes the
  // source buttons away meanwhile.
  demo.run({}, "[General]\nAutoLoad=0\n");
  std::string why;
  ASSERT_TRUE(demo.ready(why)) << why;
  ASSERT_EQ(program_test::waitForEnabled(*demo.program, kRemoteCommand, "REMOTE"), "");
  ASSERT_TRUE(demo.press(kRemoteCommand));
  EXPECT_TRUE(demo.says("The site file \"Hubra.cfg\" is damaged")) << demo.err();
}

// A fresh machine is installed with the disc writer beside the program as
// its burner, so with a disc drive in the machine map Clip Copy offers to
// write the clip to disc.
TEST(FirstHourOnTheDesk, FreshMachineOffersTheBundledDiscWriter) {
  Demo demo;
  const fs::path image = fs::path(demo.start.scratch.path()) / "disc.iso";
  std::ofstream(image).flush();  // a blank disc
  demo.run({"VISTREL_DRIVE_G=" + image.string() + ", cdrom"});
  std::string why;
  ASSERT_TRUE(demo.ready(why)) << why;
  ASSERT_EQ(demo.save(2), "") << demo.err();
  std::string clip;
  ASSERT_TRUE(vistrel::test::eventually([&] { return !(clip = program_test::shownHandle(*demo.program, "Clip Copy")).empty(); },
                                        std::chrono::seconds(10)))
      << demo.program->desk({"windows"}).out << demo.err();
  const auto burn = program_test::shownControl(*demo.program, clip, kBurnBox);
  ASSERT_TRUE(burn) << demo.program->desk({"controls", clip}).out;
  EXPECT_TRUE(burn->enabled) << burn->text;
}

}  // namespace first_hour_desk_test
