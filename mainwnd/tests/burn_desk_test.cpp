// SAVE's burner choice tried as a new user would, on the program started
// headless on the demo recording with the build's Kilnex configured as the
// burning program: the first choice starts Kilnex, a second one brings the
// running Kilnex forward and starts no other.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <thread>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "export/SaveTypeDlg.h"
#include "program_desk.h"
#include "resource_home.h"
#include "save_desk.h"
#include "searchcore/IRegistry.h"
#include "test_home.h"
#include "win32/machine.h"

namespace burn_desk_test {

namespace fs = std::filesystem;

namespace {

// A top-level window of the program as `windows` lists it.
struct Shown {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool visible = false;
  std::string title;
};

std::vector<Shown> WindowsOf(const vistrel::test::DeskProgram& program) {
  std::vector<Shown> out;
  std::istringstream lines(program.desk({"windows"}).out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string handle, visibility;
    Shown w;
    if (!(fields >> handle >> w.left >> w.top >> w.right >> w.bottom >> visibility)) continue;
    w.visible = visibility == "visible";
    const std::size_t close = line.rfind('"');
    const std::size_t open = close == std::string::npos ? close : line.rfind('"', close - 1);
    if (open != std::string::npos) w.title = line.substr(open + 1, close - open - 1);
    out.push_back(w);
  }
  return out;
}

bool FindVisible(const vistrel::test::DeskProgram& program, const std::string& title, Shown& found) {
  for (const Shown& w : WindowsOf(program))
    if (w.visible && w.title == title) {
      found = w;
      return true;
    }
  return false;
}

// The running Kilnex programs the program started: children of its process.
std::vector<int> BurnersStartedBy(int pid) {
  std::vector<int> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process that ends between the listing and the read leaves its file
    // unreadable (the read fails with ESRCH): the copy through the stream
    // buffer gives an empty text for it where an iterator would throw.
    const std::string text = program_test::slurp((entry.path() / "stat").string());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos || text.find("(Kilnex)") == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    char state = 0;
    int parent = 0;
    rest >> state >> parent;
    if (parent == pid && state != 'Z') found.push_back(std::atoi(entry.path().filename().c_str()));
  }
  return found;
}

// The burner choice's place in the kind dialog, from its template.
bool BurnerChoiceOffset(int& dx, int& dy, bool& offered) {
  vistrel::test::ResourceLibrary res;  // restores the edition record too
  // The program's edition offers the fourth kind.
  g_appVersion.m_bSaveKindFourth = true;
  g_appVersion.m_bOem1009or1023 = false;
  CSaveTypeDlg type(nullptr);
  if (!type.Create(CSaveTypeDlg::IDD, nullptr)) return false;
  CRect dialog, choice;
  type.GetWindowRect(&dialog);
  CWnd* burner = type.GetDlgItem(CSaveTypeDlg::kIdBurner);
  offered = burner && (::GetWindowLongA(burner->m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
  if (burner) burner->GetWindowRect(&choice);
  dx = choice.left - dialog.left + 8;
  dy = (choice.top + choice.bottom) / 2 - dialog.top;
  type.DestroyWindow();
  return burner != nullptr;
}

}  // namespace

TEST(BurnerOnTheDesk, SavesBurnerChoiceStartsKilnexOnce) {
  const std::string build = fs::path(VISTREL_BIN_DIR).parent_path().string();
  ASSERT_TRUE(fs::exists(build + "/demo/drive_c")) << "the demo recording is made by the build";
  // The program's machine: the burner configured and saving allowed, in its
  // registry before it starts.
  vistrel::test::TempHome machine;
  std::string kilnex;
  ASSERT_TRUE(vistrel::win32::toWindowsPath(std::string(VISTREL_BIN_DIR) + "/Kilnex", kilnex));
  {
    IRegistry registry(0, true);
    ASSERT_TRUE(registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true));
    registry.Set("BurnerPath", kilnex.c_str());
    registry.Set("ClipAuth", DWORD{1});
    registry.Close();
  }
  const std::string home = machine.path();
  vistrel::test::DeskProgram program(std::string(VISTREL_BIN_DIR) + "/Vistrel", {},
                                     {"VISTREL_HOME=" + home, "VISTREL_DRIVE_C=" + build + "/demo/drive_c", "TZ=UTC"});
  ASSERT_TRUE(program.waitForWindow("Vistrel", 20000)) << program_test::slurp(program.file("program.err"));
  Shown main;
  ASSERT_TRUE(FindVisible(program, "Vistrel", main));
  int dx = 0, dy = 0;
  bool offered = false;
  ASSERT_TRUE(BurnerChoiceOffset(dx, dy, offered));
  auto click = [&](int x, int y) { return program.desk({"click", std::to_string(x), std::to_string(y)}).code; };
  // LOCAL, then wait for a picture in the video area: SAVE needs one.
  ASSERT_EQ(click(main.left + 807, main.top + 361), 0);
  const std::string shot = program.file("shot.png");
  ASSERT_TRUE(vistrel::test::eventually(
      [&] {
        std::uint32_t rgb = 0;
        return program.desk({"shot", shot}).code == 0 &&
               vistrel::test::pngPixel(shot, main.left + 363, main.top + 290, rgb) && rgb != 0;
      },
      std::chrono::seconds(20)))
      << program_test::slurp(program.file("program.err"));
  // What stands over SAVE put away: the text-in window and the
  // remote-control cover.
  int saveX = 0, saveY = 0;
  ASSERT_EQ(program_test::saveButton(program, saveX, saveY), "");

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first choice" : "second choice");
    Shown kind;
    ASSERT_EQ(click(saveX, saveY), 0);
    ASSERT_TRUE(vistrel::test::eventually([&] { return FindVisible(program, "Save", kind); }, std::chrono::seconds(10)));
    if (!offered) GTEST_SKIP() << "this edition offers no burner choice";
    ASSERT_EQ(click(kind.left + dx, kind.top + dy), 0);
    ASSERT_EQ(program.desk({"key", "Enter"}).code, 0);
    EXPECT_TRUE(vistrel::test::eventually([&] { return !FindVisible(program, "Save", kind); }));
    ASSERT_TRUE(vistrel::test::eventually([&] { return !BurnersStartedBy(program.pid()).empty(); },
                                          std::chrono::seconds(10)));
    // Kilnex shows its window on the program's desktop.
    vistrel::test::DeskRun reach;
    EXPECT_TRUE(vistrel::test::eventually(
        [&] { return (reach = program.deskRaw({"--title", "Kilnex", "windows"})).code == 0; }, std::chrono::seconds(10)))
        << reach.err;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(BurnersStartedBy(program.pid()).size(), 1u);
  }
  EXPECT_TRUE(program.running());
  // The burner would outlive the program.
  for (int pid : BurnersStartedBy(program.pid())) ::kill(pid, SIGTERM);
}

}  // namespace burn_desk_test
