/*
 * Drives an export without showing its dialog: the fixture sets the dialog's fields and opens the
 * AVI writer itself, then the tests hand in pictures and sound and read the finished file back.
 * They cover how pictures are spread over thirty frames a second, how a run stops, and what is
 * left on a drive that fills up. The remaining tests check the free space rule, the composing of
 * output paths and the handling of burner status codes. Simulated drive D: and the recorded
 * message boxes are shared state, so they are set or cleared before the steps that depend on them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "export/OutputTargetDlg.h"
#include "export/SaveVideoDlg.h"
#include "export_support.h"

namespace video_export_run_test {

using namespace exporttest;

namespace {

// The handler code of uncompressed frames. The pictures' byte values survive in the file, which
// lets feed() recognise each frame by its tag.
const FOURCC kDib = mmioFOURCC('D', 'I', 'B', ' ');

// The dialog with its deferred close reachable.
class RunDlg : public CSaveVideoDlg {
 public:
  using CSaveVideoDlg::OnDeferredClose;
};

// A run whose writer was opened by its first picture (4 x 2 frames, no
// dialog window).
class ExportRun : public ::testing::Test, public ExportFixture {
 protected:
  // 1 GiB of room, far above the 5 MiB an export to D: has to leave free, so only tests that lower
  // it meet the guard.
  void SetUp() override { driveD(1ull << 30); }
  void TearDown() override {
    dlg.reset();
    clearDriveD();
  }
  // Puts the dialog into the state of a running export. Call it before any picture or sound is
  // passed in; firstTime and firstMs must be those of the first picture, since the frame count of
  // its second begins there.
  void start(LONG from, LONG to, LONG firstTime, int firstMs, bool audio = false) {
    dlg = std::make_unique<RunDlg>();
    dlg->m_bStopped = false;
    dlg->m_options.m_nStart = from;
    dlg->m_options.m_nEnd = to;
    dlg->m_options.m_strPath = "D:\\run.avi";
    dlg->m_options.m_nWidth = 4;
    dlg->m_options.m_nHeight = 2;
    // The dialog holds the writer as a plain pointer. Tests that end the export through the dialog
    // expect it to be null afterwards.
    dlg->m_pAvi = new CAVIFile;
    dlg->m_options.m_bAudio = audio;
    ASSERT_TRUE(dlg->m_pAvi->OpenPart("D:\\run.avi", 30, audio, 4, 2, to, kDib));
    dlg->m_nCurSecond = firstTime;
    dlg->m_nLastMs = firstMs;
    dlg->m_nFramesInSecond = 0;
  }
  // Feeds pictures tagged 'A', 'B', ... and returns the finished file's
  // frames as tags.
  std::string feed(const std::vector<std::pair<LONG, int>>& pictures) {
    char tag = 'A';
    for (const auto& [time, ms] : pictures) {
      Bitmap b(4, 2, static_cast<BYTE>(tag++));
      EXPECT_TRUE(dlg->OnVideoFrame(&b.bmp, 4, 2, time, ms));
    }
    // The writer must be closed before the frames are read back. Closing it directly, not through
    // StopExport, keeps the dialog's report out of these cases.
    dlg->m_pAvi->Close(true);
    std::string out;
    for (const auto& f : frames("D:\\run.avi")) out += static_cast<char>(f[2]);
    return out;
  }
  std::unique_ptr<RunDlg> dlg;
};

std::string rep(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// A picture is repeated until the next one takes over, and each second left behind is filled up to
// 30 frames. A change at 500 ms falls on frame 500 * 30 / 1000 = 15, hence 15 A and 15 B. A step
// of three seconds is filled with 3 * 30 = 90 frames, while a step of four writes no filler, so A
// keeps its single frame. Three pictures at the same millisecond give A and B one frame each and C
// the other 28. The last picture has no successor and so stands once.
TEST_F(ExportRun, EveryRecordedSecondGetsThirtyFramesAndLongGapsAreSkipped) {
  const struct {
    const char* name;
    std::vector<std::pair<LONG, int>> pictures;
    std::string frames;
  } cases[] = {
      {"one picture a second", {{100, 0}, {101, 0}, {102, 0}}, rep('A', 30) + rep('B', 30) + "C"},
      {"three seconds ahead are filled", {{100, 0}, {103, 0}}, rep('A', 90) + "B"},
      {"four seconds ahead start a new second", {{100, 0}, {104, 0}, {105, 0}}, "A" + rep('B', 30) + "C"},
      {"a picture stands from its millisecond", {{100, 0}, {100, 500}, {101, 0}}, rep('A', 15) + rep('B', 15) + "C"},
      {"the first picture opens its second", {{100, 600}, {101, 0}}, rep('A', 30) + "B"},
      {"more than thirty pictures keep every one",
       {{100, 0}, {100, 0}, {100, 0}, {101, 0}},
       "AB" + rep('C', 28) + "D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting at the first picture's own time makes it open its second, so even one at 600 ms
    // gets all 30 frames.
    start(100, 200, c.pictures[0].first, c.pictures[0].second);
    EXPECT_EQ(feed(c.pictures), c.frames);
  }
}

TEST_F(ExportRun, StopWithoutAudioFinishesAndReportsTheFile) {
  start(100, 200, 100, 0);
  Bitmap b(4, 2, 'A');
  ASSERT_TRUE(dlg->OnVideoFrame(&b.bmp, 4, 2, 100, 0));
  // The end second belongs to the export: 200 is still in range, 201 is not.
  EXPECT_FALSE(dlg->IsInRange(201));
  EXPECT_TRUE(dlg->IsInRange(200));
  dlg->StopExport();
  EXPECT_EQ(dlg->m_pAvi, nullptr);
  EXPECT_EQ(dlg->m_options.m_nWidth, -1);
  const auto boxes = vistrel::win32::messageBoxes();
  // A fatal check, because the next line indexes the first box.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("D:\\run.avi"), std::string::npos);
  // Stopping does not fill up the open second: one picture gives one frame.
  EXPECT_EQ(frames("D:\\run.avi").size(), 1u);
  drain();
}

TEST_F(ExportRun, TooLittleRoomCleansUpAndSaysWhy) {
  start(100, 200, 100, 0);
  // Lowered only after start(), so that the file opens normally and the refusal comes from the
  // picture.
  driveD(4ull << 20);  // 4 MiB: below the guard of 5
  Bitmap b(4, 2, 'A');
  EXPECT_FALSE(dlg->OnVideoFrame(&b.bmp, 4, 2, 100, 0));
  EXPECT_EQ(dlg->m_pAvi, nullptr);
  EXPECT_TRUE(dlg->m_bStopped);
  // The file begun by start() must be gone as well, not just closed.
  EXPECT_FALSE(existsWin("D:\\run.avi"));
  ASSERT_FALSE(vistrel::win32::messageBoxes().empty());
  EXPECT_NE(vistrel::win32::messageBoxes()[0].text.find("free space"), std::string::npos);
}

// An export with sound over an earlier one, on a drive that fills before
// the merge: the user is told, the earlier export stays whole under the
// name, and the parts are gone with their room.
TEST_F(ExportRun, FullDriveBeforeTheMergeKeepsTheEarlierFileAndSaysWhy) {
  // The folder is emptied first because its listing is compared as a whole at the end, and any
  // leftover would fail the test.
  std::filesystem::remove_all(host("C:\\") + "/diskD");
  ::CreateDirectoryA("C:\\diskD", nullptr);
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over an earlier export" : "a new name");
    driveD(1ull << 30);
    // Each round looks at the first box, so the boxes of the round before must be gone.
    vistrel::win32::clearMessageBoxes();
    const std::string old = host("D:\\run.avi");
    if (earlier) std::ofstream(old) << "the earlier export";
    start(100, 200, 100, 0, true);
    std::vector<BYTE> block(16000, 7);
    for (LONG t = 100; t < 103; ++t) {
      // OnAudioFrame gets no time argument, so the record's time is moved to the current second
      // before the block is passed.
      record.time = t;
      dlg->OnAudioFrame(block.data(), true);
      Bitmap b(4, 2, 'A');
      ASSERT_TRUE(dlg->OnVideoFrame(&b.bmp, 4, 2, t, 0));
    }
    // Lowered only once three seconds of sound and pictures are written, so that the parts exist
    // and it is the merge that lacks room.
    driveD(4ull << 20);  // 4 MiB left: too little for the merge
    dlg->StopExport();   // posts the close to come
    // StopExport only posts the close, and the dialog has no window here, so the handler is called
    // directly.
    EXPECT_EQ(dlg->OnDeferredClose(0, 0), 0);
    drain();
    EXPECT_EQ(dlg->m_pAvi, nullptr);
    ASSERT_FALSE(vistrel::win32::messageBoxes().empty());
    EXPECT_NE(vistrel::win32::messageBoxes()[0].text.find("free space"), std::string::npos);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(host("C:\\") + "/diskD"))
      left.push_back(e.path().filename().string());
    // Over an earlier export just that file may remain; under a new name nothing may. With at most
    // one entry the order of the listing does not matter.
    const std::vector<std::string> kept = earlier ? std::vector<std::string>{"run.avi"} : std::vector<std::string>{};
    EXPECT_EQ(left, kept);
    if (earlier) {
      // The name alone would not show whether the file was replaced, so its content is compared
      // too.
      std::ifstream in(old);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the earlier export");
    }
    dlg.reset();
  }
}

TEST_F(ExportRun, AbandonedMergeLeavesTheWriterToTheClose) {
  start(100, 200, 100, 0);
  // Set by hand to stand for a merge in progress. A progress of -1 means the merge was given up:
  // while the flag is set the writer must survive, since its own close is still running, and once
  // the flag is clear the same call lets it go.
  dlg->m_pAvi->m_bMerging = true;
  dlg->SetProgress(-1);  // ignored while the close is on the stack
  ASSERT_NE(dlg->m_pAvi, nullptr);
  dlg->m_pAvi->m_bMerging = false;
  dlg->SetProgress(-1);
  EXPECT_EQ(dlg->m_pAvi, nullptr);
}

// On C: a disc export asks for 100 MiB where a plain file asks for 2148, so the disc figure
// replaces the drive's and is not added to it. The extension check ignores case and looks at the
// end of the path only, so a folder named clip.avi does not count.
TEST(FreeRoomRule, DependsOnDriveAndDisc) {
  const struct {
    const char* path;
    bool disc;
    int mib;
  } cases[] = {{"D:\\a.avi", false, 5}, {"c:\\a.avi", true, 100}, {"C:\\a.avi", false, 2148}};
  for (const auto& c : cases) EXPECT_EQ(CSaveVideoDlg::RequiredFreeMiB(c.path, c.disc), c.mib) << c.path;
  EXPECT_TRUE(CSaveVideoDlg::HasAviExtension("D:\\clip.AVI"));
  EXPECT_FALSE(CSaveVideoDlg::HasAviExtension("D:\\clip.avi\\x"));
}

// A drive at the front of the name is dropped in favour of the chosen folder, so f:\x becomes
// D:\x, and a subfolder is kept. A colon elsewhere, a wildcard, a climb out of the folder and a
// device name, with or without extension, are refused.
TEST(OutputTarget, ComposesAndRefusesPaths) {
  const struct {
    const char* folder;
    const char* name;
    bool ok;
    const char* path;
  } cases[] = {
      {"D:\\", "x", true, "D:\\x"},
      {"D:\\", "f:\\x", true, "D:\\x"},
      {"D:\\Exports\\", "sub\\clip", true, "D:\\Exports\\sub\\clip"},
      {"D:\\", "a:b", false, nullptr},
      {"D:\\", "a?b", false, nullptr},
      {"D:\\", "..\\..\\x", false, nullptr},
      {"D:\\", "con.avi", false, nullptr},
      {"D:\\", "com3", false, nullptr},
  };
  for (const auto& c : cases) {
    CString full;
    EXPECT_EQ(CSelectCDRecorderDlg::ComposePath(c.folder, c.name, full), c.ok) << c.name;
    // Refused rows carry no path, so the result is compared only on success.
    if (c.ok) {
      EXPECT_STREQ(full.GetString(), c.path);
    }
  }
  CSelectCDRecorderDlg dlg;
  const struct {
    int kind;
    const char* typed;
    const char* full;
  } paths[] = {{1, "D:\\clip", "D:\\clip.avi"},
               {1, "D:\\clip.AVI", "D:\\clip.avi"},
               {1, "D:\\clip.avi", "D:\\clip.avi"},
               {0, "D:\\clip", "D:\\clip.exe"},
               {1, "D:\\", "D:\\.avi"},
               {2, "D:\\clip", "D:\\clip"}};
  // Kind 1 ends in .avi, kind 0 in .exe and kind 2 stays as typed. An extension already there is
  // not doubled, and .AVI comes back in lower case. A bare folder still gets the extension, giving
  // D:\.avi.
  for (const auto& p : paths) {
    dlg.m_nKind = p.kind;
    dlg.m_strFullPath = p.typed;
    EXPECT_STREQ(dlg.GetFullPath().GetString(), p.full) << p.typed;
  }
}

}  // namespace

namespace {

// Codes 2 and 5 both end the burn and delete the file handed to the burner; the user's own file
// must survive every code. Once 2 has arrived the burn counts as done, and a later 5 changes
// nothing.
TEST_F(ExportRun, BurnerStatusDeletesOnlyTheHandedFile) {
  const struct {
    const char* name;
    std::vector<int> codes;
    bool handedKept;
    bool burnDone;
  } cases[] = {
      {"completion", {0, 1, 2}, false, true},
      {"failure", {0, 5}, false, false},
      {"failure after completion is dropped", {2, 5}, false, true},
      {"progress only", {0, 1, 3, 4}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh dialog for each case, as the done flag would otherwise carry over. It hides the
    // fixture's member of the same name, which this test leaves unset.
    CSaveVideoDlg dlg;
    ::CloseHandle(::CreateFileA("D:\\tempavi.avi", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ::CloseHandle(::CreateFileA("D:\\mine.avi", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    dlg.m_strHandedFile = "D:\\tempavi.avi";
    dlg.m_options.m_strPath = "D:\\mine.avi";  // the user's file of the last run
    vistrel::win32::clearMessageBoxes();
    for (int code : c.codes) dlg.RelayBurnerStatus(code, 50);
    EXPECT_EQ(existsWin("D:\\tempavi.avi"), c.handedKept);
    EXPECT_TRUE(existsWin("D:\\mine.avi"));
    EXPECT_EQ(dlg.m_bBurnDone, c.burnDone);
    // A failure that is passed on is said once.
    const bool failureShown = c.codes.back() == 5 && !c.burnDone;
    // For the codes 2, 5 the last one is a failure, but the burn is already done, so no box is
    // expected; 0, 5 gives exactly one.
    EXPECT_EQ(vistrel::win32::messageBoxes().size(), failureShown ? 1u : 0u);
  }
  // Nothing handed over: a status deletes nothing.
  CSaveVideoDlg dlg;
  dlg.m_options.m_strPath = "D:\\mine.avi";
  dlg.RelayBurnerStatus(2, 0);
  EXPECT_TRUE(existsWin("D:\\mine.avi"));
}

}  // namespace

}  // namespace video_export_run_test
