// With the recorder's drive library present, the backup-set reader knows
// the media drives by their type codes, and the restore dialog offers
// neither as a target. A program of its own: the library, once loaded,
// stays loaded for the process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/BackupDialogs.h"
#include "export/BackupSetReader.h"
#include "export_support.h"
#include "scripted_dialog.h"
#include "win32/paths.h"

using namespace exporttest;

namespace {

class MediaDrives : public ::testing::Test, public ExportFixture {
 protected:
  void SetUp() override {
    for (const char* d : {"E", "F"}) {
      const std::string dir = std::string("C:\\disk") + d;
      ::CreateDirectoryA(dir.c_str(), nullptr);
      setenv((std::string("VISTREL_DRIVE_") + d).c_str(), (host(dir) + ", removable").c_str(), 1);
    }
    driveD(1ull << 40);
    std::string folder;
    ASSERT_TRUE(vistrel::win32::toWindowsPath(MSAPI_DIR, folder));
    ASSERT_TRUE(::SetCurrentDirectoryA(folder.c_str()));
  }
  void TearDown() override {
    unsetenv("VISTREL_DRIVE_E");
    unsetenv("VISTREL_DRIVE_F");
    clearDriveD();
  }
};

TEST_F(MediaDrives, TypeCodesNameTheMediaDrivesAndTheRestoreTargetsLeaveThemOut) {
  CPEM_BackupBankReader reader;
  EXPECT_EQ(reader.GetMediaDrive(), 'E');
  EXPECT_EQ(reader.GetSecondMediaDrive(), 'F');
  reader.SetDrive('E');
  EXPECT_TRUE(reader.IsMediaDrive());
  reader.SetDrive('D');
  EXPECT_FALSE(reader.IsMediaDrive());

  vistrel::test::ScriptedRun<CBackupRestoreDlg> dlg;
  dlg.m_strSource = "E";
  dlg.m_strTarget = "E";  // a media drive is no target, even preselected
  std::vector<std::string> roots;
  int selected = 0;
  dlg.steps.push_back([&](CBackupRestoreDlg& d) {
    for (int i = 0; i < d.m_targetDrives.GetCount(); ++i)
      roots.emplace_back(d.m_targetDrives.GetDriveRoot(i).GetString());
    selected = d.m_targetDrives.GetCurSel();
    d.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_EQ(std::count(roots.begin(), roots.end(), "D:\\"), 1);
  EXPECT_EQ(std::count(roots.begin(), roots.end(), "E:\\"), 0);
  EXPECT_EQ(std::count(roots.begin(), roots.end(), "F:\\"), 0);
  EXPECT_EQ(selected, -1);
}

}  // namespace
