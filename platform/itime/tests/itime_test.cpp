// Time texts for every format code and both clocks, the user's formats, and
// the format dialog driven by injected clicks.
#include "ITime.h"

#include <gtest/gtest.h>

#include <string>

#include "CITimeFormatDlg.h"
#include "scripted_dialog.h"
#include "test_home.h"
#include "win32/user.h"

namespace itime_test {

using vistrel::test::ScriptedRun;

namespace {

constexpr LONG kAfternoon = 1709647509;  // 2024-03-05 14:05:09 UTC (tests run with TZ=UTC)
constexpr LONG kPastMidnight = 1709597223;  // 2024-03-05 00:07:03

// Code -1 asks for the stored format. The char overload is used here, while both() below goes
// through the CString one.
std::string date(LONG t, int f) {
  char s[ITime::kMaxText];
  ITime(t).PrintDate(s, f);
  return s;
}
// Format 0 gives the short form without seconds; -1 gives the full time.
std::string time(LONG t, int f) {
  char s[ITime::kMaxText];
  ITime(t).PrintTime(s, f);
  return s;
}
std::string both(LONG t, int d, int c) {
  CString s;
  ITime(t).PrintDateTime(s, d, c);
  return static_cast<LPCTSTR>(s);
}

}  // namespace

// Checks each date code against a fixed text, then the fallback to the stored format. The order
// matters: the first -1 must run before SetFormats, while the default is still in force.
TEST(ITimeTexts, EveryDateCode) {
  vistrel::test::TempHome home;
  const char* expected[ITime::kDateFormats] = {"2024-03-05", "03-05-2024", "05-03-2024",
                                               "2024/03/05", "03/05/2024", "05/03/2024"};
  for (int f = 0; f < ITime::kDateFormats; ++f) EXPECT_EQ(date(kAfternoon, f), expected[f]) << f;
  EXPECT_EQ(date(kAfternoon, -1), "2024-03-05");  // the fresh machine's format
  // Code 4 differs from the default 0, so the next two checks can tell the stored format from the
  // built-in one.
  ASSERT_TRUE(ITime::SetFormats(4, 1));
  EXPECT_EQ(date(kAfternoon, -1), "03/05/2024");
  EXPECT_EQ(date(kAfternoon, 9), "03/05/2024");  // unknown codes: the user's
  CString s;
  ITime(kAfternoon).PrintDate(s, 2);
  EXPECT_STREQ(s, "05-03-2024");
}

// Runs each time under a stored clock and checks that PrintTime follows that clock, while
// PrintDateTime obeys an explicit 0 or 1 and follows the stored one only for -1.
TEST(ITimeTexts, TimeCodesAndClocks) {
  vistrel::test::TempHome home;
  // with24 and with12 are the same moment on both clocks, whatever clock is stored. The row past
  // midnight covers hour 0, which the 12-hour clock writes as 12 AM.
  struct Case {
    int clock;  // the user's
    LONG t;
    std::string full, shortForm, with24, with12;
  } cases[] = {
      {0, kAfternoon, "14:05:09", "14:05", "2024-03-05 14:05:09", "2024-03-05 02:05:09 PM"},
      {1, kAfternoon, "02:05:09 PM", "02:05 PM", "2024-03-05 14:05:09", "2024-03-05 02:05:09 PM"},
      {1, kPastMidnight, "12:07:03 AM", "12:07 AM", "2024-03-05 00:07:03", "2024-03-05 12:07:03 AM"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(ITime::SetFormats(0, c.clock));
    EXPECT_EQ(ITime::GetTimeFormat(), c.clock);
    EXPECT_EQ(time(c.t, -1), c.full);
    EXPECT_EQ(time(c.t, 0), c.shortForm);
    EXPECT_EQ(both(c.t, 0, 0), c.with24);
    EXPECT_EQ(both(c.t, 0, 1), c.with12);
    EXPECT_EQ(both(c.t, -1, -1), c.clock ? c.with12 : c.with24);
  }
  // The longest text fits.
  ASSERT_TRUE(ITime::SetFormats(5, 1));
  // 22 characters, so kMaxText must be at least 23 with the terminator.
  EXPECT_EQ(both(kAfternoon, -1, -1), "05/03/2024 02:05:09 PM");
}

// Covers times that count as unset, the single fields, and the limits SetFormats enforces.
TEST(ITimeTexts, FieldsValidityAndSettings) {
  vistrel::test::TempHome home;
  ITime t;
  EXPECT_FALSE(t.IsValid());
  EXPECT_EQ(date(0, 0), "");
  // A negative time behaves like 0 and prints nothing.
  EXPECT_EQ(time(-5, -1), "");
  t = kAfternoon;
  EXPECT_TRUE(t.IsValid());
  EXPECT_TRUE(t == kAfternoon);
  EXPECT_TRUE(t < kAfternoon + 1);
  EXPECT_EQ(t.GetYear(), 2024);
  // tm_mon counts from 0, so March is 2 there and 3 only after the offset.
  EXPECT_EQ(t.GetMonth(), 3);
  EXPECT_EQ(t.GetDay(), 5);
  EXPECT_EQ(t.GetHour(), 14);
  EXPECT_EQ(t.GetMinute(), 5);
  EXPECT_EQ(t.GetSecond(), 9);

  EXPECT_EQ(ITime::GetDateFormat(), 0);
  EXPECT_EQ(ITime::GetTimeFormatA(), 0);
  // One past the last date code, and below it one past the last clock code. Both calls must fail.
  EXPECT_FALSE(ITime::SetFormats(6, 0));
  EXPECT_FALSE(ITime::SetFormats(0, 2));
  EXPECT_TRUE(ITime::SetFormats(3, 1));
  EXPECT_EQ(ITime::GetDateFormatA(), 3);
  EXPECT_EQ(ITime::GetTimeFormat(), 1);
}

namespace {

// Each test gets its own TempHome, so formats stored by one test don't decide what the next one
// starts with.
class FormatDialog : public ::testing::Test {
 protected:
  // Runs even when an ASSERT leaves a test early, so windows that are still open get removed.
  void TearDown() override { vistrel::win32::destroyThreadWindows(); }
  vistrel::test::TempHome home_;
};

}  // namespace

// The first run changes both settings and accepts; the second opens on them, changes the clock and
// cancels. Reading the registry after each run shows that only OK stores.
TEST_F(FormatDialog, OkStoresTheChoiceMadeWithClicksCancelKeepsTheSettings) {
  ScriptedRun<CITimeFormatDlg> dlg;
  dlg.steps.push_back([](auto& d) {
    EXPECT_EQ(::SendDlgItemMessageA(d.m_hWnd, CITimeFormatDlg::kDateList, CB_GETCURSEL, 0, 0), 0);
    // Pick the fourth date format the way a user does: open, arrow down, Enter.
    ::SetFocus(::GetDlgItem(d.m_hWnd, CITimeFormatDlg::kDateList));
    // Three steps down from entry 0 reach entry 3, YYYY/MM/DD.
    for (int i = 0; i < 3; ++i) vistrel::test::pressKey(VK_DOWN);
    vistrel::test::clickCentre(::GetDlgItem(d.m_hWnd, CITimeFormatDlg::kClock12));
  });
  // By this step the input of the one before must have reached the controls and redrawn the
  // sample.
  dlg.steps.push_back([](auto& d) {
    char sample[64] = {};
    ::GetDlgItemTextA(d.m_hWnd, CITimeFormatDlg::kSample, sample, sizeof sample);
    // The default format uses dashes, so a slash proves that the new date format is in the sample.
    // Likewise the letter M can only come from AM or PM.
    EXPECT_NE(std::string(sample).find('/'), std::string::npos) << sample;
    EXPECT_NE(std::string(sample).find('M'), std::string::npos) << sample;  // AM / PM
    vistrel::test::clickCentre(::GetDlgItem(d.m_hWnd, IDOK));
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(ITime::GetDateFormat(), 3);
  EXPECT_EQ(ITime::GetTimeFormat(), 1);

  ScriptedRun<CITimeFormatDlg> again;
  again.steps.push_back([](auto& d) {
    EXPECT_EQ(::SendDlgItemMessageA(d.m_hWnd, CITimeFormatDlg::kDateList, CB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(::IsDlgButtonChecked(d.m_hWnd, CITimeFormatDlg::kClock12), BST_CHECKED);
    // This click changes the sample and the dialog's own members, but the registry must still hold
    // clock 1 after Esc.
    vistrel::test::clickCentre(::GetDlgItem(d.m_hWnd, CITimeFormatDlg::kClock24));
    vistrel::test::pressKey(VK_ESCAPE, 27);
  });
  EXPECT_EQ(again.DoModal(), IDCANCEL);
  EXPECT_EQ(ITime::GetTimeFormat(), 1);
}

// The date and time pickers show a style's picker format the way ITime
// prints that style, so the user sees one form in pickers and texts.
TEST_F(FormatDialog, PickerFormatsShowWhatITimePrints) {
  HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr, nullptr, nullptr);
  HWND picker = CreateWindowExA(0, "SysDateTimePick32", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 20, parent, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(picker, nullptr);
  // The same moment as kAfternoon, so the picker's text can be compared directly with what ITime
  // prints.
  SYSTEMTIME st{};
  st.wYear = 2024;
  st.wMonth = 3;
  st.wDay = 5;
  st.wHour = 14;
  st.wMinute = 5;
  st.wSecond = 9;
  ASSERT_TRUE(SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st)));
  // Sets the format on the one picker and reads back its window text, so each call replaces the
  // format of the call before.
  auto shows = [&](const char* format) {
    SendMessageA(picker, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(format));
    char text[64] = {};
    GetWindowTextA(picker, text, sizeof text);
    return std::string(text);
  };
  // Listed in the order of the date codes, since the loop index serves both sides. Quoted parts
  // are literal text, and yyy is expected to show all four digits of the year.
  const char* dateFormats[ITime::kDateFormats] = {"yyy-MM-dd",       "MM'-'dd'-'yyy", "dd'-'MM'-'yyy",
                                                  "yyy'/'MM'/'dd", "MM'/'dd'/'yyy", "dd'/'MM'/'yyy"};
  for (int style = 0; style < ITime::kDateFormats; ++style)
    EXPECT_EQ(shows(dateFormats[style]), date(kAfternoon, style)) << style;
  // PrintTime takes its clock from the settings, so each clock has to be stored before its text is
  // compared.
  ASSERT_TRUE(ITime::SetFormats(0, 0));
  EXPECT_EQ(shows("HH':'mm':'ss"), time(kAfternoon, -1));
  ASSERT_TRUE(ITime::SetFormats(0, 1));
  EXPECT_EQ(shows("hh':'mm':'ss' 'tt"), time(kAfternoon, -1));
  // ITime has no form with AM or PM in front, so this one is compared with a fixed text.
  EXPECT_EQ(shows("tt' 'hh':'mm':'ss"), "PM 02:05:09");  // the Korean order
  // Destroying the parent takes the child picker with it.
  DestroyWindow(parent);
}

}  // namespace itime_test
