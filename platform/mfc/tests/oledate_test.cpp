/*
 * Checks COleDateTime and CTime, with their span types, by what they store and what they report.
 * The COleDateTime tests look at the double in m_dt, which counts days from 1899-12-30, and go
 * from encoding fields to comparing, adding, rounding and formatting. The CTime tests work on
 * seconds since 1970, with the fields read in the local zone. A test that depends on the zone sets
 * TZ through a guard object whose destructor puts UTC back, so the next test starts from the same
 * state.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "afx.h"

namespace oledate_test {

namespace {

// Made while the program's globals are initialised, possibly before the
// class library's own: the conversions must not depend on those.
const COleDateTime kMadeAtStart(2024, 3, 9, 13, 45, 0);
// Copied in the same static initialisation, right after the object above it. A value that became
// correct only later would show as a difference in the test.
const double kMadeAtStartValue = kMadeAtStart.m_dt;

TEST(MfcOleDateTime, ValuesMadeDuringStaticInitialisation) {
  EXPECT_EQ(kMadeAtStart.GetYear(), 2024);
  EXPECT_EQ(kMadeAtStart.GetMonth(), 3);
  EXPECT_EQ(kMadeAtStart.GetDay(), 9);
  EXPECT_EQ(kMadeAtStart.GetHour(), 13);
  // Compares exactly, without a tolerance: the same fields must give the same double before main
  // and at run time.
  EXPECT_EQ(kMadeAtStartValue, COleDateTime(2024, 3, 9, 13, 45, 0).m_dt);
}

// Sets TZ for one test and restores UTC (the test environment's zone).
class ScopedZone {
 public:
  // setenv changes only the environment; _tzset makes the runtime read the zone again. Both act on
  // the whole process.
  explicit ScopedZone(const char* zone) {
    setenv("TZ", zone, 1);
    _tzset();
  }
  // Writes UTC rather than the earlier value, so a guard nested in another would leave the outer
  // scope in UTC.
  ~ScopedZone() {
    setenv("TZ", "UTC", 1);
    _tzset();
  }
};

// Takes each case both ways, from fields to the double and from the double to the fields.
TEST(MfcOleDateTime, FieldsAndTheirEncoding) {
  struct Case {
    int y, mo, d, h, mi, s;
    double dt;
  };
  // The time of day is the fraction: 20:17:40 is 73060 seconds, hence 73060 / 86400 on top of day
  // 25404. For -2.75, two days back gives 1899-12-28 and 0.75 forward gives 18:00. The years 100
  // and 9999 are the ends of the accepted range.
  const Case cases[] = {
      {1899, 12, 30, 0, 0, 0, 0.0},
      {1899, 12, 30, 6, 0, 0, 0.25},
      {1900, 1, 1, 0, 0, 0, 2.0},
      {1970, 1, 1, 0, 0, 0, 25569.0},
      {1969, 7, 20, 20, 17, 40, 25404.0 + 73060.0 / 86400.0},
      {2000, 2, 29, 18, 0, 0, 36585.75},
      // Before 1899-12-30 the whole part counts back and the fraction forward.
      {1899, 12, 29, 6, 0, 0, -1.25},
      {1899, 12, 28, 18, 0, 0, -2.75},
      {1800, 1, 1, 0, 0, 0, -36522.0},
      {100, 1, 1, 0, 0, 0, -657434.0},
      {9999, 12, 31, 0, 0, 0, 2958465.0},
  };
  for (const Case& c : cases) {
    COleDateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
    ASSERT_EQ(t.GetStatus(), COleDateTime::valid) << c.y;
    EXPECT_DOUBLE_EQ(t.m_dt, c.dt) << c.y << "-" << c.mo << "-" << c.d;
    // Decodes the table's number and not t.m_dt, so an error in encoding cannot be cancelled by
    // the same error in decoding.
    COleDateTime back(c.dt);
    EXPECT_EQ(back.GetYear(), c.y);
    EXPECT_EQ(back.GetMonth(), c.mo);
    EXPECT_EQ(back.GetDay(), c.d);
    EXPECT_EQ(back.GetHour(), c.h);
    EXPECT_EQ(back.GetMinute(), c.mi);
    EXPECT_EQ(back.GetSecond(), c.s);
  }
}

TEST(MfcOleDateTime, RejectsDatesThatDoNotExist) {
  struct Case {
    int y, mo, d, h, mi, s;
  };
  // 1900 is no leap year, as it divides by 100 but not by 400, while 2000 below is one. The years
  // 99 and 10000 lie one step outside the range, and hour 24 and second 60 one step past theirs.
  const Case invalid[] = {
      {2021, 4, 31, 0, 0, 0}, {2021, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {2021, 0, 1, 0, 0, 0},
      {2021, 13, 1, 0, 0, 0}, {2021, 1, 0, 0, 0, 0},  {2021, 1, 1, 24, 0, 0}, {2021, 1, 1, 0, 60, 0},
      {2021, 1, 1, 0, 0, 60}, {2021, 1, 1, -1, 0, 0}, {99, 12, 31, 0, 0, 0},  {10000, 1, 1, 0, 0, 0},
      {0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : invalid) {
    COleDateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
    EXPECT_EQ(t.GetStatus(), COleDateTime::invalid) << c.y << "-" << c.mo << "-" << c.d << " " << c.h;
    // The getters of an invalid value return the error constant, not fields decoded from whatever
    // the double holds.
    EXPECT_EQ(t.GetYear(), AFX_OLE_DATETIME_ERROR);
    EXPECT_EQ(t.GetHour(), AFX_OLE_DATETIME_ERROR);
    SYSTEMTIME st;
    EXPECT_FALSE(t.GetAsSystemTime(st));
    EXPECT_STREQ(t.Format("%Y"), "Invalid DateTime");
  }
  EXPECT_EQ(COleDateTime(2000, 2, 29, 0, 0, 0).GetStatus(), COleDateTime::valid);
  COleDateTime t;
  // SetDate returns the status as a number, 1 for invalid and 0 for valid. The object can be set
  // again after a failed call.
  EXPECT_EQ(t.SetDate(2021, 4, 31), 1);
  EXPECT_EQ(t.SetDate(2021, 4, 30), 0);
  // Day 1e7 lies beyond 2958465, which is 9999-12-31.
  EXPECT_EQ(COleDateTime(1e7).GetStatus(), COleDateTime::invalid);
}

// The stored doubles cannot be compared directly. On 1899-12-29, 06:00 is -1.25 and 18:00 is
// -1.75, so the larger number is the earlier time.
TEST(MfcOleDateTime, ComparisonsNeedTwoValidValues) {
  const COleDateTime early(1899, 12, 29, 18, 0, 0);  // -1.75
  const COleDateTime late(1899, 12, 30, 6, 0, 0);    // 0.25
  const COleDateTime earlier(1899, 12, 29, 6, 0, 0);  // -1.25, before -1.75 by the clock
  EXPECT_TRUE(earlier < early);
  EXPECT_TRUE(early < late);
  EXPECT_TRUE(late > earlier);
  EXPECT_TRUE(early == COleDateTime(-1.75));
  EXPECT_TRUE(late >= late && late <= late);
  // -0.25 stands for the same instant as 0.25.
  EXPECT_TRUE(COleDateTime(-0.25) == late);
  COleDateTime bad(2021, 4, 31, 0, 0, 0);
  // Compares the invalid value with a valid one and with itself. Even != is false, so it is not
  // the negation of == here.
  for (const COleDateTime& v : {early, bad}) {
    EXPECT_FALSE(bad == v);
    EXPECT_FALSE(bad != v);
    EXPECT_FALSE(bad < v);
    EXPECT_FALSE(v > bad);
    EXPECT_FALSE(bad <= v);
    EXPECT_FALSE(v >= bad);
  }
}

// The start is stored as -1.5. Adding 0.75 to that number would give -0.75, which reads as 18:00;
// the right answer is 0.25, or 06:00. Sums must therefore run on a continuous day count: -0.5 +
// 0.75 = 0.25.
TEST(MfcOleDateTime, ArithmeticAcrossTheEncodingTurn) {
  const COleDateTime start(1899, 12, 29, 12, 0, 0);
  const COleDateTime end = start + COleDateTimeSpan(0, 18, 0, 0);
  EXPECT_EQ(end.GetDay(), 30);
  EXPECT_EQ(end.GetHour(), 6);
  const COleDateTimeSpan back = end - start;
  EXPECT_EQ(back.GetTotalHours(), 18);
  EXPECT_EQ((end - COleDateTimeSpan(1, 0, 0, 0)).GetDay(), 29);
  // Midnight to midnight is 367 days, because 2020-02-29 lies between. Taking off 23:59:59 leaves
  // 366 days and one second.
  const COleDateTimeSpan span = COleDateTime(2021, 3, 1, 0, 0, 0) - COleDateTime(2020, 2, 28, 23, 59, 59);
  EXPECT_EQ(span.GetDays(), 366);
  EXPECT_EQ(span.GetHours(), 0);
  EXPECT_EQ(span.GetSeconds(), 1);
  EXPECT_EQ(span.GetTotalSeconds(), 366.0 * 86400 + 1);
  // Negation gives each part the minus sign: -366 days and -1 second, not -367 days and a positive
  // rest.
  const COleDateTimeSpan negative = -span;
  EXPECT_EQ(negative.GetDays(), -366);
  EXPECT_EQ(negative.GetSeconds(), -1);
  COleDateTime bad(2021, 4, 31, 0, 0, 0);
  EXPECT_EQ((bad + span).GetStatus(), COleDateTime::invalid);
  EXPECT_EQ((bad - start).GetStatus(), COleDateTimeSpan::invalid);
  // One day past the last valid date makes the sum invalid instead of wrapping.
  EXPECT_EQ((COleDateTime(9999, 12, 31, 0, 0, 0) + COleDateTimeSpan(1, 0, 0, 0)).GetStatus(),
            COleDateTime::invalid);
}

TEST(MfcOleDateTime, ReadsBackInWholeSeconds) {
  // 12:00:00 less a tenth of a second rounds up, also across midnight.
  EXPECT_EQ(COleDateTime(0.5 - 0.1 / 86400).GetSecond(), 0);
  EXPECT_EQ(COleDateTime(0.5 - 0.1 / 86400).GetHour(), 12);
  // This is 23:59:59.8 on 1899-12-30, so rounding moves the day as well as the hour.
  const COleDateTime almostMidnight(1.0 - 0.2 / 86400);
  EXPECT_EQ(almostMidnight.GetDay(), 31);
  EXPECT_EQ(almostMidnight.GetHour(), 0);
  // Before 1899-12-30 the fraction also rounds forward in time.
  const COleDateTime negative(-1.0 - (1.0 - 0.2 / 86400));
  // The value is 23:59:59.8 on 1899-12-29. Rounding the stored number itself would give -2.0,
  // which is 1899-12-28.
  EXPECT_EQ(negative.GetDay(), 30);
  EXPECT_EQ(negative.GetMonth(), 12);
  EXPECT_EQ(negative.GetHour(), 0);
}

TEST(MfcOleDateTime, DayOfWeekAndYearAndSystemTime) {
  const COleDateTime t(2024, 3, 1, 13, 14, 15);
  // GetDayOfWeek counts from 1 for Sunday, while wDayOfWeek below counts from 0, so the same
  // Friday is 6 here and 5 there.
  EXPECT_EQ(t.GetDayOfWeek(), 6);  // Friday
  // 31 days of January, 29 of February and one of March make 61.
  EXPECT_EQ(t.GetDayOfYear(), 61);
  EXPECT_EQ(COleDateTime(1899, 12, 30, 0, 0, 0).GetDayOfWeek(), 7);
  EXPECT_EQ(COleDateTime(1800, 1, 1, 0, 0, 0).GetDayOfWeek(), 4);  // Wednesday
  SYSTEMTIME st{};
  ASSERT_TRUE(t.GetAsSystemTime(st));
  EXPECT_EQ(st.wYear, 2024);
  EXPECT_EQ(st.wMonth, 3);
  EXPECT_EQ(st.wDay, 1);
  EXPECT_EQ(st.wDayOfWeek, 5);
  EXPECT_EQ(st.wHour, 13);
  EXPECT_EQ(st.wSecond, 15);
  const COleDateTime fromSt(st);
  EXPECT_TRUE(fromSt == t);
}

TEST(MfcOleDateTime, FromTimeFollowsTheLocalZoneAndRefusesBefore1970) {
  ScopedZone zone("Europe/Berlin");
  // The casts choose between the 64-bit and the 32-bit constructor. Berlin is two hours ahead of
  // UTC in July and one in January, so noon reads as 14 and 13.
  const COleDateTime summer(static_cast<__time64_t>(1719835200));  // 2024-07-01 12:00 UTC
  EXPECT_EQ(summer.GetHour(), 14);
  const COleDateTime winter(static_cast<__time32_t>(1704110400));  // 2024-01-01 12:00 UTC
  EXPECT_EQ(winter.GetHour(), 13);
  EXPECT_EQ(COleDateTime(static_cast<__time64_t>(-1)).GetStatus(), COleDateTime::invalid);
  EXPECT_EQ(COleDateTime(static_cast<__time32_t>(-86400)).GetStatus(), COleDateTime::invalid);
  // The current time is valid and whole seconds.
  const COleDateTime now = COleDateTime::GetCurrentTime();
  EXPECT_EQ(now.GetStatus(), COleDateTime::valid);
  EXPECT_GE(now.GetYear(), 2024);
}

TEST(MfcOleDateTime, FormatForms) {
  const COleDateTime t(2024, 3, 5, 7, 8, 9);
  EXPECT_STREQ(t.Format("%Y/%m/%d %H:%M:%S"), "2024/03/05 07:08:09");
  EXPECT_STREQ(t.Format("%m/%d/%Y"), "03/05/2024");
  // The # flag drops the leading zeros of day and month. The day of the year is 31 + 29 + 5 = 65,
  // padded to three digits.
  EXPECT_STREQ(t.Format("%#d.%#m.%y %j %%"), "5.3.24 065 %");
  EXPECT_STREQ(t.Format("%#x"), "Tuesday, March 5, 2024");
  EXPECT_STREQ(t.Format("%#X"), "07:08:09");
  EXPECT_STREQ(t.Format("%#c"), "Tuesday, March 5, 2024 07:08:09");
  EXPECT_STREQ(t.Format("%I %p %a %b"), "07 AM Tue Mar");
  EXPECT_STREQ(COleDateTime(1800, 1, 1, 0, 0, 0).Format("%Y-%m-%d %A"), "1800-01-01 Wednesday");
  COleDateTime nothing;
  // A null value formats as empty text, whereas an invalid one gives "Invalid DateTime".
  nothing.SetStatus(COleDateTime::null);
  EXPECT_STREQ(nothing.Format("%Y"), "");
}

TEST(MfcTime, FieldsGoThroughTheLocalZone) {
  ScopedZone zone("America/New_York");
  const CTime t(2024, 7, 1, 8, 30, 15);
  // New York is four hours behind UTC in July, so 08:30:15 is 12:30:15 UTC, 1815 seconds after
  // 1719835200.
  EXPECT_EQ(t.GetTime(), 1719837015);
  EXPECT_EQ(t.GetYear(), 2024);
  EXPECT_EQ(t.GetMonth(), 7);
  EXPECT_EQ(t.GetDay(), 1);
  EXPECT_EQ(t.GetHour(), 8);
  EXPECT_EQ(t.GetMinute(), 30);
  EXPECT_EQ(t.GetSecond(), 15);
  EXPECT_EQ(t.GetDayOfWeek(), 2);  // Monday
  // A day past the month's end carries over, as mktime does.
  EXPECT_EQ(CTime(2024, 4, 31, 0, 0, 0).GetDay(), 1);
  const CTimeSpan span = CTime(2024, 7, 2, 9, 31, 16) - t;
  EXPECT_EQ(span.GetDays(), 1);
  EXPECT_EQ(span.GetHours(), 1);
  EXPECT_EQ(span.GetMinutes(), 1);
  EXPECT_EQ(span.GetSeconds(), 1);
  // 86400 + 3600 + 60 + 1 = 90061.
  EXPECT_EQ(span.GetTotalSeconds(), 90061);
  EXPECT_TRUE(t + span > t);
  EXPECT_STREQ(t.Format("%Y/%m/%d %H:%M:%S"), "2024/07/01 08:30:15");
  SYSTEMTIME st{};
  ASSERT_TRUE(t.GetAsSystemTime(st));
  EXPECT_EQ(st.wHour, 8);
  EXPECT_EQ(CTime(st).GetTime(), t.GetTime());
}

TEST(MfcTime, TheOriginalRuntimeRangeIsKept) {
  ScopedZone zone("UTC");
  // Building from a time before 1970 does not throw. The failure shows on use: the year reads 0,
  // the conversion returns FALSE and Format throws.
  const CTime before1970(static_cast<__time64_t>(-1));
  EXPECT_EQ(before1970.GetYear(), 0);
  SYSTEMTIME st;
  EXPECT_FALSE(before1970.GetAsSystemTime(st));
  bool thrown = false;
  try {
    before1970.Format("%Y");
  } catch (CInvalidArgException* e) {
    thrown = true;
    // The exception is caught by pointer, so the handler has to release it with Delete.
    e->Delete();
  }
  EXPECT_TRUE(thrown);
  // Building from fields, unlike building from a time value, throws at once.
  auto throwsForFields = [](int y, int mo, int d, int h, int mi, int s) {
    try {
      CTime t(y, mo, d, h, mi, s);
    } catch (CInvalidArgException* e) {
      e->Delete();
      return true;
    }
    return false;
  };
  EXPECT_TRUE(throwsForFields(1969, 12, 31, 0, 0, 0));
  // A month of 13 or an hour of 24 is refused, although April 31 carries over into May in the test
  // above.
  EXPECT_TRUE(throwsForFields(2024, 13, 1, 0, 0, 0));
  EXPECT_TRUE(throwsForFields(2024, 1, 1, 24, 0, 0));
  EXPECT_TRUE(throwsForFields(1899, 1, 1, 0, 0, 0));
  // The year 2100 lies past the 32-bit limit of 2038, so the time needs 64 bits.
  EXPECT_FALSE(throwsForFields(2100, 1, 1, 0, 0, 0));
  EXPECT_GT(CTime::GetCurrentTime().GetTime(), 1700000000);
}

}  // namespace

}  // namespace oledate_test
