// BACKUP tried as a new user would, on the program started headless: the
// recorder's media in drive E: holds the bank files of two recordings made
// by mkrecording, the settings name E: as the backup drive and D: as the
// restore drive. BACKUP, OK on the media choice, the range button (both
// bounds at the banks' ends: every bank), Restore; the finished message,
// the dialog closed with Escape; the store on D: is read by an independent script
// against the bank files, and the program then shows the second
// recording's pictures from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "desk_program.h"
#include "export/BackupDialogs.h"
#include "program_desk.h"
#include "resource_home.h"
#include "save_desk.h"
#include "scripted_dialog.h"
#include "searchcore/IOEMVersion.h"
#include "searchcore/IRegistry.h"
#include "test_home.h"
#include "tools/mkrecording/content.h"
#include "win32/machine.h"

namespace backup_restore_desk_test {

namespace fs = std::filesystem;
using program_test::Shot;
using program_test::slurp;

namespace {

constexpr std::int64_t kFirstClip = 1796634000;  // 2026-12-07 09:00:00 UTC
constexpr std::int64_t kSecondClip = kFirstClip + 3600;
constexpr int kClipSeconds = 40;

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The visible top-level windows, topmost first: title and rectangle.
struct Shown {
  std::string title;
  Rect r;
};
std::vector<Shown> shownWindows(const vistrel::test::DeskProgram& program) {
  std::vector<Shown> out;
  std::istringstream lines(program.desk({"windows"}).out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" visible ") == std::string::npos) continue;
    Shown s;
    std::string handle;
    std::istringstream fields(line);
    if (!(fields >> handle >> s.r.left >> s.r.top >> s.r.right >> s.r.bottom)) continue;
    const std::size_t close = line.rfind('"'), open = close == std::string::npos ? close : line.rfind('"', close - 1);
    if (open != std::string::npos && close > open) s.title = line.substr(open + 1, close - open - 1);
    out.push_back(s);
  }
  return out;
}

bool findShown(const vistrel::test::DeskProgram& program, const std::string& title, Rect& r) {
  for (const Shown& s : shownWindows(program))
    if (s.title == title) {
      r = s.r;
      return true;
    }
  return false;
}

// Where the restore dialog's controls lie, from its own template laid out
// in this process: offsets from the dialog's top-left corner.
struct RestoreDialogPoints {
  int selectX = 0, selectY = 0, startX = 0, startY = 0;
};
RestoreDialogPoints restoreDialogPoints() {
  RestoreDialogPoints p;
  vistrel::test::TempHome home;
  vistrel::test::ResourceLibrary resources;
  CWinApp app("Vistrel");
  vistrel::test::ScriptedRun<CBackupRestoreDlg> dlg;
  dlg.m_strSource = "Q";  // no media here: the reading fails at once
  dlg.steps.push_back([&](CBackupRestoreDlg& d) {
    const POINT select = vistrel::test::controlCentre(d, 0x1268), start = vistrel::test::controlCentre(d, 0x1261);
    p.selectX = select.x, p.selectY = select.y;
    p.startX = start.x, p.startY = start.y;
    d.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  return p;
}

// The bank files of one recording of camera `camera`'s hue, written to the
// media folder by mkrecording.
std::string makeMedia(const std::string& scratch, const std::string& media, int index, std::int64_t start) {
  const std::string drive = scratch + "/recorder" + std::to_string(index);
  fs::create_directories(drive);
  const std::string log = scratch + "/mk" + std::to_string(index) + ".txt";
  const std::string command = "env VISTREL_DRIVE_R='" + drive + "' VISTREL_DRIVE_E='" + media +
                              ",removable' TZ=UTC '" + VISTREL_BIN_DIR +
                              "/mkrecording' --drive R --backup-drive E --stamp on --cameras 1 --fps 5 --size 352x288 "
                              "--site RESTORE --clip " +
                              std::to_string(start) + "," + std::to_string(kClipSeconds) + " >'" + log + "' 2>&1";
  return std::system(command.c_str()) == 0 ? std::string() : slurp(log);
}

// The host paths of the bank files below the media folder, by name (the
// names start alike and then carry the start time).
std::vector<std::string> bankFiles(const std::string& media) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(media))
    if (e.is_regular_file() && e.path().extension() == ".idt") out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(BackupOnTheDesk, RestoreFromTheMediaThenPlayTheRestoredStore) {
  vistrel::test::TempHome scratch;
  const std::string media = scratch.path() + "/media", target = scratch.path() + "/target",
                    local = scratch.path() + "/local";
  for (const auto& d : {media, target, local}) fs::create_directories(d);
  ASSERT_EQ(makeMedia(scratch.path(), media, 1, kFirstClip), "");
  ASSERT_EQ(makeMedia(scratch.path(), media, 2, kSecondClip), "");
  const std::vector<std::string> banks = bankFiles(media);
  ASSERT_EQ(banks.size(), 2u);

  const RestoreDialogPoints points = restoreDialogPoints();
  ASSERT_GT(points.startY, 0);

  // The start folder: the program's libraries, the recorder's drive library
  // (E: is its media drive) and the settings naming the drives.
  const fs::path start = fs::path(scratch.path()) / "start";
  fs::create_directories(start);
  for (const char* name : {"libVistrelRes.so", "libBrandux.so", "splash.bmp"})
    fs::create_symlink(fs::path(VISTREL_BIN_DIR) / name, start / name);
  fs::create_symlink(fs::path(VISTREL_BIN_DIR).parent_path() / "tests/msapi/msapi.dll", start / "msapi.dll");
  const std::string machine = scratch.path() + "/machine";
  std::ofstream(program_test::settingsFile(machine)) << "[General]\r\nLocalDrive=C\r\nBackupDrive=E\r\nRestoreDrive=D\r\n";
  vistrel::test::StartIn in(start.string());

  vistrel::test::DeskProgram program(std::string(VISTREL_BIN_DIR) + "/Vistrel", {},
                                     {"VISTREL_HOME=" + machine, "VISTREL_DRIVE_C=" + local, "VISTREL_DRIVE_D=" + target,
                                      "VISTREL_DRIVE_E=" + media + ",removable", "TZ=UTC", "VISTREL_DEBUG=1"});
  auto err = [&] { return slurp(program.file("program.err")); };
  ASSERT_TRUE(program.waitForWindow("Vistrel", 20000)) << err();
  // The restore dialog comes up where the splash may still stand.
  ASSERT_TRUE(program_test::waitForSplashToGo(program)) << err();
  // The machine is set up for backup drives only: BACKUP takes the drive
  // without offering the remote backups first.
  ASSERT_TRUE(program_test::writeMachineRegistry(machine, IOEMVersion::kKey,
                                                 [](IRegistry& registry) { registry.Set("OEMFlag", DWORD{1}); }));
  Rect main;
  ASSERT_TRUE(findShown(program, "Vistrel", main));
  const CAppVersion savedVersion = g_appVersion;
  g_appVersion.m_bPosButton = true;  // the demo edition's layout
  SelectLayout(0);
  g_appVersion = savedVersion;
  auto click = [&](int x, int y) { return program.desk({"click", std::to_string(x), std::to_string(y)}).code == 0; };
  auto key = [&](const char* k) { return program.desk({"key", k}).code == 0; };

  // The remote-control cover stands over the source buttons: OPEN rolls it
  // down.
  ASSERT_EQ(program_test::rollDownCover(program), "");
  ASSERT_TRUE(click(main.left + g_layoutMetrics[187] + 6, main.top + g_layoutMetrics[188] + 6));  // BACKUP
  Rect r;
  ASSERT_TRUE(vistrel::test::eventually([&] { return findShown(program, "Open Backup", r); }, std::chrono::seconds(10)))
      << program.desk({"windows"}).out << err();
  ASSERT_TRUE(key("Enter"));  // restore from the media, preselected
  ASSERT_TRUE(vistrel::test::eventually([&] { return findShown(program, "Backup Host", r); }, std::chrono::seconds(10)))
      << err();
  // The one recorder's banks are listed at once; the range button selects
  // both, Restore copies them.
  ASSERT_TRUE(click(r.left + points.selectX, r.top + points.selectY));
  ASSERT_TRUE(click(r.left + points.startX, r.top + points.startY));
  // Two banks with the copier's pauses take some 43 seconds. Nobody answers
  // a message box on the headless desktop: the program notes the box and
  // takes its default button.
  ASSERT_TRUE(vistrel::test::eventually([&] { return err().find("The restore has finished.") != std::string::npos; },
                                        std::chrono::seconds(120)))
      << err();
  EXPECT_EQ(err().find("The restore failed."), std::string::npos);
  // The dialog stays open after the restore.
  ASSERT_TRUE(vistrel::test::eventually([&] {
    const auto w = shownWindows(program);
    return !w.empty() && w.front().title == "Backup Host";
  })) << err();
  ASSERT_TRUE(key("Escape"));  // closes the restore dialog

  // The store as an independent reader finds it.
  std::string command = "python3 '" VISTREL_EXPORT_TESTS_DIR "/restored_store.py' '" + target + "/KUBANK'";
  for (const auto& b : banks) command += " '" + b + "'";
  command += " >'" + scratch.path() + "/reader.txt' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << slurp(scratch.path() + "/reader.txt");
  EXPECT_NE(slurp(scratch.path() + "/reader.txt").find("store ok: 2 banks"), std::string::npos);

  // The program opens the restored store at its newest day's last image:
  // the second recording's camera, at the end of its clip.
  const Rect tile{main.left + 44, main.top + 46, main.left + 684, main.top + 526};
  const long last = static_cast<long>(mkrec::StampValue((kSecondClip + kClipSeconds) * 1000));
  const std::string shot = program.file("shot.png");
  long seen = -1;
  std::uint32_t colour = 0;
  EXPECT_TRUE(vistrel::test::eventually(
      [&] {
        Shot s;
        if (program.desk({"shot", shot}).code != 0 || !s.load(shot)) return false;
        seen = program_test::pictureStamp(s, tile.left, tile.top, tile.right, tile.bottom);
        colour = s.at(tile.left + (tile.right - tile.left) * 3 / 4, tile.top + (tile.bottom - tile.top) * 3 / 8);
        return seen >= 0 && program_test::near(colour, program_test::cameraRgb(0)) && std::abs(seen - last) <= 20;
      },
      std::chrono::seconds(20)))
      << "stamp " << seen << " (want about " << last << "), colour " << std::hex << colour << "\n"
      << err();
  if (const std::string kept = vistrel::test::shotPath("backup_restore_last"); !kept.empty())
    fs::copy_file(shot, kept, fs::copy_options::overwrite_existing);
  EXPECT_TRUE(program.running()) << err();
}

}  // namespace backup_restore_desk_test
