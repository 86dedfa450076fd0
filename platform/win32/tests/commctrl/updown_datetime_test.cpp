// Up-down control with its buddy edit, and the date-time picker: formats,
// ranges, the none state and editing by keys.
#include <string>

#include "cc_support.h"
#include "win32/controls.h"

namespace updown_datetime_test {

using namespace vistrel::test::cc;
namespace desktop = vistrel::desktop;

namespace {

// Tests the up-down control together with its buddy edit, and the date-time picker, by setting
// values through messages and changing them with clicks, keys and the wheel. For the up-down
// control the number is followed through the stored position, the buddy's text and the parent's
// notifications, including a parent that refuses. For the picker, a format string decides which
// fields exist and in which order the keys visit them; the tests compare the displayed text after
// each step and count the change reports. Many steps continue from the value left by the previous
// one.
class CommCtrlUpDown : public CommCtrl {};

TEST_F(CommCtrlUpDown, AutoBuddyShowsThePositionAndClicksAskTheParent) {
  // The edit has to be created first: UDS_AUTOBUDDY takes the window that precedes the up-down
  // control in the z-order.
  HWND edit = make("EDIT", WS_BORDER, 10, 10, 80, 22, 200);
  HWND ud = make(UPDOWN_CLASSA, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 0, 16, 22, 201);
  ASSERT_EQ(reinterpret_cast<HWND>(SendMessageA(ud, UDM_GETBUDDY, 0, 0)), edit);
  RECT er{}, ur{};
  GetWindowRect(edit, &er);
  GetWindowRect(ud, &ur);
  EXPECT_EQ(ur.left, er.right);  // placed at the buddy's right end
  // The buddy is narrowed to make room, so both widths together still equal the edit's original 80
  // pixels.
  EXPECT_EQ(ur.right - ur.left + er.right - er.left, 80);

  SendMessageA(ud, UDM_SETRANGE32, 0, 2000);
  // The reply is the previous position, 0. UDS_SETBUDDYINT writes the new one into the edit, with
  // a thousands separator.
  EXPECT_EQ(SendMessageA(ud, UDM_SETPOS32, 0, 1499), 0);
  EXPECT_EQ(look(edit), "1,499");
  notes().clear();
  click(ud, 8, 3);  // the up arrow
  EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), 1500);
  EXPECT_EQ(look(edit), "1,500");
  auto deltas = notesOf(WM_NOTIFY, UDN_DELTAPOS);
  ASSERT_EQ(deltas.size(), 1u);
  // UDN_DELTAPOS is sent before the step, so it holds the old position and the planned change:
  // 1499 and +1 lead to 1500.
  EXPECT_EQ(deltas[0].as<NMUPDOWN>().iPos, 1499);
  EXPECT_EQ(deltas[0].as<NMUPDOWN>().iDelta, 1);
  auto scrolls = notesOf(WM_VSCROLL);
  ASSERT_EQ(scrolls.size(), 2u);
  EXPECT_EQ(LOWORD(scrolls[0].wParam), SB_THUMBPOSITION);
  EXPECT_EQ(HIWORD(scrolls[0].wParam), 1500);
  EXPECT_EQ(LOWORD(scrolls[1].wParam), SB_ENDSCROLL);

  // Typed text is read back; the arrow keys in the buddy step.
  SetWindowTextA(edit, "17");
  SetFocus(edit);
  key(VK_DOWN);
  EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), 16);
  EXPECT_EQ(look(edit), "16");
  SetWindowTextA(edit, "abc");
  BOOL error = FALSE;
  SendMessageA(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error));
  // Text that is no number is reported in two ways: through the BOOL passed to UDM_GETPOS32, and
  // as a nonzero high word from UDM_GETPOS.
  EXPECT_TRUE(error);
  EXPECT_NE(HIWORD(SendMessageA(ud, UDM_GETPOS, 0, 0)), 0);

  // A refusing parent keeps the position.
  SendMessageA(ud, UDM_SETPOS32, 0, 5);
  notifyAnswer() = [](const NMHDR* h) -> std::optional<LRESULT> {
    // TRUE refuses the step, so the position of 5 set above survives the click on the up arrow.
    if (h->code == UDN_DELTAPOS) return TRUE;
    return std::nullopt;
  };
  click(ud, 8, 3);
  EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), 5);
}

TEST_F(CommCtrlUpDown, RangesClampWrapAndTheDefaultCountsDown) {
  HWND ud = make(UPDOWN_CLASSA, 0, 10, 10, 16, 30);
  EXPECT_EQ(SendMessageA(ud, UDM_GETRANGE, 0, 0), MAKELONG(0, 100));  // upper 0, lower 100
  // The low word is the upper limit and the high word the lower one, so this is 0..10 and the up
  // arrow counts upwards. Position 50 is then cut to 10.
  SendMessageA(ud, UDM_SETRANGE, 0, MAKELPARAM(10, 0));                // 0..10
  SendMessageA(ud, UDM_SETPOS, 0, MAKELPARAM(50, 0));
  EXPECT_EQ(LOWORD(SendMessageA(ud, UDM_GETPOS, 0, 0)), 10);
  click(ud, 8, 3);
  EXPECT_EQ(LOWORD(SendMessageA(ud, UDM_GETPOS, 0, 0)), 10);  // stays at the top
  HWND wrap = make(UPDOWN_CLASSA, UDS_WRAP, 40, 10, 16, 30, 101);
  SendMessageA(wrap, UDM_SETRANGE32, 1, 3);
  SendMessageA(wrap, UDM_SETPOS32, 0, 3);
  // With UDS_WRAP, up from the maximum 3 goes to 1, and the click in the lower half at y = 26 goes
  // from 1 back to 3.
  click(wrap, 8, 3);
  EXPECT_EQ(SendMessageA(wrap, UDM_GETPOS32, 0, 0), 1);
  click(wrap, 8, 26);
  EXPECT_EQ(SendMessageA(wrap, UDM_GETPOS32, 0, 0), 3);
  int lo = 0, hi = 0;
  SendMessageA(wrap, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 3);
  desktop::Surface s;
  shot("updown", s);
}

class CommCtrlDateTime : public CommCtrl {
 protected:
  // The weekday and the milliseconds stay 0; the weekday read back later is worked out by the
  // control.
  static SYSTEMTIME at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(mo);
    st.wDay = static_cast<WORD>(d);
    st.wHour = static_cast<WORD>(h);
    st.wMinute = static_cast<WORD>(mi);
    st.wSecond = static_cast<WORD>(s);
    return st;
  }
  // A null format keeps the control's default. st is a copy, so its address can be passed on even
  // when the caller gave a temporary.
  HWND makePicker(DWORD style, const char* format, SYSTEMTIME st) {
    HWND dt = make(DATETIMEPICK_CLASSA, style, 10, 10, 220, 24);
    if (format) SendMessageA(dt, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(format));
    SendMessageA(dt, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
    return dt;
  }
  // result receives GDT_VALID or GDT_NONE for callers that must tell a date from the none state;
  // the others can leave it out.
  SYSTEMTIME get(HWND dt, LRESULT* result = nullptr) {
    SYSTEMTIME st{};
    LRESULT r = SendMessageA(dt, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
    if (result) *result = r;
    return st;
  }
};

// Covers quoted literals, where '' inside quotes gives one apostrophe, and the 12-hour clock,
// where 00:30 is shown as 12:30 AM and 13:00 as 01:00 PM. Three y letters show the full year, one
// or two only its last digits.
TEST_F(CommCtrlDateTime, FormatStringsShowTheFields) {
  struct Case {
    const char* format;
    SYSTEMTIME st;
    const char* shown;
  } cases[] = {
      {"yyy-MM-dd", at(2024, 3, 7), "2024-03-07"},
      {"MM'-'dd'-'yyy", at(2024, 3, 7), "03-07-2024"},
      {"dd'/'MM'/'yyy", at(1999, 12, 31), "31/12/1999"},
      {"HH':'mm':'ss", at(2024, 3, 7, 9, 5, 1), "09:05:01"},
      {"tt' 'hh':'mm':'ss", at(2024, 3, 7, 0, 30, 0), "AM 12:30:00"},
      {"hh':'mm':'ss' 'tt", at(2024, 3, 7, 13, 0, 59), "01:00:59 PM"},
      {"d M y yy yyyy", at(2009, 1, 2), "2 1 9 09 2009"},
      {"ddd dddd MMM MMMM", at(2024, 3, 7), "Thu Thursday Mar March"},
      {"h H m s t", at(2024, 3, 7, 15, 4, 3), "3 15 4 3 P"},
      {"'It''s' HH'h'", at(2024, 3, 7, 8), "It's 08h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    HWND dt = makePicker(0, c.format, c.st);
    EXPECT_EQ(look(dt), c.shown);
    DestroyWindow(dt);
  }
}

TEST_F(CommCtrlDateTime, ValidNoneAndRange) {
  HWND plain = makePicker(0, "yyy-MM-dd", at(2024, 3, 7));
  LRESULT r = 0;
  SYSTEMTIME st = get(plain, &r);
  EXPECT_EQ(r, GDT_VALID);
  EXPECT_EQ(st.wYear, 2024);
  EXPECT_EQ(st.wDayOfWeek, 4);  // a Thursday
  EXPECT_FALSE(SendMessageA(plain, DTM_SETSYSTEMTIME, GDT_NONE, 0));  // needs DTS_SHOWNONE
  // 2023 is no leap year, so 29 February is refused and the earlier date in March stays.
  SYSTEMTIME bad = at(2023, 2, 29);
  EXPECT_FALSE(SendMessageA(plain, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&bad)));
  EXPECT_EQ(get(plain).wMonth, 3);

  SYSTEMTIME range[2] = {at(1971, 1, 1), at(2037, 12, 31, 23, 59, 59)};
  EXPECT_TRUE(SendMessageA(plain, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range)));
  // A valid date outside the range is moved to the nearest limit: 1950 becomes 1971.
  SYSTEMTIME early = at(1950, 5, 5);
  SendMessageA(plain, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&early));
  EXPECT_EQ(get(plain).wYear, 1971);
  SYSTEMTIME back[2] = {};
  EXPECT_EQ(SendMessageA(plain, DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(back)), GDTR_MIN | GDTR_MAX);
  EXPECT_EQ(back[1].wYear, 2037);

  HWND none = makePicker(DTS_SHOWNONE, "yyy-MM-dd", at(2024, 3, 7));
  EXPECT_TRUE(SendMessageA(none, DTM_SETSYSTEMTIME, GDT_NONE, 0));
  get(none, &r);
  EXPECT_EQ(r, GDT_NONE);
  notes().clear();
  click(none, 8, 12);  // the check box
  get(none, &r);
  EXPECT_EQ(r, GDT_VALID);
  // The click is the only change since the notes were cleared; the earlier switch to none came by
  // message.
  ASSERT_EQ(notesOf(WM_NOTIFY, DTN_DATETIMECHANGE).size(), 1u);
  EXPECT_EQ(notesOf(WM_NOTIFY, DTN_DATETIMECHANGE)[0].as<NMDATETIMECHANGE>().dwFlags, GDT_VALID);
  desktop::Surface s;
  shot("datetime", s);
}

// All steps edit one picker, starting in the year field. Fields wrap without carrying: hour 23
// goes to 00 on the same day, and minute 59 to 00 in the same hour. Moving from 31 January to
// February cuts the day to 28, and going back to January does not restore 31.
TEST_F(CommCtrlDateTime, KeysEditFieldsAndEveryChangeIsReported) {
  HWND dt = makePicker(0, "yyy-MM-dd HH':'mm", at(2024, 1, 31, 23, 58));
  SetFocus(dt);
  notes().clear();
  struct Step {
    unsigned vk;
    const char* shown;
  } steps[] = {
      {VK_UP, "2025-01-31 23:58"},     // year
      {VK_RIGHT, "2025-01-31 23:58"},  // to the month
      {VK_UP, "2025-02-28 23:58"},     // the day follows the shorter month
      {VK_DOWN, "2025-01-28 23:58"},
      {VK_DOWN, "2025-12-28 23:58"},   // the month wraps, the year stays
      {VK_RIGHT, "2025-12-28 23:58"},
      {VK_RIGHT, "2025-12-28 23:58"},  // to the hour
      {VK_UP, "2025-12-28 00:58"},
      {VK_RIGHT, "2025-12-28 00:58"},
      {VK_RIGHT, "2025-12-28 00:58"},  // stays on the last field
      {VK_UP, "2025-12-28 00:59"},
      {VK_UP, "2025-12-28 00:00"},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.shown);
    key(st.vk);
    EXPECT_EQ(look(dt), st.shown);
  }
  auto changes = notesOf(WM_NOTIFY, DTN_DATETIMECHANGE);
  // Of the twelve keys, five are Right and only move the selection; the seven Up and Down keys
  // each change a value.
  EXPECT_EQ(changes.size(), 7u);  // one per change, none for moving between fields
  EXPECT_EQ(changes.back().as<NMDATETIMECHANGE>().st.wMinute, 0);

  // Digits type the selected field; Left goes back to the day.
  key(VK_LEFT);
  key(VK_LEFT);
  SendMessageA(dt, WM_CHAR, '0', 0);
  SendMessageA(dt, WM_CHAR, '5', 0);
  EXPECT_EQ(look(dt), "2025-12-05 00:00");
  SendMessageA(dt, WM_CHAR, '9', 0);
  SendMessageA(dt, WM_CHAR, '9', 0);  // 99 is no day: starts again from 9
  EXPECT_EQ(look(dt), "2025-12-09 00:00");

  POINT p = screen(dt, 20, 12);
  // One notch upwards raises the selected field, the day, from 9 to 10.
  wheel(p.x, p.y, WHEEL_DELTA);
  pump();
  EXPECT_EQ(look(dt), "2025-12-10 00:00");

  // Home goes back to the first field, the year.
  key(VK_RIGHT);
  key(VK_HOME);
  key(VK_UP);
  EXPECT_EQ(look(dt), "2026-12-10 00:00");
}

}  // namespace

}  // namespace updown_datetime_test
