// The settings and backup dialogs as a new user meets them, on the program
// started headless from a start folder of its own on the demo recording:
// SETUP shows each tab's page with its controls drawn, and BACKUP without
// a remote site opens the backup on this computer on Enter, or says which
// setting is missing.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "desk_program.h"
#include "program_desk.h"

namespace dialogs_desk_test {

namespace fs = std::filesystem;
using program_test::ListedControl;
using program_test::slurp;

namespace {

constexpr int kRefreshCommand = 14;

std::string buildFolder() { return fs::path(VISTREL_BIN_DIR).parent_path().string(); }

// The program on the demo recording with `settings` as its settings file,
// its splash gone.
struct DemoProgram {
  program_test::StartFolder start;
  std::optional<vistrel::test::DeskProgram> program;
  std::string main;

  explicit DemoProgram(const std::string& settings, std::vector<std::string> env = {}) {
    const std::string machine = start.scratch.path() + "/machine";
    std::ofstream(program_test::settingsFile(machine)) << settings;
    env.push_back("VISTREL_HOME=" + machine);
    env.push_back("VISTREL_DRIVE_C=" + buildFolder() + "/demo/drive_c");
    env.push_back("VISTREL_DEBUG=1");
    program.emplace(std::string(VISTREL_BIN_DIR) + "/Vistrel", std::vector<std::string>{}, env);
  }
  // False, with what was seen in `why`, when the main window did not come.
  bool ready(std::string& why) { return program_test::waitForMainWindow(*program, main, why); }
  std::string err() const { return slurp(program->file("program.err")); }
  std::optional<ListedControl> control(const std::string& window, int id) const {
    return program_test::shownControl(*program, window, id);
  }
  bool click(const std::array<int, 4>& r) const { return program_test::clickMiddle(*program, r); }
  bool press(int command) const {
    auto button = control(main, command);
    return button && click(button->r);
  }
};

}  // namespace

TEST(SettingsOnTheDesk, EachTabShowsItsPageWithItsControlsDrawn) {
  DemoProgram demo("[General]\nAutoLoad=0\n");
  std::string why;
  ASSERT_TRUE(demo.ready(why)) << why;
  ASSERT_TRUE(demo.press(program_test::kSetupCommand));
  std::string settings;
  ASSERT_TRUE(vistrel::test::eventually(
      [&] { return !(settings = program_test::shownHandle(*demo.program, "Settings")).empty(); }))
      << demo.program->desk({"windows"}).out << demo.err();
  EXPECT_EQ(program_test::settingsPagesShown(*demo.program, settings), "");
  EXPECT_EQ(demo.program->desk({"key", "Escape"}).code, 0);
  EXPECT_TRUE(vistrel::test::eventually([&] { return program_test::shownHandle(*demo.program, "Settings").empty(); }));
}

// With no remote site and no backup drive set, Enter on the backup chooser
// takes the media on this computer and is told which setting is missing;
// with the demo's backup store (build/demo/restore, a KUBANK folder) as
// drive F: and F: set as the backup drive, Enter opens it.
TEST(BackupChooserOnTheDesk, EnterTakesTheMediaOnThisComputer) {
  const std::string store = buildFolder() + "/demo/restore";
  ASSERT_TRUE(fs::exists(store + "/KUBANK")) << "the demo's backup store is made by the build";
  const struct {
    const char* what;
    const char* settings;
  } cases[] = {
      {"no backup drive", "[General]\nAutoLoad=0\n"},
      {"the demo's backup store on F:", "[General]\nAutoLoad=0\nBackupDrive=F\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DemoProgram demo(c.settings, {"VISTREL_DRIVE_F=" + store + ", removable, label=BACKUP"});
    std::string why;
    ASSERT_TRUE(demo.ready(why)) << why;
    ASSERT_EQ(program_test::backupByEnter(*demo.program, demo.main), "");
    if (std::string(c.settings).find("BackupDrive") == std::string::npos) {
      EXPECT_TRUE(vistrel::test::eventually([&] { return demo.err().find("No backup drive is set.") != std::string::npos; }))
          << demo.program->desk({"windows"}).out << demo.err();
    } else {
      // The store's recording dates came: REFRESH is offered for the source.
      EXPECT_TRUE(vistrel::test::eventually([&] {
        auto refresh = demo.control(demo.main, kRefreshCommand);
        return refresh && refresh->enabled;
      }, std::chrono::seconds(20))) << demo.program->desk({"windows"}).out << demo.err();
      EXPECT_EQ(demo.err().find("MessageBox"), std::string::npos) << demo.err();
    }
    // No remote login was asked for, and the main window is the one shown.
    const std::string listing = demo.program->desk({"windows"}).out;
    EXPECT_EQ(program_test::shownWindows(*demo.program, "Vistrel").size(), 1u) << listing;
    EXPECT_EQ(listing.find("Login"), std::string::npos) << listing;
  }
}

}  // namespace dialogs_desk_test
