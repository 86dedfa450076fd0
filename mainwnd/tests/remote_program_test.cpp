// The program started headless as its own process and driven from outside as
// an operator would, against tools/recorderd in a process of its own: REMOTE
// shows the recorders of a "Hubra.cfg" site file, the site is chosen and the
// login dialog answered with keys; the calendar and the day map fill, and
// played, the tiles' on-screen times advance. REFRESH reconnects without
// asking for the login again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desk_program.h"
#include "program_desk.h"
#include "hybridcore.h"
#include "recorderd_process.h"
#include "test_home.h"
#define SITES_TEST_DATA ""
#include "site_dialogs_fixture.h"

namespace remote_program_test {

namespace fs = std::filesystem;
using program_test::Shot;
using program_test::slurp;

namespace {

constexpr std::int32_t kLocalClip = 1'710'000'000;              // 2024-03-09 16:00 UTC
// The REFRESH button's control id.
constexpr int kRefreshId = 14;
constexpr std::int32_t kRemoteClip = 1'700'006'400 + 10 * 3600;  // 2023-11-15 10:00 UTC

std::string Digest(const char* password) {
  char out[65] = {};
  hc_SocketManager_encryptbySha256(out, password);
  return out;
}

// Samples of a 16-bit PCM WAV file louder than a whisper.
int loudSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  int loud = 0;
  for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
    const auto v = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) | bytes[i + 1] << 8);
    loud += v > 500 || v < -500;
  }
  return loud;
}

// The visible top-level windows: "CLASS" "TITLE" and where they lie.
struct Window {
  int left = 0, top = 0, right = 0, bottom = 0;
  std::string title;
};
std::vector<Window> visibleWindows(const vistrel::test::DeskProgram& program) {
  std::vector<Window> out;
  std::istringstream lines(program.desk({"windows"}).out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string handle, shown;
    Window w;
    if (!(fields >> handle >> w.left >> w.top >> w.right >> w.bottom >> shown) || shown != "visible") continue;
    const std::size_t q = line.rfind('"', line.size() - 2);
    if (q != std::string::npos && line.back() == '"') w.title = line.substr(q + 1, line.size() - q - 2);
    out.push_back(w);
  }
  return out;
}
bool hasWindow(const vistrel::test::DeskProgram& program, const std::string& title) {
  for (const Window& w : visibleWindows(program))
    if (w.title == title) return true;
  return false;
}

}  // namespace

TEST(RemoteProgram, SiteListLoginThenCalendarDayMapAdvancingTilesAndASilentRefresh) {
  vistrel::test::TempHome work;
  const fs::path root = work.path();
  const fs::path diskD = root / "diskD", driveC = root / "driveC";
  fs::create_directories(diskD);
  fs::create_directories(driveC);
  // The recorder's disk and, for the start-up source, a local one of
  // another day.
  const std::string make = std::string(VISTREL_BIN_DIR) + "/mkrecording";
  ASSERT_EQ(std::system(("VISTREL_DRIVE_D='" + diskD.string() + "' " + make + " --drive D --cameras 2 --clip " +
                         std::to_string(kRemoteClip) + ",40 --size 14 --fps 5 --gop 5 --audio on --site Lab > /dev/null 2>&1")
                            .c_str()),
            0);
  ASSERT_EQ(std::system(("VISTREL_DRIVE_C='" + driveC.string() + "' " + make + " --drive C --cameras 1 --clip " +
                         std::to_string(kLocalClip) + ",5 --size 14 --fps 5 --gop 5 --site Home > /dev/null 2>&1")
                            .c_str()),
            0);
  ASSERT_TRUE(vistrel::test::RecorderdProcess::AddUser(std::string(VISTREL_BIN_DIR) + "/recorderd",
                                                      (root / "users").string(), "operator", "secret"));
  setenv("VISTREL_DRIVE_D", diskD.c_str(), 1);
  vistrel::test::RecorderdProcess recorder(std::string(VISTREL_BIN_DIR) + "/recorderd", root.string(),
                                           {"--users", (root / "users").string(), "--drive", "D"});
  unsetenv("VISTREL_DRIVE_D");
  ASSERT_GT(recorder.port(), 0) << recorder.log();

  // The program starts in a folder of its own holding the site file.
  const fs::path runFolder = root / "run";
  fs::create_directories(runFolder);
  vistrel::test::StartIn run(runFolder.string());
  {
    const std::vector<sitetest::SiteSpec> sites = {{"Lab", "127.0.0.1", 0, "operator", "", "", 0, 0, 0, recorder.port()}};
    const auto bytes = sitetest::utf16le(sitetest::siteXml(sites, false));
    std::ofstream(runFolder / "Hubra.cfg", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  vistrel::test::DeskProgram program(std::string(VISTREL_BIN_DIR) + "/Vistrel", {},
                                     {"VISTREL_DRIVE_C=" + driveC.string(), "TZ=UTC"});
  ASSERT_TRUE(program.waitForWindow("Vistrel", 20000)) << slurp(program.file("program.err"));
  int left = 0, top = 0;
  for (const Window& w : visibleWindows(program))
    if (w.title == "Vistrel") left = w.left, top = w.top;

  // Points of the skin, relative to the main window.
  auto click = [&](int x, int y) { return program.desk({"click", std::to_string(left + x), std::to_string(top + y)}).code; };
  auto key = [&](const std::string& name) { return program.desk({"key", name}).code; };
  Shot shot;
  auto take = [&] {
    return program.desk({"shot", program.file("shot.png")}).code == 0 && shot.load(program.file("shot.png"));
  };
  auto area = [&](int l, int t, int r, int b) { return shot.area(left + l, top + t, left + r, top + b); };
  struct Rect {
    int left, top, right, bottom;
  };
  const Rect mainClock{800, 190, 960, 224}, calendar{768, 585, 984, 742}, timeTable{38, 585, 722, 742},
      views{44, 46, 684, 526};
  auto clockShown = [&] { return shot.colours(left + mainClock.left, top + mainClock.top, left + mainClock.right,
                                              top + mainClock.bottom) >= 3; };
  // The video area's middle holds a camera's picture, not the black of an empty view.
  auto pictureShown = [&] {
    const int x = left + 363, y = top + 290;
    return x < shot.width && y < shot.height && shot.rgb[y * shot.width + x] != 0;
  };

  // The start-up source (the local disk) has opened.
  const bool localOpened = vistrel::test::eventually([&] { return take() && clockShown() && pictureShown(); }, std::chrono::seconds(15));
  if (const std::string path = vistrel::test::shotPath("remote_program_local"); !path.empty())
    fs::copy_file(program.file("shot.png"), path, fs::copy_options::overwrite_existing);
  ASSERT_TRUE(localOpened) << slurp(program.file("program.err"));
  const auto localCalendar = area(calendar.left, calendar.top, calendar.right, calendar.bottom);
  const auto localDayMap = area(timeTable.left, timeTable.top, timeTable.right, timeTable.bottom);

  // TEXT puts the floating text-in window away: it lies over the source
  // buttons.
  if (hasWindow(program, "Text-In")) {
    ASSERT_EQ(click(709, 158), 0);
    ASSERT_TRUE(vistrel::test::eventually([&] { return !hasWindow(program, "Text-In"); }));
  }
  // REMOTE: the site list; the site's row chosen and connected with keys.
  ASSERT_EQ(click(842, 361), 0);
  ASSERT_TRUE(vistrel::test::eventually([&] { return hasWindow(program, "Remote Site"); }))
      << program.desk({"windows"}).out << slurp(program.file("program.err"));
  ASSERT_EQ(key("Tab"), 0);
  ASSERT_EQ(key("Down"), 0);
  ASSERT_EQ(key("Enter"), 0);
  // The login dialog: the site's user id is offered; the password typed.
  ASSERT_TRUE(vistrel::test::eventually([&] { return hasWindow(program, "Login"); }));
  ASSERT_EQ(key("Tab"), 0);
  ASSERT_EQ(key("Tab"), 0);
  ASSERT_EQ(program.desk({"text", "secret"}).code, 0);
  ASSERT_EQ(key("Enter"), 0);

  // Connected: calendar and day map show the recorder's day, not the local one.
  const bool connected = vistrel::test::eventually(
      [&] {
        return !hasWindow(program, "Login") && take() && clockShown() &&
               area(calendar.left, calendar.top, calendar.right, calendar.bottom) != localCalendar &&
               area(timeTable.left, timeTable.top, timeTable.right, timeTable.bottom) != localDayMap;
      },
      std::chrono::seconds(15));
  if (const std::string path = vistrel::test::shotPath("remote_program_connected"); !path.empty())
    fs::copy_file(program.file("shot.png"), path, fs::copy_options::overwrite_existing);
  ASSERT_TRUE(connected) << recorder.log() << slurp(program.file("program.err"));
  EXPECT_GE(shot.colours(left + calendar.left, top + calendar.top, left + calendar.right, top + calendar.bottom), 3);

  // FIRST, then PLAY: the tiles' pictures and on-screen times move on.
  ASSERT_EQ(click(806, 291), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(program.desk({"sound-mark"}).code, 0);
  ASSERT_EQ(click(923, 252), 0);
  std::vector<std::vector<std::uint32_t>> clocks, tiles;
  for (int n = 0; n < 3; ++n) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    ASSERT_TRUE(take());
    clocks.push_back(area(mainClock.left, mainClock.top, mainClock.right, mainClock.bottom));
    tiles.push_back(area(views.left, views.top, views.right, views.bottom));
    if (const std::string path = vistrel::test::shotPath("remote_program_playing_" + std::to_string(n)); !path.empty())
      fs::copy_file(program.file("shot.png"), path, fs::copy_options::overwrite_existing);
  }
  EXPECT_NE(clocks[0], clocks[1]);
  EXPECT_NE(clocks[1], clocks[2]);
  EXPECT_NE(tiles[0], tiles[1]);
  EXPECT_NE(tiles[1], tiles[2]);
  // The camera's sound came out while it played.
  ASSERT_EQ(program.desk({"sound", program.file("played.wav")}).code, 0);
  EXPECT_GT(loudSamples(program.file("played.wav")), 1000);

  // The selected camera's row, to be selected again after REFRESH.
  const Rect cameraRows{50, 630, 168, 712};
  ASSERT_TRUE(take());
  const auto rowsBefore = area(cameraRows.left, cameraRows.top, cameraRows.right, cameraRows.bottom);

  // STOP (the source buttons wait while pictures play), then REFRESH once
  // it is offered again: connected again without the login dialog.
  ASSERT_EQ(click(884, 252), 0);
  const std::string mainHandle = program_test::shownHandle(program, "Vistrel");
  ASSERT_FALSE(mainHandle.empty()) << program.desk({"windows"}).out;
  auto refreshOffered = [&] {
    for (const auto& c : program_test::listedControls(program, mainHandle))
      if (c.id == kRefreshId && c.visible) return c.enabled;
    return false;
  };
  ASSERT_TRUE(vistrel::test::eventually(refreshOffered, std::chrono::seconds(10)))
      << "REFRESH is not offered after STOP\n" << program.desk({"controls", mainHandle}).out;
  const std::string logBefore = recorder.log();
  ASSERT_EQ(click(929, 361), 0);
  const bool again = vistrel::test::eventually(
      [&] {
        if (hasWindow(program, "Login")) return true;  // asked: fails below
        const std::string log = recorder.log();
        return log.size() > logBefore.size() && log.find("logged in", logBefore.size()) != std::string::npos;
      },
      std::chrono::seconds(10));
  EXPECT_TRUE(again) << recorder.log();
  EXPECT_FALSE(hasWindow(program, "Login"));
  EXPECT_TRUE(vistrel::test::eventually(
      [&] {
        return take() && clockShown() && pictureShown() &&
               area(cameraRows.left, cameraRows.top, cameraRows.right, cameraRows.bottom) == rowsBefore;
      },
      std::chrono::seconds(10)));
  if (const std::string path = vistrel::test::shotPath("remote_program_refreshed"); !path.empty())
    fs::copy_file(program.file("shot.png"), path, fs::copy_options::overwrite_existing);
  EXPECT_TRUE(program.running());

  // Nothing secret reached the recorder.
  const std::string log = recorder.log();
  EXPECT_EQ(log.find("secret"), std::string::npos);
  EXPECT_EQ(log.find(Digest("secret")), std::string::npos);
}

}  // namespace remote_program_test
