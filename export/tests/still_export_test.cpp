// Stills written whole: a save killed at a random moment leaves the file's
// name absent or holding the whole picture, and never a cut one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "WholeFile.h"
#include "export/StillExport.h"
#include "export_support.h"
#include "kill_runs.h"

namespace still_export_test {

using namespace exporttest;

namespace {

// A picture whose bytes vary everywhere, so a cut file cannot pass for a
// whole one.
stills::Pixels noise() {
  stills::Pixels p;
  p.width = 640;
  p.height = 480;
  p.rows.resize(static_cast<std::size_t>(p.width) * p.height * 3);
  std::uint32_t x = 12345;
  for (BYTE& b : p.rows) {
    x = x * 1103515245u + 12345u;
    b = static_cast<BYTE>(x >> 24);
  }
  return p;
}

class StillFiles : public ::testing::Test, public ExportFixture {};

TEST_F(StillFiles, KillChildSavesStills) {
  if (!vistrel::test::KillRuns::isChild()) GTEST_SKIP() << "the child of KilledSavesLeaveNoStillOrAWholeOne";
  const stills::Pixels p = noise();
  HBITMAP section = stills::MakeSection(p);
  ASSERT_NE(section, nullptr);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(stills::SaveJpeg("D:\\still.jpg", p), stills::SaveResult::kSaved);
    ASSERT_EQ(stills::SaveBmp("D:\\still.bmp", section), stills::SaveResult::kSaved);
  }
  ::DeleteObject(section);
}

// Saves killed at 20 random moments: each still's name is absent or holds
// the same bytes a whole save writes; the next save removes what the killed
// ones left beside it.
TEST_F(StillFiles, KilledSavesLeaveNoStillOrAWholeOne) {
  const std::string scratch = host("C:\\") + "/kill", disk = scratch + "/disk";
  std::filesystem::create_directories(disk);
  setenv("VISTREL_DRIVE_D", (disk + ", fixed").c_str(), 1);
  vistrel::win32::resetMachine();
  vistrel::test::KillRuns runs("StillFiles.KillChildSavesStills", scratch);
  ASSERT_EQ(runs.runWhole(), 0);
  const auto jpeg = readHost(disk + "/still.jpg"), bmp = readHost(disk + "/still.bmp");
  ASSERT_GT(jpeg.size(), 50000u);
  ASSERT_EQ(bmp.size(), 54u + 640u * 480u * 3u);
  int landed = 0;
  for (int i = 0; i < 20; ++i) {
    if (i < 10) {  // the first ten start with no stills, the rest over whole ones
      std::filesystem::remove(disk + "/still.jpg");
      std::filesystem::remove(disk + "/still.bmp");
    }
    landed += runs.runAndKill();
    const std::string when = "kill " + std::to_string(i) + " after " + std::to_string(runs.lastDelay().count()) + " us";
    for (const auto& [name, bytes] : {std::pair{"/still.jpg", &jpeg}, std::pair{"/still.bmp", &bmp}}) {
      if (std::filesystem::exists(disk + name)) {
        EXPECT_TRUE(readHost(disk + name) == *bytes) << name << " " << when;
      }
    }
  }
  EXPECT_GT(landed, 0) << "kills land while the stills are saved";
  RecordProperty("kills_landed", landed);
  ASSERT_EQ(runs.runWhole(), 0);
  std::size_t left = 0;
  for (const auto& e : std::filesystem::directory_iterator(disk)) left += wholefile::IsTempName(e.path().filename().c_str());
  EXPECT_EQ(left, 0u);
  clearDriveD();
}

}  // namespace

}  // namespace still_export_test
