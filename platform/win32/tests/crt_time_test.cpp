// The Windows runtime's time rules: both range ends of the 32-bit and 64-bit
// forms, and daylight-saving changes resolved by the zone database.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "win32/crt.h"
#include "win32/kernel.h"

namespace crt_time_test {

namespace {

// Pins the process's time zone for one test and restores it afterwards.
class Win32CrtTime : public ::testing::Test {
 protected:
  // The value is copied because the pointer from getenv may not survive the setenv calls that the
  // tests make.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    hadTz_ = tz != nullptr;
    if (tz) previous_ = tz;
  }
  // tzset has to follow the change of the variable, or the runtime could go on using the zone of
  // the finished test.
  void TearDown() override {
    if (hadTz_) {
      setenv("TZ", previous_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  // Sets the variable and has the C library read it again, so conversions after this call use the
  // new zone.
  static void zone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }

 private:
  std::string previous_;
  // Tells a TZ that was set but empty from one that was not set at all; previous_ is empty in both
  // cases.
  bool hadTz_ = false;
};

// Takes the year and month as people write them and shifts them to the bases of struct tm: 2021
// becomes 121 and April becomes 3. Nothing is checked or normalised, so callers can pass day 31 of
// April or minute -1 on purpose. An isdst of -1 leaves the choice of daylight time to the
// conversion.
struct tm calendar(int year, int month, int day, int hour, int minute, int second, int isdst = -1) {
  struct tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = isdst;
  return t;
}

// This is also the number for the second before 1970, but there is no ambiguity: times before 1970
// are refused in both forms.
constexpr std::int64_t kRefused = -1;

// A wall-clock time in the given zone with the UTC seconds expected from each form. Both ends of
// the range are counted in UTC, so the local time at which they fall moves with the zone.
struct RangeCase {
  const char* zone;
  int year, month, day, hour, minute, second;
  std::int64_t expect32;  // kRefused when out of the 32-bit range
  std::int64_t expect64;  // kRefused when out of the 64-bit range
};

TEST_F(Win32CrtTime, MakeTimeRangeEnds) {
  // Berlin is one hour ahead of UTC in winter, so 01:00 on 1 January 1970 is second 0 and 00:59:59
  // is refused. New York is five hours behind, so 22:14:08 on 18 January 2038 is 03:14:08 UTC on
  // the 19th, one second past the 32-bit end: refused there, 0x80000000 in the 64-bit form.
  const RangeCase cases[] = {
      {"UTC", 1970, 1, 1, 0, 0, 0, 0, 0},
      {"UTC", 1969, 12, 31, 23, 59, 59, kRefused, kRefused},
      {"UTC", 1969, 12, 31, 0, 0, 0, kRefused, kRefused},
      {"Europe/Berlin", 1970, 1, 1, 1, 0, 0, 0, 0},
      {"Europe/Berlin", 1970, 1, 1, 0, 59, 59, kRefused, kRefused},
      {"America/New_York", 1969, 12, 31, 19, 0, 0, 0, 0},
      {"America/New_York", 1969, 12, 31, 18, 59, 59, kRefused, kRefused},
      {"UTC", 2038, 1, 19, 3, 14, 7, 0x7FFFFFFF, 0x7FFFFFFF},
      {"UTC", 2038, 1, 19, 3, 14, 8, kRefused, INT64_C(0x80000000)},
      {"Europe/Berlin", 2038, 1, 19, 4, 14, 7, 0x7FFFFFFF, 0x7FFFFFFF},
      {"Europe/Berlin", 2038, 1, 19, 4, 14, 8, kRefused, INT64_C(0x80000000)},
      {"America/New_York", 2038, 1, 18, 22, 14, 8, kRefused, INT64_C(0x80000000)},
      {"UTC", 2040, 1, 1, 0, 0, 0, kRefused, INT64_C(2208988800)},
      {"UTC", 3000, 12, 31, 23, 59, 59, kRefused, VISTREL_MAX_TIME64},
      {"UTC", 3001, 1, 1, 0, 0, 0, kRefused, kRefused},
      {"Europe/Berlin", 3001, 1, 1, 0, 59, 59, kRefused, VISTREL_MAX_TIME64},
      {"Europe/Berlin", 3001, 1, 1, 1, 0, 0, kRefused, kRefused},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                 std::to_string(c.day) + " " + std::to_string(c.hour) + ":" + std::to_string(c.minute) + ":" +
                 std::to_string(c.second));
    zone(c.zone);
    struct tm t32 = calendar(c.year, c.month, c.day, c.hour, c.minute, c.second);
    // Cleared for each case, so an EINVAL left by an earlier refusal cannot satisfy the check
    // below.
    errno = 0;
    EXPECT_EQ(_mktime32(&t32), c.expect32);
    if (c.expect32 == kRefused) {
      EXPECT_EQ(errno, EINVAL);
      // A refused record is left as it was.
      EXPECT_EQ(t32.tm_year, c.year - 1900);
      EXPECT_EQ(t32.tm_isdst, -1);
    }
    // A fresh record is needed, because a successful _mktime32 has already normalised t32 and
    // replaced its -1 daylight flag.
    struct tm t64 = calendar(c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(_mktime64(&t64), c.expect64);
  }
}

TEST_F(Win32CrtTime, BreakDownRangeEnds) {
  zone("America/New_York");
  // The first second of the range is still 1969 on a clock west of UTC.
  __time32_t zero = 0;
  // The result may live in storage shared by later conversions, so its fields are checked before
  // the next call.
  struct tm* t = _localtime32(&zero);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->tm_year, 69);
  EXPECT_EQ(t->tm_hour, 19);

  __time32_t before = -1;
  errno = 0;
  EXPECT_EQ(_localtime32(&before), nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(_gmtime32(&before), nullptr);

  __time32_t last = VISTREL_MAX_TIME32;
  // 0x7FFFFFFF is 03:14:07 UTC on 19 January 2038; tm_year counts from 1900, which gives 138.
  t = _gmtime32(&last);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->tm_year, 138);
  EXPECT_EQ(t->tm_mon, 0);
  EXPECT_EQ(t->tm_mday, 19);
  EXPECT_EQ(t->tm_hour, 3);
  EXPECT_EQ(t->tm_min, 14);
  EXPECT_EQ(t->tm_sec, 7);

  __time64_t end64 = VISTREL_MAX_TIME64;
  t = _gmtime64(&end64);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->tm_year, 1100);
  EXPECT_EQ(t->tm_mon, 11);
  EXPECT_EQ(t->tm_mday, 31);
  EXPECT_EQ(t->tm_sec, 59);
  ASSERT_NE(_localtime64(&end64), nullptr);

  // The nearest values outside the range on either side: one second before 1970 and one second
  // after the 64-bit maximum.
  for (__time64_t bad : {__time64_t{-1}, VISTREL_MAX_TIME64 + 1}) {
    EXPECT_EQ(_localtime64(&bad), nullptr);
    EXPECT_EQ(_gmtime64(&bad), nullptr);
    // Starts as a valid date, so the -1 fields prove that the _s form overwrites the record on
    // failure. _mktime32 does the opposite and leaves a refused record alone.
    struct tm r = calendar(2020, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(_localtime64_s(&r, &bad), EINVAL);
    EXPECT_EQ(r.tm_year, -1);
    EXPECT_EQ(r.tm_mday, -1);
    EXPECT_EQ(r.tm_isdst, -1);
  }
  __time64_t fine = 0;
  EXPECT_EQ(_localtime64_s(nullptr, &fine), EINVAL);
  struct tm r{};
  EXPECT_EQ(_localtime64_s(&r, nullptr), EINVAL);
}

// A local time on the full minute, with the seconds and the normalised fields it must turn into.
// The flag handed in matters for times that occur twice; the resolved flag is written back to the
// record.
struct DstCase {
  const char* zone;
  int year, month, day, hour, minute;
  int isdst;             // flag handed in
  std::int64_t expect;   // seconds since 1970 UTC
  int hourAfter;         // local hour of the normalised record
  int isdstAfter;        // resolved flag
};

TEST_F(Win32CrtTime, DaylightSavingChanges) {
  // In Berlin 02:30 on 28 March 2021 does not exist. Read at the old offset of one hour it is
  // 01:30 UTC, 1616895000, half an hour after the change, so the record comes back as 03:30 with
  // the flag at 1. On 31 October 02:30 occurs twice, and the two readings are 3600 seconds apart:
  // 1635640200 in daylight time, 1635643800 in standard time.
  const DstCase cases[] = {
      // Skipped hour: read with the offset before the change.
      {"Europe/Berlin", 2021, 3, 28, 2, 30, -1, 1616895000, 3, 1},
      {"America/New_York", 2021, 3, 14, 2, 30, -1, 1615707000, 3, 1},
      // Repeated hour: the later, standard-time reading unless daylight time is asked for.
      {"Europe/Berlin", 2021, 10, 31, 2, 30, -1, 1635643800, 2, 0},
      {"Europe/Berlin", 2021, 10, 31, 2, 30, 1, 1635640200, 2, 1},
      {"Europe/Berlin", 2021, 10, 31, 2, 30, 0, 1635643800, 2, 0},
      {"America/New_York", 2021, 11, 7, 1, 30, -1, 1636266600, 1, 0},
      {"America/New_York", 2021, 11, 7, 1, 30, 1, 1636263000, 1, 1},
      // Either side of the changes.
      {"Europe/Berlin", 2021, 3, 28, 1, 59, -1, 1616893140, 1, 0},
      {"Europe/Berlin", 2021, 3, 28, 3, 0, -1, 1616893200, 3, 1},
      {"Europe/Berlin", 2021, 7, 1, 12, 0, -1, 1625133600, 12, 1},
      {"Europe/Berlin", 2021, 12, 1, 12, 0, -1, 1638356400, 12, 0},
      {"UTC", 2021, 7, 1, 12, 0, -1, 1625140800, 12, 0},
  };
  for (const DstCase& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.month) + "/" + std::to_string(c.day) + " " +
                 std::to_string(c.hour) + ":" + std::to_string(c.minute) + " isdst " + std::to_string(c.isdst));
    zone(c.zone);
    // The answer must not depend on which time was converted before.
    for (int warmup : {1, 7}) {
      // A January and a July date leave the runtime last used in winter and in summer time, so a
      // remembered offset would show up as a wrong answer in one of the two rounds.
      struct tm w = calendar(c.year, warmup, 15, 12, 0, 0);
      _mktime32(&w);
      struct tm t = calendar(c.year, c.month, c.day, c.hour, c.minute, 0, c.isdst);
      EXPECT_EQ(_mktime32(&t), c.expect);
      EXPECT_EQ(t.tm_hour, c.hourAfter);
      EXPECT_EQ(t.tm_isdst, c.isdstAfter);
      struct tm t64 = calendar(c.year, c.month, c.day, c.hour, c.minute, 0, c.isdst);
      EXPECT_EQ(_mktime64(&t64), c.expect);
    }
  }
}

TEST_F(Win32CrtTime, NormalisesFieldsInPlace) {
  zone("Europe/Berlin");
  // April has 30 days, so this becomes 1 May. The day of the year counts from 0: 31 + 28 + 31 + 30
  // = 120.
  struct tm t = calendar(2021, 4, 31, 10, 0, 0);  // 31 April
  ASSERT_NE(_mktime32(&t), -1);
  EXPECT_EQ(t.tm_mon, 4);
  EXPECT_EQ(t.tm_mday, 1);
  EXPECT_EQ(t.tm_wday, 6);    // Saturday
  EXPECT_EQ(t.tm_yday, 120);
  EXPECT_EQ(t.tm_isdst, 1);

  t = calendar(2021, 1, 1, 0, -1, 0);  // one minute before New Year
  ASSERT_NE(_mktime32(&t), -1);
  EXPECT_EQ(t.tm_year, 120);
  EXPECT_EQ(t.tm_mon, 11);
  EXPECT_EQ(t.tm_mday, 31);
  EXPECT_EQ(t.tm_hour, 23);
  EXPECT_EQ(t.tm_min, 59);

  // calendar stores month 14 as tm_mon 13; taking off twelve months leaves 1, February, and
  // carries one year.
  t = calendar(2020, 14, 1, 0, 0, 0);  // month 13 of 2020 is February 2021
  ASSERT_NE(_mktime32(&t), -1);
  EXPECT_EQ(t.tm_year, 121);
  EXPECT_EQ(t.tm_mon, 1);

  // Absurd fields are refused, not wrapped.
  t = calendar(2021, 1, 1, 0, 0, 0);
  // Adding 1900 to this year does not fit an int.
  t.tm_year = 0x7FFFFFFF;
  EXPECT_EQ(_mktime64(&t), -1);
  t = calendar(2021, 1, 1, 0, 0, 0);
  // About 68 years of seconds taken from 2021 land in late 1952, before the range begins.
  t.tm_sec = -0x7FFFFFFF;
  EXPECT_EQ(_mktime64(&t), -1);
  EXPECT_EQ(_mktime32(nullptr), -1);
}

TEST_F(Win32CrtTime, CurrentTimeAndZoneChange) {
  __time32_t stored32 = 0;
  __time64_t stored64 = 0;
  // The 64-bit clock is read first, so the 32-bit value can be larger by one if a second passes
  // between the calls.
  const __time64_t now64 = _time64(&stored64);
  const __time32_t now32 = _time32(&stored32);
  EXPECT_EQ(stored64, now64);
  EXPECT_EQ(stored32, now32);
  EXPECT_GT(now32, 1600000000);
  EXPECT_LE(now32 - now64, 1);

  // Both follow the layer's clock; the 32-bit form ends after 2038-01-19.
  vistrel::win32::FakeClock fake(0, INT64_C(0x7FFFFFFF) * 1000 + 999);
  vistrel::win32::Clock* previous = vistrel::win32::setClock(&fake);
  EXPECT_EQ(_time32(nullptr), 0x7FFFFFFF);
  fake.advance(1);
  EXPECT_EQ(_time32(&stored32), -1);
  EXPECT_EQ(stored32, -1);
  EXPECT_EQ(_time64(nullptr), INT64_C(0x80000000));
  // The fake clock is a local object and must not stay installed after the test. The checks since
  // setClock are EXPECTs, which do not return early, so this line is reached even when one fails.
  vistrel::win32::setClock(previous);

  // Changing the variable alone is not enough; _tzset makes the runtime take it over. Seoul is
  // nine hours ahead of UTC, so second 0 reads as 9 o'clock.
  ASSERT_EQ(_putenv_s("TZ", "Asia/Seoul"), 0);
  _tzset();
  __time32_t zero = 0;
  ASSERT_NE(_localtime32(&zero), nullptr);
  EXPECT_EQ(_localtime32(&zero)->tm_hour, 9);
  EXPECT_EQ(_putenv_s("", "x"), EINVAL);
  EXPECT_EQ(_putenv_s("A=B", "x"), EINVAL);
  EXPECT_EQ(_putenv_s("VISTREL_CRT_TEST", nullptr), EINVAL);
  ASSERT_EQ(_putenv_s("VISTREL_CRT_TEST", "1"), 0);
  EXPECT_STREQ(std::getenv("VISTREL_CRT_TEST"), "1");
  // An empty value removes the variable, as in the Windows runtime, so getenv then finds nothing.
  ASSERT_EQ(_putenv_s("VISTREL_CRT_TEST", ""), 0);
  EXPECT_EQ(std::getenv("VISTREL_CRT_TEST"), nullptr);
}

}  // namespace

}  // namespace crt_time_test
