/*
 * Builds backup media from empty files on a drive D: that the fixture maps before each test and
 * unmaps after it, then checks what two readers make of the names. The reader must be given its
 * drive first; FindHosts then lists hosts or jobs, ListBanks gives the paths of one of them, and
 * ParseBankPath takes the fields out of a path. In these tests the recorder reader finds a host by
 * its folder's name, while the cartridge reader finds a job by the names of files spread over
 * several folders.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "export/BackupSetReader.h"
#include "bank_files.h"
#include "export_support.h"

namespace backup_set_reader_test {

using namespace exporttest;
using namespace banktest;

namespace {

// An empty file is enough, since the times, kinds and sequence numbers the tests expect all stand
// in the name.
void touch(const std::string& windowsPath) {
  ::CloseHandle(::CreateFileA(windowsPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
}

std::vector<std::string> items(const CStringList& list) {
  std::vector<std::string> out;
  // GetNext returns the current entry and moves p on, so the loop ends when p turns null; an empty
  // list gives an empty vector.
  for (POSITION p = list.GetHeadPosition(); p;) out.emplace_back(list.GetNext(p).GetString());
  return out;
}

class BackupSets : public ::testing::Test, public ExportFixture {
 protected:
  void SetUp() override { driveD(1ull << 30); }
  void TearDown() override { clearDriveD(); }
};

TEST_F(BackupSets, RecorderMediaHostsBanksAndNames) {
  const std::string folder = hostFolder("SITEA");
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  // The files are created as late, early, same, but their starts run 999999000, 1500000000,
  // 1500000001, and the listing must follow the starts.
  const std::string late = bankName("SITEA", 1500000000, 1500003600, 17, 2);
  const std::string early = bankName("SITEA", 999999000, 999999999, 16, 1);
  const std::string same = bankName("SITEA", 1500000001, 1500000100, 0, 3);
  for (const auto& n : {late, early, same}) touch(folder + "\\" + n);
  // A folder of the right length without banks, one of two words, and one
  // with the archive bit besides the folder bit.
  ASSERT_TRUE(::CreateDirectoryA(hostFolder("EMPTY").c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryA(hostFolder("TWO WORDS").c_str(), nullptr));
  touch(hostFolder("TWO WORDS") + "\\" + bankName("TWO WORDS", 1500000000, 1500000001, 1, 1));
  ASSERT_TRUE(::CreateDirectoryA(hostFolder("ARCH").c_str(), nullptr));
  touch(hostFolder("ARCH") + "\\" + bankName("ARCH", 1500000000, 1500000001, 1, 1));
  ::SetFileAttributesA(hostFolder("ARCH").c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE);

  CPEM_BackupBankReader reader;
  CStringList hosts;
  EXPECT_FALSE(reader.FindHosts(hosts));  // no drive yet
  reader.SetDrive('D');
  ASSERT_TRUE(reader.FindHosts(hosts));
  auto found = items(hosts);
  std::sort(found.begin(), found.end());
  // Noted before ARCH is erased from the list, because whether its absence is required depends on
  // the attribute check below.
  const bool archIgnored = std::find(found.begin(), found.end(), "ARCH") == found.end();
  found.erase(std::remove(found.begin(), found.end(), "ARCH"), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"SITEA", "TWO"}));
  // The archive bit may not stick on the host's file system, so the folder must be ignored only if
  // the bit reads back as set.
  if (::GetFileAttributesA(hostFolder("ARCH").c_str()) & FILE_ATTRIBUTE_ARCHIVE) {
    EXPECT_TRUE(archIgnored);
  }

  CStringList banks;
  ASSERT_TRUE(reader.ListBanks("SITEA", banks));
  EXPECT_EQ(items(banks), (std::vector<std::string>{folder + "\\" + early, folder + "\\" + late,
                                                      folder + "\\" + same}));
  CStringList none;
  EXPECT_FALSE(reader.ListBanks("TWO", none));  // padded with blanks, it names no folder
  EXPECT_TRUE(none.IsEmpty());

  const struct {
    std::string path;
    bool ok;
    int start, end, kind, seq;
    bool pre;
  } cases[] = {
      {folder + "\\" + early, true, 999999000, 999999999, 16, 1, true},
      {folder + "\\" + late, true, 1500000000, 1500003600, 17, 2, false},
      {folder + "\\" + same, true, 1500000001, 1500000100, 0, 3, true},
      {folder + "\\" + std::string(58, 'x'), false, 0, 0, 0, 0, false},  // fields that do not scan
      {"D:\\short.idt", false, 0, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    BankFileInfo info;
    ASSERT_EQ(reader.ParseBankPath(c.path.c_str(), info), c.ok) << c.path;
    // For a refused path the result alone is checked; the fields of info are not looked at.
    if (!c.ok) continue;
    EXPECT_EQ(info.start, c.start);
    EXPECT_EQ(info.end, c.end);
    EXPECT_EQ(info.kind, c.kind);
    EXPECT_EQ(info.sequence, c.seq);
    EXPECT_EQ(info.preEvent, c.pre);
  }
  // No drive library here: no media drives.
  EXPECT_EQ(reader.GetMediaDrive(), 0);
  EXPECT_EQ(reader.GetSecondMediaDrive(), 0);
  EXPECT_FALSE(reader.IsMediaDrive());
}

TEST_F(BackupSets, CartridgeJobsSpanFolders) {
  // Joins the job, ten zeros, start, end (60 seconds later), a fixed 20 and a six-digit sequence.
  // For JOB00001, 1600000100 and 2 the part after the zeros is 1600000100160000016020000002.idt.
  auto name = [](const char* job, long long start, int seq) {
    char n[80];
    std::snprintf(n, sizeof n, "%s0000000000%lld%lld%02d%06d.idt", job, start, start + 60, 20, seq);
    return std::string(n);
  };
  ASSERT_TRUE(::CreateDirectoryA("D:\\CART000001", nullptr));
  ASSERT_TRUE(::CreateDirectoryA("D:\\CART000002", nullptr));
  touch("D:\\CART000001\\" + name("JOB00001", 1600000100, 2));
  // The same job lies in both folders, with its earlier bank in the second one. It must be listed
  // as one job, and its banks by start rather than by folder.
  touch("D:\\CART000002\\" + name("JOB00001", 1600000000, 1));
  touch("D:\\CART000002\\" + name("JOB00002", 999999999, 1));
  CIMATION_BackupBankReader reader;
  reader.SetDrive('D');
  CStringList jobs;
  ASSERT_TRUE(reader.FindHosts(jobs));
  auto j = items(jobs);
  std::sort(j.begin(), j.end());
  EXPECT_EQ(j, (std::vector<std::string>{"JOB00001", "JOB00002"}));
  CStringList banks;
  ASSERT_TRUE(reader.ListBanks("JOB00001", banks));
  EXPECT_EQ(items(banks), (std::vector<std::string>{"D:\\CART000002\\" + name("JOB00001", 1600000000, 1),
                                                      "D:\\CART000001\\" + name("JOB00001", 1600000100, 2)}));
  BankFileInfo info;
  ASSERT_TRUE(reader.ParseBankPath(items(banks)[0].c_str(), info));
  EXPECT_EQ(info.start, 1600000000);
  EXPECT_EQ(info.kind, 20);
  EXPECT_FALSE(info.preEvent);
}

}  // namespace

}  // namespace backup_set_reader_test
