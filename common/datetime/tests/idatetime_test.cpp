// IDateTime: validity of calendar fields and the round trip to 32-bit times
// through local time, in pinned zones.
#include <gtest/gtest.h>

#include <string>

#include "idatetime.h"
#include "pinned_zone.h"

namespace idatetime_test {

namespace {

// Made by the program's global initialisers, possibly before the date
// helpers' own globals are set up.
const IDateTime kMadeAtStart(2024, 3, 9, 0, 0, 0);

TEST(AppIDateTimeAtStart, ValueMadeDuringStaticInitialisationKeepsItsDate) {
  EXPECT_EQ(kMadeAtStart.GetYear(), 2024);
  EXPECT_EQ(kMadeAtStart.GetMonth(), 3);
  EXPECT_EQ(kMadeAtStart.GetDay(), 9);
  EXPECT_EQ(kMadeAtStart.m_dt, IDateTime(2024, 3, 9, 0, 0, 0).m_dt);
}

class AppIDateTime : public PinnedZoneTest {
 protected:
  void SetUp() override {
    PinnedZoneTest::SetUp();
    zone("Europe/Berlin");
  }
};

void expectFields(const IDateTime& d, int year, int month, int day, int hour, int minute, int second) {
  ASSERT_EQ(d.GetStatus(), COleDateTime::valid);
  EXPECT_EQ(d.GetYear(), year);
  EXPECT_EQ(d.GetMonth(), month);
  EXPECT_EQ(d.GetDay(), day);
  EXPECT_EQ(d.GetHour(), hour);
  EXPECT_EQ(d.GetMinute(), minute);
  EXPECT_EQ(d.GetSecond(), second);
}

TEST_F(AppIDateTime, DefaultAndNegativeTimesAreInvalid) {
  IDateTime d;
  EXPECT_EQ(d.GetStatus(), COleDateTime::invalid);
  EXPECT_EQ(d.GetTime(), -1);
  d.SetDate(2021, 5, 1);
  EXPECT_EQ(d.GetStatus(), COleDateTime::invalid);

  EXPECT_EQ(IDateTime(-1).GetStatus(), COleDateTime::invalid);
  IDateTime t(1000000000);
  t.SetTime(-100);
  EXPECT_EQ(t.GetStatus(), COleDateTime::invalid);
  EXPECT_EQ(t.GetTime(), -1);
}

TEST_F(AppIDateTime, CalendarFields) {
  struct Case {
    int year, month, day, hour, minute, second;
    bool valid;
  } cases[] = {
      {2021, 4, 30, 0, 0, 0, true},    {2021, 4, 31, 0, 0, 0, false},  // rejected, not carried over
      {2004, 2, 29, 12, 0, 0, true},   {2005, 2, 29, 12, 0, 0, false}, {2000, 2, 29, 0, 0, 0, true},
      {1900, 2, 29, 0, 0, 0, false},   {2021, 1, 1, 23, 59, 59, true}, {2021, 1, 1, 24, 0, 0, false},
      {2021, 1, 1, 0, 60, 0, false},   {2021, 1, 1, 0, 0, 60, false},  {2021, 0, 1, 0, 0, 0, false},
      {2021, 13, 1, 0, 0, 0, false},   {2021, 1, 0, 0, 0, 0, false},   {100, 1, 1, 0, 0, 0, true},
      {99, 12, 31, 0, 0, 0, false},    {9999, 12, 31, 23, 59, 59, true}, {10000, 1, 1, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day) + " " +
                 std::to_string(c.hour) + ":" + std::to_string(c.minute) + ":" + std::to_string(c.second));
    IDateTime d(c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(d.GetStatus(), c.valid ? COleDateTime::valid : COleDateTime::invalid);
    if (c.valid) expectFields(d, c.year, c.month, c.day, c.hour, c.minute, c.second);
  }
}

TEST_F(AppIDateTime, TimeRoundTripsThroughLocalTime) {
  struct Case {
    const char* zone;
    __time32_t time;
    int year, month, day, hour, minute, second;
    __time32_t back;  // GetTime of the value
  } cases[] = {
      {"Europe/Berlin", 1, 1970, 1, 1, 1, 0, 1, 1},
      {"America/New_York", 0, 1969, 12, 31, 19, 0, 0, 0},
      {"Europe/Berlin", 1625133600, 2021, 7, 1, 12, 0, 0, 1625133600},
      {"Europe/Berlin", 0x7FFFFFFF, 2038, 1, 19, 4, 14, 7, 0x7FFFFFFF},
      // The value is a wall-clock reading: the daylight pass of the repeated
      // hour comes back as its standard-time pass.
      {"Europe/Berlin", 1635640200, 2021, 10, 31, 2, 30, 0, 1635643800},
      {"Europe/Berlin", 1635643800, 2021, 10, 31, 2, 30, 0, 1635643800},
      {"America/New_York", 1636263000, 2021, 11, 7, 1, 30, 0, 1636266600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.time));
    zone(c.zone);
    IDateTime d(c.time);
    expectFields(d, c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(d.GetTime(), c.back);
    IDateTime s;
    s.SetTime(c.time);
    EXPECT_EQ(s.GetTime(), c.back);
  }
}

TEST_F(AppIDateTime, GetTimeOfCalendarValues) {
  // Valid dates outside the 32-bit range give -1.
  EXPECT_EQ(IDateTime(1969, 12, 31, 23, 0, 0).GetTime(), -1);
  EXPECT_EQ(IDateTime(1970, 1, 1, 0, 59, 59).GetTime(), -1);
  EXPECT_EQ(IDateTime(1970, 1, 1, 1, 0, 0).GetTime(), 0);
  EXPECT_EQ(IDateTime(2040, 1, 1, 0, 0, 0).GetTime(), -1);
  // A skipped wall time moves on by the gap.
  EXPECT_EQ(IDateTime(2021, 3, 28, 2, 30, 0).GetTime(), 1616895000);
}

TEST_F(AppIDateTime, SetDateKeepsTheTimeOfDayAndCopiesKeepStatus) {
  IDateTime d(2021, 1, 1, 13, 14, 15);
  d.SetDate(2022, 2, 3);
  expectFields(d, 2022, 2, 3, 13, 14, 15);
  d.SetDate(2022, 2, 30);
  EXPECT_EQ(d.GetStatus(), COleDateTime::invalid);

  IDateTime copy(2021, 6, 1, 0, 0, 0);
  copy = d;
  EXPECT_EQ(copy.GetStatus(), COleDateTime::invalid);
  copy = IDateTime(2020, 2, 29, 1, 2, 3);
  expectFields(copy, 2020, 2, 29, 1, 2, 3);
}

}  // namespace

TEST_F(AppIDateTime, OrderAndDifferenceWithInvalidValues) {
  const IDateTime early(2024, 3, 1, 10, 0, 0), late(2024, 3, 1, 10, 0, 1), invalid, alsoInvalid;
  EXPECT_TRUE(early < late);
  EXPECT_FALSE(late < early);
  EXPECT_FALSE(early < early);
  EXPECT_FALSE(invalid < early);
  EXPECT_FALSE(early < invalid);

  EXPECT_FALSE(early != IDateTime(2024, 3, 1, 10, 0, 0));
  EXPECT_TRUE(early != late);
  EXPECT_TRUE(early != invalid);
  EXPECT_TRUE(invalid != early);
  EXPECT_TRUE(invalid != alsoInvalid);  // two invalid values never match
}

}  // namespace idatetime_test
