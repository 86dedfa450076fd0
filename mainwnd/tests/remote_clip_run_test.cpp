// Whole clip copies of the main window from tools/recorderd in its own
// process, through the real search core, against the local copy of the same
// recording: the recorder builds each part's whole clip file, and its
// listing by the player equals the local clip's; at the program's free bytes
// Yes splits into X.exe, X_1.exe, ... covering the one-file listing and No
// keeps the first part alone; Stop
// leaves no file; a recorder set to build no clips gives way without a word
// to the copy through the core, whose clip lists as the recorder's would.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "clip_run_support.h"
#include "export/ClipCopyDlg.h"
#include "export/SaveReelbox.h"
#include "export_support.h"
#include "mainwnd/VistrelDlg.h"
#include "date_time.h"
#include "recorderd_process.h"
#include "searchcore/net/recorder_link.h"
#include "searchcore/FakeSearchCore.h"
#include "test_home.h"
#include "win32/machine.h"
#include "win32/paths.h"
#include "win32/user.h"

namespace remote_clip_run_test {

namespace {

using namespace std::chrono_literals;
constexpr std::int32_t kClip = 1'700'006'400 + 11 * 3600;  // 2023-11-15 11:00 UTC
constexpr int kSeconds = 20;

using cliprun::Lines;
using cliprun::PlayerPath;
using Listed = cliprun::ProgramRun;

}  // namespace

class RemoteClipRun : public cliprun::MainWindowRun {
 protected:
  void SetUp() override {
    disk = std::filesystem::path(home.path()) / "diskD";
    out = std::filesystem::path(home.path()) / "diskF";
    std::filesystem::create_directories(disk);
    std::filesystem::create_directories(out);
    setenv("VISTREL_DRIVE_D", disk.c_str(), 1);
    setenv("VISTREL_DRIVE_F", out.c_str(), 1);
    vistrel::win32::resetMachine();
    const std::string cmd = std::string(VISTREL_BIN_DIR) + "/mkrecording --drive D --cameras 2 --clip " +
                            std::to_string(kClip) + "," + std::to_string(kSeconds) +
                            " --size 14 --fps 5 --gop 5 --audio on --textin 6 > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // The window starts on a scriptable core; the copies run on real ones.
    StartWindow("RemoteClipRunQuiet");
  }
  void TearDown() override {
    CloseWindow();
    cores.clear();
    StopWindow();
    recorders.clear();
    unsetenv("VISTREL_DRIVE_D");
    unsetenv("VISTREL_DRIVE_F");
    vistrel::win32::resetMachine();
  }

  // A core on drive D (recorder 0: local) or on a recorderd started with
  // `args`, its source open; the clip copy's notices go to the main window.
  ISearchCore* OpenCore(const std::vector<std::string>* args) {
    auto core = NewCore();
    int kind = searchcore::kDatesLocal;
    if (args) {
      std::vector<std::string> all{"--allow-anonymous", "--drive", "D"};
      all.insert(all.end(), args->begin(), args->end());
      const std::string folder = home.path() + "/recorder" + std::to_string(recorders.size());
      std::filesystem::create_directories(folder);
      recorders.push_back(std::make_unique<vistrel::test::RecorderdProcess>(
          std::string(VISTREL_BIN_DIR) + "/recorderd", folder, all));
      if (recorders.back()->port() <= 0) {
        ADD_FAILURE() << recorders.back()->log();
        return nullptr;
      }
      core->SetNetwork(true, "127.0.0.1", recorders.back()->port(), 0, 0);
      core->m_bLoginProtocol = 0;
      kind = searchcore::kDatesNetwork;
    } else {
      core->SetLoadDrive("D", "E");
    }
    if (!core->ReqRecDates(kind, 0) || !WaitForDates(*core, 20s)) return nullptr;
    cores.push_back(std::move(core));
    return cores.back().get();
  }

  // One clip copy of the whole recording through `core` into `file`;
  // `during` runs on each turn of the pump (a Stop, say). False when it did
  // not end within the bound.
  bool CopyClip(ISearchCore* core, const char* file, const std::function<void()>& during = nullptr,
                ChooseFile chooser = nullptr) {
    g_pSearchCore = core;
    dlg->OpenPlaybackSession();
    const bool ended = RunClipCopy(
        [](CSaveReelboxDlg& clip) {
          clip.SetTimeRange(COleDateTime(static_cast<__time64_t>(kClip)),
                            COleDateTime(static_cast<__time64_t>(kClip + kSeconds - 1)));
          clip.m_bAudio = true;
          clip.m_bTextIn = true;
        },
        chooser ? chooser : Naming(file), 50s, during);
    g_pSearchCore = startCore.get();
    dlg->OpenPlaybackSession();
    return ended;
  }

  // The clip in `windowsFile` starts with the player's bytes, is whole 64 KB
  // blocks, and lists line for line as `want`, which holds pictures, audio
  // and text-in.
  void ExpectClipListing(const std::string& windowsFile, const std::string& want) {
    const auto bytes = exporttest::readHost(exporttest::host(windowsFile));
    const auto player = exporttest::readHost(PlayerPath());
    ASSERT_GT(bytes.size(), player.size()) << windowsFile;
    EXPECT_EQ(bytes.size() % 65536, 0u) << windowsFile;
    EXPECT_TRUE(std::equal(player.begin(), player.end(), bytes.begin())) << windowsFile;
    const Listed run = List(windowsFile);
    ASSERT_EQ(run.code, 0) << run.out;
    const auto wanted = Lines(want);
    int pictures = 0, sounds = 0, texts = 0;
    for (const std::string& line : wanted) {
      pictures += cliprun::IsPictureLine(line);
      sounds += line.rfind("audio ", 0) == 0;
      texts += line.rfind("textin ", 0) == 0;
    }
    EXPECT_GT(pictures, 0);
    EXPECT_GT(sounds, 0);
    EXPECT_GT(texts, 0);
    EXPECT_EQ(Lines(run.out), wanted) << windowsFile;
  }
  // The local clip of the whole recording and its listing.
  std::string LocalListing() {
    ISearchCore* local = OpenCore(nullptr);
    EXPECT_NE(local, nullptr);
    if (!local) return {};
    EXPECT_TRUE(CopyClip(local, "F:\\local.exe"));
    const Listed run = List("F:\\local.exe");
    EXPECT_EQ(run.code, 0) << run.out;
    return run.out;
  }

  std::filesystem::path disk, out;
  std::vector<std::unique_ptr<ISearchCore>> cores;
  std::vector<std::unique_ptr<vistrel::test::RecorderdProcess>> recorders;
};

TEST_F(RemoteClipRun, TheRecordersClipListsAsTheLocalClipOfTheSameRangeAndCameras) {
  const std::string local = LocalListing();
  ASSERT_FALSE(local.empty());
  const std::vector<std::string> args;
  ISearchCore* remote = OpenCore(&args);
  ASSERT_NE(remote, nullptr);
  ASSERT_TRUE(CopyClip(remote, "F:\\remote.exe")) << recorders.back()->log();
  EXPECT_EQ(boxes, (std::vector<std::string>{"The clip copy has finished."}));
  ExpectClipListing("F:\\remote.exe", local);
}

TEST_F(RemoteClipRun, AtTheProgramsFreeBytesYesSplitsIntoNumberedPartsWithoutAGapNoKeepsTheFirst) {
  const std::string local = LocalListing();
  ASSERT_FALSE(local.empty());
  const std::uint64_t wholeSize = std::filesystem::file_size(exporttest::host("F:\\local.exe"));
  const std::vector<std::string> args;
  ISearchCore* remote = OpenCore(&args);
  ASSERT_NE(remote, nullptr);
  // Free bytes on the output drive that the recorder cuts the clip at: asked
  // of it directly, a little below the whole clip's size and the room the
  // program keeps free.
  std::uint64_t free = 0;
  {
    searchcore::net::RecorderLink link;
    ASSERT_EQ(link.open("127.0.0.1", recorders.back()->port(), {}, 3000), searchcore::net::LinkError::kNone);
    link.requestTimeoutMs = 30000;
    for (std::uint64_t f = wholeSize + (7u << 20); f > (6u << 20) && !free; f -= 32768) {
      searchcore::net::ClipScopeReply scope;
      ASSERT_EQ(link.clipScope({searchcore::net::kSourceDisk, PackedTime::Of(kClip).value, PackedTime::Of(kClip + kSeconds - 1).value, 3}, &scope),
                searchcore::net::LinkError::kNone);
      searchcore::net::ClipSizeReply size;
      ASSERT_EQ(link.clipMeasure({scope.begin, scope.end, static_cast<std::uint32_t>(f), 1}, &size),
                searchcore::net::LinkError::kNone);
      // Asked until the recorder's build of the part has ended.
      do {
        ASSERT_EQ(link.clipSize(&size), searchcore::net::LinkError::kNone);
      } while (size.status == searchcore::net::kClipMeasuring);
      if (size.status == searchcore::net::kClipSplit) free = f;
      link.clipCancel();
    }
  }
  ASSERT_NE(free, 0u) << recorders.back()->log();
  setenv("VISTREL_DRIVE_F", (out.string() + ",free=" + std::to_string(free)).c_str(), 1);
  vistrel::win32::resetMachine();
  answer = IDYES;
  ASSERT_TRUE(CopyClip(remote, "F:\\X.exe")) << recorders.back()->log();
  std::vector<std::string> parts{"F:\\X.exe"};
  for (int n = 1; exporttest::existsWin("F:\\X_" + std::to_string(n) + ".exe"); ++n)
    parts.push_back("F:\\X_" + std::to_string(n) + ".exe");
  ASSERT_GE(parts.size(), 2u) << ::testing::PrintToString(boxes) << recorders.back()->log();
  std::vector<std::string> joined;
  for (const std::string& part : parts) {
    EXPECT_EQ(std::filesystem::file_size(exporttest::host(part)) % 65536, 0u) << part;
    EXPECT_LE(std::filesystem::file_size(exporttest::host(part)), free) << part;
    const Listed run = List(part);
    ASSERT_EQ(run.code, 0) << part << run.out;
    for (const std::string& line : Lines(run.out))
      if (cliprun::IsPictureLine(line)) joined.push_back(line);
  }
  // Every picture of the one file is in the parts, in order, none twice.
  std::vector<std::string> whole;
  for (const std::string& line : Lines(local))
    if (cliprun::IsPictureLine(line)) whole.push_back(line);
  EXPECT_EQ(joined, whole);

  // No keeps one file: the recorder's first part, ending before the cut.
  answer = IDNO;
  ASSERT_TRUE(CopyClip(remote, "F:\\Y.exe")) << recorders.back()->log();
  EXPECT_FALSE(exporttest::existsWin("F:\\Y_1.exe"));
  std::vector<std::string> one, first;
  for (const std::string& line : Lines(List("F:\\Y.exe").out))
    if (cliprun::IsPictureLine(line)) one.push_back(line);
  for (const std::string& line : Lines(List(parts[0]).out))
    if (cliprun::IsPictureLine(line)) first.push_back(line);
  EXPECT_FALSE(one.empty());
  EXPECT_EQ(one, first);
}

TEST_F(RemoteClipRun, StopLeavesNoFile) {
  const std::vector<std::string> args;
  ISearchCore* remote = OpenCore(&args);
  ASSERT_NE(remote, nullptr);
  bool stopped = false;
  ASSERT_TRUE(CopyClip(remote, "F:\\stopped.exe", [&] {
    if (!stopped && dlg->m_clipRun.m_bRemoteClipFileOpen) {
      stopped = true;
      dlg->SendMessage(WM_USER + 19, 0, 0);
    }
  })) << recorders.back()->log();
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(exporttest::existsWin("F:\\stopped.exe"));
  EXPECT_TRUE(std::filesystem::is_empty(out));
}

TEST_F(RemoteClipRun, ARecorderSetToBuildNoClipsGivesWaySilentlyToTheCopyThroughTheCore) {
  // What a recorder that builds clips makes of the same range and cameras.
  const std::vector<std::string> building;
  ISearchCore* builder = OpenCore(&building);
  ASSERT_NE(builder, nullptr);
  ASSERT_TRUE(CopyClip(builder, "F:\\built.exe")) << recorders.back()->log();
  const Listed built = List("F:\\built.exe");
  ASSERT_EQ(built.code, 0) << built.out;

  const std::vector<std::string> args{"--no-clips"};
  ISearchCore* remote = OpenCore(&args);
  ASSERT_NE(remote, nullptr);
  // The copy through the core asks for its output file, nothing shown
  // before it, and reads the range from the recorder through the core.
  int chosen = 0;
  std::size_t boxesBefore = 99;
  ASSERT_TRUE(CopyClip(remote, "F:\\through.exe", nullptr, [&](const CString&, CString& path) {
    ++chosen;
    boxesBefore = boxes.size();
    path = "F:\\through.exe";
    return 1;
  })) << recorders.back()->log();
  EXPECT_TRUE(dlg->m_bRemoteClipViaCore);
  EXPECT_EQ(chosen, 1) << recorders.back()->log();
  EXPECT_EQ(boxesBefore, 0u) << ::testing::PrintToString(boxes);
  EXPECT_EQ(boxes, (std::vector<std::string>{"The clip copy has finished."}));
  ExpectClipListing("F:\\through.exe", built.out);
}

}  // namespace remote_clip_run_test
