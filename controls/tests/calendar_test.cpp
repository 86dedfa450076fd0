/*
 * Checks a CCalendar against a fake search core that supplies the recorded days: which cells a
 * month fills, which day is chosen and reported to the host, where the month buttons lead and
 * which colours a day takes. The calendar's results depend on process-wide state, namely the time
 * zone, g_appVersion, g_selectedDay and g_pSearchCore, so the fixture sets these up before each
 * test and puts the zone and edition back afterwards. A test sets its zone before it works out
 * local day values, and hands the core its dates before asking for a month. Reports to the host
 * are read after a pump.
 */
#include <cstdlib>
#include <string>

#include "program_base/AppVersion.h"
#include "controls/Calendar.h"
#include "program_base/Layout.h"
#include "searchcore/FakeSearchCore.h"
#include "win32/crt.h"

#include "controls_support.h"

namespace calendar_test {

using namespace controls_test;
using vistrel::desktop::InputEvent;

namespace {


// Splits a 32-bit time into local date fields under whatever zone was set last. The value is
// copied first because the conversion takes a pointer to a __time32_t.
struct tm Broken(LONG v) {
  struct tm t {};
  __time32_t x = v;
  _localtime32_s(&t, &x);
  return t;
}

class CalendarTest : public ControlsTest {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Copied into a string because the pointer from getenv may not survive the changes the tests
    // make to TZ. An unset variable is kept as empty text.
    zone_ = tz ? tz : "";
    std::vector<vistrel::win32::res::Entry> skin;
    for (const char* b : {"PREVMONTH", "NEXTMONTH", "SELECTOR"})
      skin.push_back(NamedBitmap(std::string(b) + "_U", SolidBitmap(16, 16, RGB(90, 90, 200))));
    Resources(skin);
    SelectLayout(0);
    saved_ = g_appVersion;
    // This global outlives a test, and a day left selected would count as already chosen in the
    // next one and suppress its report.
    g_selectedDay = -1;
    ASSERT_TRUE(host.Make(0, 0, 1024, 768));
    host.watched = {WM_GOTO_POSITION, WM_SWITCH_DATE_PANEL};
    // The core is given the host's window handle, so the host has to be made first.
    core = std::make_unique<searchcore::FakeSearchCore>(host.m_hWnd);
    g_pSearchCore = core.get();
  }
  void TearDown() override {
    // The window goes while the core is still there; as a member, cal would otherwise be destroyed
    // after core.
    if (cal.m_hWnd) cal.DestroyWindow();
    g_pSearchCore = nullptr;
    g_appVersion = saved_;
    Zone(zone_.c_str());
    ControlsTest::TearDown();
  }
  // Changing the variable is not enough: _tzset makes the runtime read it again.
  static void Zone(const char* tz) {
    _putenv_s("TZ", tz);
    _tzset();
  }
  void Make() {
    ASSERT_TRUE(cal.Create(CRect(g_layoutMetrics[167], g_layoutMetrics[168], g_layoutMetrics[169], g_layoutMetrics[170]),
                           &host, 90));
    Pump();
  }
  // Picks the day reports out of everything the host received. The list grows through a test, so
  // the checks count from its start.
  std::vector<HostWnd::Got> Gotos() const {
    std::vector<HostWnd::Got> out;
    for (const auto& g : host.got)
      if (g.message == WM_GOTO_POSITION) out.push_back(g);
    return out;
  }
  // First and last cell holding a day, and how many do.
  void Span(int& first, int& last, int& count) {
    first = -1, last = -1, count = 0;
    for (int i = 0; i < CCalendar::kCells; ++i) {
      // A negative m_day marks a cell without a day. If every cell is like that, first and last
      // stay at -1 and count at 0.
      if (cal.m_pDayButtons[i].m_day < 0) continue;
      if (first < 0) first = i;
      last = i;
      ++count;
    }
  }

  HostWnd host;
  CCalendar cal;
  std::unique_ptr<searchcore::FakeSearchCore> core;
  CAppVersion saved_;
  std::string zone_;
};

}  // namespace

// The first cell is the weekday of the 1st with Sunday as 0, so August 2009, starting on a
// Saturday, fills cells 6 to 36. The zones that change at midnight matter because fixed steps of
// 86400 seconds would drift by an hour and could land on the wrong date.
TEST_F(CalendarTest, MonthLayoutUnderPinnedZones) {
  struct Case {
    const char* zone;
    int year, month;
    int firstCell, days;
  } cases[] = {
      {"UTC", 2009, 8, 6, 31},                 // a 31-day month from a Saturday
      {"UTC", 2008, 2, 5, 29},                 // leap February
      {"Europe/Berlin", 2009, 2, 0, 28},
      {"America/Sao_Paulo", 2009, 10, 4, 31},  // clocks jump at midnight on the 18th
      {"America/Sao_Paulo", 2010, 2, 1, 28},   // and fall back at midnight on the 21st
      {"America/Havana", 2012, 3, 4, 31},      // midnight change on the 11th
      {"America/Havana", 2012, 11, 4, 30},
      {"Europe/Berlin", 2009, 3, 0, 31},
  };
  Make();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zone << " " << c.year << "-" << c.month);
    Zone(c.zone);
    cal.ClearDays();
    // Day 0 shows the month without choosing a day, while -1 in other tests asks for the last
    // recorded one.
    cal.SetDate(c.month, 0, c.year);
    int first, last, count;
    Span(first, last, count);
    EXPECT_EQ(first, c.firstCell);
    EXPECT_EQ(count, c.days);
    EXPECT_EQ(last, c.firstCell + c.days - 1);
    for (int d = 1; d <= c.days; ++d) {
      const CDayButton& b = cal.m_pDayButtons[c.firstCell + d - 1];
      const struct tm t = Broken(b.m_day);
      EXPECT_EQ(t.tm_mday, d);
      // A day whose midnight is skipped by the clock change begins at 1 o'clock, so hour 1 is
      // accepted too.
      EXPECT_LE(t.tm_hour, 1);
      EXPECT_EQ(b.m_column, (c.firstCell + d - 1) % 7);
      // The core has been given no dates in this test, so no day can be clicked.
      EXPECT_FALSE(b.IsWindowEnabled());
      CString text;
      b.GetWindowText(text);
      CString want;
      want.Format("%2d", d);
      EXPECT_EQ(text, want);
    }
  }
}

TEST_F(CalendarTest, OutOfRangeYearsAndOddDateListsNeitherFailNorHang) {
  Zone("UTC");
  Make();
  // Unordered, doubled and pre-1970 entries.
  core->SetRecDates({Local(2009, 5, 3), Local(2009, 1, 10), Local(2009, 1, 10), -5, Local(2009, 3, 1)});
  // June has 30 days in 2037, while the years before 1970 and from 2038 on leave the grid empty
  // rather than fail.
  for (int year : {2037, 1969, 1900, 2038, 2040, 9999}) {
    cal.SetDate(6, -1, year);
    int first, last, count;
    Span(first, last, count);
    EXPECT_EQ(count, year == 2037 ? 30 : 0) << year;
  }
  cal.SetDate(13, 1, 2009);  // ignored
  cal.SetDate(0, 1, 2009);
  cal.SetDate(5, 1, -1);
  // 9999 is the last year the loop set. An out-of-range month or a negative year changes nothing,
  // whereas a year without cells is still taken over.
  EXPECT_EQ(cal.m_nYear, 9999);
  cal.SetDate(3, 0, 2009);
  // SendMessage runs the handler before it returns, so the month can be read without a pump.
  SendMessage(cal.m_hWnd, WM_COMMAND, CCalendar::kIdPrev, 0);
  SendMessage(cal.m_hWnd, WM_COMMAND, CCalendar::kIdNext, 0);
  SendMessage(cal.m_hWnd, WM_COMMAND, CCalendar::kIdNext, 0);
  // May 2009 is in the list as well, but it stands first, and stepping forward is bounded by the
  // last entry rather than the latest date.
  EXPECT_EQ(cal.m_nYear * 100 + cal.m_nMonth, 200903);  // tail is March: nothing after it
  EXPECT_TRUE(cal.FindDayButton(Local(2009, 3, 1))->m_bRecorded);
}

TEST_F(CalendarTest, LastRecordedDayIsChosenOnce) {
  Zone("America/Sao_Paulo");
  Make();
  // Hour 1 is given because 0:00 on this date does not exist in the zone.
  const LONG last = Local(2009, 10, 18, 1);  // the day without a midnight
  core->SetRecDates({Local(2009, 10, 2), last});
  cal.SetDate(10, -1, 2009);
  Pump();
  ASSERT_EQ(Gotos().size(), 1u);
  EXPECT_EQ(Gotos()[0].wParam, 2u);
  // The report carries the button's own m_day, the start of the day, which is also what
  // g_selectedDay holds.
  EXPECT_EQ(Gotos()[0].lParam, cal.FindDayButton(last)->m_day);
  EXPECT_EQ(g_selectedDay, cal.FindDayButton(last)->m_day);
  COLORREF face, outline;
  // The first argument is false, so the yellow face comes from this being the selected day.
  cal.FindDayButton(last)->LookColours(false, face, outline);
  EXPECT_EQ(face, RGB(255, 255, 0));
  cal.SetDate(10, -1, 2009);
  Pump();
  EXPECT_EQ(Gotos().size(), 1u);  // already chosen
  // The last day in another month: the month is shown, nothing chosen.
  cal.SetDate(9, -1, 2009);
  Pump();
  EXPECT_EQ(Gotos().size(), 1u);
  EXPECT_EQ(cal.m_nMonth, 9);
  // A day given explicitly is marked without telling the parent.
  cal.SetDate(10, 2, 2009);
  Pump();
  EXPECT_EQ(g_selectedDay, Local(2009, 10, 2));
  EXPECT_EQ(Gotos().size(), 1u);
  // None of these three calls moves the selection from 2 October.
  cal.SetDate(10, 0, 2009);
  cal.SetDate(10, 32, 2009);  // beyond the month's end
  cal.SetDate(10, 5, 2009);   // not recorded
  EXPECT_EQ(g_selectedDay, Local(2009, 10, 2));
  // Empty list: nothing chosen, month buttons off.
  core->SetRecDates({});
  cal.ClearDays();
  cal.SetDate(4, -1, 2010);
  Pump();
  EXPECT_EQ(Gotos().size(), 1u);
  EXPECT_FALSE(cal.m_btnPrevMonth.IsWindowEnabled());
  EXPECT_FALSE(cal.m_btnNextMonth.IsWindowEnabled());
}

// From March, Prev skips empty February to January and then crosses into December 2008, where it
// turns off. Next goes back to January and jumps over three empty months to May, where a further
// Next stays put.
TEST_F(CalendarTest, MonthButtonsSkipEmptyMonthsAndCrossYears) {
  Zone("Europe/Berlin");
  Make();
  core->SetRecDates({Local(2008, 12, 30), Local(2009, 1, 4), Local(2009, 5, 9)});
  cal.SetDate(3, 0, 2009);
  EXPECT_TRUE(cal.m_btnPrevMonth.IsWindowEnabled());
  EXPECT_TRUE(cal.m_btnNextMonth.IsWindowEnabled());
  struct Step {
    UINT id;
    int shown;  // year * 100 + month
    bool prev, next;
  } steps[] = {
      {CCalendar::kIdPrev, 200901, true, true},  {CCalendar::kIdPrev, 200812, false, true},
      {CCalendar::kIdNext, 200901, true, true},  {CCalendar::kIdNext, 200905, true, false},
      {CCalendar::kIdNext, 200905, true, false},
  };
  for (const Step& s : steps) {
    // The command is sent straight to the calendar, so the last step reaches the handler although
    // the Next button is off.
    SendMessage(cal.m_hWnd, WM_COMMAND, s.id, 0);
    EXPECT_EQ(cal.m_nYear * 100 + cal.m_nMonth, s.shown);
    // IsWindowEnabled returns a BOOL, which the comparison turns into a bool to match the table.
    EXPECT_EQ(cal.m_btnPrevMonth.IsWindowEnabled() != FALSE, s.prev) << s.shown;
    EXPECT_EQ(cal.m_btnNextMonth.IsWindowEnabled() != FALSE, s.next) << s.shown;
  }
  Pump();
  EXPECT_TRUE(Gotos().empty());  // stepping chooses no day
  cal.EnableWindow(FALSE);
  EXPECT_FALSE(cal.m_btnPrevMonth.IsWindowEnabled());
  // Enabling the calendar does not simply turn both buttons on: May is the last month with
  // recordings, so Next stays off.
  cal.EnableWindow(TRUE);
  EXPECT_TRUE(cal.m_btnPrevMonth.IsWindowEnabled());
  EXPECT_FALSE(cal.m_btnNextMonth.IsWindowEnabled());
  EXPECT_EQ(cal.m_btnSelector.m_hWnd, nullptr);
  cal.ClearDays();
  // Once the days are cleared there is no month to step from: the month stays 0 and the title
  // empty.
  SendMessage(cal.m_hWnd, WM_COMMAND, CCalendar::kIdPrev, 0);
  EXPECT_EQ(cal.m_nMonth, 0);
  EXPECT_EQ(cal.TitleText(), "");
}

TEST_F(CalendarTest, ClickingDaysAndTitle) {
  Zone("UTC");
  Make();
  core->SetRecDates({Local(2009, 3, 4), Local(2009, 3, 20)});
  cal.SetDate(3, 0, 2009);
  // The month is padded to two places with a blank, which keeps the title the same length as in
  // "2009-12".
  EXPECT_EQ(cal.TitleText(), "2009- 3");
  auto click = [&](CDayButton* b) {
    CRect r;
    b->GetWindowRect(&r);
    Inject(InputEvent::MouseMove, r.CenterPoint().x, r.CenterPoint().y);
    Inject(InputEvent::ButtonDown, r.CenterPoint().x, r.CenterPoint().y);
    Inject(InputEvent::ButtonUp, r.CenterPoint().x, r.CenterPoint().y);
    Pump();
    // Moves past the double-click time, so the next click counts as a single one.
    FakeTime().advance(2000);
  };
  click(cal.FindDayButton(Local(2009, 3, 4)));
  click(cal.FindDayButton(Local(2009, 3, 4)));   // already selected
  click(cal.FindDayButton(Local(2009, 3, 5)));   // no recordings
  click(&cal.m_pDayButtons[0]);                  // blank
  click(cal.FindDayButton(Local(2009, 3, 20)));
  // Only the first click on the 4th and the one on the 20th report a day; repeating the selected
  // day or clicking one without recordings is silent.
  ASSERT_EQ(Gotos().size(), 2u);
  EXPECT_EQ(Gotos()[0].lParam, Local(2009, 3, 4));
  EXPECT_EQ(Gotos()[1].lParam, Local(2009, 3, 20));
  // The old day has its own look again, the new one the selected look.
  COLORREF face, outline;
  cal.FindDayButton(Local(2009, 3, 4))->LookColours(false, face, outline);  // a Wednesday
  EXPECT_EQ(face, RGB(255, 255, 255));
  EXPECT_EQ(outline, static_cast<COLORREF>(g_layoutMetrics[14]));
  cal.SetDate(12, 0, 2009);
  EXPECT_EQ(cal.TitleText(), "2009-12");
}

TEST_F(CalendarTest, EditionLooksAndSelector) {
  struct Case {
    bool pellu, q7;
    int column;
    bool recorded;
    COLORREF face;
    bool outlineIsFace;
  } cases[] = {
      {false, false, 0, true, RGB(255, 0, 0), false},    {false, false, 6, false, RGB(64, 160, 160), false},
      {false, true, 6, true, RGB(72, 72, 72), true},     {false, true, 3, true, RGB(1, 93, 219), true},
      {true, true, 0, false, RGB(156, 32, 0), false},    {true, false, 6, true, RGB(255, 247, 21), false},
  };
  for (const Case& c : cases) {
    g_appVersion.m_bPellu32Edition = c.pellu;
    g_appVersion.m_bQ7Data = c.q7;
    // No window is created for this button: its colours follow from its fields and the edition
    // flags alone.
    CDayButton b;
    b.m_column = c.column;
    b.m_bRecorded = c.recorded;
    // Any day other than the selected one, which is -1 here, so that passing false gives the
    // unselected look.
    b.m_day = 1000;
    COLORREF face, outline;
    b.LookColours(false, face, outline);
    EXPECT_EQ(face, c.face) << c.column;
    EXPECT_EQ(outline == face, c.outlineIsFace);
    b.LookColours(true, face, outline);
    // The Pellu flag is looked at before Q7, so the row with both set gets the Pellu colour.
    EXPECT_EQ(face, c.pellu ? RGB(135, 252, 240) : c.q7 ? RGB(249, 155, 21) : RGB(255, 255, 0));
  }
  // The selector button exists just in this edition, so the flag must be set before the calendar
  // is created.
  g_appVersion.m_bPellu32Edition = true;
  g_appVersion.m_bQ7Data = false;
  Make();
  ASSERT_NE(cal.m_btnSelector.m_hWnd, nullptr);
  SendMessage(cal.m_hWnd, WM_COMMAND, CCalendar::kIdSelector, 0);
  Pump();
  ASSERT_EQ(host.got.size(), 1u);
  EXPECT_EQ(host.got[0].message, WM_SWITCH_DATE_PANEL);
  EXPECT_EQ(host.got[0].wParam, 0u);
  cal.EnableWindow(FALSE);
  EXPECT_FALSE(cal.m_btnSelector.IsWindowEnabled());
}

}  // namespace calendar_test
