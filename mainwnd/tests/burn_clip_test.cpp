// A clip copy that goes to disc: the clip writer's finished file handed to
// the burning program Kilnex (a separate process of the build), which writes
// it into the ISO 9660 image of drive E:; the burner's statuses come back
// through the main window to the open clip copy dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "burn_support.h"
#include "export/SaveReelbox.h"
#include "export/VideoExportBurner.h"
#include "export_support.h"
#include "orno/bank_pool.h"
#include "orno/clip_open.h"
#include "orno/file_pool.h"
#include "playback_support.h"
#include "scripted_dialog.h"
#include <afxresstring.h>

namespace burn_clip_test {

namespace fs = std::filesystem;
using burn_test::Burner;
using burn_test::Disc;
using exporttest::host;
using playback_test::PlaybackTest;

namespace {

constexpr std::int32_t kNoon = 1714557600;

// A picture as the core holds it: a tagged block with its size.
struct Picture {
  IInxData frame;
  std::vector<BYTE> bytes;
  ISearchCore::ClipPayload payload;
  Picture(int camera, int second, std::size_t body) : bytes(24 + body, static_cast<BYTE>(0x40 + second)) {
    const BYTE head[] = {0x15, 0x1D, 0xFF, 0xFF, 8, 0, 0, 0, 'P', 'E', 'M', 'B', 0, 0, 0, 0};
    std::memcpy(bytes.data(), head, sizeof head);
    const std::uint32_t size[2] = {352, 240};
    for (int i = 0; i < 8; ++i) bytes[16 + i] = static_cast<BYTE>(size[i / 4] >> (8 * (i % 4)));
    frame.time = kNoon + second;
    frame.kindByte = second % 5 == 0 ? 1 : 8;
    frame.sizeCode = 99;
    frame.SetCamera(camera);
    frame.SetPayloadSize(static_cast<std::uint32_t>(bytes.size()));
    payload.data = bytes.data();
    payload.size = static_cast<DWORD>(bytes.size());
  }
};

class ClipBurn : public PlaybackTest {
 protected:
  void SetUp() override {
    // The machine first: the main window made below is then one other
    // programs find.
    burn_test::MapDrives(home_.path(), "E = disc.img, cdrom\n");
    PlaybackTest::SetUp();
    std::ofstream(disc.image).flush();  // a blank disc
    fs::create_directories(host("C:\\Temp"));
    Orno::g_filePool = new Orno::FilePool;
    Orno::g_bankPool = new Orno::BankPool;
    vistrel::win32::setMessageBoxScript([](const vistrel::win32::MessageBoxRecord&) { return IDOK; });
    savedWriter = dlg->m_pClipWriter;
    dlg->m_pClipWriter = &writer;
  }
  void TearDown() override {
    dlg->m_pClipWriter = savedWriter;
    dlg->m_pClipDlg = nullptr;
    writer.SetDialog(nullptr, nullptr);
    delete Orno::g_bankPool;
    Orno::g_bankPool = nullptr;
    delete Orno::g_filePool;
    Orno::g_filePool = nullptr;
    vistrel::win32::setMessageBoxScript(nullptr);
    PlaybackTest::TearDown();
  }

  // Writes a clip of cameras 0 and 1 over `seconds` into `file` (both
  // passes, as the clip copy drives them) and returns its bytes; with the
  // burn option on, the finish hands it to the burner.
  std::string WriteClip(const char* file, int seconds) {
    std::vector<Picture> pictures;
    for (int s = 0; s < seconds; ++s)
      for (int camera = 0; camera < 2; ++camera) pictures.emplace_back(camera, s, 2000 + 37 * s);
    std::ofstream(host("C:\\player.bin"), std::ios::binary) << std::string(5000, 'R');
    writer.m_strFileName = file;
    writer.m_strPlayerPath = "C:\\player.bin";
    writer.m_nPlayerSize = 5000;
    writer.m_tBegin = kNoon;
    writer.m_tEnd = kNoon + seconds;
    writer.SetPassword(false, nullptr);
    const bool burn = writer.m_bBurn;
    writer.m_bBurn = false;  // the finish below would start the burner
    // The test drives the passes itself: the main window, which would answer
    // the writer's notices (the file made ready) with passes of its own, sees
    // no copy dialog until the finish.
    CSaveReelboxDlg* const copyDialog = dlg->m_pClipDlg;
    dlg->m_pClipDlg = nullptr;
    EXPECT_TRUE(writer.Begin());
    for (auto& p : pictures) EXPECT_TRUE(writer.WriteFrame(p.frame, p.payload, false));
    writer.FinishMeasuring();
    writer.StartPreallocate();
    // The pre-allocation shows its progress in the dialog of this thread.
    EXPECT_TRUE(burn_test::PumpUntil([&] { return writer.WaitForPreallocation(0); }, std::chrono::seconds(20)));
    burn_test::Drain();  // the notice the thread posted before it ended
    EXPECT_TRUE(writer.WriteClipHeader());
    for (auto& p : pictures) EXPECT_TRUE(writer.WriteFrame(p.frame, p.payload, false));
    writer.WriteEventData();
    writer.CopyPlayerProgram();
    dlg->m_pClipDlg = copyDialog;
    writer.m_bBurn = burn;
    writer.Finish();
    // Complete now; deleted only once a finished disc is reported here.
    return burn_test::ReadBytes(host(file));
  }

  // Runs the clip copy dialog while one part is written and burned to
  // `discName`; the status lines the dialog showed, in order.
  std::vector<std::string> BurnPart(const char* file, const char* discName, int seconds, bool nextPart,
                                    std::string& clip) {
    vistrel::test::ScriptedRun<CSaveReelboxDlg> dialog(dlg.get());
    std::vector<std::string> shown;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::chrono::steady_clock::time_point endedAt{};
    dialog.steps.push_back([&](auto& d) {
      // The dialog looks for the player beside the test program, in vain;
      // this writer has its own.
      vistrel::win32::clearMessageBoxes();
      // The burner posts to the window titled "Vistrel", which passes the
      // statuses to the dialog it finds by its title.
      EXPECT_EQ(::FindWindowA(nullptr, "Vistrel"), dlg->m_hWnd);
      EXPECT_EQ(::FindWindowA(nullptr, ResourceString(0x468)), d.m_hWnd);
      dlg->m_pClipDlg = &d;
      dlg->m_clipRun.m_bClipNextPart = nextPart;
      d.m_bRunning = true;
      d.m_nSelectedCount = 2;
      d.m_nSelectedCameras[0] = 0;
      d.m_nSelectedCameras[1] = 1;
      d.m_bCameraSelected[0] = d.m_bCameraSelected[1] = true;
      writer.SetDialog(&d, dlg->m_hWnd);
      writer.m_bBurn = true;
      writer.m_strDiscFileName = discName;
      clip = WriteClip(file, seconds);
    });
    std::function<void(vistrel::test::ScriptedRun<CSaveReelboxDlg>&)> wait = [&](auto& d) {
      CString line;
      d.GetDlgItemText(CSaveReelboxDlg::kIdStatus, line);
      if (shown.empty() || shown.back() != line.GetString()) shown.emplace_back(line.GetString());
      const auto now = std::chrono::steady_clock::now();
      // The burner ends; its last status and the writer's notice (posted
      // before the launch thread ends) follow.
      if (!ended && writer.WaitForBurnerLaunch(0) && burner::FindByClass() == nullptr) {
        ended = true;
        endedAt = now;
      }
      if ((!ended || now < endedAt + std::chrono::milliseconds(200)) && now < deadline) {
        ::Sleep(5);
        d.steps.push_front(wait);
        return;
      }
      d.EndDialog(IDCANCEL);
    };
    dialog.steps.push_back(wait);
    dialog.DoModal();
    EXPECT_TRUE(ended) << "the burner did not end";
    dlg->m_pClipDlg = nullptr;
    writer.SetDialog(nullptr, nullptr);
    return shown;
  }

  std::string Text(UINT id) { return std::string(ResourceString(id).GetString()); }

  CSaveReelbox writer;
  CSaveReelbox* savedWriter = nullptr;
  Disc disc{home_.path() + "/disc.img"};
};

TEST_F(ClipBurn, AFinishedClipIsBurnedOntoTheDiscAndTheDialogShowsTheBurnersStatuses) {
  Burner kilnex(home_.path());
  kilnex.Set("Burn", "Countdown", "1");
  std::string clip;
  const auto shown = BurnPart("C:\\Temp\\clip000.exe", "E:\\T.exe", 12, false, clip);

  ASSERT_EQ(clip.size() % 65536, 0u);
  ASSERT_GT(clip.size(), 0u);
  // The burner posted each status; the dialog's status line showed the
  // countdown (a second long) and the end (quicker ones may pass unseen).
  EXPECT_EQ(kilnex.Log("status"),
            (std::vector<std::string>{"status 0 0", "status 3 1", "status 1 0", "status 1 100", "status 2 0"}));
  for (const std::string& line : {Text(10035).substr(0, 4), Text(10033)}) {
    bool seen = false;
    for (const auto& s : shown) seen = seen || s.rfind(line, 0) == 0;
    EXPECT_TRUE(seen) << line;
  }
  EXPECT_EQ(shown.back(), Text(10033)) << ::testing::PrintToString(kilnex.Log()) << ::testing::PrintToString(shown);
  EXPECT_EQ(kilnex.Log("start"), (std::vector<std::string>{"start \"C:\\Temp\\clip000.exe\" \"E:\\T.exe\" 0"}));
  EXPECT_FALSE(writer.ContinueAfterBurn());
  // The burned clip is deleted; the disc holds it.
  EXPECT_FALSE(fs::exists(host("C:\\Temp\\clip000.exe")));
  EXPECT_NE(disc.XorrisoList().find("'T.exe'"), std::string::npos) << disc.XorrisoList();
  EXPECT_NE(disc.IsoinfoList().find("T.EXE;1"), std::string::npos) << disc.IsoinfoList();
  const std::string out = home_.path() + "/out";
  fs::create_directories(out);
  const std::string burned = disc.Extract("T.exe", out);
  EXPECT_TRUE(burned == clip) << burned.size() << " of " << clip.size();
  // Read back from the disc as a clip.
  Orno::ClipFileReader reader;
  std::string extracted;
  vistrel::win32::toWindowsPath(out + "/T.exe", extracted);
  ASSERT_EQ(reader.open(extracted.c_str()), Orno::ClipFileReader::Status::ok);
  std::vector<Orno::FrameRecord> frames;
  std::vector<std::vector<std::uint8_t>> payloads;
  ASSERT_TRUE(reader.readFrames(frames, payloads));
  EXPECT_EQ(frames.size(), 24u);
}

TEST_F(ClipBurn, PartsOfOneCopyFollowOneAnotherOntoTheSameDisc) {
  Burner kilnex(home_.path());
  std::string first, second;
  // The first part: another follows, so the burner is told so and the
  // writer lets the next part start only after a finished disc.
  auto shown = BurnPart("C:\\Temp\\clip000.exe", "E:\\T.exe", 10, true, first);
  EXPECT_TRUE(writer.ContinueAfterBurn());
  EXPECT_EQ(shown.back(), "") << "the line is cleared for the next part";
  shown = BurnPart("C:\\Temp\\clip000.exe", "E:\\T_1.exe", 4, false, second);
  EXPECT_FALSE(writer.ContinueAfterBurn());
  EXPECT_EQ(shown.back(), Text(10033));
  EXPECT_EQ(kilnex.Log("start"), (std::vector<std::string>{"start \"C:\\Temp\\clip000.exe\" \"E:\\T.exe\" 1",
                                                           "start \"C:\\Temp\\clip000.exe\" \"E:\\T_1.exe\" 0"}));
  const std::string list = disc.XorrisoList();
  EXPECT_NE(list.find("'T.exe'"), std::string::npos) << list;
  EXPECT_NE(list.find("'T_1.exe'"), std::string::npos) << list;
  const std::string iso = disc.IsoinfoList();
  EXPECT_NE(iso.find("T.EXE;1"), std::string::npos) << iso;
  EXPECT_NE(iso.find("T_1.EXE;1"), std::string::npos) << iso;
  const std::string out = home_.path() + "/out";
  fs::create_directories(out);
  EXPECT_TRUE(disc.Extract("T.exe", out) == first);
  EXPECT_TRUE(disc.Extract("T_1.exe", out) == second);
  EXPECT_FALSE(first == second);
}

TEST_F(ClipBurn, AFailedBurnKeepsTheClipAndSaysSo) {
  const struct {
    const char* name;
    const char* disc;
    bool configuredFailure;
  } cases[] = {
      {"the burner fails", "E:\\T.exe", true},
      {"no such disc drive", "Q:\\T.exe", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Burner kilnex(home_.path());
    kilnex.Set("Burn", "Fail", c.configuredFailure ? "1" : "0");
    vistrel::win32::clearMessageBoxes();
    std::string clip;
    const auto shown = BurnPart("C:\\Temp\\clip000.exe", c.disc, 3, true, clip);
    EXPECT_EQ(shown.back(), Text(10034));
    EXPECT_FALSE(writer.ContinueAfterBurn()) << "no next part after a failed disc";
    EXPECT_TRUE(fs::exists(host("C:\\Temp\\clip000.exe"))) << "the user keeps the clip";
    ASSERT_EQ(vistrel::win32::messageBoxes().size(), 1u);
    EXPECT_EQ(vistrel::win32::messageBoxes()[0].text, Text(10034));
  }
  EXPECT_EQ(disc.XorrisoList().find("T.exe"), std::string::npos);
}

}  // namespace

}  // namespace burn_clip_test
