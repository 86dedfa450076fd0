// BACKUP aimed at a remote site, on the program started headless from a
// start folder holding the companion program's site file "Hubra.cfg",
// against tools/recorderd in its own process serving a backup store: the
// chooser lists the file's sites, the second choice and the second site are
// taken, and the program logs in to that site's recorder with the site's
// stored login, without asking, and shows its backup's pictures. SAVE then
// copies a clip of them as a user would: the recorder builds it, and the
// file the program wrote reads back as what was recorded.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "clip_desk.h"
#include "program_desk.h"
#include "recorderd_process.h"
#include "save_desk.h"
#include "test_home.h"
#define SITES_TEST_DATA ""
#include "site_dialogs_fixture.h"

namespace remote_backup_program_test {

namespace fs = std::filesystem;
using program_test::slurp;

namespace {

constexpr std::int32_t kClip = 1'700'006'400 + 11 * 3600 + 20 * 60;  // 2023-11-15 11:20 UTC
constexpr int kSeconds = 20;
constexpr int kBackupCommand = 13;
constexpr int kFirstChoice = 8201, kSecondChoice = 8202, kSites = 8203;

}  // namespace

TEST(RemoteBackupProgram, TheChosenSiteLogsInWithItsStoredLoginAndSaveCopiesItsBackupsClip) {
  vistrel::test::TempHome work;
  const fs::path root = work.path();
  // The recorder: a recording's banks restored as its backup store on F:.
  std::string drives;
  for (const char* d : {"D", "E", "F"}) {
    fs::create_directories(root / d);
    drives += std::string("VISTREL_DRIVE_") + d + "='" + (root / d).string() + "' ";
  }
  ASSERT_EQ(std::system((drives + VISTREL_BIN_DIR "/mkrecording --drive D --backup-drive E --restore-drive F "
                                  "--cameras 2 --clip " + std::to_string(kClip) + "," + std::to_string(kSeconds) +
                         " --size 14 --fps 5 --gop 5 > /dev/null 2>&1")
                            .c_str()),
            0);
  clip_desk::Manifest manifest;
  ASSERT_TRUE(manifest.load((root / "D" / "manifest.txt").string()));
  const std::string recorderd = std::string(VISTREL_BIN_DIR) + "/recorderd";
  ASSERT_TRUE(vistrel::test::RecorderdProcess::AddUser(recorderd, (root / "users").string(), "operator", "secret"));
  setenv("VISTREL_DRIVE_F", (root / "F").c_str(), 1);
  vistrel::test::RecorderdProcess recorder(recorderd, root.string(), {"--users", (root / "users").string(), "--backup-drive", "F"});
  unsetenv("VISTREL_DRIVE_F");
  ASSERT_GT(recorder.port(), 0) << recorder.log();

  // The program's machine: nothing opened at the start, saving from a
  // remote source granted. The site file lists a site of no recorder first,
  // then the recorder with its login stored, to be used without asking.
  const std::string machine = (root / "machine").string();
  std::ofstream(program_test::settingsFile(machine)) << "[General]\r\nAutoLoad=0\r\n";
  ASSERT_TRUE(program_test::writeMachineRegistry(machine, "Software\\ORNO", [](IRegistry& registry) {
    registry.Set("ClipAuthRemote", DWORD{1});
  }));
  const std::vector<sitetest::SiteSpec> sites = {
      {"Quay", "127.0.0.2", 0, "operator", "secret", "", 0, 0, 0, recorder.port()},
      {"Depot", "127.0.0.1", 0, "operator", "secret", "", 0, 0, 0, recorder.port()}};
  clip_desk::ClipRun run({"VISTREL_HOME=" + machine}, [&](const fs::path& folder) {
    const auto bytes = sitetest::utf16le(sitetest::siteXml(sites, true));
    std::ofstream(folder / "Hubra.cfg", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  });
  vistrel::test::DeskProgram& program = run.program;
  auto err = [&] { return run.err() + recorder.log(); };
  ASSERT_TRUE(program.waitForWindow("Vistrel", 20000)) << err();
  ASSERT_TRUE(program_test::waitForSplashToGo(program)) << err();
  const std::string main = program_test::shownHandle(program, "Vistrel");
  auto control = [&](const std::string& window, int id) { return program_test::shownControl(program, window, id); };

  // BACKUP: the chooser, its list of sites shut behind the second choice,
  // the file's first site chosen.
  const auto backup = control(main, kBackupCommand);
  ASSERT_TRUE(backup && program_test::clickMiddle(program, backup->r)) << err();
  std::string chooser;
  ASSERT_TRUE(vistrel::test::eventually([&] { return !(chooser = program_test::shownHandle(program, "")).empty(); }))
      << err();
  const auto first = control(chooser, kFirstChoice), second = control(chooser, kSecondChoice);
  ASSERT_TRUE(first && second) << err();
  auto sitesBox = control(chooser, kSites);
  ASSERT_TRUE(sitesBox);
  EXPECT_FALSE(sitesBox->enabled);
  EXPECT_EQ(sitesBox->text, "Quay(127.0.0.2)");
  // The second choice, the second site picked from the list with the keys.
  ASSERT_TRUE(program_test::clickMiddle(program, second->r));
  ASSERT_TRUE(vistrel::test::eventually([&] { return (sitesBox = control(chooser, kSites)) && sitesBox->enabled; }))
      << err();
  ASSERT_TRUE(program_test::clickMiddle(program, sitesBox->r));
  ASSERT_EQ(program.desk({"key", "Down"}).code, 0);
  ASSERT_EQ(program.desk({"key", "Enter"}).code, 0);
  ASSERT_TRUE(vistrel::test::eventually([&] { return (sitesBox = control(chooser, kSites)) && sitesBox->text == "Depot(127.0.0.1)"; }))
      << (sitesBox ? sitesBox->text : "") << err();
  program.desk({"shot", vistrel::test::shotPath("remote_backup_chooser")});
  const auto open = control(chooser, IDOK);
  ASSERT_TRUE(open && program_test::clickMiddle(program, open->r));

  // The recorder's backup opens with the site's login, no login asked, and
  // its last picture is shown.
  int origin[4];
  ASSERT_TRUE(program_test::findShown(program, "Vistrel", origin));
  ASSERT_EQ(program_test::waitForPicture(program, origin, "the remote backup"), "");
  EXPECT_NE(recorder.log().find("user \"operator\" logged in"), std::string::npos) << recorder.log();
  EXPECT_TRUE(program_test::shownWindows(program, "Login").empty()) << err();
  program.desk({"shot", vistrel::test::shotPath("remote_backup_opened")});

  // SAVE, the clip kind, every camera, the range widened around the
  // picture shown, Start, a name typed. The recording holds no text-in, so
  // no text-in window comes over SAVE.
  int saveX = 0, saveY = 0;
  ASSERT_EQ(program_test::saveButton(program, saveX, saveY, std::chrono::milliseconds(0)), "");
  clip_desk::ClipChoice choice;
  choice.audio = choice.textIn = false;
  choice.name = "depot.exe";
  ASSERT_NO_FATAL_FAILURE(run.copy(choice, saveX, saveY));

  // The clip holds every picture of the recording, of both cameras, and
  // nothing outside the range its header gives.
  const clip_desk::CommandRun read = run.read();
  ASSERT_EQ(read.code, 0) << read.err;
  const std::vector<std::string> lines = clip_desk::Lines(read.out);
  ASSERT_FALSE(lines.empty());
  long begin = 0, end = 0;
  unsigned mask = 0;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "range %ld %ld cameras %x", &begin, &end, &mask), 3) << lines[0];
  EXPECT_EQ(end - begin, 600) << "the ten minutes chosen";
  EXPECT_LE(begin, kClip);
  EXPECT_GE(end, kClip + kSeconds - 1);
  EXPECT_EQ(mask & 3u, 3u);
  std::map<int, int> pictures;
  int outside = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const long t = std::stol(clip_desk::Field(line, "seconds"));
    if (t < begin || t > end) ++outside;
    const std::string kind = line.substr(0, line.find(' '));
    if (kind == "key" || kind == "dependent") ++pictures[std::stoi(clip_desk::Field(line, "camera"))];
  }
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(pictures, manifest.framesPerCamera);
  EXPECT_EQ(recorder.log().find("could not be built"), std::string::npos) << recorder.log();
  EXPECT_TRUE(program.running());
}

}  // namespace remote_backup_program_test
