/*
 * Checks which file GetRecordIniInt reads: the fixed path in its fourth argument or, for OEM code
 * 1006 with flag 0, the install folder from the registry joined with the fifth. Each test creates
 * a TempHome before it touches the registry or any file, then changes the registry step by step
 * and reads again.
 */
#include <gtest/gtest.h>

#include <string>

#include "program_base/RecordIni.h"
#include "searchcore/IOEMVersion.h"
#include "searchcore/IRegistry.h"
#include "tests/support/test_home.h"
#include "win32/files.h"
#include "win32/profile.h"

namespace record_ini_test {

namespace {

// A failed ASSERT here leaves only this helper; the calling test runs on.
void SetOem(DWORD code, DWORD flag) {
  IRegistry reg(0, true);
  ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, IOEMVersion::kKey, true));
  ASSERT_TRUE(reg.Set("OEMCode", code));
  ASSERT_TRUE(reg.Set("OEMFlag", flag));
}

void SetInstallPath(const std::string& folder) {
  IRegistry reg(0, true);
  ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true));
  ASSERT_TRUE(reg.Set("InstallPath", folder.c_str()));
}

// The default 0 stands for "nothing found", so the tests store other numbers.
UINT Port() { return GetRecordIniInt("Port", "Search", 0, "C:\\record.ini", "\\record.ini"); }

}  // namespace

TEST(RecordIni, FixedPathForOrdinaryEditions) {
  vistrel::test::TempHome home;
  EXPECT_EQ(Port(), 0u);  // no file
  ASSERT_TRUE(WritePrivateProfileStringA("Port", "Search", "9800", "C:\\record.ini"));
  // Section and key swapped: a reader that mixed up the two names would return 1 instead of 9800.
  ASSERT_TRUE(WritePrivateProfileStringA("Search", "Port", "1", "C:\\record.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("UI", "SEARCH_X", "", "C:\\record.ini"));
  EXPECT_EQ(Port(), 9800u);
  // The key exists but is empty, and the default 7 comes back, not 0.
  EXPECT_EQ(GetRecordIniInt("UI", "SEARCH_X", 7, "C:\\record.ini", "\\record.ini"), 7u);
  EXPECT_EQ(GetRecordIniInt("UI", "SEARCH_Y", 0, "C:\\record.ini", "\\record.ini"), 0u);
  EXPECT_EQ(GetRecordIniInt("NetDlg", "Sleep", 1, "C:\\www.ini", "\\www.ini"), 1u);
  // The install folder counts for 1006 only, and only with its flag clear.
  SetInstallPath("C:\\Rec");
  SetOem(1006, 1);
  EXPECT_EQ(Port(), 9800u);
  SetOem(1007, 0);
  EXPECT_EQ(Port(), 9800u);
}

TEST(RecordIni, InstallFolderOfOem1006) {
  vistrel::test::TempHome home;
  SetOem(1006, 0);
  // This file must stay unread; 9800 below would mean a fallback to the fixed path.
  ASSERT_TRUE(WritePrivateProfileStringA("Port", "Search", "9800", "C:\\record.ini"));
  // No install folder: the default, not the fixed file.
  EXPECT_EQ(Port(), 0u);
  ASSERT_TRUE(CreateDirectoryA("C:\\Rec", nullptr));
  ASSERT_TRUE(WritePrivateProfileStringA("Port", "Search", "7001", "C:\\Rec\\record.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("NetDlg", "Sleep", "4", "C:\\Rec\\www.ini"));
  SetInstallPath("C:\\Rec");
  EXPECT_EQ(Port(), 7001u);
  EXPECT_EQ(GetRecordIniInt("NetDlg", "Sleep", 1, "C:\\www.ini", "\\www.ini"), 4u);
  EXPECT_EQ(GetRecordIniInt("Port", "Other", 5, "C:\\record.ini", "\\record.ini"), 5u);
  // A folder text too long for the reader's buffer is not cut into another path.
  SetInstallPath("C:\\Rec\\" + std::string(300, 'a'));
  EXPECT_EQ(Port(), 0u);
}

}  // namespace record_ini_test
