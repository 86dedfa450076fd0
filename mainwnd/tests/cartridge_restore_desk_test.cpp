// BACKUP in the cartridge edition, tried as a new user would, on the
// program started headless: the cartridge in drive E: holds 250 jobs, the
// settings name E: as the backup drive and D: as the restore drive. BACKUP,
// OK on the media choice, the job list's last page, its top row (the one job
// of two banks), Start; the finished message, the job list closed by
// itself; the store on D: holds both banks, their entries stamped anew from
// the time of the restore.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "desk_program.h"
#include "export/BackupDialogs.h"
#include "bank_files.h"
#include "le_fields.h"
#include "program_desk.h"
#include "resource_home.h"
#include "save_desk.h"
#include "scripted_dialog.h"
#include "searchcore/IOEMVersion.h"
#include "searchcore/IRegistry.h"
#include "test_home.h"
#include "win32/machine.h"

namespace cartridge_restore_desk_test {

namespace fs = std::filesystem;
using program_test::slurp;

namespace {

constexpr long long kT0 = 1796634000;  // 2026-12-07 09:00:00 UTC
constexpr int kJobs = 250;
constexpr int kTwoBankJob = 200;  // the first job of the last page

std::string jobName(int i) {
  char n[16];
  std::snprintf(n, sizeof n, "JOB%05d", i);
  return n;
}

// Where the job list's controls lie, from its own template laid out in this
// process on the same cartridge: offsets from the dialog's top-left corner;
// its title and the finished message's text.
struct JobListPoints {
  int listId = 0, rowX = 0, rowY = 0, lastX = 0, lastY = 0, startX = 0, startY = 0;
  std::string title, finished;
};
JobListPoints jobListPoints(const std::string& media) {
  JobListPoints p;
  setenv("VISTREL_DRIVE_E", (media + ",removable").c_str(), 1);
  {
    vistrel::test::TempHome home;
    vistrel::test::ResourceLibrary resources;
    CWinApp app("Vistrel");
    CString finished;
    finished.LoadString(0x12A0);
    p.finished = finished.GetString();
    vistrel::test::ScriptedRun<CJobListDlg> dlg;
    dlg.m_strSource = "E";
    dlg.m_strTarget = "D";
    dlg.steps.push_back([&](CJobListDlg& d) {
      RECT w{};
      d.GetWindowRect(&w);
      CString title;
      d.GetWindowText(title);
      p.title = title.GetString();
      p.listId = d.m_jobListCtrl.GetDlgCtrlID();
      RECT row{};
      if (d.m_jobListCtrl.GetItemRect(0, &row, LVIR_LABEL)) {
        POINT centre{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
        d.m_jobListCtrl.ClientToScreen(&centre);
        p.rowX = centre.x - w.left, p.rowY = centre.y - w.top;
      }
      const POINT last = vistrel::test::controlCentre(d, 5003), start = vistrel::test::controlCentre(d, 0x1261);
      p.lastX = last.x, p.lastY = last.y;
      p.startX = start.x, p.startY = start.y;
      d.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
  }
  unsetenv("VISTREL_DRIVE_E");
  vistrel::win32::resetMachine();
  return p;
}

std::vector<BYTE> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(CartridgeOnTheDesk, RestoreAJobFromTheLastPageStampsBothBanksFromTheRestoreTime) {
  vistrel::test::TempHome scratch;
  const std::string media = scratch.path() + "/media", target = scratch.path() + "/target",
                    local = scratch.path() + "/local", home = scratch.path() + "/home";
  for (const auto& d : {media, target, local, home}) fs::create_directories(d);
  // The cartridge: 250 jobs of one short bank each, but job 200 of two whole
  // (sparse) banks of 41 and 2 entries.
  const fs::path folder = fs::path(media) / "CART000001";
  fs::create_directories(folder);
  for (int i = 0; i < kJobs; ++i) {
    if (i == kTwoBankJob) continue;
    banktest::BankSpec tiny;
    tiny.bytes = 16;
    banktest::writeBank((folder / banktest::jobBankName(jobName(i), kT0 + 60 * i, 1)).string(), tiny);
  }
  banktest::BankSpec first, second;
  first.entries = 41;
  second.entries = 2;
  banktest::writeBank((folder / banktest::jobBankName(jobName(kTwoBankJob), kT0 + 60 * kTwoBankJob, 1)).string(),
                      first);
  banktest::writeBank(
      (folder / banktest::jobBankName(jobName(kTwoBankJob), kT0 + 60 * kTwoBankJob + 60, 2)).string(), second);

  const JobListPoints points = jobListPoints(media);
  ASSERT_GT(points.rowY, 0);
  ASSERT_GT(points.startY, 0);
  ASSERT_FALSE(points.title.empty());

  // The machine runs the cartridge edition, with backup drives only: its
  // settings are in the program's registry before it starts.
  ASSERT_TRUE(program_test::writeMachineRegistry(home, IOEMVersion::kKey, [](IRegistry& registry) {
    registry.Set("OEMCode", DWORD{1002});
    registry.Set("OEMFlag", DWORD{1});
  }));
  const fs::path start = fs::path(scratch.path()) / "start";
  fs::create_directories(start);
  for (const char* name : {"libVistrelRes.so", "libBrandux.so", "splash.bmp"})
    fs::create_symlink(fs::path(VISTREL_BIN_DIR) / name, start / name);
  std::ofstream(program_test::settingsFile(home)) << "[General]\r\nLocalDrive=C\r\nBackupDrive=E\r\nRestoreDrive=D\r\n";
  vistrel::test::StartIn in(start.string());

  vistrel::test::DeskProgram program(std::string(VISTREL_BIN_DIR) + "/Vistrel", {},
                                     {"VISTREL_HOME=" + home, "VISTREL_DRIVE_C=" + local, "VISTREL_DRIVE_D=" + target,
                                      "VISTREL_DRIVE_E=" + media + ",removable", "TZ=UTC", "VISTREL_DEBUG=1"});
  auto err = [&] { return program.desk({"windows"}).out + slurp(program.file("program.err")); };
  ASSERT_TRUE(program.waitForWindow("Vistrel", 20000)) << err();
  ASSERT_TRUE(program_test::waitForSplashToGo(program)) << err();
  int main[4];
  ASSERT_TRUE(program_test::findShown(program, "Vistrel", main));
  const CAppVersion savedVersion = g_appVersion;
  g_appVersion.m_bPosButton = true;  // the demo edition's layout
  SelectLayout(0);
  g_appVersion = savedVersion;
  const program_test::DeskHands hands{program};
  int r[4];
  // The remote-control cover stands over the source buttons: OPEN rolls it
  // down.
  ASSERT_EQ(program_test::rollDownCover(program), "");
  ASSERT_EQ(hands.click(main[0] + g_layoutMetrics[187] + 6, main[1] + g_layoutMetrics[188] + 6), 0);  // BACKUP
  ASSERT_TRUE(vistrel::test::eventually([&] { return program_test::findShown(program, "Open Backup", r); },
                                        std::chrono::seconds(10)))
      << err();
  ASSERT_EQ(hands.desk({"key", "Enter"}), 0);  // restore from the media, preselected
  ASSERT_TRUE(vistrel::test::eventually([&] { return program_test::findShown(program, points.title, r); },
                                        std::chrono::seconds(20)))
      << err();
  // The dialog shows before it has read the cartridge's jobs, its list
  // disabled meanwhile (a click on it then is lost, as on any disabled
  // window); a page turns inside the click on its button. Each click waits
  // for the page it means.
  const std::string jobs = program_test::shownHandle(program, points.title);
  std::optional<program_test::ListedControl> list;
  auto listShows = [&](int firstJob) {
    list = program_test::shownControl(program, jobs, points.listId);
    return list && list->enabled && !list->rows.empty() && !list->rows[0].empty() &&
           list->rows[0][0] == jobName(firstJob);
  };
  auto listText = [&] {
    std::string text = list ? (list->enabled ? "enabled, " : "disabled, ") + std::to_string(list->rows.size()) +
                                  " rows, selected " + std::to_string(list->selected)
                            : "no list";
    if (list && !list->rows.empty() && !list->rows[0].empty()) text += ", first " + list->rows[0][0];
    return text + "\n" + err();
  };
  ASSERT_TRUE(vistrel::test::eventually([&] { return listShows(0); }, std::chrono::seconds(60))) << listText();
  // The last page starts with job 200; its top row chosen, Start.
  ASSERT_EQ(hands.click(r[0] + points.lastX, r[1] + points.lastY), 0);
  ASSERT_TRUE(vistrel::test::eventually([&] { return listShows(kTwoBankJob); }, std::chrono::seconds(60)))
      << listText();
  ASSERT_EQ(hands.click(r[0] + points.rowX, r[1] + points.rowY), 0);
  ASSERT_TRUE(vistrel::test::eventually([&] { return listShows(kTwoBankJob) && list->selected == 0; })) << listText();
  const LONG before = static_cast<LONG>(std::time(nullptr));
  ASSERT_EQ(hands.click(r[0] + points.startX, r[1] + points.startY), 0);
  // Two banks with the copier's pauses take some 43 seconds; the headless
  // desktop answers the finished message itself and notes it.
  ASSERT_TRUE(vistrel::test::eventually(
      [&] { return slurp(program.file("program.err")).find(points.finished) != std::string::npos; },
      std::chrono::seconds(150)))
      << err();
  const LONG after = static_cast<LONG>(std::time(nullptr));
  // The job list closes by itself after the restore.
  EXPECT_TRUE(vistrel::test::eventually([&] { return !program_test::findShown(program, points.title, r); })) << err();

  // Both banks in the store, stamped from one restore time: entry k of the
  // first bank at that time plus k / 20 seconds, in ticks of 12.5 ms.
  const fs::path store = fs::path(target) / "KUBANK";
  const auto disk = readFile(store / "diskinfo");
  ASSERT_EQ(disk.size(), 300u) << "diskinfo of two banks";
  const LONG restoreTime = static_cast<LONG>(le_get32(disk.data() + 100));
  EXPECT_GE(restoreTime, before);
  EXPECT_LE(restoreTime, after);
  EXPECT_EQ(static_cast<LONG>(le_get32(disk.data() + 104)), restoreTime + 2);
  EXPECT_EQ(static_cast<LONG>(le_get32(disk.data() + 148)), restoreTime) << "the second bank too";
  const auto iix = readFile(store / "00000.iix");
  const auto idt = readFile(store / "00000.idt");
  ASSERT_EQ(iix.size(), backupstore::kIndexBytes);
  ASSERT_GE(idt.size(), 4096u * 41);
  const struct {
    int k;
    LONG plus;
    BYTE ticks;
  } stamps[] = {{0, 0, 0}, {1, 0, 12}, {19, 0, 237}, {20, 1, 0}, {39, 1, 237}, {40, 2, 0}};
  for (const auto& e : stamps) {
    const BYTE* entry = iix.data() + backupstore::kIndexHeadBytes + 16 * e.k;
    EXPECT_EQ(static_cast<LONG>(le_get32(entry)), restoreTime + e.plus) << e.k;
    EXPECT_EQ(entry[15], e.ticks) << e.k;
    EXPECT_EQ(std::memcmp(entry, idt.data() + 4096 * e.k, 16), 0) << "the frame's own copy, entry " << e.k;
  }
  const auto iix2 = readFile(store / "00001.iix");
  ASSERT_EQ(iix2.size(), backupstore::kIndexBytes);
  EXPECT_EQ(static_cast<LONG>(le_get32(iix2.data() + backupstore::kIndexHeadBytes)), restoreTime);
  EXPECT_TRUE(program.running()) << err();
}

}  // namespace cartridge_restore_desk_test
