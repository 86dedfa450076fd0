// The remote clip copy on the scripted core: the main window's handlers of
// +119 to +124 driven with the answers a recorder gives, the files they
// leave, and what they ask of the core.
#include "WholeFile.h"
#include "playback_support.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "export/ClipCopyDlg.h"
#include "export/SaveReelbox.h"
#include "searchcore/net/clip_area.h"

namespace remote_clip_test {

using namespace playback_test;
namespace net = searchcore::net;

namespace {

// Requests to the core carry times in this packed form, and the answer areas are written with it
// too, so tests pack each expected time before comparing.
std::uint32_t Pack(LONG time) {
  PackedTime p;
  p.FromTime(time);
  return p.value;
}

std::string Res(UINT id) {
  CString s;
  s.LoadString(id);
  return static_cast<LPCTSTR>(s);
}

// The program names files by Windows paths while the standard streams open host paths. Mapping
// through the same win32 layer makes a test look at the file the handlers wrote.
std::string HostPath(const CString& windowsPath) {
  std::string host;
  vistrel::win32::toHostPath(static_cast<LPCTSTR>(windowsPath), host);
  return host;
}

// A file that cannot be opened gives an empty vector, just as an empty file does. Use Exists where
// the difference matters.
std::vector<std::uint8_t> ReadAll(const CString& windowsPath) {
  std::ifstream in(HostPath(windowsPath), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Exists(const CString& windowsPath) { return ::GetFileAttributesA(windowsPath) != INVALID_FILE_ATTRIBUTES; }

// A file's bytes in a recognisable pattern.
std::vector<std::uint8_t> Pattern(std::size_t n, int seed) {
  // Byte i is (13 * i + seed) modulo 256: with seed 1 the file starts 1, 14, 27, and byte 20 is
  // 261 - 256 = 5. The pattern repeats only after 256 bytes, so a piece written at a wrong offset
  // shows unless the shift is a multiple of 256, and files of different seeds used here differ at
  // each offset.
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 13 + seed);
  return v;
}

class RemoteClip : public PlaybackTest {
 protected:
  // The base set-up must come first, as the core and the main window it provides are used from the
  // next line on. The dialog and the writer are then tied to that window through plain pointers,
  // which TearDown has to clear again.
  void SetUp() override {
    PlaybackTest::SetUp();
    core->SetSource(searchcore::kSourceRemote);
    ::CreateDirectoryA("C:\\clips", nullptr);
    clipDlg = std::make_unique<CSaveReelboxDlg>(dlg.get());
    begin = 1796634000;  // 2026-12-07 09:00
    end = begin + 3600;
    COleDateTime b(static_cast<__time64_t>(begin)), e(static_cast<__time64_t>(end));
    clipDlg->SetTimeRange(b, e);
    clipDlg->m_nCamera = 2;
    ASSERT_TRUE(clipDlg->Create(CSaveReelboxDlg::IDD, dlg.get()));
    clipDlg->m_bCameraSelected[5] = true;  // cameras 2 and 5
    clipDlg->m_pMainDlg = dlg.get();
    dlg->m_playback->m_bPictureShown = true;  // the dialog stays open between copies
    writer = std::make_unique<CSaveReelbox>();
    writer->SetDialog(clipDlg.get(), dlg->m_hWnd);
    dlg->m_pClipWriter = writer.get();
    dlg->m_pClipDlg = clipDlg.get();
    // Takes the place of the file dialog: 1 means a file was chosen, 2 that the user cancelled,
    // which an empty `chosen` stands for. `chosen` is read at the time of the call, so a test may
    // still change it after SetUp.
    dlg->m_clipRun.m_chooseClipFile = [this](const CString& proposed, CString& path) {
      proposals.push_back(static_cast<LPCTSTR>(proposed));
      path = chosen;
      return chosen.IsEmpty() ? 2 : 1;
    };
    // The low four bits of the box type tell its buttons. A Yes/No box gets splitAnswer, read when
    // the box appears; the others get OK.
    vistrel::win32::setMessageBoxScript([this](const vistrel::win32::MessageBoxRecord& r) {
      return (r.type & 0xF) == MB_YESNO ? splitAnswer : IDOK;
    });
    // Boxes, core calls and posted messages left over from the set-up are dropped here, so that
    // the tests can count from zero.
    vistrel::win32::clearMessageBoxes();
    core->clearCalls();
    Take();
  }
  // Undoes the set-up in reverse. The box script captures this fixture and goes first; the main
  // window's pointers are cleared before the writer and the dialog die; the writer, which was
  // given the dialog, goes before it; the base, which ends the parent window, comes last.
  void TearDown() override {
    vistrel::win32::setMessageBoxScript(nullptr);
    dlg->m_pClipDlg = nullptr;
    dlg->m_pClipWriter = nullptr;
    writer.reset();
    if (clipDlg->m_hWnd) clipDlg->DestroyWindow();
    clipDlg.reset();
    PlaybackTest::TearDown();
  }

  // The buffer exists only while a copy runs: null before OnClipCopyStart and again once the copy
  // has ended. Scope, Size and Block write through it unchecked, so call them only in between.
  BYTE* Area() { return dlg->m_clipRun.m_pClipBuffer; }
  // Plays a recorder's answer in two steps, as Size and Block do: fill the shared area, then call
  // the handler directly. The area must be filled first, because the handler takes the answer from
  // there and its message parameters are both 0.
  void Scope(LONG from, LONG to) {
    net::WriteClipScopeArea(Area(), Pack(from), Pack(to));
    dlg->OnRemoteClipScope(0, 0);
  }
  // `next` is the packed time at which the following part begins; the tests give it only with
  // kClipSplit.
  LRESULT Size(std::uint8_t status, std::uint32_t size, std::uint32_t next = 0) {
    net::WriteClipSizeArea(Area(), status, size, next);
    return dlg->OnRemoteClipSize(0, 0);
  }
  LRESULT Block(bool last, std::uint32_t progress, const std::vector<net::ClipPieceBytes>& pieces) {
    const auto bytes = net::WriteClipBlock(last, progress, pieces);
    std::memcpy(Area(), bytes.data(), bytes.size());
    return dlg->OnRemoteClipData(0, 0);
  }
  // A file sent in two blocks, its second half first.
  void SendFile(const std::vector<std::uint8_t>& file) {
    // Rounds down, so an odd size leaves the extra byte to the second half: 5001 bytes would go as
    // 2500 and 2501.
    const auto half = static_cast<std::uint32_t>(file.size() / 2);
    Block(false, 50, {{half, file.data() + half, static_cast<std::uint32_t>(file.size() - half)}});
    Block(true, 100, {{0, file.data(), half}});
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> t;
    for (const auto& b : vistrel::win32::messageBoxes()) t.push_back(b.text);
    return t;
  }
  std::string Status() const {
    CString s;
    clipDlg->GetDlgItemText(CSaveReelboxDlg::kIdStatus, s);
    return static_cast<LPCTSTR>(s);
  }
  // The state each ending must restore, whether success, stop, error or cancelled choice. A part
  // number left above 0 or a stop flag left set would carry over into the next copy.
  void ExpectIdle() {
    EXPECT_EQ(dlg->m_clipRun.m_pClipBuffer, nullptr);
    EXPECT_FALSE(dlg->m_clipRun.m_bRemoteClipFileOpen);
    EXPECT_FALSE(dlg->m_bRemoteClipActive);
    EXPECT_FALSE(dlg->m_clipRun.m_bRemoteClipStop);
    EXPECT_FALSE(dlg->m_clipRun.m_bClipNextPart);
    EXPECT_EQ(dlg->m_clipRun.m_nClipPart, 0);
  }

  std::unique_ptr<CSaveReelboxDlg> clipDlg;
  std::unique_ptr<CSaveReelbox> writer;
  LONG begin = 0, end = 0;
  CString chosen = "C:\\clips\\X.exe";
  std::vector<std::string> proposals;
  int splitAnswer = IDYES;
};

}  // namespace

TEST_F(RemoteClip, OnePartToAFileMeasuresThenWritesEachPieceAtItsOffset) {
  ASSERT_EQ(dlg->OnClipCopyStart(0, 0), 1);
  ASSERT_NE(Area(), nullptr);
  EXPECT_TRUE(dlg->m_bRemoteClipActive);
  auto scope = core->callsTo("ReqClipCopyScopeList");
  ASSERT_EQ(scope.size(), 1u);
  // Cameras travel as a bit mask, the camera number being the bit: 2 and 5 give 4 + 32 = 36.
  EXPECT_EQ(scope[0].ints, (std::vector<long long>{Pack(begin), Pack(end), (1 << 2) | (1 << 5)}));

  // The recorder narrows the range; the measuring asks for exactly that.
  Scope(begin + 60, end - 60);
  ASSERT_EQ(proposals.size(), 1u);
  // Without the recorder's system record the name is the date alone.
  EXPECT_EQ(proposals[0], "-" + std::string(CTime::GetCurrentTime().Format("%Y%m%d")));
  EXPECT_EQ(dlg->m_clipRun.m_clipBegin, begin + 60);
  EXPECT_EQ(Status(), "Calculating file size..");
  const auto measure = core->callsTo("ReqClipCopyMeasureSize");
  ASSERT_EQ(measure.size(), 1u);
  EXPECT_EQ(measure[0].ints[0], Pack(begin + 60));
  EXPECT_EQ(measure[0].ints[1], Pack(end - 60));
  EXPECT_EQ(measure[0].ints[3], 0);  // text-in off

  // Any number of "still measuring" answers, each asked again.
  dlg->OnRemoteClipSizeRequest(0, 0);
  // The largest 32-bit size, 4294967295 bytes, is just under 4096 MB and is shown rounded down.
  // Read as a signed number it would be -1, so this also pins the unsigned reading.
  Size(net::kClipMeasuring, 0xFFFFFFFFu);
  EXPECT_EQ(Status(), "Measuring Size : 4095 MB");
  Size(net::kClipMeasuring, 0);
  // One request comes from the size-request message and one from each of the two measuring
  // answers.
  EXPECT_EQ(core->countOf("ReqClipCopySize"), 3);

  const auto file = Pattern(300000, 1);
  const std::uint32_t announced = 300000 + 4096;  // the tail stays as created
  Size(net::kClipReady, announced);
  EXPECT_EQ(core->countOf("ReqClipCopyPassword"), 0);
  auto data = core->callsTo("ReqClipCopyData");
  ASSERT_EQ(data.size(), 1u);
  // The first data request carries 1 and the follow-up after a block carries 0.
  EXPECT_EQ(data[0].ints[0], 1);
  EXPECT_TRUE(dlg->m_clipRun.m_bRemoteClipFileOpen);
  // The file already has its full announced size, under the temporary name, before any data
  // arrives. That lets pieces be written at their offsets in any order; the chosen name is read
  // only after the last block.
  EXPECT_EQ(ReadAll(wholefile::TempName(chosen).c_str()).size(), announced);

  const auto half = static_cast<std::uint32_t>(file.size() / 2);
  Block(false, 45, {{half, file.data() + half, static_cast<std::uint32_t>(file.size() - half)}});
  EXPECT_EQ(Status(), "Append Data : 45.0%");
  data = core->callsTo("ReqClipCopyData");
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(data[1].ints[0], 0);
  Block(true, 100, {{0, file.data(), half}});

  auto written = ReadAll(chosen);
  ASSERT_EQ(written.size(), announced);
  // Compares the 300000 bytes sent; of the 4096 behind them only the presence is checked, through
  // the size above.
  EXPECT_TRUE(std::equal(file.begin(), file.end(), written.begin()));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Res(0x2716)}));
  EXPECT_EQ(core->countOf("ReqClipCopyCancel"), 0);
  EXPECT_EQ(core->countOf("ReqClipCopyScopeList"), 1);
  ExpectIdle();
}

TEST_F(RemoteClip, APasswordGoesToTheCoreBeforeTheData) {
  clipDlg->CheckDlgButton(CSaveReelboxDlg::kIdPassword, BST_CHECKED);
  clipDlg->m_passwordDlg.m_strPassword = "secret";
  dlg->OnClipCopyStart(0, 0);
  Scope(begin, end);
  Size(net::kClipReady, 100);
  const auto names = core->callNames();
  const auto password = std::find(names.begin(), names.end(), "ReqClipCopyPassword");
  ASSERT_NE(password, names.end());
  EXPECT_LT(password - names.begin(),
            std::find(names.begin(), names.end(), "ReqClipCopyData") - names.begin());
  const auto call = core->callsTo("ReqClipCopyPassword");
  // The call is recorded as numbers, and the 6 is the length of "secret".
  EXPECT_EQ(call[0].ints, (std::vector<long long>{1, 6}));
}

TEST_F(RemoteClip, ASplitCopyNamesItsPartsAfterTheFirstAndAsksForEachInTurn) {
  dlg->OnClipCopyStart(0, 0);
  Scope(begin, end);
  // The recorder cuts the hour at 1200 and 2400 seconds, which makes three parts.
  const std::uint32_t next = Pack(begin + 1200);
  const auto first = Pattern(5000, 1), second = Pattern(7000, 2), third = Pattern(3000, 3);
  Size(net::kClipSplit, 5000, next);
  EXPECT_TRUE(dlg->m_clipRun.m_bClipNextPart);
  ASSERT_EQ(BoxTexts(), (std::vector<std::string>{Res(0x7E0)}));
  EXPECT_EQ(vistrel::win32::messageBoxes()[0].caption, Res(0x7E1));
  SendFile(first);
  // The next part's range is asked at once, from where the recorder cut.
  auto scope = core->callsTo("ReqClipCopyScopeList");
  ASSERT_EQ(scope.size(), 2u);
  // Only the start moves: the end and the camera mask stay those of the first request.
  EXPECT_EQ(scope[1].ints, (std::vector<long long>{next, Pack(end), (1 << 2) | (1 << 5)}));
  EXPECT_EQ(proposals.size(), 1u);

  Scope(begin + 1200, end);
  // Later parts take the first name with a number before the extension, and the file choice is not
  // opened again.
  EXPECT_EQ(writer->GetFileName(), "C:\\clips\\X_1.exe");
  Size(net::kClipSplit, 7000, Pack(begin + 2400));
  const auto half = static_cast<std::uint32_t>(second.size() / 2);
  Block(false, 45, {{0, second.data(), half}});
  // The status counts parts from 1 while the file suffix starts at the second part, so part 2 is
  // written to X_1.exe.
  EXPECT_EQ(Status(), "Append Data(2) : 45.0%");
  Block(true, 100, {{half, second.data() + half, static_cast<std::uint32_t>(second.size() - half)}});
  EXPECT_EQ(core->countOf("ReqClipCopyScopeList"), 3);

  Scope(begin + 2400, end);
  // kClipReady instead of kClipSplit marks the last part, so no fourth range is requested after
  // its data.
  Size(net::kClipReady, 3000);
  SendFile(third);
  EXPECT_EQ(ReadAll("C:\\clips\\X.exe"), first);
  EXPECT_EQ(ReadAll("C:\\clips\\X_1.exe"), second);
  EXPECT_EQ(ReadAll("C:\\clips\\X_2.exe"), third);
  EXPECT_EQ(core->countOf("ReqClipCopyScopeList"), 3);
  // The split question comes once, at the first cut; the second cut goes on under the same answer.
  // The closing text likewise waits for the last part.
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Res(0x7E0), Res(0x2716)}));
  EXPECT_EQ(proposals.size(), 1u);
  ExpectIdle();
}

TEST_F(RemoteClip, ASplitAnsweredNoIsOneFileWithWhatTheRecorderSends) {
  splitAnswer = IDNO;
  dlg->OnClipCopyStart(0, 0);
  Scope(begin, end);
  // The answer still names a next start, but after No it is not followed up: the copy ends with
  // this one file.
  Size(net::kClipSplit, 5000, Pack(begin + 1200));
  EXPECT_FALSE(dlg->m_clipRun.m_bClipNextPart);
  const auto file = Pattern(5000, 4);
  SendFile(file);
  EXPECT_EQ(ReadAll(chosen), file);
  EXPECT_EQ(core->countOf("ReqClipCopyScopeList"), 1);
  EXPECT_FALSE(Exists("C:\\clips\\X_1.exe"));
  ExpectIdle();
}

TEST_F(RemoteClip, StopDuringTheDataCancelsAtTheNextAnswerAndLeavesNoFile) {
  dlg->OnClipCopyStart(0, 0);
  Scope(begin, end);
  Size(net::kClipReady, 10000);
  const auto file = Pattern(10000, 5);
  Block(false, 30, {{0, file.data(), 3000}});
  ASSERT_EQ(dlg->OnClipCopyStop(0, 0), 1);
  EXPECT_TRUE(dlg->m_clipRun.m_bRemoteClipStop);
  EXPECT_FALSE(dlg->m_bRemoteClipActive);
  // The button stays disabled until OnRemoteClipDone, so no new copy can be started from it while
  // the cancel is under way.
  EXPECT_FALSE(clipDlg->GetDlgItem(CSaveReelboxDlg::kIdStartStop)->IsWindowEnabled());
  // The next block is answered with a cancel and not written.
  Block(false, 60, {{3000, file.data() + 3000, 3000}});
  EXPECT_EQ(core->countOf("ReqClipCopyCancel"), 1);
  // The two requests are those after the size answer and after the first block; the block that
  // meets the stop adds none.
  EXPECT_EQ(core->countOf("ReqClipCopyData"), 2);
  auto partial = ReadAll(wholefile::TempName(chosen).c_str());
  // The second block's bytes are nearly all non-zero, so zeros from offset 3000 on show that it
  // was not written.
  EXPECT_TRUE(std::all_of(partial.begin() + 3000, partial.end(), [](std::uint8_t b) { return b == 0; }));
  dlg->OnRemoteClipDone(0, 0);
  EXPECT_FALSE(Exists(chosen));
  EXPECT_TRUE(clipDlg->GetDlgItem(CSaveReelboxDlg::kIdStartStop)->IsWindowEnabled());
  EXPECT_TRUE(BoxTexts().empty());
  ExpectIdle();
}

TEST_F(RemoteClip, StopAnswersEveryStepWithACancel) {
  struct Step {
    const char* name;
    std::function<void()> reach;  // up to the answer that meets the stop
    std::function<void()> answer;
  } steps[] = {
      {"scope", [] {}, [this] { Scope(begin, end); }},
      {"size request", [this] { Scope(begin, end); }, [this] { dlg->OnRemoteClipSizeRequest(0, 0); }},
      {"size", [this] { Scope(begin, end); }, [this] { Size(net::kClipReady, 10); }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    core->clearCalls();
    dlg->OnClipCopyStart(0, 0);
    s.reach();
    dlg->OnClipCopyStop(0, 0);
    // Counted after the stop, which makes the cancel the one call the answer itself causes: no
    // regular request may go out beside it.
    const auto before = core->calls().size();
    s.answer();
    ASSERT_EQ(core->calls().size(), before + 1);
    EXPECT_EQ(core->calls().back().method, "ReqClipCopyCancel");
    dlg->OnRemoteClipDone(0, 0);
    // The steps share one fixture, so each must end idle for the next OnClipCopyStart to begin a
    // fresh copy.
    ExpectIdle();
    EXPECT_FALSE(Exists(chosen));
  }
}

TEST_F(RemoteClip, BadAnswersEndTheCopyWithTheFailureTextAndDeleteThePart) {
  const auto file = Pattern(2000, 6);
  struct Case {
    const char* what;
    std::function<void()> answer;
    UINT text;
    // Whether the size answer was accepted, so that the file was made and the first data request
    // sent before the bad block came.
    bool fileMade;
  } cases[] = {
      {"size status 0: no room", [this] { Size(net::kClipNoRoom, 10); }, 0x2719, false},
      {"size status 3", [this] { Size(net::kClipNothing, 10); }, 0x271E, false},
      {"an unknown size status", [this] { Size(7, 10); }, 0x271E, false},
      {"a count past the area",
       [this] {
         Size(net::kClipReady, 2000);
         std::memset(Area(), 0, 13);
         // The piece count lies in bytes 5 to 8, lowest byte first: 0x7FFFFFFF, far more pieces
         // than the area can hold.
         Area()[5] = 0xFF, Area()[6] = 0xFF, Area()[7] = 0xFF, Area()[8] = 0x7F;
         dlg->OnRemoteClipData(0, 0);
       },
       0x271E, true},
      {"a length past the area",
       [this] {
         Size(net::kClipReady, 2000);
         std::memset(Area(), 0, 21);
         Area()[5] = 1;                                    // one piece
         // The block header takes 13 bytes and the piece's offset and length 8 more, so its data
         // starts at byte 21. 21 + (kClipAreaBytes - 20) ends one byte past the area.
         const std::uint32_t length = net::kClipAreaBytes - 20;  // one byte too many
         std::memcpy(Area() + 17, &length, 4);
         dlg->OnRemoteClipData(0, 0);
       },
       0x271E, true},
      {"a piece past the announced size",
       [this, &file] {
         Size(net::kClipReady, 2000);
         // The first piece fits, the second ends at 1500 + 501 = 2001, one byte past the announced
         // 2000.
         Block(false, 10, {{0, file.data(), 1000}, {1500, file.data(), 501}});
       },
       0x271E, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vistrel::win32::clearMessageBoxes();
    core->clearCalls();
    dlg->OnClipCopyStart(0, 0);
    Scope(begin, end);
    c.answer();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Res(c.text)}));
    EXPECT_EQ(core->countOf("ReqClipCopyData"), c.fileMade ? 1 : 0);
    // A bad answer ends the copy at once: no cancel is sent, and the idle state is reached without
    // OnRemoteClipDone.
    EXPECT_EQ(core->countOf("ReqClipCopyCancel"), 0);
    EXPECT_FALSE(Exists(chosen));
    ExpectIdle();
  }
}

TEST_F(RemoteClip, ARecorderWithoutClipsFallsBackToTheCoreSilentlyAndOtherErrorsEndTheCopy) {
  dlg->OnClipCopyStart(0, 0);
  ASSERT_TRUE(dlg->m_bRemoteClipActive);
  dlg->OnCoreError(searchcore::kErrRemoteNoClips, searchcore::kErrRemoteNoClips);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_TRUE(dlg->m_bRemoteClipViaCore);
  // The handler only posts the restart, so the test makes the second OnClipCopyStart itself.
  const auto posted = Take();
  ASSERT_EQ(CountOf(posted, WM_USER + 18), 1);
  // The restart is the local copy's: the recorder is not asked again, and
  // a stop is the local one's.
  core->clearCalls();
  dlg->OnClipCopyStart(0, 0);
  EXPECT_EQ(core->countOf("ReqClipCopyScopeList"), 0);
  dlg->OnClipCopyStop(0, 0);
  EXPECT_FALSE(dlg->m_clipRun.m_bRemoteClipStop);
  // Another core error during a remote copy is shown and ends it.
  dlg->m_bRemoteClipViaCore = false;
  dlg->OnClipCopyStart(0, 0);
  Scope(begin, end);
  Size(net::kClipReady, 100);
  ASSERT_TRUE(Exists(wholefile::TempName(chosen).c_str()));
  vistrel::win32::clearMessageBoxes();
  dlg->OnCoreError(searchcore::kErrRemoteLost, searchcore::kErrRemoteLost);
  EXPECT_EQ(vistrel::win32::messageBoxes().size(), 1u);
  EXPECT_FALSE(Exists(chosen));
  ExpectIdle();
}

TEST_F(RemoteClip, TheRecorderNameProposesTheFileNameWithoutFolderCharacters) {
  ::CreateDirectoryA("C:\\KTBank", nullptr);
  std::vector<char> record(2164, 0);
  const char name[] = "  A/B:C*\"<>|?\\  ";
  // The name is copied to byte 12 without its terminating zero; the zero-filled record supplies
  // that.
  std::memcpy(record.data() + 12, name, sizeof name - 1);
  // The unnamed stream is closed at the end of this statement, so the record is complete on disk
  // before the copy starts.
  std::ofstream(HostPath("C:\\KTBank\\sysinfo"), std::ios::binary).write(record.data(), record.size());
  chosen = "";  // the user cancels the file choice
  dlg->OnClipCopyStart(0, 0);
  Scope(begin, end);
  ASSERT_EQ(proposals.size(), 1u);
  // The outer spaces are trimmed, not replaced. Each forbidden character becomes one underscore,
  // so the seven after C give seven.
  EXPECT_EQ(proposals[0], "A_B_C_______-" + std::string(CTime::GetCurrentTime().Format("%Y%m%d")));
  // The file is chosen while the range answer is handled, so a cancelled choice ends the copy
  // before any measuring is requested.
  EXPECT_EQ(core->countOf("ReqClipCopyMeasureSize"), 0);
  ExpectIdle();
}

}  // namespace remote_clip_test
