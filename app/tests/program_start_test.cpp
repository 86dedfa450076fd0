// The program started as its own process: an unusable machine home, the
// start-up failures with their message boxes and exit status, one copy at a
// time, and when the splash window shows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <windows.h>

#include "desk_program.h"
#include "searchcore/IOEMVersion.h"
#include "test_home.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int status;
  std::string out, err;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `program` in `folder` with the given settings; waits for its end.
Outcome runIn(const std::string& folder, const std::string& program, const std::string& settings,
              const std::string& scratch) {
  const std::string out = scratch + "/out.txt", err = scratch + "/err.txt";
  const std::string command = "cd '" + folder + "' && env VISTREL_DESKTOP=headless " + settings + " timeout 20 '" +
                              program + "' >'" + out + "' 2>'" + err + "'";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
}

std::string probe() { return vistrel::test::testProgram("start_probe"); }
std::string vistrelBin() { return std::string(VISTREL_BIN_DIR) + "/Vistrel"; }
// The folder of a resource library that names another edition.
std::string editionFolder(const std::string& edition) {
  return std::string(VISTREL_BIN_DIR) + "/../editions/" + edition;
}

bool hasUntitledWindow(const vistrel::test::DeskProgram& p) {
  const auto run = p.desk({"windows"});
  return run.out.find("visible \"#32770\" \"\"") != std::string::npos;
}

}  // namespace

TEST(ProgramStart, UnusableMachineHomeOrBackupDriveIsReportedAndFails) {
  vistrel::test::TempHome scratch;
  const std::string file = scratch.path() + "/plain-file";
  std::ofstream(file) << "not a folder";
  const std::string fresh = scratch.path() + "/fresh";
  struct Case {
    std::string home;
    std::string settings;
    std::string says;
  } cases[] = {
      {file, "", "is not a folder"},
      {file + "/below", "", "cannot be made"},
      // A fresh home is not installed with a backup drive it cannot take.
      {fresh, "VISTREL_BACKUP_DRIVE=FG", "VISTREL_BACKUP_DRIVE \"FG\" is not a drive letter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.home);
    Outcome r = runIn(VISTREL_BIN_DIR, vistrelBin(), "VISTREL_HOME='" + c.home + "' " + c.settings, scratch.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(file + "/below"));
  EXPECT_FALSE(fs::exists(fresh + "/registry"));
}

TEST(ProgramStart, FailuresShowOneBoxAndExitNonZero) {
  vistrel::test::TempHome scratch;
  const std::string home = "VISTREL_HOME='" + scratch.path() + "/machine' ";
  // The scratch home itself is a machine of the Q7 series.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, IOEMVersion::kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD q7Series = 2000;
  ASSERT_EQ(RegSetValueExA(key, "OEMCode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&q7Series), sizeof q7Series),
            ERROR_SUCCESS);
  RegCloseKey(key);
  struct Case {
    const char* what;
    std::string folder;
    std::string settings;
    std::string says;
  } cases[] = {
      // The probe has no resource library beside it; nor has this folder.
      {"no library beside or in the start folder", scratch.path(), "", "Fail to load VistrelRes.dll"},
      {"16-bit display", VISTREL_BIN_DIR, "VISTREL_SCREEN=1024x768x16", "at least 1024 x 768"},
      {"720 lines", VISTREL_BIN_DIR, "VISTREL_SCREEN=1280x720x32", "at least 1024 x 768"},
      // Edition names are compared exactly; a branded edition needs its
      // branding library, which the edition folders do not hold.
      {"edition orno", editionFolder("orno"), "", "Unknown AppVersion"},
      {"Q7 without Brandux", editionFolder("Q7"), "VISTREL_HOME='" + scratch.path() + "'", "Fail to load Brandux.dll"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome r = runIn(c.folder, probe(), home + c.settings, scratch.path());
    EXPECT_EQ(r.status, 1) << r.err;
    // One box, the application's name as caption, the stop icon.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_EQ(r.out.rfind("box|Vistrel |", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("|16\n"), std::string::npos) << r.out;  // MB_ICONSTOP
  }
}

TEST(ProgramStart, RunsItsMainWindowOnceWithTheSplash) {
  // Started in a folder of its own: its libraries are found beside it.
  vistrel::test::DeskProgram first(vistrelBin());
  // The splash shows from the start for two seconds: look for it at once.
  EXPECT_TRUE(vistrel::test::eventually([&] { return hasUntitledWindow(first); }, std::chrono::seconds(10)));
  ASSERT_TRUE(first.waitForWindow("Vistrel")) << slurp(first.file("program.err"));
  EXPECT_EQ(first.startFolder().rfind(first.home() + "/", 0), 0u) << first.startFolder();

  // A second copy in the same machine ends at once, silently and with 0.
  Outcome second = runIn(VISTREL_BIN_DIR, probe(), "VISTREL_HOME='" + first.home() + "'", first.home());
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.out, "");
  EXPECT_TRUE(first.running());

  // The splash closes by itself after two seconds; the main window stays.
  // A timer's message comes only when the interface thread's queue is
  // empty, and on a busy machine the main window's start keeps that queue
  // full for seconds: the wait is for the splash to go, not for a time.
  EXPECT_TRUE(vistrel::test::eventually([&] { return !hasUntitledWindow(first); }, std::chrono::seconds(30)))
      << first.desk({"windows"}).out;
  EXPECT_TRUE(first.waitForWindow("Vistrel", 1000));
}

TEST(ProgramStart, NoSplashWithCommandLineOrRecorderPrograms) {
  {
    vistrel::test::DeskProgram withArgs(vistrelBin(), {"/auto"});
    ASSERT_TRUE(withArgs.waitForWindow("Vistrel"));
    EXPECT_FALSE(hasUntitledWindow(withArgs));
  }
  for (const char* peer : {"Wardel", "TEZManager", "TEZMonitor"}) {
    SCOPED_TRACE(peer);
    vistrel::test::DeskProgram other(probe(), {}, {std::string("VISTREL_PROBE_WINDOW=") + peer});
    ASSERT_TRUE(other.waitForWindow(peer));
    vistrel::test::DeskProgram app(vistrelBin(), {}, {"VISTREL_HOME=" + other.home()});
    ASSERT_TRUE(app.waitForWindow("Vistrel"));
    EXPECT_FALSE(hasUntitledWindow(app));
  }
}
