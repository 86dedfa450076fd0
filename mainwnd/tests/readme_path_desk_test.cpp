// A new user's first hour as the README tells it, in one run: the program
// started from the source root (as scripts/run.sh starts it) on a fresh
// machine with the run command's set-up: the demo recording as C:, its
// restored backup store as removable drive F: and F: as the backup drive the
// fresh machine is installed with; both drives copied for the run so that
// nothing a user keeps changes. LOCAL, a click on the day map, PLAY, SAVE,
// SETUP's pages and BACKUP, which opens F: with no choice made first.
//
// The demo's pictures carry no time a screenshot could read, so the played
// time is read from the main clock: the clock draws its time and date with
// glyphs of one colour each (no blending) in the layout's fonts and colours,
// so the clock's pixels of those two colours are the pixels of its texts,
// and the texts of a time drawn here the same way match them only for the
// time the clock shows.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ITime.h"
#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "controls/TimeBar.h"
#include "desk_program.h"
#include "program_desk.h"
#include "searchcore/store/manifest.h"
#include "test_home.h"

namespace readme_path_desk_test {

namespace fs = std::filesystem;
using program_test::ListedControl;
using program_test::Shot;
using program_test::slurp;
using Clock = std::chrono::steady_clock;

namespace {

// The main window's LOCAL, PLAY, STOP and SAVE, its clock, picture view and
// day map (the record list); the Settings dialog's backup drive box.
constexpr int kLocal = 11, kPlay = 64, kStop = 63, kSave = 30, kMainClock = 42, kView = 100, kDayMap = 84;
constexpr int kBackupDrive = 2503;

// The time the main clock shows, read from a screenshot (see the top).
class ClockReader {
 public:
  ClockReader() {
    // The program's edition: layout 0, the POS button on (which moves
    // nothing of the clock), the English interface.
    const CAppVersion saved = g_appVersion;
    g_appVersion.m_bPosButton = true;
    SelectLayout(0);
    g_appVersion = saved;
    SetUiLanguage(1);
    timeColour_ = Rgb(g_layoutMetrics[76]);
    dateColour_ = Rgb(g_layoutMetrics[75]);
    timeFont_.CreatePointFont(g_layoutMetrics[73], g_fontBold);
    dateFont_.CreatePointFont(g_layoutMetrics[71], g_fontBold);
    dc_ = CreateCompatibleDC(nullptr);
  }
  ~ClockReader() {
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
  }
  ClockReader(const ClockReader&) = delete;
  ClockReader& operator=(const ClockReader&) = delete;

  // The time in [from, to] (seconds since 1970) whose texts the clock at
  // `r` shows in `shot`; -1 when none does.
  long read(const Shot& shot, const std::array<int, 4>& r, long from, long to) {
    const int w = r[2] - r[0], h = r[3] - r[1];
    if (w <= 0 || h <= 0 || !size(w, h)) return -1;
    for (long t = from; t <= to; ++t) {
      draw(t, w, h);
      bool same = true;
      for (int y = 0; y < h && same; ++y)
        for (int x = 0; x < w && same; ++x) {
          const std::uint32_t mine = bits_[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF;
          const std::uint32_t shown = shot.at(r[0] + x, r[1] + y);
          same = (mine == timeColour_ || mine == dateColour_) ? shown == mine
                                                              : shown != timeColour_ && shown != dateColour_;
        }
      if (same) return t;
    }
    return -1;
  }

 private:
  static std::uint32_t Rgb(COLORREF c) { return GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c); }
  bool size(int w, int h) {
    if (bitmap_ && w == w_ && h == h_) return true;
    if (bitmap_) DeleteObject(bitmap_);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap_) return false;
    SelectObject(dc_, bitmap_);
    bits_ = static_cast<const std::uint32_t*>(bits);
    w_ = w, h_ = h;
    return true;
  }
  // The clock's two lines for time `t`, as the clock draws them.
  void draw(long t, int w, int h) {
    RECT r{0, 0, w, h};
    HBRUSH ground = CreateSolidBrush(RGB(1, 2, 3));
    FillRect(dc_, &r, ground);
    DeleteObject(ground);
    ITime time(static_cast<time_t>(t));
    CString date, clock;
    time.PrintDate(date, -1);
    time.PrintTime(clock, -1);
    const ClockPlacement p = PlaceClock(false, false, clock);
    SetBkMode(dc_, TRANSPARENT);
    SelectObject(dc_, timeFont_.GetSafeHandle());
    SetTextColor(dc_, g_layoutMetrics[76]);
    DrawTextA(dc_, clock, clock.GetLength(), &r, p.timeFormat);
    SelectObject(dc_, dateFont_.GetSafeHandle());
    SetTextColor(dc_, g_layoutMetrics[75]);
    DrawTextA(dc_, date, date.GetLength(), &r, p.dateFormat);
    GdiFlush();
  }

  CFont timeFont_, dateFont_;
  std::uint32_t timeColour_ = 0, dateColour_ = 0;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  const std::uint32_t* bits_ = nullptr;
  int w_ = 0, h_ = 0;
};

// The red time cursor of the day map's first row: its screen column, -1
// when not seen.
int cursorColumn(const Shot& s, const std::array<int, 4>& map) {
  for (int x = map[2] - 1; x >= map[0]; --x) {
    const std::uint32_t p = s.at(x, map[1] + 10);
    if ((p >> 16) > 150 && ((p >> 8) & 255) < 90 && (p & 255) < 90) return x;
  }
  return -1;
}

}  // namespace

TEST(ReadmePathOnTheDesk, StartLocalPlaySaveSetupAndBackupOnACopyOfTheDemo) {
  const fs::path demo = fs::path(VISTREL_BIN_DIR).parent_path() / "demo";
  ASSERT_TRUE(fs::exists(demo / "restore" / "KUBANK")) << "the demo recording is made by the build";
  searchcore::store::Manifest manifest;
  std::string why;
  ASSERT_TRUE(searchcore::store::Manifest::Parse(slurp((demo / "manifest.txt").string()), &manifest, &why)) << why;
  ASSERT_FALSE(manifest.clips.empty());
  // The newest day's last picture lies in the second before the last clip's end.
  const long last = manifest.clips.back().end - 1;

  vistrel::test::TempHome scratch;
  const fs::path copy(scratch.path());
  fs::copy(demo / "drive_c", copy / "drive_c", fs::copy_options::recursive);
  fs::copy(demo / "restore", copy / "restore", fs::copy_options::recursive);
  vistrel::test::StartIn root(VISTREL_SOURCE_DIR);
  // The headless desktop answers message boxes itself and logs them on the
  // debug output.
  vistrel::test::DeskProgram program(
      std::string(VISTREL_BIN_DIR) + "/Vistrel", {},
      {"VISTREL_DRIVE_C=" + (copy / "drive_c").string(),
       "VISTREL_DRIVE_F=" + (copy / "restore").string() + ", removable, label=BACKUP", "VISTREL_BACKUP_DRIVE=F",
       "TZ=UTC", "VISTREL_DEBUG=1"});
  auto err = [&] { return slurp(program.file("program.err")); };
  auto control = [&](const std::string& window, int id) { return program_test::shownControl(program, window, id); };
  auto press = [&](const std::string& window, int id) {
    const auto c = control(window, id);
    return c && program_test::clickMiddle(program, c->r);
  };

  // The program starts: its main window, no error box.
  ASSERT_TRUE(program.waitForWindow("Vistrel", 20000)) << err();
  ASSERT_TRUE(program_test::waitForSplashToGo(program));
  const std::string main = program_test::shownHandle(program, "Vistrel");
  ASSERT_FALSE(main.empty());
  const auto clock = control(main, kMainClock), view = control(main, kView), map = control(main, kDayMap);
  ASSERT_TRUE(clock && view && map);
  EXPECT_EQ(err().find("MessageBox"), std::string::npos) << err();
  ClockReader reader;
  auto clockIn = [&](const Shot& s, long from, long to) { return reader.read(s, clock->r, from, to); };

  // LOCAL opens the demo: the newest day at its last picture. A fresh
  // machine opens the local drive at start-up already, so LOCAL is down
  // and its press keeps what it shows.
  ASSERT_TRUE(press(main, kLocal));
  Shot shot;
  long shown = -1;
  ASSERT_TRUE(vistrel::test::eventually(
      [&] { return (shown = clockIn(shot = program_test::screenOf(program), last - 60, last)) == last; },
      std::chrono::seconds(20)))
      << "the clock shows " << shown << ", not the newest day's last picture at " << last << "\n" << err();
  const auto middle = [&](const Shot& s) { return s.at((view->r[0] + view->r[2]) / 2, (view->r[1] + view->r[3]) / 2); };
  EXPECT_NE(middle(shot), 0u) << "the view shows no picture";
  EXPECT_EQ(err().find("MessageBox"), std::string::npos) << err();

  // A click on the day map half an hour before its cursor (a pixel a
  // minute) plays from there. The map takes no press while pictures play:
  // a press it did not take is made again.
  long picked = -1;
  for (int attempt = 0; attempt < 3 && picked < 0; ++attempt) {
    const int x = cursorColumn(program_test::screenOf(program), map->r);
    ASSERT_GE(x, 0) << "no cursor on the day map";
    ASSERT_EQ(program.desk({"click", std::to_string(x - 30), std::to_string(map->r[1] + 10)}).code, 0);
    vistrel::test::eventually(
        [&] { return (picked = clockIn(program_test::screenOf(program), last - 40 * 60, last - 20 * 60)) >= 0; });
  }
  ASSERT_GE(picked, 0) << "the day map's click does not move the clock half an hour back\n" << err();

  // PLAY: for a minute the clock moves on at a second a second and the
  // picture with it.
  ASSERT_TRUE(press(main, kPlay));
  struct Moment {
    Shot shot;
    Clock::time_point at;
    long time;
  };
  auto now = [&](long from) {
    Moment m;
    const Clock::time_point before = Clock::now();
    m.shot = program_test::screenOf(program);
    m.at = before + (Clock::now() - before) / 2;
    m.time = clockIn(m.shot, from, from + 120);
    return m;
  };
  const Moment first = now(picked);
  ASSERT_GE(first.time, 0) << "the clock shows no time after " << picked;
  Moment previous = first;
  while (previous.at - first.at < std::chrono::seconds(60)) {
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const Moment m = now(previous.time);
    ASSERT_GT(m.time, previous.time) << "the clock stands or leaves the played minutes\n" << err();
    EXPECT_GT(m.shot.differences(previous.shot, view->r[0], view->r[1], view->r[2], view->r[3]), 0)
        << "the picture stands at " << m.time;
    previous = m;
  }
  const double seconds = std::chrono::duration<double>(previous.at - first.at).count();
  const double rate = (previous.time - first.time) / seconds;
  EXPECT_GT(rate, 0.9) << previous.time - first.time << " s played in " << seconds << " s";
  EXPECT_LT(rate, 1.1) << previous.time - first.time << " s played in " << seconds << " s";

  // STOP, and SAVE is offered: a fresh machine allows saving from the
  // local source.
  ASSERT_TRUE(press(main, kStop));
  EXPECT_TRUE(vistrel::test::eventually([&] {
    const auto save = control(main, kSave);
    return save && save->enabled;
  })) << "SAVE is not enabled";

  // SETUP: each Settings page shows its controls, and the General page's
  // backup drive box shows F:, the drive the machine was installed with.
  ASSERT_TRUE(press(main, program_test::kSetupCommand));
  std::string settings;
  ASSERT_TRUE(vistrel::test::eventually([&] { return !(settings = program_test::shownHandle(program, "Settings")).empty(); }))
      << program.desk({"windows"}).out << err();
  EXPECT_EQ(program_test::settingsPagesShown(program, settings), "");
  const auto tabs = control(settings, program_test::kSettingsTabs);
  ASSERT_TRUE(tabs && !tabs->tabs.empty());
  ASSERT_TRUE(program_test::clickMiddle(program, tabs->tabs[0]));
  std::optional<ListedControl> box;
  ASSERT_TRUE(vistrel::test::eventually([&] {
    for (const auto& c : program_test::listedControls(program, settings))
      if (c.id == kBackupDrive && c.visible && c.cls == "COMBOBOX") box = c;
    return box && box->text == "BACKUP (F:)";
  })) << "the backup drive box shows \"" << (box ? box->text : "") << "\"";
  ASSERT_TRUE(press(settings, IDOK));
  ASSERT_TRUE(vistrel::test::eventually([&] { return program_test::shownHandle(program, "Settings").empty(); }));

  // BACKUP, then Enter in its chooser, opens the backup store on F:: its
  // newest day at its last picture.
  ASSERT_EQ(program_test::backupByEnter(program, main), "");
  ASSERT_TRUE(vistrel::test::eventually(
      [&] { return (shown = clockIn(program_test::screenOf(program), last - 60, last)) == last; },
      std::chrono::seconds(20)))
      << "the clock does not show the backup's last picture\n" << err();
  EXPECT_EQ(err().find("MessageBox"), std::string::npos) << err();
  EXPECT_TRUE(program.running());
}

}  // namespace readme_path_desk_test
