// Packed times and their formatting (the tests run with TZ=UTC).
#include <gtest/gtest.h>


#include "z8archive.h"
#include "z8time.h"

namespace time_test {

using namespace Orno;

namespace {

// Checks how calendar dates and Unix seconds become one packed 32-bit time, how that time is
// turned into text, and how times and formatters survive being stored. A date outside the calendar
// or the packable years yields the invalid mark. The formatter expands strftime-style conversions,
// using its own am and pm texts when they are set. Stored forms are read back in the order they
// were written.
TEST(SiteArchiveTime, ValidDatesAndTheInvalidMark) {
  // Out-of-range fields are refused, not carried over: April 31 does not become May 1, and second
  // 60 is invalid.
  struct Case {
    int year, month, day, hour, minute, second;
    bool valid;
  } cases[] = {
      {2033, 12, 31, 23, 59, 59, true}, {2034, 1, 1, 0, 0, 0, false},  {1969, 12, 31, 23, 59, 59, false},
      {1970, 1, 1, 0, 0, 0, true},      {2000, 2, 29, 12, 0, 0, true}, {2004, 2, 29, 0, 0, 0, true},
      {2009, 2, 29, 0, 0, 0, false},    {2010, 4, 31, 0, 0, 0, false},
      {2010, 13, 1, 0, 0, 0, false},    {2010, 0, 1, 0, 0, 0, false},  {2010, 1, 1, -1, 0, 0, false},
      {2010, 1, 1, 24, 0, 0, false},    {2010, 1, 1, 0, 60, 0, false}, {2010, 1, 1, 0, 0, 60, false},
      {2010, 1, 0, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    Z8Time t;
    t.setDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(t.packed != Z8Time::kInvalid, c.valid) << c.year << "-" << c.month << "-" << c.day;
    if (c.valid) {
      EXPECT_EQ(t.year(), c.year);
      EXPECT_EQ(t.day(), c.day);
      EXPECT_EQ(t.second(), c.second);
    }
  }
  Z8Time t;
  t.setDateTime(2010, 5, 3, 14, 7, 9);
  // From the top bit down, the word holds 6 bits of years since 1970 (40), then month 5, day 3,
  // hour 14, minute 7 and second 9 in 4, 5, 5, 6 and 6 bits. Six bits of years end at 1970 + 63 =
  // 2033, hence the first two cases above.
  EXPECT_EQ(t.packed, 0xA146E1C9u);
  EXPECT_EQ(toUtf8(t.toString()), "2010-05-03 14:07:09");
  EXPECT_EQ(Z8Time(1272895629).packed, t.packed);
  EXPECT_EQ(Z8Time(-1).packed, Z8Time::kInvalid);
  const std::tm tm = t.toTm();
  EXPECT_EQ(tm.tm_wday, 1);  // a Monday
  // Counted from 0: 120 days in January to April, plus 2.
  EXPECT_EQ(tm.tm_yday, 122);
}

TEST(SiteArchiveTime, DaysInMonth) {
  EXPECT_EQ(Z8Time::daysInMonth(2001, 1), 31);
  EXPECT_EQ(Z8Time::daysInMonth(2001, 2), 28);
  EXPECT_EQ(Z8Time::daysInMonth(2000, 2), 29);
  // A century year is a leap year only when divisible by 400, so 1900 has 28 days and 2000 has 29.
  EXPECT_EQ(Z8Time::daysInMonth(1900, 2), 28);
  EXPECT_EQ(Z8Time::daysInMonth(2001, 4), 30);
  EXPECT_EQ(Z8Time::daysInMonth(2001, 12), 31);
}

TEST(SiteArchiveTime, Formatter) {
  Z8Time t;
  t.setDateTime(2010, 5, 3, 0, 30, 0);
  Z8TimeFormatter twelve(Z8String(u"%I:%M %p"));
  twelve.am = Z8String(u"vorm.");
  twelve.pm = Z8String(u"nachm.");
  // On the 12-hour clock hour 0 prints as 12 with the am text, and hour 12 as 12 with the pm text.
  EXPECT_EQ(toUtf8(twelve.formatTime(t)), "12:30 vorm.");
  t.setDateTime(2010, 5, 3, 12, 0, 0);
  EXPECT_EQ(toUtf8(twelve.formatTime(t)), "12:00 nachm.");
  // Without texts of its own the period is the C library's.
  EXPECT_EQ(toUtf8(Z8TimeFormatter(Z8String(u"%I:%M %p")).formatTime(t)), "12:00 PM");
  EXPECT_EQ(toUtf8(Z8TimeFormatter(Z8String(u"100%% at %H")).formatTime(t)), "100% at 12");
  EXPECT_EQ(toUtf8(Z8TimeFormatter(Z8String(u"plain text")).formatTime(t)), "plain text");
  EXPECT_EQ(toUtf8(Z8TimeFormatter(Z8String(u"%d|%y|%A")).formatTime(t)), "03|10|Monday");
  EXPECT_EQ(toUtf8(twelve.toString()), "format=\"%I:%M %p\", am=\"vorm.\", pm=\"nachm.\"");
  EXPECT_EQ(toUtf8(Z8TimeFormatter::tokenAmPm), "%p");
  EXPECT_EQ(toUtf8(Z8TimeFormatter::tokenHour12), "%I");
}

TEST(SiteArchiveTimeDeathTest, UnknownConversionEndsTheProcess) {
  Z8Time t;
  t.setDateTime(2010, 5, 3, 0, 30, 0);
  // The statement runs in a child process whose error output is matched as a regular expression,
  // hence the escaped parentheses.
  EXPECT_DEATH(Z8TimeFormatter(Z8String(u"at %q")).formatTime(t),
               "Orno::Z8TimeFormatter::formatTime\\(\\): Unknown type \"%q\"");
}

TEST(SiteArchiveTime, SerialisedForms) {
  Z8Time t;
  t.setDateTime(2010, 5, 3, 14, 7, 9);
  Z8TimeFormatter f(Z8String(u"%Y"));
  f.am = Z8String(u"a");
  Z8MemoryStream s;
  s.init(64, true, 0);
  Z8Archive w;
  w.attach(s, true);
  w.writeObject(1, t);
  w.writeObject(2, f);
  w.appendPath(3);  // an empty time item
  s.seek(0);
  Z8Archive r;
  r.attach(s, false);
  Z8Time back;
  ASSERT_TRUE(r.readObject(1, back));
  EXPECT_EQ(back.packed, t.packed);
  Z8TimeFormatter fback;
  ASSERT_TRUE(r.readObject(2, fback));
  EXPECT_EQ(toUtf8(fback.toString()), toUtf8(f.toString()));
  Z8Time keep;
  // A valid date is set first so that a change would show: reading the empty item succeeds but
  // leaves the target as it was.
  keep.setDateTime(2001, 1, 1, 0, 0, 0);
  const std::uint32_t before = keep.packed;
  ASSERT_TRUE(r.readObject(3, keep));
  EXPECT_EQ(keep.packed, before);

  Z8MemoryStream stream;
  stream.init(16, true, 0);
  t.writeStream(stream);
  f.writeStream(stream);
  // The stream forms are read without ids, so the time must come before the formatter, as written.
  stream.seek(0);
  Z8Time sback;
  sback.readStream(stream);
  Z8TimeFormatter fsback;
  fsback.readStream(stream);
  EXPECT_EQ(sback.packed, t.packed);
  EXPECT_EQ(fsback.am, Z8String(u"a"));
}

}  // namespace

}  // namespace time_test
