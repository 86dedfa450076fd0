// SAVE tried as a new user would, on the program started headless on the
// demo recording: LOCAL, then SAVE, OK on the preselected still picture, and
// the still's file dialog. (The files themselves are checked in process by
// the save command's tests, read back by djpeg and an independent script.)
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppVersion.h"
#include "controls/Layout.h"
#include "desk_program.h"
#include "program_desk.h"
#include "searchcore/IRegistry.h"
#include "win32/machine.h"
#include "test_home.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

using program_test::StartFolder;

// The visible top-level window titled `title`: its rectangle.
bool FindShown(const vistrel::test::DeskProgram& program, const std::string& title, int r[4]) {
  std::istringstream lines(program.desk({"windows"}).out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("visible") == std::string::npos) continue;
    if (line.size() < title.size() + 2 || line.compare(line.size() - title.size() - 2, title.size() + 2, "\"" + title + "\"") != 0)
      continue;
    std::string handle;
    std::istringstream fields(line);
    return static_cast<bool>(fields >> handle >> r[0] >> r[1] >> r[2] >> r[3]);
  }
  return false;
}

// The first file of that name below the folders.
std::string FindFile(const std::vector<std::string>& roots, const std::string& name) {
  for (const auto& root : roots) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      if (it->is_regular_file(ec) && it->path().filename() == name) return it->path().string();
    }
  }
  return {};
}

}  // namespace

TEST(StillsOnTheDesk, SaveOffersTheStillAndItsFileDialog) {
  const std::string build = fs::path(VISTREL_BIN_DIR).parent_path().string();
  ASSERT_TRUE(fs::exists(build + "/demo/drive_c")) << "the demo recording is made by the build";
  StartFolder start;
  vistrel::test::DeskProgram program(std::string(VISTREL_BIN_DIR) + "/Vistrel", {},
                                     {"VISTREL_DRIVE_C=" + build + "/demo/drive_c", "TZ=UTC"});
  ASSERT_TRUE(program.waitForWindow("Vistrel", 20000)) << Slurp(program.file("program.err"));
  int main[4];
  ASSERT_TRUE(FindShown(program, "Vistrel", main));
  // The demo edition has the POS button, which moves SAVE.
  const CAppVersion savedVersion = g_appVersion;
  g_appVersion.m_bPosButton = true;
  SelectLayout(0);
  g_appVersion = savedVersion;
  auto click = [&](int x, int y) { return program.desk({"click", std::to_string(x), std::to_string(y)}).code; };

  // The recorder's own programs grant saving; here the test does, in the
  // program's registry, before LOCAL reads it.
  {
    const std::string own = std::getenv("VISTREL_HOME") ? std::getenv("VISTREL_HOME") : "";
    setenv("VISTREL_HOME", program.home().c_str(), 1);
    vistrel::win32::resetMachine();
    IRegistry registry(0, true);
    ASSERT_TRUE(registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true));
    registry.Set("ClipAuth", DWORD{1});
    registry.Close();
    setenv("VISTREL_HOME", own.c_str(), 1);
    vistrel::win32::resetMachine();
  }
  // LOCAL, then wait for a picture in the video area.
  ASSERT_EQ(click(main[0] + 807, main[1] + 361), 0);
  const std::string shot = program.file("shot.png");
  ASSERT_TRUE(vistrel::test::eventually(
      [&] {
        std::uint32_t rgb = 0;
        return program.desk({"shot", shot}).code == 0 &&
               vistrel::test::pngPixel(shot, main[0] + 363, main[1] + 290, rgb) && rgb != 0;
      },
      std::chrono::seconds(20)))
      << Slurp(program.file("program.err"));

  // The text-in window stands over SAVE: TEXT puts it away.
  int textWindow[4];
  if (FindShown(program, "Text-In", textWindow)) {
    ASSERT_EQ(click(main[0] + g_layoutMetrics[213] + 6, main[1] + g_layoutMetrics[214] + 6), 0);
    ASSERT_TRUE(vistrel::test::eventually([&] { return !FindShown(program, "Text-In", textWindow); }));
  }
  // So does the remote-control cover: OPEN rolls it down.
  int cover[4];
  if (FindShown(program, "RemoconCover", cover)) {
    const int coverTop = cover[1];
    ASSERT_EQ(click(cover[0] + 116 + 6, cover[1] + 6 + 4), 0);
    ASSERT_TRUE(vistrel::test::eventually([&] { return FindShown(program, "RemoconCover", cover) && cover[1] > coverTop + 20; }));
  }
  // SAVE among the main window's picture buttons.
  const int saveX = main[0] + g_layoutMetrics[239] + 6;
  const int saveY = main[1] + g_layoutMetrics[240] + 6;
  // SAVE, OK on the still picture preselected, and the file dialog opens
  // with the still's title; Cancel there writes nothing and shows nothing.
  int r[4];
  ASSERT_EQ(click(saveX, saveY), 0);
  ASSERT_TRUE(vistrel::test::eventually([&] { return FindShown(program, "Save", r); }, std::chrono::seconds(10)));
  ASSERT_EQ(program.desk({"key", "Enter"}).code, 0);
  ASSERT_TRUE(vistrel::test::eventually([&] { return FindShown(program, "Still picture (JPEG or BMP)", r); },
                                        std::chrono::seconds(10)));
  ASSERT_EQ(click(r[0] + 431, r[1] + 275), 0);  // Cancel
  EXPECT_TRUE(vistrel::test::eventually([&] { return !FindShown(program, "Still picture (JPEG or BMP)", r); }));
  EXPECT_TRUE(FindFile({start.folder.string(), program.home()}, "still.jpg").empty());
  EXPECT_TRUE(program.running());
}
