// A whole local clip copy of the main window through the real search core on
// a written bank store: both passes, the pre-allocated file, the player at
// its head, and at the part limit the split into X.exe, X_1.exe, ... whose
// listings together cover the one-file clip's listing without a gap.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "clip_run_support.h"
#include "export_support.h"
#include "mainwnd/VistrelDlg.h"
#include "orno/clip_open.h"
#include "searchcore/FakeSearchCore.h"
#include "searchcore/store/store_writer.h"
#include "test_home.h"
#include "win32/machine.h"
#include "win32/paths.h"
#include "win32/user.h"

namespace clip_copy_run_test {

namespace {

using namespace std::chrono_literals;
constexpr std::int32_t kStart = 1'700'006'400 + 9 * 3600;
constexpr int kSeconds = 20;

// Two cameras over kSeconds: two 60 KB pictures a second each (a key
// picture every second), one audio block a second of camera 0.
int WriteStore(const std::string& folder) {
  std::minstd_rand rng(11);
  searchcore::store::StoreWriter w;
  searchcore::store::StoreTitles titles;
  for (int c = 0; c < 32; ++c) titles.cameras[c] = "Camera " + std::to_string(c + 1);
  if (!w.Create(folder, titles, 4)) return 0;
  int pictures = 0;
  for (int s = 0; s < kSeconds; ++s) {
    std::vector<std::uint8_t> sound(4000);
    for (auto& b : sound) b = static_cast<std::uint8_t>(rng());
    IInxFrameFields a;
    a.SetCamera(0);
    a.kindByte = kFrameKindAudio;
    if (!w.Append(a, kStart + s, 0, sound.data(), sound.size())) return 0;
    for (int half = 0; half < 2; ++half)
      for (int c = 0; c < 2; ++c) {
        std::vector<std::uint8_t> p(4 + 60000);
        searchcore::store::MakePictureHead(176, 144, p.data());
        for (std::size_t i = 4; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(rng());
        IInxFrameFields f;
        f.SetCamera(c);
        f.kindByte = half ? kFrameKindDependent : kFrameKindKey;
        f.sizeCode = 14;
        if (!w.Append(f, kStart + s, static_cast<std::uint8_t>(half * 125 + c), p.data(), p.size())) return 0;
        ++pictures;
      }
  }
  return w.Finish() ? pictures : 0;
}

using cliprun::Lines;
using cliprun::PlayerPath;
using cliprun::ProgramRun;

}  // namespace

class ClipCopyRun : public cliprun::MainWindowRun {
 protected:
  void SetUp() override {
    disk = std::filesystem::path(home.path()) / "diskD";
    std::filesystem::create_directories(disk);
    setenv("VISTREL_DRIVE_D", disk.c_str(), 1);
    vistrel::win32::resetMachine();
    pictures = WriteStore("D:\\KTBANK");
    ASSERT_GT(pictures, 0);
    // The window starts on a scriptable core; the copy runs on a real one.
    StartWindow("ClipCopyRunQuiet");
    if (HasFatalFailure()) return;
    core = NewCore();
    core->SetLoadDrive("D", "E");
    ASSERT_TRUE(core->ReqRecDates(searchcore::kDatesLocal, 0));
    std::vector<std::string> seen;
    ASSERT_TRUE(WaitForDates(*core, 30s, &seen)) << ::testing::PrintToString(seen);
    g_pSearchCore = core.get();
    dlg->OpenPlaybackSession();
    std::filesystem::create_directories(disk / "clips");
  }
  void TearDown() override {
    CloseWindow();
    core.reset();
    StopWindow();
    unsetenv("VISTREL_DRIVE_D");
    vistrel::win32::resetMachine();
  }

  // Runs one clip copy of the whole store into `file`; false when it did not
  // end within the bound.
  bool CopyClip(const char* file, int partLimitMB) {
    dlg->m_clipRun.m_nClipPartLimitMB = partLimitMB;
    return RunClipCopy(
        [](CSaveReelboxDlg& clip) {
          clip.m_dtBegin = COleDateTime(static_cast<time_t>(kStart));
          clip.m_dtEnd = COleDateTime(static_cast<time_t>(kStart + kSeconds - 1));
          clip.m_bAudio = true;
        },
        Naming(file), 60s);
  }

  std::filesystem::path disk;
  int pictures = 0;
  std::unique_ptr<ISearchCore> core;
};

TEST_F(ClipCopyRun, OneFileHoldsEveryPictureBehindThePlayer) {
  ASSERT_TRUE(CopyClip("D:\\clips\\whole.exe", 2043));
  EXPECT_EQ(boxes, (std::vector<std::string>{"The clip copy has finished."}));
  const auto bytes = exporttest::readHost(exporttest::host("D:\\clips\\whole.exe"));
  const auto player = exporttest::readHost(PlayerPath());
  ASSERT_GT(bytes.size(), player.size());
  EXPECT_EQ(bytes.size() % 65536, 0u);
  EXPECT_TRUE(std::equal(player.begin(), player.end(), bytes.begin()));
  const ProgramRun run = List("D:\\clips\\whole.exe");
  ASSERT_EQ(run.code, 0) << run.out;
  int listed = 0, sounds = 0;
  for (const std::string& line : Lines(run.out)) {
    listed += line.rfind("key ", 0) == 0 || line.rfind("dependent ", 0) == 0;
    sounds += line.rfind("audio ", 0) == 0;
  }
  EXPECT_EQ(listed, pictures) << run.out.substr(0, 2000);
  EXPECT_GT(sounds, 0) << run.out.substr(0, 2000);
}

TEST_F(ClipCopyRun, AtThePartLimitYesSplitsIntoNumberedPartsWithoutAGap) {
  ASSERT_TRUE(CopyClip("D:\\clips\\whole.exe", 2043));
  const ProgramRun whole = List("D:\\clips\\whole.exe");
  ASSERT_EQ(whole.code, 0) << whole.out;
  const std::uint64_t wholeSize = std::filesystem::file_size(exporttest::host("D:\\clips\\whole.exe"));
  // The player and the storage's fixed parts take most of the clip: a limit
  // a little below the whole clip leaves room for part of its pictures.
  const int limit = static_cast<int>(wholeSize >> 20) - 1;
  boxes.clear();
  answer = IDYES;
  ASSERT_TRUE(CopyClip("D:\\clips\\X.exe", limit));
  std::vector<std::string> parts{"D:\\clips\\X.exe"};
  for (int n = 1; exporttest::existsWin("D:\\clips\\X_" + std::to_string(n) + ".exe"); ++n)
    parts.push_back("D:\\clips\\X_" + std::to_string(n) + ".exe");
  ASSERT_GE(parts.size(), 2u) << "limit " << limit << " MB";
  std::vector<std::string> joined;
  std::uint32_t firstMask = 0;
  std::vector<std::string> firstTitles;
  for (const std::string& part : parts) {
    EXPECT_EQ(std::filesystem::file_size(exporttest::host(part)) % 65536, 0u) << part;
    // Each part's header names the copy's cameras and their titles.
    {
      Orno::ClipFileReader reader;
      ASSERT_EQ(reader.open(part.c_str()), Orno::ClipFileReader::Status::ok) << part;
      std::vector<std::string> titles;
      for (const auto& t : reader.header.titles) titles.emplace_back(t, strnlen(t, sizeof t));
      if (part == parts.front()) {
        firstMask = reader.header.cameraMask;
        firstTitles = titles;
        EXPECT_NE(firstMask, 0u);
      }
      EXPECT_EQ(reader.header.cameraMask, firstMask) << part;
      EXPECT_EQ(titles, firstTitles) << part;
      reader.close();
    }
    const ProgramRun run = List(part);
    ASSERT_EQ(run.code, 0) << part << run.out;
    for (const std::string& line : Lines(run.out))
      if (line.rfind("key ", 0) == 0 || line.rfind("dependent ", 0) == 0) joined.push_back(line);
  }
  // Every picture of the one file is in the parts, in order.
  std::size_t at = 0;
  for (const std::string& line : Lines(whole.out)) {
    if (line.rfind("key ", 0) != 0 && line.rfind("dependent ", 0) != 0) continue;
    while (at < joined.size() && joined[at] != line) ++at;
    ASSERT_LT(at, joined.size()) << "missing from the parts: " << line;
  }
}

TEST_F(ClipCopyRun, AtThePartLimitNoKeepsOneFileEndingBeforeTheFrame) {
  ASSERT_TRUE(CopyClip("D:\\clips\\whole.exe", 2043));
  const std::uint64_t wholeSize = std::filesystem::file_size(exporttest::host("D:\\clips\\whole.exe"));
  const int limit = static_cast<int>(wholeSize >> 20) - 1;
  boxes.clear();
  answer = IDNO;
  ASSERT_TRUE(CopyClip("D:\\clips\\Y.exe", limit));
  EXPECT_TRUE(exporttest::existsWin("D:\\clips\\Y.exe"));
  EXPECT_FALSE(exporttest::existsWin("D:\\clips\\Y_1.exe"));
  const ProgramRun run = List("D:\\clips\\Y.exe");
  ASSERT_EQ(run.code, 0) << run.out;
  int listed = 0;
  for (const std::string& line : Lines(run.out)) listed += line.rfind("key ", 0) == 0 || line.rfind("dependent ", 0) == 0;
  EXPECT_GT(listed, 0) << ::testing::PrintToString(boxes) << " limit " << limit;
  EXPECT_LT(listed, pictures);
}

}  // namespace clip_copy_run_test
