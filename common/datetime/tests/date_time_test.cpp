// Date and time helpers against pinned time zones: packed times and their
// 1969-1999 year rule, daylight-saving changes and the range ends.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "date_time.h"
#include "pinned_zone.h"

namespace date_time_test {

namespace {

using AppDateTime = PinnedZoneTest;

constexpr std::uint32_t pack(unsigned yearField, unsigned month, unsigned day, unsigned hour, unsigned minute,
                             unsigned second) {
  return second << 26 | minute << 20 | hour << 15 | day << 10 | month << 6 | yearField;
}

TEST_F(AppDateTime, PackedTimeValidity) {
  struct Case {
    std::uint32_t packed;
    bool valid;
  } cases[] = {
      {pack(0, 2, 29, 0, 0, 0), true},     // 2000 is a leap year
      {pack(4, 2, 29, 0, 0, 0), true},     // 2004
      {pack(5, 2, 29, 0, 0, 0), false},    // 2005
      {pack(5, 2, 28, 23, 59, 59), true},
      {pack(36, 2, 29, 0, 0, 0), true},    // 1972
      {pack(37, 2, 29, 0, 0, 0), false},   // 1973
      {pack(10, 4, 31, 0, 0, 0), false},   // 31 April
      {pack(10, 4, 30, 0, 0, 0), true},
      {pack(10, 12, 31, 0, 0, 0), true},
      {pack(10, 1, 0, 0, 0, 0), false},    // day 0
      {pack(10, 0, 1, 0, 0, 0), false},    // month 0
      {pack(10, 13, 1, 0, 0, 0), false},   // month 13
      {pack(10, 1, 1, 24, 0, 0), false},
      {pack(10, 1, 1, 0, 60, 0), false},
      {pack(10, 1, 1, 0, 0, 60), false},
      {0, false},                          // no time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packed);
    EXPECT_EQ(PackedTime(c.packed).IsValid(), c.valid);
  }
  for (unsigned field = 0; field < 64; ++field) EXPECT_TRUE(PackedTime(pack(field, 1, 1, 0, 0, 0)).IsValid());
}

struct PackCase {
  const char* zone;
  int year, month, day, hour, minute, second;
  std::uint32_t packed;
};

// Local calendar time -> packed -> time again, across the year rule.
TEST_F(AppDateTime, PackedTimeRoundTripsAndYearRule) {
  const PackCase cases[] = {
      {"Europe/Berlin", 2000, 1, 1, 0, 0, 0, 0x440},
      {"Europe/Berlin", 2032, 12, 31, 23, 59, 59, pack(32, 12, 31, 23, 59, 59)},
      {"Europe/Berlin", 1999, 12, 31, 23, 59, 59, pack(63, 12, 31, 23, 59, 59)},
      {"Europe/Berlin", 1970, 1, 1, 1, 0, 1, pack(34, 1, 1, 1, 0, 1)},
      {"Europe/Berlin", 1985, 6, 15, 12, 30, 45, pack(49, 6, 15, 12, 30, 45)},
      {"America/New_York", 1969, 12, 31, 19, 0, 1, pack(33, 12, 31, 19, 0, 1)},
      {"America/New_York", 2024, 2, 29, 8, 5, 3, pack(24, 2, 29, 8, 5, 3)},
      {"UTC", 2021, 7, 4, 0, 0, 0, pack(21, 7, 4, 0, 0, 0)},
  };
  for (const PackCase& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.year) + "-" + std::to_string(c.month));
    zone(c.zone);
    const __time32_t time = LocalTm(c.year, c.month, c.day, c.hour, c.minute, c.second, -1).ToTime();
    ASSERT_GT(time, 0);
    PackedTime p;
    p.FromTime(time);
    EXPECT_EQ(p.value, c.packed);
    EXPECT_EQ(p.ToTime(), time);
  }
}

TEST_F(AppDateTime, PackedTimeEdges) {
  zone("Europe/Berlin");
  PackedTime p(123);
  p.FromTime(0);
  EXPECT_EQ(p.value, 0u);
  p.value = 123;
  p.FromTime(-1);
  EXPECT_EQ(p.value, 0u);
  EXPECT_EQ(PackedTime(0).ToTime(), 0);
  EXPECT_EQ(PackedTime(pack(10, 4, 31, 0, 0, 0)).ToTime(), 0);

  // 2033 wraps to the field of 1969, which lies before the 32-bit range here.
  p.FromTime(LocalTm(2033, 1, 1, 0, 0, 0, -1).ToTime());
  EXPECT_EQ(p.value, 0x461u);
  EXPECT_EQ(p.ToTime(), -1);
  // West of UTC the last hours of 1969 are still in range.
  zone("America/New_York");
  EXPECT_EQ(PackedTime(pack(33, 12, 31, 23, 0, 0)).ToTime(), 4 * 3600);
  EXPECT_EQ(PackedTime(pack(33, 12, 31, 18, 59, 59)).ToTime(), -1);
}

// The packed form has no daylight flag: a skipped wall time moves on by the
// gap, and the repeated hour reads as its standard-time occurrence.
TEST_F(AppDateTime, PackedTimeAcrossDaylightSavingChanges) {
  zone("Europe/Berlin");
  EXPECT_EQ(PackedTime(pack(21, 3, 28, 2, 30, 0)).ToTime(), 1616895000);  // = 03:30 CEST
  PackedTime p;
  p.FromTime(1616895000);
  EXPECT_EQ(p.value, pack(21, 3, 28, 3, 30, 0));

  const __time32_t firstPass = 1635640200;   // 02:30 CEST, 31 October 2021
  const __time32_t secondPass = 1635643800;  // 02:30 CET
  p.FromTime(firstPass);
  EXPECT_EQ(p.value, pack(21, 10, 31, 2, 30, 0));
  PackedTime q;
  q.FromTime(secondPass);
  EXPECT_EQ(q.value, p.value);
  EXPECT_EQ(p.ToTime(), secondPass);

  zone("America/New_York");
  EXPECT_EQ(PackedTime(pack(21, 3, 14, 2, 30, 0)).ToTime(), 1615707000);  // = 03:30 EDT
  EXPECT_EQ(PackedTime(pack(21, 11, 7, 1, 30, 0)).ToTime(), 1636266600);  // 01:30 EST
}

TEST_F(AppDateTime, LocalTmNormalisesAndConverts) {
  zone("Europe/Berlin");
  LocalTm t(2021, 4, 31, 10, 0, 0, -1);
  EXPECT_EQ(t.tm_mon, 4);
  EXPECT_EQ(t.tm_mday, 1);
  EXPECT_EQ(t.tm_wday, 6);
  EXPECT_EQ(t.tm_yday, 120);
  EXPECT_EQ(t.tm_isdst, 1);
  EXPECT_EQ(t.ToTime(), 1619856000);  // 2021-05-01 08:00 UTC

  t.Set(2021, 12, 31, 23, 59, 60, -1);  // carries into the new year
  EXPECT_EQ(t.tm_year, 122);
  EXPECT_EQ(t.tm_mon, 0);
  EXPECT_EQ(t.tm_mday, 1);
  EXPECT_EQ(t.tm_sec, 0);

  // The repeated hour: flag 1 gives the daylight-time reading, anything else
  // is left to the zone (the standard-time one). The record is not changed.
  LocalTm overlap(2021, 10, 31, 2, 30, 0, 1);
  EXPECT_EQ(overlap.ToTime(), 1635640200);
  EXPECT_EQ(overlap.tm_isdst, 1);
  overlap.tm_isdst = 0;
  EXPECT_EQ(overlap.ToTime(), 1635643800);
  EXPECT_EQ(overlap.tm_isdst, 0);

  // Range ends of the 32-bit result.
  EXPECT_EQ(LocalTm(1970, 1, 1, 0, 59, 59, -1).ToTime(), -1);
  EXPECT_EQ(LocalTm(1970, 1, 1, 1, 0, 0, -1).ToTime(), 0);
  EXPECT_EQ(LocalTm(2038, 1, 19, 4, 14, 7, -1).ToTime(), 0x7FFFFFFF);
  EXPECT_EQ(LocalTm(2038, 1, 19, 4, 14, 8, -1).ToTime(), -1);
  LocalTm late(2040, 2, 30, 0, 0, 0, -1);  // still normalised, past 2038
  EXPECT_EQ(late.tm_mon, 2);
  EXPECT_EQ(late.tm_mday, 1);
  EXPECT_EQ(late.ToTime(), -1);
}

TEST_F(AppDateTime, Time64ToTime32) {
  for (const char* tz : {"Europe/Berlin", "America/New_York", "UTC"}) {
    SCOPED_TRACE(tz);
    zone(tz);
    struct Case {
      __time64_t in;
      __time32_t out;
    } cases[] = {
        {-1, 0},
        {-86400LL * 365, 0},
        {0, 0},
        {1, 1},
        {1616895000, 1616895000},
        {1635640200, 1635640200},  // both passes of Berlin's repeated hour
        {1635643800, 1635643800},
        {1636263000, 1636263000},  // both passes of New York's
        {1636266600, 1636266600},
        {0x7FFFFFFF, 0x7FFFFFFF},
        {0x80000000LL, -1},
        {2208988800LL, -1},  // 2040
        {VISTREL_MAX_TIME64 + 1, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(Time64ToTime32(c.in), c.out) << c.in;
  }
}

TEST_F(AppDateTime, TimeToSystemTime) {
  zone("Europe/Berlin");
  SYSTEMTIME st{};
  ASSERT_TRUE(TimeToSystemTime(1635640200, &st));  // 02:30 CEST, Sunday
  EXPECT_EQ(st.wYear, 2021);
  EXPECT_EQ(st.wMonth, 10);
  EXPECT_EQ(st.wDay, 31);
  EXPECT_EQ(st.wDayOfWeek, 0);
  EXPECT_EQ(st.wHour, 2);
  EXPECT_EQ(st.wMinute, 30);
  EXPECT_EQ(st.wSecond, 0);
  EXPECT_EQ(st.wMilliseconds, 0);
  ASSERT_TRUE(TimeToSystemTime(0x80000000LL, &st));  // 64-bit: past 2038 is fine
  EXPECT_EQ(st.wYear, 2038);
  EXPECT_FALSE(TimeToSystemTime(-1, &st));
  EXPECT_FALSE(TimeToSystemTime(0, nullptr));
}

TEST_F(AppDateTime, SafeLocalTimeCopiesTheWholeRecord) {
  zone("America/New_York");
  LocalTm t;
  ASSERT_TRUE(SafeLocalTime(1625140800, &t));  // 2021-07-01 12:00 UTC
  EXPECT_EQ(t.tm_year, 121);
  EXPECT_EQ(t.tm_mon, 6);
  EXPECT_EQ(t.tm_mday, 1);
  EXPECT_EQ(t.tm_hour, 8);
  EXPECT_EQ(t.tm_wday, 4);
  EXPECT_EQ(t.tm_yday, 181);
  EXPECT_EQ(t.tm_isdst, 1);
  LocalTm untouched(2000, 1, 1, 0, 0, 0, -1);
  EXPECT_FALSE(SafeLocalTime(-5, &untouched));
  EXPECT_EQ(untouched.tm_year, 100);
}

// Packing on many threads at once, the first use of the time lock included.
TEST_F(AppDateTime, PackingFromManyThreads) {
  zone("Europe/Berlin");
  std::vector<__time32_t> times;
  std::vector<std::uint32_t> expected;
  for (int i = 0; i < 64; ++i) {
    const __time32_t t = 946684800 + i * 86399 * 13;
    times.push_back(t);
    LocalTm local;
    const __time64_t wide = t;
    _localtime64_s(&local, &wide);
    expected.push_back(pack(static_cast<unsigned>(local.tm_year - 100), local.tm_mon + 1, local.tm_mday,
                            local.tm_hour, local.tm_min, local.tm_sec));
  }
  std::atomic<int> wrong{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int n = 0; n < 8; ++n) {
    threads.emplace_back([&, n] {
      while (!go) std::this_thread::yield();
      for (int round = 0; round < 200; ++round) {
        const std::size_t i = static_cast<std::size_t>(round * 7 + n) % times.size();
        PackedTime p;
        p.FromTime(times[i]);
        if (p.value != expected[i]) ++wrong;
      }
    });
  }
  go = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace

}  // namespace date_time_test
