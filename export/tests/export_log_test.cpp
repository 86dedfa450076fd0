/*
 * Tests the export log, a binary file with an 8-byte header (magic and record count) followed by
 * 36-byte records, and the dialog that lists it. Some tests write a good or damaged log straight
 * to the host file, then append or view and compare contents, count and length; a Python script
 * gives a second reading that shares no code with the log's own reader. The last ones run child
 * processes against a log on D:, to kill appends midway and to let two programs append at once.
 */
#include "export/ExportLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "program_base/Layout.h"
#include "export/ExportLogDlg.h"
#include "ITime.h"
#include "export_support.h"
#include "kill_runs.h"
#include "le_fields.h"
#include "scripted_dialog.h"
#include "resource_home.h"

namespace export_log_test {

namespace fs = std::filesystem;
using exportlog::Record;

namespace {

constexpr const char* kLog = "C:\\PEM-Series\\extsave.slg";

// The range is derived from the time: Rec(1700000000) runs from 1699999940 to 1699999999. For
// times below 60 begin wraps around as an unsigned value, which is harmless where only the time is
// compared.
Record Rec(uint32_t time, int8_t kind = exportlog::kKindClip, uint32_t cameras = 0) {
  Record r;
  r.time = time;
  r.begin = time - 60;
  r.end = time - 1;
  r.kind = kind;
  r.cameras = cameras;
  return r;
}

// A log file of `count` records numbered from 1 in their time field, with
// the given header count and magic, and `extra` stray bytes at the end.
void WriteLog(const std::string& host, int records, int32_t headerCount, uint8_t third = 0x35, int extra = 0) {
  // The size follows the records really present, while headerCount goes into the header as given,
  // so the two can disagree. Bytes that nothing overwrites keep 0xEE, so a stray tail does not
  // look like a zeroed record.
  std::vector<uint8_t> bytes(8 + static_cast<size_t>(records) * 36 + extra, 0xEE);
  bytes[0] = 0x13;
  bytes[1] = 0x4A;
  bytes[2] = third;
  bytes[3] = 7;
  le_put<int32_t>(&bytes[4], headerCount);
  for (int i = 0; i < records; ++i) exportlog::Encode(Rec(static_cast<uint32_t>(i + 1)), &bytes[8 + 36 * i]);
  std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

class ExportLogFile : public ::testing::Test {
 protected:
  vistrel::test::TempHome home;
  std::string host;
  void SetUp() override {
    host = exporttest::host(kLog);
    // Append does not create the folder, as MissingFolderWritesNothing shows, so it has to exist
    // before a test appends.
    fs::create_directories(fs::path(host).parent_path());
  }
  // The file as Python's struct module reads it: count, then each record's
  // time, kind, user and cameras.
  std::string PythonView() {
    const std::string script = home.path() + "/read_log.py";
    // The format starts with '<', which turns off alignment, so the three padding bytes are
    // spelled out: 4+4+4+1+16+3+4 = 36.
    std::ofstream(script) << "import struct,sys\n"
                             "d=open(sys.argv[1],'rb').read()\n"
                             "m0,m1,m2,pad,n=struct.unpack_from('<BBBBi',d,0)\n"
                             "assert (m0,m1,m2)==(0x13,0x4A,0x35) and len(d)==8+36*n\n"
                             "out=[str(n)]\n"
                             "for i in range(n):\n"
                             "  t,b,e,k,u,p,c=struct.unpack_from('<IIIb16s3sI',d,8+36*i)\n"
                             "  out.append('%d:%d:%d:%d:%s:%x'%(t,b,e,k,u.split(b'\\0')[0].decode(),c))\n"
                             "print(' '.join(out))\n";
    // Only standard output is captured. If an assert in the script fails, nothing is printed there
    // and the caller compares against an empty string.
    return exporttest::run("/usr/bin/python3 " + script + " " + host);
  }
};

}  // namespace

TEST_F(ExportLogFile, FirstRecordMakesA44ByteLogThatPythonReads) {
  Record r = Rec(1700000000, exportlog::kKindClip);
  const uint8_t flags[32] = {0, 1, 1, 0, 0, 1};
  // Flags 1, 2 and 5 set bits 2, 4 and 32, which add up to 38, the hexadecimal 26 that ends the
  // expected line.
  r.cameras = exportlog::CameraBits(flags);
  std::memcpy(r.user, "operator", 8);
  ASSERT_TRUE(exportlog::Append(kLog, r));
  EXPECT_EQ(fs::file_size(host), 44u);
  EXPECT_EQ(PythonView(), "1 1700000000:1699999940:1699999999:2:operator:26");
}

TEST_F(ExportLogFile, MissingFolderWritesNothing) {
  fs::remove_all(fs::path(host).parent_path());
  EXPECT_FALSE(exportlog::Append(kLog, Rec(5)));
  EXPECT_FALSE(fs::exists(host));
}

TEST_F(ExportLogFile, DamagedOrInconsistentLogsAreRepairedToWholeRecords) {
  // The header count is believed only as far as whole records back it up: a count of 10 over 4
  // records keeps 4, and the append makes 5. A foreign magic or a negative count keeps none, so
  // the new record stands alone.
  const struct {
    const char* name;
    int records;
    int32_t count;
    uint8_t third;
    int extra;
    int32_t after;  // count after one append
  } cases[] = {
      {"foreign magic", 3, 3, 0x36, 0, 1},
      {"count past the records", 4, 10, 0x35, 0, 5},
      {"negative count", 4, -2, 0x35, 0, 1},
      {"short last record", 2, 3, 0x35, 20, 3},
      {"header only, short", 0, 0, 0x35, -4, 1},
  };
  for (const auto& c : cases) {
    WriteLog(host, c.records, c.count, c.third, c.extra);
    ASSERT_TRUE(exportlog::Append(kLog, Rec(999))) << c.name;
    // The exact length shows that a partial record was overwritten or cut off, not left behind the
    // new one.
    EXPECT_EQ(fs::file_size(host), 8u + 36u * c.after) << c.name;
    std::istringstream view(PythonView());
    // Stays 0 if the script printed nothing, which matches no case, since each expects at least
    // one record.
    int32_t n = 0;
    view >> n;
    EXPECT_EQ(n, c.after) << c.name;
    const auto records = exportlog::Read(kLog);
    ASSERT_EQ(records.size(), static_cast<size_t>(c.after)) << c.name;
    EXPECT_EQ(records.back().time, 999u) << c.name;
    // With a single record left, the front is the appended one, with time 999.
    if (c.after > 1) {
      EXPECT_EQ(records.front().time, 1u) << c.name;
    }
  }
}

TEST_F(ExportLogFile, TheLogRollsAt20001Records) {
  WriteLog(host, 20000, 20000);
  ASSERT_TRUE(exportlog::Append(kLog, Rec(50000)));
  auto records = exportlog::Read(kLog);
  // 20001 records is the most the log holds, and 8 + 36 x 20001 = 720044 bytes. This append fills
  // it without dropping anything.
  ASSERT_EQ(records.size(), 20001u);
  EXPECT_EQ(records.front().time, 1u);
  EXPECT_EQ(fs::file_size(host), 720044u);

  // The full log drops its oldest record for the new one, so its length stays the same. Times 2 to
  // 20000 now fill indexes 0 to 19998, with 50000 and 50001 behind them.
  ASSERT_TRUE(exportlog::Append(kLog, Rec(50001)));
  records = exportlog::Read(kLog);
  ASSERT_EQ(records.size(), 20001u);
  EXPECT_EQ(fs::file_size(host), 720044u);
  EXPECT_EQ(records.front().time, 2u);
  EXPECT_EQ(records[19998].time, 20000u);
  EXPECT_EQ(records[19999].time, 50000u);
  EXPECT_EQ(records.back().time, 50001u);
}

// ---- the viewer ----------------------------------------------------------------------

TEST(ExportLogViewer, RowTexts) {
  ITime::SetFormats(0, 0);
  const uint32_t t = 1700000000;
  // The expected texts come from the viewer's own formatter, so the rows are checked for what goes
  // in which column, not for the date format itself.
  const CString when = SaveLogDlg::DateTimeText(t);
  const CString period = SaveLogDlg::DateTimeText(t - 60) + " ~ " + SaveLogDlg::DateTimeText(t - 1);
  // Kind 5 has no name, so its type column is empty. Bits 0, 2 and 31 are set, and channels count
  // from 1, which gives "1, 3, 32".
  Record full = Rec(t, 5, 0x80000005u);
  // The name fills all 16 bytes and leaves no room for a terminator, so the row text must stop at
  // the field's width.
  std::memcpy(full.user, "SixteenCharUser!", 16);
  const struct {
    Record record;
    const char* period;  // null: the range's
    const char* type;
    const char* user;
    const char* channel;
  } cases[] = {
      {Rec(t, exportlog::kKindStill), "N/A", "Image", "", ""},
      {Rec(t, exportlog::kKindVideo, 1), nullptr, "Video", "", "1"},
      {Rec(t, exportlog::kKindClip, 0x13), nullptr, "Clip-copy", "", "1, 2, 5"},
      {full, nullptr, "", "SixteenCharUser!", "1, 3, 32"},
  };
  int index = 0;
  for (const auto& c : cases) {
    CString texts[SaveLogDlg::kColumns];
    SaveLogDlg::RowTexts(index, c.record, texts);
    EXPECT_STREQ(texts[0], std::to_string(index).c_str());
    EXPECT_STREQ(texts[1], when);
    EXPECT_STREQ(texts[2], c.period ? CString(c.period) : period);
    EXPECT_STREQ(texts[3], c.type);
    EXPECT_STREQ(texts[4], c.user);
    EXPECT_STREQ(texts[5], c.channel);
    ++index;
  }
  // Without this, a formatter returning empty text would still match itself in the rows above.
  EXPECT_FALSE(when.IsEmpty());
}

TEST(ExportLogViewer, ListsWholeRecordsOfAGoodLogAndNothingOfAForeignOne) {
  vistrel::test::TempHome home;
  vistrel::test::ResourceLibrary res;
  const std::string host = exporttest::host(kLog);
  fs::create_directories(fs::path(host).parent_path());
  // Rows are the smaller of the header count and the whole records present: 10 over 4 lists 4, and
  // 0 over 3 lists none.
  const struct {
    const char* name;
    int records;
    int32_t count;
    uint8_t third;
    int extra;
    int rows;
  } cases[] = {
      {"three", 3, 3, 0x35, 0, 3},
      {"count 10, four present", 4, 10, 0x35, 0, 4},
      {"short last record", 2, 3, 0x35, 17, 2},
      {"foreign magic", 3, 3, 0x36, 0, 0},
      {"count 0", 3, 0, 0x35, 0, 0},
  };
  for (const auto& c : cases) {
    WriteLog(host, c.records, c.count, c.third, c.extra);
    const auto before = exporttest::readHost(host);
    vistrel::test::ScriptedRun<SaveLogDlg> dlg(nullptr);
    std::vector<std::string> numbers;
    CString caption;
    // The step runs while the dialog is open, so the list and the button are read before EndDialog
    // closes it.
    dlg.steps.push_back([&](auto& d) {
      for (int i = 0; i < d.m_list.GetItemCount(); ++i) numbers.push_back(d.m_list.GetItemText(i, 0).GetString());
      d.GetDlgItemText(IDOK, caption);
      d.EndDialog(IDOK);
    });
    dlg.DoModal();
    // Stops the test on a mismatch, because the loop below indexes numbers up to c.rows.
    ASSERT_EQ(static_cast<int>(numbers.size()), c.rows) << c.name;
    for (int i = 0; i < c.rows; ++i) EXPECT_EQ(numbers[i], std::to_string(i)) << c.name;
    CString close;
    close.LoadString(9002);
    EXPECT_STREQ(caption, close) << c.name;
    EXPECT_EQ(exporttest::readHost(host), before) << c.name << ": the viewer never writes";
  }
}

// ---- kills -------------------------------------------------------------------------------

namespace {

constexpr const char* kKillLog = "D:\\extsave.slg";
constexpr int kKillAppends = 40;

}  // namespace

// Appends numbered records to D:\extsave.slg: each takes the number after
// the log's last.
TEST_F(ExportLogFile, KillChildAppends) {
  if (!vistrel::test::KillRuns::isChild()) GTEST_SKIP() << "the child of KilledAppendsLeaveAWholeLog";
  for (int i = 0; i < kKillAppends; ++i) {
    // Numbering from the log's own size lets a new child carry on where a killed one stopped, so
    // record k holds time 1000 + k throughout. One whole run and 20 killed ones add at most 840
    // records, too few to make the log roll.
    const auto records = exportlog::Read(kKillLog);
    ASSERT_TRUE(exportlog::Append(kKillLog, Rec(static_cast<uint32_t>(records.size() + 1000))));
  }
}

// Appends killed at 20 random moments: the log reads back whole every time
// (its records numbered without a gap, its length their count), and keeps
// every record appended before the kill.
TEST_F(ExportLogFile, KilledAppendsLeaveAWholeLog) {
  const std::string scratch = home.path() + "/kill", disk = scratch + "/disk";
  fs::create_directories(disk);
  setenv("VISTREL_DRIVE_D", (disk + ", fixed").c_str(), 1);
  vistrel::win32::resetMachine();
  vistrel::test::KillRuns runs("ExportLogFile.KillChildAppends", scratch);
  // An undisturbed run comes first, to show that the child works and to give the kills a log of 40
  // records to damage.
  ASSERT_EQ(runs.runWhole(), 0);
  std::size_t had = exportlog::Read(kKillLog).size();
  ASSERT_EQ(had, static_cast<std::size_t>(kKillAppends));
  int landed = 0;
  for (int i = 0; i < 20; ++i) {
    landed += runs.runAndKill();
    const auto records = exportlog::Read(kKillLog);
    const std::string when = "kill " + std::to_string(i) + " after " + std::to_string(runs.lastDelay().count()) + " us";
    // Equal is allowed, since a kill can come before the child's first append has landed.
    ASSERT_GE(records.size(), had) << when;
    EXPECT_EQ(fs::file_size(disk + "/extsave.slg"), 8u + 36u * records.size()) << when;
    for (std::size_t k = 0; k < records.size(); ++k) ASSERT_EQ(records[k].time, 1000u + k) << when << ", record " << k;
    had = records.size();
  }
  // If each child had finished before its kill, the checks above would have proved nothing about
  // interrupted appends.
  EXPECT_GT(landed, 0) << "kills land while the appends run";
  RecordProperty("kills_landed", landed);
  unsetenv("VISTREL_DRIVE_D");
  vistrel::win32::resetMachine();
}

// ---- two programs on one log -----------------------------------------------------------

namespace {

constexpr const char* kWriterVariable = "VISTREL_LOG_WRITER";
constexpr const char* kSharedHomeVariable = "VISTREL_LOG_SHARED_HOME";
constexpr int kWriterAppends = 200;

// Starts writer `id` of TwoWritersChildAppends.
pid_t StartWriter(int id, const std::string& scratch) {
  // The variable is set only around the start: the child takes its copy of the environment, and
  // the next writer can get another id.
  setenv(kWriterVariable, std::to_string(id).c_str(), 1);
  const pid_t child = vistrel::test::KillRuns::startChild("ExportLogFile.TwoWritersChildAppends", scratch,
                                                          "writer" + std::to_string(id) + ".log");
  unsetenv(kWriterVariable);
  return child;
}

}  // namespace

// One of two programs appending to D:\extsave.slg at once, on the machine
// the parent shares with both: records numbered writer x 10000 + i.
TEST_F(ExportLogFile, TwoWritersChildAppends) {
  if (!vistrel::test::KillRuns::isChild()) GTEST_SKIP() << "a child of AppendsOfTwoProgramsAllLand";
  // The fixture has already given this child a home of its own; it must switch to the parent's
  // before the first append, or the two writers would not share a machine.
  setenv("VISTREL_HOME", std::getenv(kSharedHomeVariable), 1);
  vistrel::win32::resetMachine();
  const uint32_t writer = static_cast<uint32_t>(std::atoi(std::getenv(kWriterVariable)));
  // Failures are counted, not asserted, so all 200 appends are tried. A nonzero count fails the
  // child, and the parent sees that in its exit status.
  int failed = 0;
  for (int i = 0; i < kWriterAppends; ++i)
    failed += !exportlog::Append(kKillLog, Rec(writer * 10000 + static_cast<uint32_t>(i)));
  EXPECT_EQ(failed, 0);
}

// Two programs appending 200 records each to one log at the same time:
// every append says it wrote, and the log holds all 400, each program's in
// its own order.
TEST_F(ExportLogFile, AppendsOfTwoProgramsAllLand) {
  const std::string scratch = home.path() + "/two", disk = scratch + "/disk";
  fs::create_directories(disk);
  setenv("VISTREL_DRIVE_D", (disk + ", fixed").c_str(), 1);
  setenv(kSharedHomeVariable, home.path().c_str(), 1);
  vistrel::win32::resetMachine();
  fs::create_directories(scratch + "/tmp");
  const pid_t a = StartWriter(1, scratch);
  // Both writers are started before either is waited for, so that their appends can overlap.
  const pid_t b = StartWriter(2, scratch);
  // A status of -1 does not read as a normal exit, so a waitpid that fails also fails the test.
  int statusA = -1, statusB = -1;
  waitpid(a, &statusA, 0);
  waitpid(b, &statusB, 0);
  EXPECT_TRUE(WIFEXITED(statusA) && WEXITSTATUS(statusA) == 0) << "writer 1: an append failed";
  EXPECT_TRUE(WIFEXITED(statusB) && WEXITSTATUS(statusB) == 0) << "writer 2: an append failed";
  const auto records = exportlog::Read(kKillLog);
  EXPECT_EQ(records.size(), 2u * kWriterAppends);
  // Holds the time expected next from each writer, indexed by time / 10000: 10057 belongs to
  // writer 1. The records may interleave in any way, as only the order within one writer counts.
  uint32_t next[3] = {0, 10000, 20000};
  for (const Record& r : records) {
    const uint32_t writer = r.time / 10000;
    // Also keeps the index into next within its bounds.
    ASSERT_TRUE(writer == 1 || writer == 2) << r.time;
    EXPECT_EQ(r.time, next[writer]) << "writer " << writer << "'s records in order, none missing";
    // Going on from the time just read makes one gap report once, not for each later record.
    next[writer] = r.time + 1;
  }
  // Catches records missing at a writer's end, which the loop cannot notice.
  EXPECT_EQ(next[1], 10000u + kWriterAppends);
  EXPECT_EQ(next[2], 20000u + kWriterAppends);
  unsetenv(kSharedHomeVariable);
  unsetenv("VISTREL_DRIVE_D");
  vistrel::win32::resetMachine();
}

}  // namespace export_log_test
