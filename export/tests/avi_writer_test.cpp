#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "program_base/AppVersion.h"
#include "export/AviMerge.h"
#include "export/AviWriter.h"
#include "export/VideoExportBurner.h"
#include "export_support.h"
#include "kill_runs.h"
#include "win32/machine.h"

namespace avi_writer_test {

using namespace exporttest;

namespace {

const FOURCC kDib = mmioFOURCC('D', 'I', 'B', ' ');

class AviWriter : public ::testing::Test, public ExportFixture {
 protected:
  void TearDown() override { clearDriveD(); }
};

TEST_F(AviWriter, FramesGoInBottomRowFirstAndRepeat) {
  CAVIFile avi;
  EXPECT_FALSE(avi.WriteFrame());  // nothing loaded yet
  ASSERT_TRUE(avi.OpenPart("C:\\out.avi", 30, false, 4, 7, 1000, kDib));
  EXPECT_FALSE(avi.WriteFrame());
  Bitmap a(4, 7, 1), b(4, 7, 2), other(6, 7, 3);
  ASSERT_TRUE(avi.AddFrame(&a.bmp, 4, 100, 7));
  ASSERT_TRUE(avi.WriteFrame());
  EXPECT_FALSE(avi.AddFrame(&other.bmp, 6, 100, 7));  // a capture of another size
  ASSERT_TRUE(avi.AddFrame(&b.bmp, 4, 101, 7));
  EXPECT_EQ(avi.m_nFrameIndex, 3);
  ASSERT_TRUE(avi.Close(false));
  EXPECT_TRUE(avi.Close(false));
  const auto got = frames("C:\\out.avi");
  ASSERT_EQ(got.size(), 3u);
  // Row 0 of the stored frame is the picture's bottom row.
  const auto top = picture(4, 7, 1);
  for (int y = 0; y < 7; ++y)
    EXPECT_EQ(std::vector<BYTE>(got[0].begin() + y * 12, got[0].begin() + y * 12 + 12),
              std::vector<BYTE>(top.begin() + (6 - y) * 12, top.begin() + (6 - y) * 12 + 12))
        << "row " << y;
  EXPECT_EQ(got[1], got[0]);
  EXPECT_EQ(got[2][2], 2);
}

TEST_F(AviWriter, TheFrameCrossingTheLimitIsKeptAndLaterOnesRefused) {
  CAVIFile avi;
  ASSERT_TRUE(avi.OpenPart("C:\\out.avi", 30, false, 4, 2, 1000, kDib));
  avi.m_nSizeLimit = 24 + 1;  // the second frame of 24 bytes crosses it
  Bitmap a(4, 2, 1);
  EXPECT_TRUE(avi.AddFrame(&a.bmp, 4, 1, 2));
  EXPECT_FALSE(avi.WriteFrame());
  EXPECT_FALSE(avi.WriteFrame());
  EXPECT_FALSE(avi.IsUsable());
  avi.Close(true);
  EXPECT_EQ(frames("C:\\out.avi").size(), 2u);

  CAVIFile none;
  ASSERT_TRUE(none.OpenPart("C:\\zero.avi", 30, false, 4, 2, 1000, kDib));
  none.m_nSizeLimit = 0;
  EXPECT_FALSE(none.AddFrame(&a.bmp, 4, 1, 2));
}

TEST_F(AviWriter, NeverOpenedWriterTouchesNoFile) {
  {
    CAVIFile avi;
    EXPECT_EQ(avi.GetSizeLimitKB(), 2080768);
    EXPECT_TRUE(avi.Close(false));
    EXPECT_TRUE(avi.Close(true));
  }
}

TEST(AviWriterNames, PartNameReplacesOnlyTheFinalExtension) {
  const struct {
    const char* out;
    const char* part;
  } cases[] = {
      {"D:\\video\\clip.avi", "D:\\video\\clip_.avi"},
      {"D:\\my.avi\\clip.avi", "D:\\my.avi\\clip_.avi"},
      {"D:\\clip.AVI", "D:\\clip_.avi"},
      {"D:\\clip", "D:\\clip_.avi"},
  };
  for (const auto& c : cases) EXPECT_EQ(CAVIFile::PartName(c.out), c.part) << c.out;
}

// Writes `seconds` of frames of w x h and audio at 8 kHz.
void exportWithAudio(CAVIFile& avi, IInxData& record, const char* name, int seconds = 3, int w = 8, int h = 6) {
  ASSERT_TRUE(avi.OpenPart(name, 30, true, w, h, 1000, kDib));
  avi.m_pAudio->TakeNewPartFlag();
  Bitmap a(w, h, 9);
  std::vector<BYTE> block(16000);
  for (int t = 100; t < 100 + seconds; ++t) {
    avi.m_pAudio->SetBlockSize(16000);
    avi.m_pAudio->ChangeFormat(16, 8000);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<BYTE>(i * 7 + t);
    record.time = t;
    avi.m_pAudio->AddBlock(block.data(), true);
    ASSERT_TRUE(avi.AddFrame(&a.bmp, w, t, h));
    for (int k = 1; k < 30; ++k) ASSERT_TRUE(avi.WriteFrame());
  }
}

TEST_F(AviWriter, AudioExportIsMergedIntoOneFileAndThePartsGoWithTheWriter) {
  driveD(100ull << 20);
  {
    CAVIFile avi;
    exportWithAudio(avi, record, "D:\\clip.avi");
    ASSERT_TRUE(avi.Close(false));
    drain();
    // The parts go with the close: their room is free again.
    EXPECT_FALSE(existsWin("D:\\clip_.avi"));
    EXPECT_FALSE(existsWin("D:\\clip.wav"));
  }
  ASSERT_FALSE(main.values.empty());
  EXPECT_EQ(main.values.back(), 200);
  EXPECT_EQ(main.values.end()[-2], 100);
  PAVIFILE f = nullptr;
  ASSERT_EQ(AVIFileOpenA(&f, "D:\\clip.avi", OF_READ, nullptr), AVIERR_OK);
  PAVISTREAM v = nullptr, a = nullptr;
  EXPECT_EQ(AVIFileGetStream(f, &v, streamtypeVIDEO, 0), AVIERR_OK);
  EXPECT_EQ(AVIFileGetStream(f, &a, streamtypeAUDIO, 0), AVIERR_OK);
  if (v) {
    EXPECT_EQ(AVIStreamLength(v), 90);
    AVIStreamRelease(v);
  }
  if (a) {
    // Each block reached the file at its frame's time.
    EXPECT_EQ(AVIStreamLength(a), 3 * 8000);
    AVIStreamRelease(a);
  }
  AVIFileRelease(f);
}

TEST_F(AviWriter, FreeRoomForTheMergeIsCheckedWithAudioOnly) {
  const struct {
    unsigned long long free;
    bool audio;
    bool closes;
  } cases[] = {
      {5ull << 20, true, true},         // written 0 MiB + 5 fits exactly
      {(5ull << 20) - 1, true, false},  // 4 MiB free
      {1ull << 20, false, true},        // no audio: no check
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.free) + (c.audio ? " audio" : ""));
    driveD(c.free);
    CAVIFile avi;
    ASSERT_TRUE(avi.OpenPart("D:\\room.avi", 30, c.audio, 4, 2, 1000, kDib));
    Bitmap b(4, 2, 1);
    ASSERT_TRUE(avi.AddFrame(&b.bmp, 4, 100, 2));
    EXPECT_EQ(avi.Close(true), c.closes);
  }
}

TEST_F(AviWriter, NoAudioBlockMeansNoMerge) {
  driveD(100ull << 20);
  {
    CAVIFile avi;
    ASSERT_TRUE(avi.OpenPart("D:\\quiet.avi", 30, true, 4, 2, 1000, kDib));
    Bitmap b(4, 2, 1);
    ASSERT_TRUE(avi.AddFrame(&b.bmp, 4, 100, 2));
    ASSERT_TRUE(avi.Close(false));
    EXPECT_FALSE(existsWin("D:\\quiet_.avi"));
  }
  drain();
  EXPECT_TRUE(main.values.empty());
  EXPECT_TRUE(existsWin("D:\\quiet.avi"));
  EXPECT_FALSE(existsWin("D:\\quiet.wav"));
}

TEST_F(AviWriter, CancelledMergePostsFailureThenEndAndLeavesNoFile) {
  driveD(100ull << 20);
  main.onValue = [](int v) {
    if (v >= 0 && v <= 100 && g_pAviMerge) g_pAviMerge->Cancel();
  };
  {
    CAVIFile avi;
    exportWithAudio(avi, record, "D:\\cut.avi");
    ASSERT_TRUE(avi.Close(false));
    drain();
  }
  ASSERT_GE(main.values.size(), 3u);
  EXPECT_EQ(main.values.end()[-2], -1);
  EXPECT_EQ(main.values.back(), 200);
  for (const char* f : {"D:\\cut.avi", "D:\\cut_.avi", "D:\\cut.wav"}) EXPECT_FALSE(existsWin(f)) << f;
}

// Whatever stops an export with sound before its merge is whole leaves the
// output's name with what it held (an earlier export, or nothing), removes
// both parts and says so: a drive too full for the merge, a sound file or a
// merge that the drive cannot take whole, a video part that cannot take its
// name.
TEST_F(AviWriter, FailedExportWithSoundKeepsTheEarlierFileAndRemovesItsParts) {
  const struct {
    const char* what;
    const char* drive;  // the drive's settings after its folder
    bool earlier;       // an earlier export stands under the name
    bool partTaken;     // a folder holds the video part's name
    bool posted;        // the merge ran and posted its failure (-1, 200)
  } cases[] = {
      {"too little room for the merge", ", fixed, free=4194304", false, false, false},
      {"too little room, over an earlier export", ", fixed, free=4194304", true, false, false},
      {"the sound's writes fail on a full drive", ", fixed, writecap=30000", true, false, false},
      {"the merge's writes fail on a full drive", ", fixed, writecap=55000", true, false, true},
      {"the part's name is a folder", ", fixed", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string disk = host("C:\\") + "/full";
    std::filesystem::remove_all(disk);
    std::filesystem::create_directories(disk);
    setenv("VISTREL_DRIVE_D", (disk + c.drive).c_str(), 1);
    vistrel::win32::resetMachine();
    vistrel::win32::clearMessageBoxes();
    if (c.earlier) {
      std::FILE* f = std::fopen((disk + "/clip.avi").c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fputs("the earlier export", f);
      std::fclose(f);
    }
    if (c.partTaken) ASSERT_TRUE(::CreateDirectoryA("D:\\clip_.avi", nullptr));
    main.values.clear();
    {
      CAVIFile avi;
      exportWithAudio(avi, record, "D:\\clip.avi");
      EXPECT_FALSE(avi.Close(false));
      drain();
      std::vector<std::string> left;
      for (const auto& e : std::filesystem::directory_iterator(disk))
        if (!e.is_directory()) left.push_back(e.path().filename().string());
      const std::vector<std::string> kept = c.earlier ? std::vector<std::string>{"clip.avi"} : std::vector<std::string>{};
      EXPECT_EQ(left, kept) << "parts removed";
    }
    if (c.earlier) {
      std::ifstream in(disk + "/clip.avi");
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the earlier export");
    }
    // A merge that ran reports its failure and then its end.
    if (c.posted)
      EXPECT_EQ(std::vector<int>(main.values.end() - std::min<std::size_t>(main.values.size(), 2), main.values.end()),
                (std::vector<int>{-1, 200}));
    else
      EXPECT_TRUE(main.values.empty());
  }
  clearDriveD();
}

// The next export in a folder removes the parts killed exports with sound
// left there, under any name, and nothing that is not such a pair.
TEST_F(AviWriter, NextExportRemovesThePartsOfKilledOnes) {
  driveD(100ull << 20);
  const std::string disk = host("D:\\");
  std::filesystem::remove_all(disk);
  std::filesystem::create_directories(disk);
  for (const char* name : {"old_.avi", "old.wav", "Cut_.AVI.~tmp", "Cut.wav", "mine_.avi", "song.wav", "clip_.avi"})
    std::ofstream(disk + "/" + name) << "x";
  {
    CAVIFile avi;
    exportWithAudio(avi, record, "D:\\clip.avi", 1);
    ASSERT_TRUE(avi.Close(false));
    drain();
  }
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(disk)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"clip.avi", "mine_.avi", "song.wav"}));
}

TEST_F(AviWriter, MergeRefusesWhatItCannotHold) {
  {
    CAviMerge merge;
    EXPECT_FALSE(merge.AddVideoFile("C:\\missing.avi"));
    ASSERT_EQ(vistrel::win32::messageBoxes().size(), 1u);
    EXPECT_EQ(vistrel::win32::messageBoxes()[0].text,
              "AVI Merge Error : code = " + std::to_string(static_cast<int>(AVIERR_FILEOPEN)));
    EXPECT_TRUE(merge.AddAudioFile("C:\\missing.wav"));
    EXPECT_EQ(merge.m_nStreams, 0);
    // Two one-stream inputs fill it; a third is refused.
    CAVIFile avi;
    ASSERT_TRUE(avi.OpenPart("C:\\v.avi", 30, false, 4, 2, 1000, kDib));
    Bitmap b(4, 2, 1);
    avi.AddFrame(&b.bmp, 4, 1, 2);
    avi.Close(true);
    ASSERT_TRUE(merge.AddVideoFile("C:\\v.avi"));
    ASSERT_TRUE(merge.AddVideoFile("C:\\v.avi"));
    EXPECT_EQ(merge.m_nStreams, 2);
    EXPECT_FALSE(merge.AddVideoFile("C:\\v.avi"));
    EXPECT_EQ(merge.m_nStreams, 2);
  }
  EXPECT_EQ(g_pAviMerge, nullptr);
  EXPECT_EQ(AviSaveProgress(10), 1);  // no live merge: stop
}

// A stand-in of the burning program answering the free-room question.
LRESULT CALLBACK fakeBurner(HWND w, UINT m, WPARAM wp, LPARAM lp);
LRESULT g_reply = 0;
std::vector<std::pair<UINT, WPARAM>> g_seen;
LRESULT CALLBACK fakeBurner(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == burner::kMsgSize) {
    g_seen.emplace_back(m, wp);
    return g_reply;
  }
  if (m == WM_CLOSE) {
    g_seen.emplace_back(m, 0);
    return 0;
  }
  return ::DefWindowProcA(w, m, wp, lp);
}

TEST_F(AviWriter, BurnerRepliesSetTheSizeLimit) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = fakeBurner;
  wc.lpszClassName = burner::kWindowName;
  ::RegisterClassA(&wc);
  HWND w = ::CreateWindowExA(0, burner::kWindowName, burner::kWindowName, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  const CAppVersion saved = g_appVersion;
  g_appVersion.m_bBurnerAvailable = true;
  burner::g_settleMs = 0;
  const struct {
    LRESULT reply;
    bool burn;
    LONG limit;
  } cases[] = {
      {0, true, CAVIFile::kDefaultSizeLimit},       {3, true, CAVIFile::kDefaultSizeLimit},
      {2080768, true, CAVIFile::kDefaultSizeLimit}, {2080767, true, 2128608256},
      {2048, true, 0},                              {4096, false, CAVIFile::kDefaultSizeLimit},
  };
  for (const auto& c : cases) {
    g_reply = c.reply;
    g_seen.clear();
    CAVIFile avi;
    avi.SetSizeLimitFromBurner(c.burn, 'F');
    EXPECT_EQ(avi.m_nSizeLimit, c.limit) << c.reply;
    if (c.burn)
      EXPECT_EQ(g_seen, (std::vector<std::pair<UINT, WPARAM>>{{burner::kMsgSize, 'F'}, {WM_CLOSE, 0}}));
    else
      EXPECT_TRUE(g_seen.empty());
  }
  ::DestroyWindow(w);
  // No program window and none to start: the default.
  CAVIFile avi;
  avi.SetSizeLimitFromBurner(true, 'F');
  EXPECT_EQ(avi.m_nSizeLimit, CAVIFile::kDefaultSizeLimit);
  g_appVersion = saved;
  burner::g_settleMs = 2500;
}

TEST(Burner, CommandLineAndConfiguration) {
  EXPECT_EQ(burner::CommandLine("C:\\Kilnex\\Kilnex.exe", "D:\\a b.avi", "F:\\"),
            "C:\\Kilnex\\Kilnex.exe \"D:\\a b.avi\" \"F:\\\"");
  EXPECT_EQ(burner::CommandLine("K", "f", "t", "1"), "K \"f\" \"t\" 1");
  EXPECT_TRUE(burner::IsConfigured("C:\\Tools\\Kilnex.exe"));
  EXPECT_FALSE(burner::IsConfigured(""));
  EXPECT_FALSE(burner::IsConfigured("C:\\Tools\\burn.exe"));
}

}  // namespace

// ---- kills -------------------------------------------------------------------------------

namespace {

constexpr int kKillSeconds = 6;

}  // namespace

TEST_F(AviWriter, KillChildExportsOneVideoWithAudio) {
  if (!vistrel::test::KillRuns::isChild()) GTEST_SKIP() << "the child of KilledExportsLeaveNoVideoOrAWholeOne";
  CAVIFile avi;
  exportWithAudio(avi, record, "D:\\clip.avi", kKillSeconds, 160, 120);
  ASSERT_TRUE(avi.Close(false));
  drain();
}

// A video export with sound killed at 20 random moments over an earlier
// export of the same name, while its part is written or merged: each time
// D:\\clip.avi is a whole video with all its sound, the earlier one or the
// new one; never missing, never the video without its sound.
TEST_F(AviWriter, KilledExportsLeaveNoVideoOrAWholeOne) {
  const std::string scratch = host("C:\\") + "/kill";
  std::filesystem::create_directories(scratch + "/disk");
  setenv("VISTREL_DRIVE_D", (scratch + "/disk, fixed").c_str(), 1);
  vistrel::win32::resetMachine();
  vistrel::test::KillRuns runs("AviWriter.KillChildExportsOneVideoWithAudio", scratch);
  const auto whole = [&](const std::string& when) {
    ASSERT_TRUE(existsWin("D:\\clip.avi")) << when;
    EXPECT_EQ(frames("D:\\clip.avi").size(), 30u * kKillSeconds) << when;
    PAVIFILE f = nullptr;
    ASSERT_EQ(AVIFileOpenA(&f, "D:\\clip.avi", OF_READ, nullptr), AVIERR_OK) << when;
    PAVISTREAM sound = nullptr;
    EXPECT_EQ(AVIFileGetStream(f, &sound, streamtypeAUDIO, 0), AVIERR_OK) << when;
    if (sound) {
      EXPECT_EQ(AVIStreamLength(sound), kKillSeconds * 8000) << when;
      AVIStreamRelease(sound);
    }
    AVIFileRelease(f);
  };
  ASSERT_EQ(runs.runWhole(), 0);
  whole("a whole export");
  int landed = 0;
  for (int i = 0; i < 20; ++i) {
    landed += runs.runAndKill();
    whole("kill " + std::to_string(i) + " after " + std::to_string(runs.lastDelay().count()) + " us");
  }
  EXPECT_GT(landed, 0) << "kills land while the export runs";
  RecordProperty("kills_landed", landed);
  ASSERT_EQ(runs.runWhole(), 0);
  whole("the export after the kills");
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(scratch + "/disk"))
    left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"clip.avi"}) << "what the killed exports left was removed";
  clearDriveD();
}

}  // namespace avi_writer_test
