#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "program_base/AppVersion.h"
#include "controls/Bookmark.h"
#include "program_base/Layout.h"
#include "search_limit.h"
#include "searchcore/FakeSearchCore.h"
#include "win32/crt.h"
#include "win32/files.h"
#include "win32/paths.h"

#include "controls_support.h"
#include "file_size_limit.h"
#include "kill_runs.h"

namespace bookmark_test {

using namespace controls_test;

namespace {


// The panel with its prompt answered by the test.
class TestBookmark : public CBookmark {
 public:
  int prompts = 0;
  bool accept = true;
  CString answer;

 protected:
  bool PromptDescription(CString& text) override {
    ++prompts;
    text = answer;
    return accept;
  }
};

class BookmarkTest : public ControlsTest {
 protected:
  void SetUp() override {
    _putenv_s("TZ", "Europe/Berlin");
    _tzset();
    Resources({StringEntry(0x1130, "no recording"), StringEntry(0x1131, "exists"), StringEntry(0x1132, "full")});
    SelectLayout(0);
    saved_ = g_appVersion;
    g_appVersion.m_nCameraCount = 4;
    g_appVersion.m_bSaveBookmarks = true;
    ASSERT_TRUE(host.Make(0, 0, 1024, 768));
    host.watched = {WM_GOTO_POSITION};
    core = std::make_unique<searchcore::FakeSearchCore>(host.m_hWnd);
    g_pSearchCore = core.get();
    core->SetRecDates({Local(2009, 1, 10), Local(2009, 3, 20)});
    for (int c = 0; c < 4; ++c) core->SetRecordingPeriod(c, Local(2009, 1, 10), Local(2009, 3, 21));
    vistrel::win32::setMessageBoxScript([this](const vistrel::win32::MessageBoxRecord& r) {
      boxes.push_back(r.text);
      return IDOK;
    });
    // The file lies in the current folder: each test its own.
    std::string folder;
    ASSERT_TRUE(vistrel::win32::toWindowsPath(home_.path(), folder));
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    panel = std::make_unique<TestBookmark>();
    ASSERT_TRUE(vistrel::win32::toHostPath(static_cast<const char*>(panel->m_strPath), hostPath));
    std::remove(hostPath.c_str());
  }
  void TearDown() override {
    panel.reset();
    g_pSearchCore = nullptr;
    g_appVersion = saved_;
    ControlsTest::TearDown();
  }
  void Make() {
    ASSERT_TRUE(panel->Create(CRect(0, 0, 200, 180), &host, 100));
    Pump();
  }
  void WriteFile(const std::string& text) { std::ofstream(hostPath, std::ios::binary) << text; }
  // Runs Python's INI reader on the file: "section|key=value" lines.
  std::string PythonRead() {
    const std::string out = hostPath + ".py.txt";
    const std::string cmd = "python3 -c \"import configparser,sys\nc=configparser.RawConfigParser(strict=False)\n"
                            "c.optionxform=str\nc.read(sys.argv[1])\nf=open(sys.argv[2],'w')\n"
                            "[f.write(s+'|'+k+'='+v+chr(10)) for s in c.sections() for k,v in c.items(s)]\" '" +
                            hostPath + "' '" + out + "'";
    if (std::system(cmd.c_str()) != 0) return "python failed";
    std::ifstream in(out);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int i = 0; i < panel->m_list.GetCount(); ++i) {
      CString t;
      panel->m_list.GetText(i, t);
      rows.emplace_back(static_cast<const char*>(t));
    }
    return rows;
  }

  HostWnd host;
  std::unique_ptr<TestBookmark> panel;
  std::unique_ptr<searchcore::FakeSearchCore> core;
  CAppVersion saved_;
  std::string hostPath;
  std::vector<std::string> boxes;
};

}  // namespace

TEST_F(BookmarkTest, OurFileReadByAnIndependentReaderAndBack) {
  Make();
  panel->Load(1, 0, nullptr, "");
  EXPECT_TRUE(panel->m_entries.empty());
  const std::string fifty(50, 'd');
  // Additions without the prompt are written at once.
  panel->AddBookmark(IDateTime(Local(2009, 2, 1, 10, 20, 30)), 1, fifty.c_str(), false);
  panel->AddBookmark(IDateTime(Local(2009, 2, 2)), 0, "", false);
  const std::string t1 = std::to_string(Local(2009, 2, 1, 10, 20, 30)), t2 = std::to_string(Local(2009, 2, 2));
  EXPECT_EQ(PythonRead(), "Bookmark|Count=2\nBookmark|00001=1 " + t1 + "\nBookmark|desc00001=" + fifty +
                              "\nBookmark|00002=0 " + t2 + "\nBookmark|desc00002=\n");
  // A file another writer made: other case, keys above and below "Count".
  WriteFile("[BOOKMARK]\r\n00002=2 " + t2 + "\r\nCOUNT=3\r\n00001=3 " + t1 + "\r\nDESC00001=" + fifty +
            "\r\n00003=0 " + t1 + "\r\n00004=1 " + t1 + "\r\n[Other]\r\nCount=1\r\n");
  panel->Load(1, 0, nullptr, "");
  ASSERT_EQ(panel->m_entries.size(), 3u);
  EXPECT_EQ(panel->m_entries[0].m_nCamera, 3);
  EXPECT_EQ(std::string(panel->m_entries[0].m_strDescription), fifty);  // read whole
  EXPECT_EQ(panel->m_entries[1].m_nCamera, 2);
  EXPECT_EQ(panel->m_entries[2].m_nCamera, 0);
  ASSERT_EQ(Rows().size(), 3u);
  EXPECT_EQ(Rows()[0].substr(0, 4), " 4  ");
  EXPECT_NE(Rows()[0].find("10:20:30"), std::string::npos);
  // Destruction saves with clearing: only the section's own keys remain.
  panel->DestroyWindow();
  const std::string after = PythonRead();
  EXPECT_EQ(after.find("00004"), std::string::npos);
  EXPECT_NE(after.find("Other|Count=1"), std::string::npos);
}

TEST_F(BookmarkTest, LoadDropsOutOfPeriodAndSurvivesBadInput) {
  Make();
  panel->m_bCameraVisible[2] = false;
  const std::string in = std::to_string(Local(2009, 2, 1)), out = std::to_string(Local(2008, 12, 1));
  WriteFile("[Bookmark]\nCount=100000\n00001=0 " + in + "\n00002=0 " + out + "\n00003=abc\n00004=40 " + in +
            "\n00005=1 99999999999\n00007=2 " + in + "\ndesc00007=hidden\n00008=\n00009=1 " + in + "\n");
  panel->Load(1, 0, nullptr, "");
  ASSERT_EQ(panel->m_entries.size(), 3u);
  EXPECT_EQ(panel->m_entries[1].m_nCamera, 2);  // hidden camera: kept, no row
  EXPECT_EQ(Rows().size(), 2u);
  const std::string file = PythonRead();
  EXPECT_NE(file.find("Bookmark|Count=3"), std::string::npos);
  EXPECT_NE(file.find("Bookmark|00002=2 " + in), std::string::npos);
  EXPECT_NE(file.find("Bookmark|desc00002=hidden"), std::string::npos);
  EXPECT_EQ(file.find(out), std::string::npos);
  // A later save keeps the hidden camera's entry.
  panel->Save(true);
  EXPECT_NE(PythonRead().find("Bookmark|00002=2 " + in), std::string::npos);
  // Nothing loaded: a destroyed panel leaves the file as it is.
  panel->Clear();
  const std::string before = PythonRead();
  panel->DestroyWindow();
  EXPECT_EQ(PythonRead(), before);
}

TEST_F(BookmarkTest, PeriodTest) {
  g_appVersion.m_bSearchTimeLimit = true;
  const IDateTime first(Local(2009, 1, 10)), last(Local(2009, 3, 20));
  core->SetRecordingPeriod(0, 0, 0);
  struct Case {
    int kind;
    bool limit, byDays;
    int fromDate;
    LONG t;
    bool in;
  } cases[] = {
      {1, false, false, 0, Local(2009, 1, 1), true},            // no period: nothing dropped
      {3, false, false, 0, Local(2009, 1, 9, 23), false},       // remote: the recorded dates
      {3, false, false, 0, Local(2009, 3, 20), true},
      {4, false, false, 0, Local(2009, 2, 1), true},            // and the same for kind 4
      // The cutoff second itself is no longer searchable, as for the dates
      // the local source lists; the start date's midnight is.
      {4, true, false, 20090215, Local(2009, 2, 15), true},
      {4, true, false, 20090215, Local(2009, 2, 14, 23, 59, 59), false},
      {4, true, false, 20090231, Local(2009, 3, 3), true},  // 31 February is 3 March
      {4, true, false, 20090231, Local(2009, 3, 2, 23, 59, 59), false},
      {4, true, false, 20091315, Local(2009, 2, 1), false},     // month clamped to December: no error
      // Year clamped to 3000, past any 32-bit time: no limit, so the entries
      // stay (a load would otherwise delete every one of them).
      {4, true, false, -1, Local(2009, 2, 1), true},
      {4, true, true, 1, Local(2009, 2, 1), false},             // a day back from now
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fromDate);
    panel->m_bSearchLimit = c.limit;
    panel->m_bLimitByDays = c.byDays;
    panel->m_nLimitDays = 1;
    panel->m_nLimitFromDate = c.fromDate;
    EXPECT_EQ(panel->IsInPeriod(0, c.t, c.kind, first, last), c.in);
  }
  // By days: local midnight that began yesterday, across a clock change.
  const __time64_t now = Local(2009, 3, 29, 12);  // the spring change was at 02:00
  EXPECT_EQ(SearchLimitDaysStart(1, now), Local(2009, 3, 28));
  EXPECT_EQ(SearchLimitDaysStart(2, now), Local(2009, 3, 27));
}

TEST_F(BookmarkTest, PromptedAdditionAndItsRefusals) {
  Make();
  panel->Load(1, 0, nullptr, "");
  const LONG t = Local(2009, 2, 1, 10, 5);
  core->MarkDayMap(1, 10 * 60 + 5, 10 * 60 + 6, 3);
  panel->AddBookmark(IDateTime(Local(2009, 2, 1, 10, 6)), 1, "", true);  // minute without recording
  panel->AddBookmark(IDateTime(t), 0, "", true);                         // another camera's row is empty
  panel->answer = "front door";
  panel->AddBookmark(IDateTime(t), 1, "", true);
  panel->AddBookmark(IDateTime(t), 1, "", true);                         // the same again
  panel->accept = false;
  panel->AddBookmark(IDateTime(t + 10), 1, "", true);                    // cancelled
  panel->AddBookmark(IDateTime(t), -1, "", true);                        // ignored silently
  EXPECT_EQ((std::vector<std::string>{"no recording", "no recording", "exists"}), boxes);
  EXPECT_EQ(panel->prompts, 2);
  ASSERT_EQ(panel->m_entries.size(), 1u);
  EXPECT_EQ(panel->m_entries[0].m_strDescription, "front door");
  EXPECT_EQ(panel->m_list.GetCurSel(), 0);
  Pump();
  EXPECT_TRUE(host.got.empty());  // a new row is selected without a go-to
  // 100 entries: refused before the prompt.
  for (int i = 1; i < 100; ++i) panel->AddBookmark(IDateTime(t + 60 * i), 0, "", false);
  panel->accept = true;
  boxes.clear();
  panel->AddBookmark(IDateTime(t + 1), 1, "", true);
  EXPECT_EQ(boxes, std::vector<std::string>{"full"});
  EXPECT_EQ(panel->prompts, 2);
  panel->AddBookmark(IDateTime(t + 1), 1, "", false);  // without the prompt: accepted
  EXPECT_EQ(panel->m_entries.size(), 101u);
}

TEST_F(BookmarkTest, SelectingPlaysDeletingDoesNot) {
  Make();
  panel->Load(1, 0, nullptr, "");
  panel->m_bCameraVisible[1] = false;
  const LONG a = Local(2009, 2, 1), b = Local(2009, 2, 2), c = Local(2009, 2, 3);
  panel->AddBookmark(IDateTime(a), 0, "A", false);
  panel->AddBookmark(IDateTime(b), 1, "hidden", false);
  panel->AddBookmark(IDateTime(c), 2, "C", false);
  ASSERT_EQ(Rows().size(), 2u);
  panel->SelectItem(1);  // the row of camera 3, the third entry
  Pump();
  ASSERT_EQ(host.got.size(), 1u);
  EXPECT_EQ(host.got[0].wParam, 3u);
  EXPECT_EQ(host.got[0].lParam, c);
  LONG t = 0;
  EXPECT_EQ(panel->GetSelected(&t), 2);
  EXPECT_EQ(panel->GetDescription(1), "C");
  // Deleting the last row selects the new last row; the hidden entry stays.
  SendMessage(panel->m_hWnd, WM_COMMAND, CBookmark::kIdDel, 0);
  EXPECT_EQ(panel->m_list.GetCurSel(), 0);
  EXPECT_EQ(panel->GetDescription(0), "A");
  SendMessage(panel->m_hWnd, WM_COMMAND, CBookmark::kIdDel, 0);
  EXPECT_EQ(panel->m_list.GetCurSel(), -1);
  Pump();
  EXPECT_EQ(host.got.size(), 1u);
  ASSERT_EQ(panel->m_entries.size(), 1u);
  EXPECT_EQ(panel->m_entries[0].m_strDescription, "hidden");
  EXPECT_EQ(panel->GetSelected(&t), -1);
}

TEST_F(BookmarkTest, HeldScrollButtonScrollsOncePerRepeatAndNotAtRelease) {
  const int list[4] = {5, 5, 150, 125};  // six rows of 20 pixels
  std::copy(list, list + 4, g_layoutMetrics);
  Make();
  panel->Load(1, 0, nullptr, "");
  for (int i = 0; i < 12; ++i) panel->AddBookmark(IDateTime(Local(2009, 2, 1, 1, i)), 0, "", false);
  panel->m_list.SetTopIndex(0);
  panel->m_list.SetCurSel(-1);
  auto press = [&](int count) {
    panel->m_btnDown.m_nRepeatCount = count;
    SendMessage(panel->m_hWnd, WM_COMMAND, CBookmark::kIdDown, 0);
    Pump();
    return panel->m_list.GetTopIndex();
  };
  EXPECT_EQ(press(1), 1);  // press
  EXPECT_EQ(press(2), 2);  // repeats
  EXPECT_EQ(press(3), 3);
  EXPECT_EQ(press(0), 3);  // release after a held press: nothing
  EXPECT_EQ(press(0), 4);  // a wheel step (count 0, nothing held)
  EXPECT_EQ(panel->m_list.GetCurSel(), -1);
}

}  // namespace bookmark_test

namespace bookmark_test {

namespace {

constexpr const char* kKillFile = "VISTREL_BOOKMARK_KILL_FILE";

// A list of 100 bookmarks; `which` tells two lists apart in every entry.
std::vector<CBookmark::BookmarkData> List(int which) {
  std::vector<CBookmark::BookmarkData> list;
  for (int i = 0; i < 100; ++i)
    list.push_back({(i + which) % 4, Local(2009, 2, 1 + which, 8) + i * 60,
                    CString(("list " + std::to_string(which) + " entry " + std::to_string(i)).c_str())});
  return list;
}

}  // namespace

TEST_F(BookmarkTest, KillChildSavesTwoListsInTurn) {
  if (!vistrel::test::KillRuns::isChild()) GTEST_SKIP() << "the child of KilledSaveLeavesTheOldListOrTheNew";
  Make();
  std::string file;
  ASSERT_TRUE(vistrel::win32::toWindowsPath(std::getenv(kKillFile), file));
  panel->m_strPath = file.c_str();
  panel->Load(1, 0, nullptr, "");
  for (int i = 0; i < 40; ++i) {
    panel->m_entries = List(1 + i % 2);
    ASSERT_TRUE(panel->Save(true));
  }
}

// The list saved as the program closes, killed at 20 random moments while
// it saves two lists of 100 in turn: the file holds the one list or the
// other, whole, every time.
TEST_F(BookmarkTest, KilledSaveLeavesTheOldListOrTheNew) {
  const std::string scratch = home_.path() + "/kill";
  const std::string file = scratch + "/Bookmark.dat";
  std::filesystem::create_directories(scratch);
  setenv(kKillFile, file.c_str(), 1);
  std::string windows;
  ASSERT_TRUE(vistrel::win32::toWindowsPath(file, windows));
  // The two lists' files, as one whole save writes each.
  Make();
  panel->m_strPath = windows.c_str();
  panel->Load(1, 0, nullptr, "");
  std::string lists[2];
  for (int which : {1, 2}) {
    panel->m_entries = List(which);
    ASSERT_TRUE(panel->Save(true));
    std::ifstream in(file, std::ios::binary);
    lists[which - 1].assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_NE(lists[0].find("list 1 entry 99"), std::string::npos);
  panel->Clear();  // no save of its own at the end
  vistrel::test::KillRuns runs("BookmarkTest.KillChildSavesTwoListsInTurn", scratch);
  ASSERT_EQ(runs.runWhole(), 0);
  int landed = 0;
  for (int i = 0; i < 20; ++i) {
    landed += runs.runAndKill();
    std::ifstream in(file, std::ios::binary);
    const std::string now{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(now == lists[0] || now == lists[1])
        << "kill " << i << " after " << runs.lastDelay().count() << " us left " << now.size() << " bytes";
  }
  EXPECT_GT(landed, 0) << "kills land while the lists are saved";
  unsetenv(kKillFile);
}

// A save the drive cannot take keeps the list the file had, and says so.
TEST_F(BookmarkTest, FailedSaveKeepsTheFileAndTellsTheUser) {
  Make();
  panel->Load(1, 0, nullptr, "");
  panel->m_entries = List(1);
  ASSERT_TRUE(panel->Save(true));
  std::ifstream before(hostPath, std::ios::binary);
  const std::string old{std::istreambuf_iterator<char>(before), {}};
  panel->m_entries = List(2);
  boxes.clear();
  bool saved = true;
  {
    vistrel::test::FileSizeLimit full(1024);
    saved = panel->Save(true);
  }
  EXPECT_FALSE(saved);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("The bookmarks could not be saved"), std::string::npos);
  std::ifstream after(hostPath, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), old);
}

}  // namespace bookmark_test
