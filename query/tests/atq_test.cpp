// The scheduled text-in query: its steps from the criteria and the query
// file, the periods of the stored presets, the search limit and the run's
// messages with the pause between two steps.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "program_base/AppVersion.h"
#include "query/ATQ.h"
#include "query/QueryMessages.h"
#include "query/TextInQueryFiles.h"
#include "query/tests/textin_block.h"
#include "searchcore/FakeSearchCore.h"
#include "tests/support/test_home.h"
#include "win32/user.h"

namespace atq_test {

namespace {

using searchcore::FakeSearchCore;

time_t At(int y, int mo, int d, int h, int mi, int s) { return IDateTime(y, mo, d, h, mi, s).GetTime(); }

// Writes a full-size query file directly, with the places in the given order and the rest zero.
// QueryBook::Save would sort the names and refuse a second "A", which the tests need.
void WriteQueries(const std::vector<std::pair<const char*, const char*>>& places) {
  std::vector<BYTE> file(textin::kQueryFileBytes, 0);
  for (size_t i = 0; i < places.size(); ++i) {
    TextInConditions c;
    c.text[0] = places[i].second;
    TextInQueryRecord r;
    textin::BuildRecord(c, 4, places[i].first, r);
    std::memcpy(file.data() + i * sizeof r, &r, sizeof r);
  }
  HANDLE h = CreateFileA(textin::kQueryFileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(h, file.data(), static_cast<DWORD>(file.size()), &written, nullptr);
  CloseHandle(h);
}

// Gives each test a main window that receives the run's messages, a fake search core behind the
// global pointer, and the query window as a child. The activation time is fixed, so expected
// periods do not depend on the clock.
class Atq : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    ASSERT_TRUE(main_.CreateEx(0, AfxRegisterWndClass(0), "main", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    core_ = std::make_unique<FakeSearchCore>(main_.m_hWnd);
    g_pSearchCore = core_.get();
    ASSERT_TRUE(atq_.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), &main_, 150));
    atq_.m_activation = At(2026, 3, 4, 7, 30, 0);
  }
  void TearDown() override {
    atq_.DestroyWindow();
    main_.DestroyWindow();
    // The global pointer is cleared before core_ is destroyed with the fixture, and the limit
    // switch is reset so that it does not carry over into the next test.
    g_pSearchCore = nullptr;
    g_appVersion.m_bSearchTimeLimit = false;
  }
  // Takes the main window's queued messages from WM_USER to WM_USER + 2000 without dispatching
  // them, so draining does not run any handler.
  std::vector<MSG> Drain() {
    std::vector<MSG> out;
    MSG m;
    while (PeekMessageA(&m, main_.m_hWnd, WM_USER, WM_USER + 2000, PM_REMOVE)) out.push_back(m);
    return out;
  }
  vistrel::test::TempHome home_;
  CWnd main_;
  std::unique_ptr<FakeSearchCore> core_;
  CATQ atq_;
};

}  // namespace

// "B" names no saved query and is skipped, which leaves two steps. "A" is stored at places 0 and
// 2, and the higher place wins, hence "second A".
TEST_F(Atq, StepsFollowTheCriteriaWithTheHighestPlaceAndAPauseBetween) {
  WriteQueries({{"A", "first A"}, {"C", "the C"}, {"A", "second A"}});
  ASSERT_TRUE(textin::WriteCriteria({"A", "B", "C"}));
  atq_.SendMessage(WM_ATQ_RUN, 0, 0);
  EXPECT_EQ(atq_.m_nSteps, 2);
  EXPECT_EQ(atq_.GetQueryText(), "A");
  EXPECT_EQ(atq_.m_conditions.text[0], "second A");
  EXPECT_EQ(core_->countOf("BeginQuery"), 1);
  EXPECT_EQ(core_->m_bTextInQuery, 1);
  auto posted = Drain();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, WM_QUERY_START);
  EXPECT_EQ(posted[0].wParam, 2u);
  EXPECT_EQ(posted[0].lParam, static_cast<LPARAM>(At(2026, 3, 4, 0, 0, 0)));  // preset 4: the day
  EXPECT_EQ(atq_.m_to.GetTime(), At(2026, 3, 4, 7, 30, 0));

  // Taken before the message is sent, so the measured time covers the whole pause.
  const auto before = std::chrono::steady_clock::now();
  atq_.SendMessage(WM_ATQ_NEXT, 0, 0);
  EXPECT_EQ(atq_.GetQueryText(), "C");
  EXPECT_TRUE(Drain().empty());  // not before the pause
  MSG m;
  bool started = false;
  while (!started && std::chrono::steady_clock::now() - before < std::chrono::seconds(3)) {
    // Takes messages for any window of this thread and dispatches them, so the query window can go
    // on while the test waits. The loop gives up after 3 seconds.
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      Sleep(10);
      continue;
    }
    if (m.hwnd == main_.m_hWnd && m.message == WM_QUERY_START) {
      started = true;
      break;
    }
    DispatchMessageA(&m);
  }
  ASSERT_TRUE(started);
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(950));

  // No step is left after "C": the run posts WM_ATQ_NEXT to the main window and ends the query
  // once.
  atq_.SendMessage(WM_ATQ_NEXT, 0, 0);
  posted = Drain();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, WM_ATQ_NEXT);
  ASSERT_EQ(core_->callsTo("EndQuery").size(), 1u);
  EXPECT_EQ(core_->callsTo("EndQuery")[0].ints, std::vector<long long>{0});
}

TEST_F(Atq, ARunWithoutStepsEndsAtOnceWithoutAQuery) {
  struct Case {
    const char* name;
    bool criteria;
    bool queries;
    int limitDate;
  };
  // Three ways to have nothing to run: no criteria, a criterion whose query is not stored, and a
  // valid step stopped by a limit date whose month is 13.
  const Case cases[] = {{"no criteria file", false, true, 0},
                        {"no query named", true, false, 0},
                        {"limit month 13", true, true, 20261305}};
  for (const Case& c : cases) {
    // Both files are removed for each case, so that nothing from the previous one counts.
    DeleteFileA(textin::kCriteriaFileName);
    DeleteFileA(textin::kQueryFileName);
    if (c.criteria) {
      ASSERT_TRUE(textin::WriteCriteria({"A"}));
    }
    if (c.queries) WriteQueries({{"A", "x"}});
    g_appVersion.m_bSearchTimeLimit = c.limitDate != 0;
    atq_.m_bLimit = c.limitDate != 0;
    atq_.m_bLimitByDays = false;
    atq_.m_nLimitDate = c.limitDate;
    // Forgets earlier calls, so the BeginQuery count belongs to this case alone.
    core_->clearCalls();
    atq_.SendMessage(WM_ATQ_RUN, 0, 0);
    const auto posted = Drain();
    ASSERT_EQ(posted.size(), 1u) << c.name;
    EXPECT_EQ(posted[0].message, WM_ATQ_NEXT) << c.name;
    EXPECT_EQ(core_->countOf("BeginQuery"), 0) << c.name;
  }
}

TEST_F(Atq, PeriodsCountFromTheActivationTime) {
  struct Case {
    time_t activation;
    int period;
    time_t from, to;
  };
  // Period 2 starts on Sunday: Wednesday 4 March goes back to 1 March, while Sunday 8 March starts
  // its own week. Period 0 is the whole previous day, here across a month end. Period 1 starts on
  // the first of the month, and period 3 at midnight of the day before; both end at the activation
  // time.
  const Case cases[] = {
      {At(2026, 3, 4, 7, 30, 0), 2, At(2026, 3, 1, 0, 0, 0), At(2026, 3, 4, 7, 30, 0)},  // Wednesday
      {At(2026, 3, 8, 7, 30, 0), 2, At(2026, 3, 8, 0, 0, 0), At(2026, 3, 8, 7, 30, 0)},  // Sunday
      {At(2026, 3, 1, 7, 30, 0), 0, At(2026, 2, 28, 0, 0, 0), At(2026, 2, 28, 23, 59, 59)},
      {At(2026, 3, 17, 7, 30, 0), 1, At(2026, 3, 1, 0, 0, 0), At(2026, 3, 17, 7, 30, 0)},
      {At(2026, 3, 17, 7, 30, 0), 3, At(2026, 3, 16, 0, 0, 0), At(2026, 3, 17, 7, 30, 0)},
  };
  for (const Case& c : cases) {
    atq_.m_activation = c.activation;
    atq_.SetPeriod(c.period);
    EXPECT_EQ(atq_.m_from.GetTime(), c.from) << c.period;
    EXPECT_EQ(atq_.m_to.GetTime(), c.to) << c.period;
  }
  atq_.SetPeriod(9);  // unknown: the previous period stays
  // The start left by the last case, 17 March with period 3.
  EXPECT_EQ(atq_.m_from.GetTime(), At(2026, 3, 16, 0, 0, 0));
}

TEST_F(Atq, TheSearchLimitRaisesTheStart) {
  g_appVersion.m_bSearchTimeLimit = true;
  atq_.m_bLimit = true;
  atq_.m_from = IDateTime(2026, 3, 1, 0, 0, 0);
  time_t start = 0;
  atq_.m_bLimitByDays = true;
  atq_.m_nLimitDays = 1;
  ASSERT_TRUE(atq_.StartTime(At(2026, 3, 8, 12, 0, 0), start));
  // One day back from 8 March is 7 March, taken from midnight; it is later than the period's start
  // of 1 March, so it replaces it.
  EXPECT_EQ(start, At(2026, 3, 7, 0, 0, 0));
  atq_.m_bLimitByDays = false;
  atq_.m_nLimitDate = 20260105;
  atq_.m_from = IDateTime(2026, 1, 1, 0, 0, 0);
  ASSERT_TRUE(atq_.StartTime(At(2026, 3, 8, 12, 0, 0), start));
  // A limit date gives the second before that day begins: 20260105 becomes 4 January 23:59:59,
  // still later than 1 January.
  EXPECT_EQ(start, At(2026, 1, 4, 23, 59, 59));
  atq_.m_bLimit = false;
  ASSERT_TRUE(atq_.StartTime(At(2026, 3, 8, 12, 0, 0), start));
  // With the window's own limit off, the period's start is used unchanged although the global
  // switch is still on.
  EXPECT_EQ(start, At(2026, 1, 1, 0, 0, 0));
}

// The condition "COFFEE" accepts the first sale and rejects the second. The keyword "total" finds
// "Total:" whatever the case of its letters, and the number after it is read.
TEST_F(Atq, AStepMatchesWithItsConditionsAndReadsTheTotalAfterTheKeyword) {
  WriteQueries({{"A", "COFFEE"}});
  ASSERT_TRUE(textin::WriteCriteria({"A"}));
  atq_.SetQueryString("total");
  atq_.SetQueryPosition("");
  atq_.SendMessage(WM_ATQ_RUN, 0, 0);
  TextInBlockFixture sale({"COFFEE   2.50", "Total: 7.25"});
  TextInBlockFixture other({"TEA      1.50", "Total: 1.50"});
  double amount = -1;
  EXPECT_TRUE(atq_.MatchTransaction(&sale.osd));
  EXPECT_FALSE(atq_.MatchTransaction(&other.osd));
  EXPECT_FALSE(atq_.MatchTransaction(nullptr));
  EXPECT_TRUE(atq_.ExtractTotal(&sale.osd, amount));
  EXPECT_DOUBLE_EQ(amount, 7.25);
  atq_.SetQueryString("change");
  EXPECT_FALSE(atq_.ExtractTotal(&sale.osd, amount));
  // A keyword that is not found also sets the amount to 0, so the 7.25 of the previous call does
  // not remain.
  EXPECT_EQ(amount, 0.0);
}

}  // namespace atq_test
