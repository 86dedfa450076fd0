// The local source's steps without a window: the search limit read from the
// registry with its defaults, and the retried request of the recorded days.
#include "playback/PlaybackSource.h"

#include <gtest/gtest.h>

#include "searchcore/FakeSearchCore.h"
#include "searchcore/IRegistry.h"
#include "tests/support/test_home.h"
#include "win32/kernel.h"
#include "win32/registry.h"

namespace playback_source_test {

using namespace playback;
using searchcore::FakeSearchCore;

namespace {

void Store(std::initializer_list<std::pair<const char*, DWORD>> values) {
  IRegistry r(0, true);
  ASSERT_TRUE(r.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true));
  for (const auto& [name, value] : values) r.Set(name, value);
  r.Close();
}

}  // namespace

TEST(PlaybackSource, SearchLimitFromTheRegistry) {
  vistrel::test::TempHome home;
  SearchLimitSettings limit;
  limit.on = true;
  limit.days = 9;
  limit.fromDate = 20200101;
  // A fresh machine holds the key its installation leaves: take it away.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\ORNO");
  ReadSearchLimit(limit);  // no key: the defaults, the date kept
  EXPECT_FALSE(limit.on);
  EXPECT_EQ(limit.days, 1);
  EXPECT_EQ(limit.fromDate, 20200101);

  Store({{"Period", 3}});
  ReadSearchLimit(limit);  // no AutoDeletion: no limit, no date
  EXPECT_FALSE(limit.on);
  EXPECT_EQ(limit.fromDate, 0);

  Store({{"AutoDeletion", 1}, {"AutoDeleteData", 1}});
  ReadSearchLimit(limit);
  EXPECT_TRUE(limit.on);
  EXPECT_TRUE(limit.byDays);
  EXPECT_EQ(limit.days, 3);
  EXPECT_TRUE(limit.deleteOld);

  Store({{"AutoDeletionPeriod", 0}, {"SearchfromDate", 20240230}, {"AutoDeleteData", 0}});
  ReadSearchLimit(limit);
  EXPECT_TRUE(limit.on);
  EXPECT_FALSE(limit.byDays);
  EXPECT_EQ(limit.fromDate, 20240230);
  EXPECT_FALSE(limit.deleteOld);

  IRegistry r(0, true);
  ASSERT_TRUE(r.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true));
  r.Delete("SearchfromDate");
  r.Close();
  ReadSearchLimit(limit);  // by date without a date: no limit
  EXPECT_FALSE(limit.on);
  EXPECT_EQ(limit.days, 1);
}

TEST(PlaybackSource, RecordingDatesAreAskedSevenTimesAtMost) {
  vistrel::win32::FakeClock clock;
  vistrel::win32::Clock* previous = vistrel::win32::setClock(&clock);
  FakeSearchCore core(nullptr);
  EXPECT_TRUE(RequestRecordingDates(core, 0, 12345));
  EXPECT_EQ(core.countOf("ReqRecDates"), 1);
  EXPECT_EQ(core.callsTo("ReqRecDates")[0].ints, (std::vector<long long>{0, 12345}));

  core.clearCalls();
  core.Fail("ReqRecDates");
  const DWORD start = GetTickCount();
  EXPECT_FALSE(RequestRecordingDates(core, 2, 0));
  EXPECT_EQ(core.countOf("ReqRecDates"), 7);
  EXPECT_EQ(GetTickCount() - start, 600u);
  vistrel::win32::setClock(previous);
}

}  // namespace playback_source_test
