// Sleeps, tick counts and the replaceable clock, time conversions and
// debugger output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "win32/kernel.h"

namespace sync_time_test {

namespace w = vistrel::win32;
using namespace std::chrono_literals;

namespace {

// Installs a fake clock for one test.
class Win32SyncFakeClock : public ::testing::Test {
 protected:
  // clock_ keeps ownership and setClock gets the bare pointer, so the clock has to stay alive for
  // as long as it is installed. A test calls this before its first time call.
  void install(std::uint64_t tickMs, std::int64_t unixMs = 1'600'000'000'000) {
    clock_ = std::make_unique<w::FakeClock>(tickMs, unixMs);
    w::setClock(clock_.get());
  }
  // Runs before the fixture object is destroyed, so the pointer is withdrawn while clock_ still
  // lives. Tests without the fixture then read real time, whatever the order they run in.
  void TearDown() override { w::setClock(nullptr); }
  std::unique_ptr<w::FakeClock> clock_;
};

// The high half is widened before the shift, because shifting a 32-bit DWORD by 32 is undefined.
std::uint64_t value(const FILETIME& ft) { return (std::uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }
// Inverse of value(): 0x8000000000000000 becomes low 0 and high 0x80000000.
FILETIME fileTime(std::uint64_t v) { return FILETIME{DWORD(v & 0xFFFFFFFF), DWORD(v >> 32)}; }

// The third member, wDayOfWeek, is left 0 for each date, so a conversion that succeeds on these
// values does not depend on a correct weekday in its input.
SYSTEMTIME st(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return SYSTEMTIME{WORD(y), WORD(mo), 0, WORD(d), WORD(h), WORD(mi), WORD(s), WORD(ms)};
}

}  // namespace

TEST_F(Win32SyncFakeClock, TickCountWrapsWithUnsignedDifferences) {
  // Starts 100 ms below the 32-bit maximum. Adding 300 passes it and leaves 199, and 199 -
  // 0xFFFFFF9B taken as a DWORD is 300 again, which is why the differences below are cast back to
  // DWORD.
  install(0xFFFFFFFFull - 100);
  const DWORD t0 = GetTickCount();
  const DWORD m0 = timeGetTime();
  const ULONGLONG l0 = GetTickCount64();
  LARGE_INTEGER q0, q1, f;
  QueryPerformanceCounter(&q0);
  Sleep(300);  // moves the fake clock at once
  const DWORD t1 = GetTickCount();
  EXPECT_LT(t1, t0) << "wrapped";
  EXPECT_EQ(DWORD(t1 - t0), 300u);
  EXPECT_EQ(DWORD(timeGetTime() - m0), 300u);
  EXPECT_EQ(GetTickCount64() - l0, 300u);
  EXPECT_GT(GetTickCount64(), 0xFFFFFFFFull) << "the 64-bit count does not wrap";
  QueryPerformanceCounter(&q1);
  QueryPerformanceFrequency(&f);
  // Multiplying before dividing keeps the integer result exact: at 10'000'000 counts per second,
  // 300 ms is 3'000'000 counts, and times 1000 over the frequency that is 300.
  EXPECT_EQ((q1.QuadPart - q0.QuadPart) * 1000 / f.QuadPart, 300);

  clock_->advance(1000);
  EXPECT_EQ(DWORD(GetTickCount() - t0), 1300u);
  Sleep(0);  // a yield, no time passes
  EXPECT_EQ(DWORD(GetTickCount() - t0), 1300u);
}

TEST_F(Win32SyncFakeClock, SystemTimeFollowsTheFakeClock) {
  install(5000, 1'600'000'000'000);  // 2020-09-13 12:26:40 UTC, a Sunday
  SYSTEMTIME now;
  GetSystemTime(&now);
  EXPECT_EQ(now.wYear, 2020);
  EXPECT_EQ(now.wMonth, 9);
  EXPECT_EQ(now.wDay, 13);
  EXPECT_EQ(now.wDayOfWeek, 0);
  EXPECT_EQ(now.wHour, 12);
  EXPECT_EQ(now.wMinute, 26);
  EXPECT_EQ(now.wSecond, 40);
  EXPECT_EQ(now.wMilliseconds, 0);
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  // FILETIME counts 100 ns units from 1601. The first term is 1.6e12 ms times 10'000, the second
  // the distance from 1601 to 1970.
  EXPECT_EQ(value(ft), 16'000'000'000'000'000ull + 116'444'736'000'000'000ull);

  // 40.000 s plus 1.250 s must show up as second 41 and millisecond 250.
  Sleep(1250);
  GetSystemTime(&now);
  EXPECT_EQ(now.wSecond, 41);
  EXPECT_EQ(now.wMilliseconds, 250);
  SYSTEMTIME local;
  GetLocalTime(&local);  // tests run with TZ=UTC
  // The fake clock stands still between the two reads, so the fields can be compared exactly.
  EXPECT_EQ(local.wHour, now.wHour);
  EXPECT_EQ(local.wSecond, now.wSecond);
}

TEST(Win32SyncClock, RealClockSleepsAndMoves) {
  const ULONGLONG t0 = GetTickCount64();
  auto start = std::chrono::steady_clock::now();
  Sleep(50);
  // Only lower bounds are tested, since a busy machine may wake the thread late.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
  EXPECT_GE(GetTickCount64() - t0, 45u);
  LARGE_INTEGER f;
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  EXPECT_EQ(f.QuadPart, 10'000'000);
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  SYSTEMTIME now;
  GetSystemTime(&now);
  EXPECT_GE(now.wYear, 2024);
}

TEST(Win32SyncTime, ConversionsRoundTripKnownInstants) {
  struct Case {
    SYSTEMTIME time;
    WORD dayOfWeek;
    // Zero skips the exact comparison, so the 1601 and 30827 rows are checked by their round trip
    // alone. The 2000 row ends in 990'000 because it lies 1 ms, or 10'000 units, before midnight.
    std::uint64_t fileTime;
  } cases[] = {
      {st(1601, 1, 1), 1, 0},
      {st(1970, 1, 1), 4, 116'444'736'000'000'000ull},
      {st(2000, 2, 29, 23, 59, 59, 999), 2, 125'963'423'999'990'000ull},
      {st(2038, 1, 19, 3, 14, 8), 2, 137'919'572'480'000'000ull},
      {st(30827, 12, 31, 23, 59, 59, 999), 5, 0},  // the last day the conversions accept
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.time.wYear);
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&c.time, &ft));
    if (c.fileTime) {
      EXPECT_EQ(value(ft), c.fileTime);
    }
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, c.time.wYear);
    EXPECT_EQ(back.wMonth, c.time.wMonth);
    EXPECT_EQ(back.wDay, c.time.wDay);
    EXPECT_EQ(back.wHour, c.time.wHour);
    EXPECT_EQ(back.wMinute, c.time.wMinute);
    EXPECT_EQ(back.wSecond, c.time.wSecond);
    EXPECT_EQ(back.wMilliseconds, c.time.wMilliseconds);
    EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek);
  }
  // Sub-millisecond units are dropped, not rounded.
  FILETIME odd = fileTime(116'444'736'000'009'999ull);
  // 9'999 units are 0.9999 ms, so rounding would give 1 here.
  SYSTEMTIME t;
  ASSERT_TRUE(FileTimeToSystemTime(&odd, &t));
  EXPECT_EQ(t.wMilliseconds, 0);
}

TEST(Win32SyncTime, InvalidValuesAreRefused) {
  // Each entry breaks one field. 1900 had no 29 February, being divisible by 100 but not by 400,
  // while 2000 had one and so fails only at the 30th.
  SYSTEMTIME bad[] = {st(1600, 12, 31), st(30828, 1, 1),  st(2001, 0, 1),      st(2001, 13, 1),
                      st(2001, 1, 0),   st(1900, 2, 29),  st(2000, 2, 30),     st(2001, 4, 31),
                      st(2001, 1, 1, 24), st(2001, 1, 1, 0, 60), st(2001, 1, 1, 0, 0, 60),
                      st(2001, 1, 1, 0, 0, 0, 1000)};
  for (auto& b : bad) {
    // The sevens are a marker: a refused conversion must leave them alone. Clearing the last error
    // each round keeps the previous entry's code from passing for this one's.
    FILETIME ft{7, 7};
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&b, &ft)) << b.wYear << "-" << b.wMonth << "-" << b.wDay << " " << b.wHour;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ft.dwLowDateTime, 7u) << "output untouched";
  }
  // The smallest value with the top bit set, which is negative when read as a signed 64-bit
  // number.
  FILETIME top = fileTime(0x8000000000000000ull);
  SYSTEMTIME out;
  EXPECT_FALSE(FileTimeToSystemTime(&top, &out));
  EXPECT_FALSE(FileTimeToLocalFileTime(&top, &top));
  EXPECT_FALSE(SystemTimeToFileTime(nullptr, &top));
}

TEST(Win32SyncTime, LocalFileTimeUsesTheOffsetOfThatInstant) {
  const char* old = std::getenv("TZ");
  // Copied before setenv, which may invalidate the text getenv returned. After that, old serves
  // only as a flag for whether TZ was set.
  std::string saved = old ? old : "";
  // POSIX offsets count westwards, so -1 is one hour ahead of UTC. Summer time runs from the last
  // Sunday of March to the last Sunday of October.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  struct Case {
    SYSTEMTIME utc;
    int hours;
  } cases[] = {{st(2021, 1, 15, 12), 1}, {st(2021, 7, 15, 12), 2}, {st(2021, 12, 31, 23, 30), 1}};
  for (auto& c : cases) {
    FILETIME utc, local;
    ASSERT_TRUE(SystemTimeToFileTime(&c.utc, &utc));
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    // One hour is 36'000'000'000 units, so the July row expects 72'000'000'000. The December row
    // crosses into the next year in local time and must still get one hour.
    EXPECT_EQ(std::int64_t(value(local) - value(utc)), c.hours * 36'000'000'000ll) << c.utc.wMonth;
  }
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  // Makes the C library read TZ again, so later tests do not keep this zone.
  tzset();
}

TEST(Win32SyncDebug, SinkSeesEveryTextAndStderrOnlyWhenAsked) {
  std::vector<std::string> seen;
  // The sink holds seen by reference, so it has to be replaced before this test returns.
  auto previous = w::setDebugSink([&](const char* text) { seen.emplace_back(text); });
  const char* old = std::getenv("VISTREL_DEBUG");
  std::string saved = old ? old : "";

  unsetenv("VISTREL_DEBUG");
  testing::internal::CaptureStderr();
  OutputDebugStringA("quiet\n");
  OutputDebugStringA(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  setenv("VISTREL_DEBUG", "1", 1);
  testing::internal::CaptureStderr();
  OutputDebugString("IS_Q7: 1\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "IS_Q7: 1\n");

  // The first text reached the sink although stderr stayed empty, and the null call added no
  // entry.
  EXPECT_EQ(seen, (std::vector<std::string>{"quiet\n", "IS_Q7: 1\n"}));
  if (old)
    setenv("VISTREL_DEBUG", saved.c_str(), 1);
  else
    unsetenv("VISTREL_DEBUG");
  w::setDebugSink(previous);
  OutputDebugStringA("after\n");
  // The count stays at 2 because the previous sink is back before the last text is sent.
  EXPECT_EQ(seen.size(), 2u);
  DebugBreak();  // no debugger attached: returns
}

}  // namespace sync_time_test
