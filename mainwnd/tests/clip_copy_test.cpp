// The local clip copy of the main window against the scriptable core: the
// size request and its answer (the estimate, refusals, the watchdog), the
// default file name, the search limit, the export log record, the disc
// check of the measuring pass and the rules for a refused write.
#include <gtest/gtest.h>

#include <cstring>

#include "burn_support.h"
#include "program_base/Layout.h"
#include "export/VideoExportBurner.h"
#include "export/ExportLog.h"
#include "playback_support.h"
#include "search_limit.h"
#include "searchcore/IRegistry.h"

namespace clip_copy_test {

using playback_test::PlaybackTest;

namespace {

constexpr LONG kBegin = 1700000000;
constexpr LONG kEnd = 1700000600;
constexpr std::uint64_t kMB = 1048576;

std::vector<std::string> BoxTexts() {
  std::vector<std::string> t;
  for (const auto& b : vistrel::win32::messageBoxes()) t.push_back(b.text);
  return t;
}

// A file on the emulated drives, written through the platform.
void WriteFileBytes(const char* path, const std::vector<char>& bytes) {
  HANDLE f = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE) << path;
  DWORD done = 0;
  ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  ::CloseHandle(f);
}

}  // namespace

class ClipCopyTest : public PlaybackTest {
 protected:
  void SetUp() override {
    PlaybackTest::SetUp();
    ASSERT_TRUE(clip.Create(CSaveReelboxDlg::IDD, dlg.get()));
    clip.m_pMainDlg = dlg.get();
    clip.m_dtBegin = COleDateTime(static_cast<time_t>(kBegin));
    clip.m_dtEnd = COleDateTime(static_cast<time_t>(kEnd));
    clip.m_nPlayerSize = 2 * 1048576;
    clip.m_bRunning = true;
    for (int c = 0; c < 4; ++c) clip.m_bCameraSelected[c] = true;
    dlg->m_pClipDlg = &clip;
    dlg->m_pClipWriter = &writer;
    writer.SetDialog(&clip, dlg->m_hWnd);
    vistrel::win32::setMessageBoxScript([](const auto&) { return IDOK; });
    // The dialog's own start-up notice (no player program beside the tests).
    vistrel::win32::clearMessageBoxes();
  }
  void TearDown() override {
    vistrel::win32::setMessageBoxScript(nullptr);
    writer.SetDialog(nullptr, nullptr);
    dlg->m_pClipDlg = nullptr;
    dlg->m_pClipWriter = nullptr;
    if (clip.m_hWnd) clip.DestroyWindow();
    PlaybackTest::TearDown();
  }
  // A size-only run answered with these bank-space results; the report.
  std::string SizeOnly(std::uint32_t frames, std::uint64_t bytes, std::uint32_t audio, bool withAudio, bool textIn) {
    clip.m_bAudio = withAudio;
    clip.m_bTextIn = textIn;
    core->m_bankSpace = {};
    core->m_bankSpace.frames = frames;
    core->m_bankSpace.videoBytes = bytes;
    core->m_bankSpace.audioBlocks = audio;
    vistrel::win32::clearMessageBoxes();
    dlg->SendMessage(WM_USER + 27, 1, 0);
    dlg->SendMessage(WM_USER + 111, 1, 0);
    const auto boxes = vistrel::win32::messageBoxes();
    return boxes.empty() ? std::string() : boxes.back().caption + ": " + boxes.back().text;
  }

  CSaveReelboxDlg clip{nullptr};
  CSaveReelbox writer;
};

TEST_F(ClipCopyTest, SizeOnlyRunReportsTheEstimate) {
  struct Case {
    const char* name;
    std::uint32_t audio;
    bool withAudio, textIn, manyChannels;
    const char* report;
  } const cases[] = {
      // 1000 frames and 50,000,000 bytes with a 2 MB player: the 3 MB floor.
      {"pictures only", 0, false, false, false, "Size result: Total Size = 52 MB"},
      {"100 blocks for each of 4 cameras", 100, true, false, false, "Size result: Total Size = 53 MB"},
      {"and text-in", 100, true, true, false, "Size result: Total Size = 57 MB"},
      {"many-channel audio counts once", 100, true, false, true, "Size result: Total Size = 52 MB"},
      {"audio off ignores the blocks", 100, false, false, false, "Size result: Total Size = 52 MB"},
  };
  for (const Case& c : cases) {
    core->m_bManyChannelAudio = c.manyChannels ? 1 : 0;
    EXPECT_EQ(SizeOnly(1000, 50'000'000, c.audio, c.withAudio, c.textIn), c.report) << c.name;
    // The run ends there: idle, no measuring pass, nothing asked of the core.
    EXPECT_FALSE(clip.m_bRunning) << c.name;
    EXPECT_FALSE(dlg->m_clipRun.m_bClipMeasuring) << c.name;
    clip.m_bRunning = true;
  }
  const auto asked = core->callsTo("ReqBankSpace");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().ints, (std::vector<long long>{kBegin, kEnd}));
  EXPECT_EQ(dlg->m_pClipWriter->m_strFileName, "c:\\Temp\\Temp.exe");
}

TEST_F(ClipCopyTest, SizeStepFailuresEndTheCopy) {
  // No result: the bank-space step failed.
  dlg->SendMessage(WM_USER + 27, 1, 0);
  EXPECT_TRUE(dlg->m_bClipCopyWatch);
  dlg->SendMessage(WM_USER + 111, 0, 0);
  EXPECT_FALSE(dlg->m_bClipCopyWatch);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"The clip copy failed : no space"}));

  // No frame in the range.
  vistrel::win32::clearMessageBoxes();
  clip.m_bRunning = true;
  core->m_bankSpace = {};
  dlg->SendMessage(WM_USER + 27, 1, 0);
  dlg->SendMessage(WM_USER + 111, 1, 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"There is no recording in the chosen period."}));
  EXPECT_FALSE(clip.m_bRunning);

  // A refused request: the watchdog is off at once and the copy cancelled,
  // so no "no response" follows a minute later.
  vistrel::win32::clearMessageBoxes();
  clip.m_bRunning = true;
  core->Fail("ReqBankSpace");
  dlg->SendMessage(WM_USER + 27, 1, 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"The clip copy failed : internal bank error"}));
  EXPECT_FALSE(dlg->m_bClipCopyWatch);
  EXPECT_FALSE(clip.m_bRunning);
  vistrel::win32::clearMessageBoxes();
  dlg->SendMessage(WM_TIMER, CVistrelDlg::kTimerClipCopyWatch, 0);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(ClipCopyTest, WatchdogReportsNoResponse) {
  dlg->SendMessage(WM_USER + 27, 1, 0);
  dlg->SendMessage(WM_TIMER, CVistrelDlg::kTimerClipCopyWatch, 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"The clip copy failed : no response"}));
  // A late answer finds no watch running and is only logged.
  EXPECT_FALSE(dlg->m_bClipCopyWatch);
}

TEST_F(ClipCopyTest, DefaultFileNameComesFromTheRecorderName) {
  const CString date = COleDateTime::GetCurrentTime().Format("%Y%m%d");
  CString proposed;
  dlg->m_clipRun.m_chooseClipFile = [&](const CString& name, CString&) {
    proposed = name;
    return 0;  // cancelled
  };
  dlg->m_clipRun.m_strClipSysInfoPath = "C:\\KTBank\\sysinfo";
  ::DeleteFileA(dlg->m_clipRun.m_strClipSysInfoPath);
  dlg->SendMessage(WM_USER + 18, 0, 0);
  EXPECT_EQ(proposed, "-" + date);
  // A cancelled file dialog leaves the copy idle without a request.
  EXPECT_FALSE(clip.m_bRunning);
  EXPECT_EQ(core->countOf("ReqBankSpace"), 0);

  ::CreateDirectoryA("C:\\KTBank", nullptr);
  struct Case {
    const char* stored;
    const char* expected;
  } const cases[] = {
      {"  Shop:1/North \t", "Shop_1_North"},
      {"a*b?c\"d<e>f|g\\h", "a_b_c_d_e_f_g_h"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::vector<char> record(2164, 0);
    std::memcpy(record.data() + 12, c.stored, std::strlen(c.stored));
    WriteFileBytes("C:\\KTBank\\sysinfo", record);
    clip.m_bRunning = true;
    dlg->SendMessage(WM_USER + 18, 0, 0);
    EXPECT_EQ(proposed, CString(c.expected) + "-" + date) << c.stored;
  }
  // A name of all 32 bytes, no terminator in the record.
  std::vector<char> record(2164, 'x');
  WriteFileBytes("C:\\KTBank\\sysinfo", record);
  dlg->SendMessage(WM_USER + 18, 0, 0);
  EXPECT_EQ(proposed, CString(std::string(32, 'x').c_str()) + "-" + date);
}

TEST_F(ClipCopyTest, FirstPartAsksForTheRangeAndLogsIt) {
  HWND shell = CreateWindowExA(0, "STATIC", "Corvel", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  const int savedLayout = g_layoutId;
  g_layoutId = 13;
  ::DeleteFileA(exportlog::kPath);
  ::CreateDirectoryA("c:\\PEM-Series", nullptr);
  ::CreateDirectoryA("D:\\clips", nullptr);
  dlg->m_clipRun.m_chooseClipFile = [](const CString&, CString& path) {
    path = "D:\\clips\\first.exe";
    return 1;
  };
  clip.m_bCameraSelected[9] = true;
  dlg->SendMessage(WM_USER + 18, 0, 0);
  g_layoutId = savedLayout;
  DestroyWindow(shell);

  EXPECT_EQ(writer.m_strFileName, "D:\\clips\\first.exe");
  EXPECT_FALSE(writer.m_bBurn);
  EXPECT_EQ(writer.m_tBegin, kBegin);
  EXPECT_EQ(writer.m_tEnd, kEnd);
  EXPECT_TRUE(dlg->m_bClipCopyWatch);
  const auto asked = core->callsTo("ReqBankSpace");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].ints, (std::vector<long long>{kBegin, kEnd}));
  // Playback stopped first, the chosen cameras made visible.
  const auto modes = ModesSet();
  ASSERT_FALSE(modes.empty());
  EXPECT_EQ(modes.front(), 2);
  EXPECT_EQ(core->countOf("BeginClipCopy"), 1);
  const auto records = exportlog::Read(exportlog::kPath);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, exportlog::kKindClip);
  EXPECT_EQ(records[0].begin, static_cast<uint32_t>(kBegin));
  EXPECT_EQ(records[0].end, static_cast<uint32_t>(kEnd));
  EXPECT_EQ(records[0].cameras, 0x20Fu);
}

TEST_F(ClipCopyTest, SearchLimitRaisesOrRefusesTheRange) {
  const bool savedLimit = g_appVersion.m_bSearchTimeLimit;
  g_appVersion.m_bSearchTimeLimit = true;
  dlg->m_source.m_limit.on = true;
  dlg->m_source.m_limit.byDays = false;
  // The range is 2023-11-14, 22:13 to 22:23 UTC.
  struct Case {
    const char* name;
    int fromDate;
    bool refused;
    bool raised;
  } const cases[] = {
      {"limit before the range", 20231101, false, false},
      {"limit after the range", 20231201, true, false},
      {"month 13: no limit", 20231301, false, false},
      {"day 0: no limit", 20231200, false, false},
  };
  for (const Case& c : cases) {
    core->clearCalls();
    vistrel::win32::clearMessageBoxes();
    clip.m_bRunning = true;
    dlg->m_source.m_limit.fromDate = c.fromDate;
    dlg->SendMessage(WM_USER + 27, 1, 0);
    const auto asked = core->callsTo("ReqBankSpace");
    if (c.refused) {
      EXPECT_TRUE(asked.empty()) << c.name;
      EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"There is no recording in the chosen period."})) << c.name;
    } else {
      ASSERT_EQ(asked.size(), 1u) << c.name;
      EXPECT_EQ(asked[0].ints, (std::vector<long long>{kBegin, kEnd})) << c.name;
    }
  }
  // A limit inside the range raises its start to the limit.
  const std::int32_t limit = static_cast<std::int32_t>(SearchLimitDateCutoff(20231115));
  clip.m_dtBegin = COleDateTime(static_cast<time_t>(limit - 86400));
  clip.m_dtEnd = COleDateTime(static_cast<time_t>(limit + 86400));
  core->clearCalls();
  dlg->m_source.m_limit.fromDate = 20231115;
  dlg->SendMessage(WM_USER + 27, 1, 0);
  const auto asked = core->callsTo("ReqBankSpace");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].ints, (std::vector<long long>{limit, limit + 86400}));
  // By period: today's midnight, so a range of yesterday is refused.
  dlg->m_source.m_limit.byDays = true;
  dlg->m_source.m_limit.days = 0;
  const time_t now = static_cast<time_t>(CTime::GetCurrentTime().GetTime());
  clip.m_dtBegin = COleDateTime(now - 3 * 86400);
  clip.m_dtEnd = COleDateTime(now - 2 * 86400);
  core->clearCalls();
  vistrel::win32::clearMessageBoxes();
  dlg->SendMessage(WM_USER + 27, 1, 0);
  EXPECT_EQ(core->countOf("ReqBankSpace"), 0);
  g_appVersion.m_bSearchTimeLimit = savedLimit;
}

TEST_F(ClipCopyTest, DiscCheckCutsOrFindsTheDiscFull) {
  clip.CheckDlgButton(CSaveReelboxDlg::kIdBurn, BST_CHECKED);
  ASSERT_TRUE(clip.IsOptionChecked());
  IInxData frame;
  frame.time = kBegin + 100;
  frame.kindByte = 1;
  frame.SetCamera(2);
  core->m_pClipVideo = &frame;
  struct Case {
    const char* name;
    std::int64_t discKB;
    bool full, cut;
  } const cases[] = {
      {"negative answer", -5, true, false},
      {"exactly the reserve", 102400, true, false},
      {"room below the clip", 300000, false, true},
  };
  for (const Case& c : cases) {
    vistrel::win32::clearMessageBoxes();
    Take();
    clip.m_bRunning = true;
    writer.m_tBegin = kBegin;
    writer.m_tEnd = kEnd;
    writer.m_writer.sizes.setSize(Orno::ClipCopyFileSizes::frameData, 200 * kMB);
    dlg->m_clipRun.m_bClipMeasuring = true;
    dlg->m_clipRun.m_clipDiscFreeKB = c.discKB;
    dlg->SendMessage(WM_USER + 109, 1, 0);
    if (c.full) {
      EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"The clip file cannot be written. There may not be enough free space."}))
          << c.name;
      EXPECT_FALSE(clip.m_bRunning) << c.name;
    }
    if (c.cut) {
      EXPECT_TRUE(dlg->m_clipRun.m_bClipDiscCut) << c.name;
      EXPECT_EQ(writer.m_tEnd, frame.time - 1) << c.name;
      EXPECT_EQ(CountOf(Take(), WM_USER + 115), 1) << c.name;
    }
  }
  core->m_pClipVideo = nullptr;
}

TEST_F(ClipCopyTest, RefusedWriteIsClassifiedBySize) {
  IInxData frame;
  frame.time = kBegin + 300;
  dlg->m_clipRun.m_pClipFrame = &frame;
  dlg->m_clipRun.m_clipFreeSpace = 100000 * kMB;
  struct Case {
    const char* name;
    const char* file;
    std::uint64_t totalMB;
    std::uint64_t freeMB;
    const char* box;  // "" for the split question
  } const cases[] = {
      // A write error on the system drive is no part limit, whatever the
      // letter's case.
      {"C: below the limit", "C:\\clip.exe", 10, 100000, "Unknown error while saving"},
      {"c: below the limit", "c:\\clip.exe", 10, 100000, "Unknown error while saving"},
      {"D: below the limit", "D:\\clip.exe", 10, 100000, "Unknown error while saving"},
      {"no room on C:", "C:\\clip.exe", 10, 2160, "The clip file cannot be written. There may not be enough free space."},
      {"no room on D:", "D:\\clip.exe", 10, 16, "The clip file cannot be written. There may not be enough free space."},
      {"part limit on c:", "c:\\clip.exe", 2041, 100000, ""},
      {"part limit on D:", "D:\\clip.exe", 2041, 100000, ""},
  };
  for (const Case& c : cases) {
    vistrel::win32::clearMessageBoxes();
    Take();
    std::vector<std::string> questions;
    vistrel::win32::setMessageBoxScript([&](const auto& box) {
      if (box.type & MB_YESNO) questions.push_back(box.text);
      return IDNO;
    });
    clip.m_bRunning = true;
    dlg->m_clipRun.m_pClipFrame = &frame;
    writer.m_strFileName = c.file;
    writer.m_tEnd = kEnd;
    writer.m_writer.sizes.setSize(Orno::ClipCopyFileSizes::frameData, c.totalMB * kMB);
    dlg->m_clipRun.m_clipFreeSpace = c.freeMB * kMB;
    dlg->m_clipRun.m_bClipMeasuring = true;
    dlg->m_clipRun.m_nClipPart = 0;
    dlg->m_clipRun.OnClipWriteRefused();
    if (*c.box) {
      EXPECT_EQ(BoxTexts(), (std::vector<std::string>{c.box})) << c.name;
      EXPECT_FALSE(clip.m_bRunning) << c.name;
    } else {
      ASSERT_EQ(questions.size(), 1u) << c.name;
      // No: one file ending a second before the refused frame.
      EXPECT_EQ(writer.m_tEnd, frame.time - 1) << c.name;
      EXPECT_FALSE(dlg->m_clipRun.m_bClipNextPart) << c.name;
      EXPECT_EQ(CountOf(Take(), WM_USER + 115), 1) << c.name;
    }
  }
  // Yes: the part ends at the frame and another follows.
  vistrel::win32::setMessageBoxScript([](const auto&) { return IDYES; });
  clip.m_bRunning = true;
  dlg->m_clipRun.m_pClipFrame = &frame;
  writer.m_tEnd = kEnd;
  dlg->m_clipRun.m_clipFreeSpace = 100000 * kMB;
  dlg->m_clipRun.m_bClipMeasuring = true;
  dlg->m_clipRun.OnClipWriteRefused();
  EXPECT_EQ(writer.m_tEnd, frame.time);
  EXPECT_TRUE(dlg->m_clipRun.m_bClipNextPart);
  // A later part without a following one is cut with its own message.
  vistrel::win32::clearMessageBoxes();
  dlg->m_clipRun.m_pClipFrame = &frame;
  dlg->m_clipRun.m_nClipPart = 1;
  dlg->m_clipRun.m_bClipNextPart = false;
  dlg->m_clipRun.m_bClipMeasuring = true;
  dlg->m_clipRun.OnClipWriteRefused();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"The clip has reached its size limit and was cut."}));
  dlg->m_clipRun.m_pClipFrame = nullptr;
}

TEST_F(ClipCopyTest, BurnerFailureAfterAFinishedDiscIsStale) {
  CString title;
  title.LoadString(0x468);
  clip.SetWindowText(title);
  struct Step {
    WPARAM code;
    LPARAM value;
    bool failureShown;
  } const steps[] = {
      {0, 0, false},  // a burn starts
      {2, 0, false},  // the disc is written
      {5, 0, false},  // a late failure of the same burn: dropped
      {0, 0, false},  // the next burn
      {5, 0, true},   // fails: shown
  };
  for (const Step& s : steps) {
    vistrel::win32::clearMessageBoxes();
    dlg->SendMessage(WM_USER + 9490, s.code, s.value);
    EXPECT_EQ(!BoxTexts().empty(), s.failureShown) << s.code;
  }
  // A failed completion is not a finished disc: no next part follows it.
  writer.m_bMoreParts = true;
  dlg->SendMessage(WM_USER + 9490, 2, 3);
  EXPECT_FALSE(writer.ContinueAfterBurn());
  dlg->SendMessage(WM_USER + 9490, 2, 0);
  EXPECT_TRUE(writer.ContinueAfterBurn());
}

// The burner's answers to the size question, asked of Kilnex itself: 4 (busy)
// asks again, at most five times; 0 and 2 ask the user, who may go on, retry
// or cancel; then the disc's free space is asked and the burner closed.
TEST_F(ClipCopyTest, TheBurnersSizeAnswersDecideWhetherTheCopyGoesOn) {
  burn_test::Burner kilnex(home_.path());
  // A burner a failed case leaves running is closed, not left behind.
  struct CloseBurner {
    ~CloseBurner() {
      if (HWND w = burner::FindByClass()) ::SendMessageA(w, WM_CLOSE, 0, 0);
    }
  } closeBurner;
  const DWORD savedSettle = burner::g_settleMs;
  burner::g_settleMs = 0;
  const bool savedAvailable = g_appVersion.m_bBurnerAvailable;
  g_appVersion.m_bBurnerAvailable = true;
  clip.CheckDlgButton(CSaveReelboxDlg::kIdBurn, BST_CHECKED);
  writer.m_strDiscFileName = "E:\\T.exe";
  kilnex.Set("Size", "FreeKB", "4000000");
  struct Case {
    const char* name;
    const char* answers;
    int userChoice;      // the button the user takes in the size question's box
    int sizeQuestions;   // size questions asked before the free-space one
    bool goesOn;
  } const cases[] = {
      {"busy five times: on after the fifth", "4", IDOK, 5, true},
      {"busy twice, then ready", "4,4,1", IDOK, 3, true},
      {"no disc, the user goes on", "0", IDOK, 1, true},
      {"no disc, the user cancels", "0", IDCANCEL, 1, false},
      {"a written disc, retried, then ready", "2,1", IDRETRY, 2, true},
  };
  for (const Case& c : cases) {
    std::remove((home_.path() + "/kilnex.log").c_str());
    kilnex.Set("Size", "Answers", c.answers);
    const int choice = c.userChoice;
    vistrel::win32::setMessageBoxScript([choice](const auto&) { return choice; });
    // The burner already runs.
    ASSERT_TRUE(kilnex.StartWaiting()) << c.name;
    clip.m_bRunning = true;
    dlg->m_clipRun.m_bClipNextPart = false;
    dlg->m_clipRun.m_clipDiscFreeKB = -1;
    core->m_bankSpace = {};
    core->m_bankSpace.frames = 100;
    core->m_bankSpace.videoBytes = 5'000'000;
    Take();
    // The range asked for as the size-only run does, answered as a copy.
    dlg->SendMessage(WM_USER + 27, 1, 0);
    dlg->m_clipRun.m_bClipSizeOnly = false;
    dlg->SendMessage(WM_USER + 111, 1, 0);
    const auto asked = kilnex.Log("size");
    ASSERT_EQ(asked.size(), static_cast<std::size_t>(c.sizeQuestions + (c.goesOn ? 1 : 0))) << c.name;
    for (int i = 0; i < c.sizeQuestions; ++i) EXPECT_EQ(asked[i].rfind("size E ", 0), 0u) << c.name << ": " << asked[i];
    if (c.goesOn) {
      EXPECT_EQ(asked.back(), "size E 0 -> 4000000") << c.name;
      EXPECT_EQ(dlg->m_clipRun.m_clipDiscFreeKB, 4000000) << c.name;
      EXPECT_TRUE(dlg->m_clipRun.m_bClipMeasuring) << c.name;
    } else {
      EXPECT_FALSE(clip.m_bRunning) << c.name;
      EXPECT_FALSE(dlg->m_clipRun.m_bClipMeasuring) << c.name;
    }
    // Each run closes the burner it asked.
    EXPECT_EQ(kilnex.Log("close").size(), 1u) << c.name;
    EXPECT_TRUE(burn_test::PumpUntil([] { return burner::FindByClass() == nullptr; }, std::chrono::seconds(10))) << c.name;
    dlg->m_clipRun.m_bClipMeasuring = false;
    writer.Abort();
  }
  burner::g_settleMs = savedSettle;
  g_appVersion.m_bBurnerAvailable = savedAvailable;
}

}  // namespace clip_copy_test
