// The sources' steps without a window: the search limit read from the
// registry with its defaults, the retried request of the recorded days, the
// connection rules and the login texts.
#include "playback/PlaybackSource.h"

#include <gtest/gtest.h>

#include <string>

#include "searchcore/FakeSearchCore.h"
#include "searchcore/IRegistry.h"
#include "tests/support/test_home.h"
#include "win32/kernel.h"
#include "win32/registry.h"

namespace playback_source_test {

using namespace playback;
using searchcore::FakeSearchCore;

namespace {

// Both digests are 64 hex digits, which with the terminator fill the 65-byte digest field checked
// in the wipe test.
const char* const kDigestOf16 = "9f9f5111f7b27a781f1f1ddde5ebc2dd2b796bfc7365c9c28b548e564176929f";  // "0123456789abcdef"
const char* const kDigestOfEmpty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Adds to the key and leaves the values of earlier calls in place, so the steps of a test build on
// one another. A failed ASSERT_TRUE here returns from Store only; the calling test runs on.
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
  // Starts from values unlike the defaults, so the first read shows which fields it resets and
  // which it leaves alone.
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

  // AutoDeletionPeriod is still absent, which counts as a limit by days; the 3 days come from the
  // Period stored one step earlier.
  Store({{"AutoDeletion", 1}, {"AutoDeleteData", 1}});
  ReadSearchLimit(limit);
  EXPECT_TRUE(limit.on);
  EXPECT_TRUE(limit.byDays);
  EXPECT_EQ(limit.days, 3);
  EXPECT_TRUE(limit.deleteOld);

  // AutoDeletionPeriod 0 switches from days to the date. 20240230 is no calendar day, yet it comes
  // back unchanged: reading does not check the date.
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
  // Period still holds 3 in the registry, but without a limit the days go back to 1.
  EXPECT_EQ(limit.days, 1);
}

TEST(PlaybackSource, RecordingDatesAreAskedSevenTimesAtMost) {
  vistrel::win32::FakeClock clock;
  vistrel::win32::Clock* previous = vistrel::win32::setClock(&clock);
  FakeSearchCore core(nullptr);
  EXPECT_TRUE(RequestRecordingDates(core, 0, 12345));
  EXPECT_EQ(core.countOf("ReqRecDates"), 1);
  EXPECT_EQ(core.callsTo("ReqRecDates")[0].ints, (std::vector<long long>{0, 12345}));

  // Forgets the successful request, so the count below covers the refused ones alone.
  core.clearCalls();
  core.Fail("ReqRecDates");
  const DWORD start = GetTickCount();
  EXPECT_FALSE(RequestRecordingDates(core, 2, 0));
  EXPECT_EQ(core.countOf("ReqRecDates"), 7);
  // Seven tries have six gaps between them: 600 ms is six pauses of 100 ms, with none after the
  // last try.
  EXPECT_EQ(GetTickCount() - start, 600u);
  vistrel::win32::setClock(previous);
}

TEST(PlaybackSource, PortConnectionAndLoginChoice) {
  // The first positive port wins: 7000 as given, then 10020 when the first is 0, and the fallback
  // when the first two are -1 and 0.
  EXPECT_EQ(ChoosePort(7000, 10020, kLoginPort), 7000);
  EXPECT_EQ(ChoosePort(0, 10020, kLoginPort), 10020);
  EXPECT_EQ(ChoosePort(-1, 0, kPlainPort), kPlainPort);

  struct {
    bool lan, ddns;
    int hostKind, hostOS;
    bool shell;
    NetworkArgs args;
  } const connections[] = {
      {true, false, 11, 3, true, {true, 0, 0}},  // LAN ignores the modem kinds
      {true, true, 0, 0, false, {true, 0, 2}},
      {false, true, 11, 0, false, {false, 1, 0}},  // a modem never flags DDNS
      {false, false, 10, 1, true, {false, 0, 0}},
      {false, false, 0, 1, true, {false, 2, 0}},
      {false, false, 0, 1, false, {false, 1, 0}},
      {false, false, 3, 4, true, {false, 4, 0}},
  };
  for (const auto& c : connections)
    EXPECT_EQ(ConnectionArgs(c.lan, c.ddns, c.hostKind, c.hostOS, c.shell), c.args)
        << c.lan << c.ddns << " kind " << c.hostKind << " os " << c.hostOS;

  // Refreshing is enough for the stored login. The site's login needs an id, auto-connect and
  // either the flag or a password; otherwise the user is asked.
  struct {
    bool refreshing, id, flag, password, autoConnect;
    LoginSource way;
  } const logins[] = {
      {true, false, false, false, false, LoginSource::Stored},
      {false, true, false, true, true, LoginSource::Site},
      {false, true, true, false, true, LoginSource::Site},
      {false, true, false, false, true, LoginSource::Ask},  // neither password nor flag
      {false, false, true, true, true, LoginSource::Ask},   // no id
      {false, true, true, true, false, LoginSource::Ask},   // no auto-connect
  };
  for (const auto& c : logins)
    EXPECT_EQ(ChooseLogin(c.refreshing, c.id, c.flag, c.password, c.autoConnect), c.way)
        << c.refreshing << c.id << c.flag << c.password << c.autoConnect;
}

// Each text keeps 16 characters plus a terminator. The digest is that of the cut password, so the
// trailing "XYZ" has no part in it.
TEST(PlaybackSource, TypedLoginIsCutBeforeItsDigest) {
  const LoginTexts typed = LoginTexts::Typed("an-id-longer-than-sixteen", "0123456789abcdefXYZ");
  EXPECT_STREQ(typed.userId, "an-id-longer-tha");
  EXPECT_STREQ(typed.password, "0123456789abcdef");
  EXPECT_STREQ(typed.digest, kDigestOf16);
  EXPECT_STREQ(LoginTexts::Typed("x", "").digest, kDigestOfEmpty);
  LoginTexts wiped = typed;
  wiped.Wipe();
  // Compares the whole arrays, because a C string comparison would stop at the first zero and miss
  // characters left behind it.
  EXPECT_EQ(std::string(wiped.password, sizeof wiped.password), std::string(17, '\0'));
  EXPECT_EQ(std::string(wiped.digest, sizeof wiped.digest), std::string(65, '\0'));
}

}  // namespace playback_source_test
