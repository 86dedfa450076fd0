// The query dialog: the order of its rows, what a selected row asks of the
// main window, the range presets, and runs from start to end.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ITime.h"
#include "program_base/AppVersion.h"
#include "query/QueryDlg.h"
#include "query/QueryStrings.h"
#include "searchcore/FakeSearchCore.h"
#include "searchcore/Transaction.h"
#include "query/tests/textin_block.h"
#include "tests/support/resource_home.h"
#include "tests/support/test_home.h"
#include "desktop/desktop.h"
#include "win32/user.h"

namespace query_dialog_test {

namespace {

using searchcore::FakeSearchCore;
using searchcore::OSDData;

// Turns calendar fields into a time through IDateTime, the class the tests also read days and
// years back with, so expected times and checked times share one idea of local time.
time_t At(int y, int mo, int d, int h, int mi, int s) { return IDateTime(y, mo, d, h, mi, s).GetTime(); }

// The parts of a queued message that the tests compare. Window handle, cursor and queue time are
// dropped because they say nothing about what the dialog asked for.
struct Posted {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Runs a real dialog against a real main window and a fake search core. Requests reach main_ as
// posted messages that Drain reads, message boxes are answered by a script and read with Boxes,
// and the rows are read through Rows. Tests drive the dialog with sent messages, so a handler has
// finished by the time Press or Select returns.
class QueryDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    g_appVersion.m_bTextIn = true;
    g_appVersion.m_nCameraCount = 16;
    ASSERT_TRUE(main_.CreateEx(0, AfxRegisterWndClass(0), "main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 700),
                               nullptr, 0));
    // The fake core takes the main window's handle, so it can be built no earlier than here, after
    // CreateEx. That is why core_ is a pointer and not a plain member.
    core_ = std::make_unique<FakeSearchCore>(main_.m_hWnd);
    g_pSearchCore = core_.get();
    vistrel::win32::clearMessageBoxes();
    // The script reads answer_ afresh for every box, so a test can change its reply halfway
    // through, as the event run does with IDCANCEL and then IDYES.
    vistrel::win32::setMessageBoxScript([this](const vistrel::win32::MessageBoxRecord&) { return answer_; });
    // The dialog keeps the address and not the value, so a test that flips shown_ later changes
    // what the open dialog sees.
    dlg_.m_pImageShown = &shown_;
  }
  // The dialog goes before the main window it was created under. The script captures this fixture
  // and g_pSearchCore points into it, so both are cleared while the fixture still exists, or the
  // next test would find them dangling.
  void TearDown() override {
    dlg_.DestroyWindow();
    main_.DestroyWindow();
    vistrel::win32::setMessageBoxScript(nullptr);
    g_pSearchCore = nullptr;
    vistrel::win32::destroyThreadWindows();
  }
  // Start and end are the same moment, and they are set before Create, so the dialog comes up on
  // that day. Tests that need a real range call SetTimes again afterwards.
  void Open(time_t time) {
    dlg_.SetTimes(time, time);
    ASSERT_TRUE(dlg_.Create(CQueryDlg::IDD, &main_));
  }
  // Removes the main window's messages from WM_USER to WM_USER + 100, both included, in the order
  // they were posted. Tests also call it for its side effect: a first Drain throws away what
  // opening the dialog posted, so that later counts are exact.
  std::vector<Posted> Drain() {
    std::vector<Posted> out;
    MSG m;
    while (PeekMessageA(&m, main_.m_hWnd, WM_USER, WM_USER + 100, PM_REMOVE))
      out.push_back({m.message, m.wParam, m.lParam});
    return out;
  }
  // Reading also empties the record, so each call returns the boxes shown since the previous one
  // and an unexpected box fails the next comparison.
  std::vector<std::string> Boxes() {
    std::vector<std::string> texts;
    for (const auto& b : vistrel::win32::messageBoxes()) texts.push_back(b.text);
    vistrel::win32::clearMessageBoxes();
    return texts;
  }
  // Sends the list's change notification by hand instead of selecting in the control. The old
  // state stays zero and the new one is LVIS_SELECTED, which makes it a row that has just become
  // selected.
  void Select(int item) {
    NMLISTVIEW note = {};
    note.hdr.hwndFrom = dlg_.m_list.m_hWnd;
    note.hdr.idFrom = 0x1011;
    note.hdr.code = LVN_ITEMCHANGED;
    note.iItem = item;
    note.uNewState = LVIS_SELECTED;
    dlg_.SendMessage(WM_NOTIFY, 0x1011, reinterpret_cast<LPARAM>(&note));
  }
  // Sends the click's command without touching the button's check mark. For radio buttons the
  // tests therefore call CheckRadioButton first.
  void Press(int id) { dlg_.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  // Reads time and frame word from the dialog's own result list, not from the list control. Tests
  // of the visible text ask m_list directly.
  std::vector<std::pair<int32_t, uint32_t>> Rows() const {
    std::vector<std::pair<int32_t, uint32_t>> rows;
    for (POSITION pos = dlg_.Results().GetHeadPosition(); pos;) {
      const auto& r = dlg_.Results().GetNext(pos);
      rows.push_back({r.time, r.frame});
    }
    return rows;
  }

  // Home and resources are declared ahead of the windows, so they are constructed first and
  // destroyed after the dialog that relies on them.
  vistrel::test::TempHome home_;
  vistrel::test::ResourceLibrary res_;
  CWnd main_;
  std::unique_ptr<FakeSearchCore> core_;
  CQueryDlg dlg_;
  bool shown_ = true;
  int answer_ = IDYES;
};

}  // namespace

// The third call repeats time t + 5 and frame 8, so the row gets sequence 1 in the high word of
// its frame: (1 << 16) | 8 = 65544. That is larger than 8, which puts the repeat behind the row it
// repeats, while frame 4 of the same second goes in front of both.
TEST_F(QueryDialog, TextInRowsGoInOrderOfTimeAndFrameAndTheLabelCountsThem) {
  const time_t t = At(2026, 3, 4, 10, 0, 0);
  Open(t);
  dlg_.m_nHitKind = CQueryDlg::kTextInKind;
  EXPECT_TRUE(dlg_.AddResult(0, t + 5, 8));
  EXPECT_TRUE(dlg_.AddResult(0, t + 3, 4));
  EXPECT_TRUE(dlg_.AddResult(0, t + 5, 8));
  EXPECT_TRUE(dlg_.AddResult(0, t + 5, 4));
  const std::vector<std::pair<int32_t, uint32_t>> expected = {
      {t + 3, 4}, {t + 5, 4}, {t + 5, 8}, {t + 5, (1u << 16) | 8}};
  EXPECT_EQ(Rows(), expected);
  EXPECT_TRUE(dlg_.AddResult(2, t + 1, 0));  // earlier than every row: row 0 everywhere
  EXPECT_EQ(Rows().front(), std::make_pair(static_cast<int32_t>(t + 1), 0u));
  ITime first(t + 1);
  CString date, clock;
  first.PrintDate(date, -1);
  first.PrintTime(clock, -1);
  EXPECT_EQ(dlg_.m_list.GetItemText(0, 1), date + " " + clock);
  // Camera numbers are stored from zero and shown from one, padded to two places: camera 2 reads "
  // 3".
  EXPECT_EQ(dlg_.m_list.GetItemText(0, 0), " 3");
  EXPECT_EQ(dlg_.m_list.GetItemText(0, 2), "");
  CString label;
  dlg_.GetDlgItemText(0x1010, label);
  EXPECT_EQ(label, QueryString(0x103f) + " (5)");

  // Picture hits are appended whatever their time; their kind names the events.
  dlg_.m_nHitKind = 0x30;
  // Time t is earlier than all five rows, yet the row lands at index 5, the end. Kind 0x30 joins
  // two event names with a slash.
  EXPECT_TRUE(dlg_.AddResult(1, t, 0));
  EXPECT_EQ(Rows().back().first, t);
  EXPECT_EQ(dlg_.m_list.GetItemText(5, 2), QueryString(0x1359) + "/" + QueryString(0x135a));
}

// The limit is 1000 rows. The row after that is refused with one message box, and the result list
// and the list control both stay at 1000, so their indexes keep matching.
TEST_F(QueryDialog, TheListHoldsAThousandRows) {
  const time_t t = At(2026, 3, 4, 10, 0, 0);
  Open(t);
  dlg_.m_nHitKind = 1;
  dlg_.m_bFindAll = true;
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(dlg_.AddResult(0, t + i, 0));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(dlg_.AddResult(0, t + 1000, 0));
  EXPECT_EQ(Boxes(), std::vector<std::string>{std::string(QueryString(0x106c))});
  EXPECT_EQ(dlg_.Results().GetCount(), 1000);
  EXPECT_EQ(dlg_.m_list.GetItemCount(), 1000);

  // Find next on a full list empties it first.
  dlg_.m_nPage = CQueryDlg::kEventPage;
  dlg_.m_bFindAll = false;
  // The event page is chosen first because the motion page without a marked area stops at its own
  // message box, as RunsAreRefusedWithTheirReasons shows.
  Press(4110);
  EXPECT_EQ(dlg_.Results().GetCount(), 0);
  EXPECT_EQ(dlg_.m_list.GetItemCount(), 0);
}

// Rows 0 to 2 share camera, time and frame 5, so they carry sequences 0, 1 and 2. Row 3 is a
// picture hit 86400 seconds earlier, on 3 March, and so lies outside the reference day.
TEST_F(QueryDialog, ASelectedRowPlaysOnItsDayOrGoesToItsDay) {
  const time_t t = At(2026, 3, 4, 10, 0, 0);
  Open(t);
  dlg_.m_nHitKind = CQueryDlg::kTextInKind;
  dlg_.AddResult(3, t, 5);
  dlg_.AddResult(3, t, 5);
  dlg_.AddResult(3, t, 5);  // frame word 2 << 16 | 5
  dlg_.m_nHitKind = 1;
  dlg_.AddResult(1, t - 86400, 0);
  Drain();

  Select(2);
  auto posted = Drain();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, WM_QUERY_PLAY_RESULT);
  // The low word is camera 3, the high word is the frame code plus 1000. Sequence 2 and frame 5
  // give 2 * 2048 + 5 = 4101, so the high word is 5101.
  EXPECT_EQ(posted[0].wParam, ((2u * 2048 + 5 + 1000) << 16) | 3u);
  EXPECT_EQ(posted[0].lParam, static_cast<LPARAM>(t));
  EXPECT_TRUE(dlg_.m_bShowTransaction);
  EXPECT_EQ(core_->countOf("BeginQueryImage"), 1);

  Select(3);  // the first row's picture is still awaited: nothing asked
  // While one picture is awaited a new selection still moves the getters and the show flags, but
  // posts no request. The second Select(3) below succeeds because the picture has arrived by then.
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(dlg_.GetSelectedCamera(), 1);
  EXPECT_FALSE(dlg_.m_bShowTransaction);
  EXPECT_TRUE(dlg_.m_bShowPicture);

  std::vector<BYTE> rgb(8 * 8 * 3, 90);
  // The delivered picture carries the newly selected row's camera and time. It ends the wait, and
  // its last argument, 44, comes back through GetSelectedExtra.
  dlg_.SetQueryImage(1, rgb.data(), 8, 8, t - 86400, 44);
  EXPECT_FALSE(dlg_.m_bImageRequest);
  EXPECT_EQ(dlg_.GetSelectedExtra(), 44);
  Select(3);
  posted = Drain();
  ASSERT_EQ(posted.size(), 1u);
  // A row of another day asks the main window to go to its position instead of playing it, and the
  // dialog's reference day moves along to 3 March.
  EXPECT_EQ(posted[0].message, WM_GOTO_POSITION);
  EXPECT_EQ(posted[0].wParam, 8u);
  EXPECT_EQ(dlg_.m_referenceDay.GetDay(), IDateTime(static_cast<__time32_t>(t - 86400)).GetDay());

  // No selection: the getters' none values.
  NMLISTVIEW none = {};
  // The new state is left at zero, so although iItem names row 0 this reports a row that is not
  // selected. Time and camera then answer -1, but the frame answers 0.
  none.hdr.code = LVN_ITEMCHANGED;
  none.hdr.idFrom = 0x1011;
  none.iItem = 0;
  dlg_.SendMessage(WM_NOTIFY, 0x1011, reinterpret_cast<LPARAM>(&none));
  EXPECT_EQ(dlg_.GetSelectedCamera(), -1);
  EXPECT_EQ(dlg_.GetSelectedTime(), -1);
  EXPECT_EQ(dlg_.GetSelectedFrame(), 0);
}

// The row's frame word keeps the sequence in its high 16 bits, and the code packs both into one
// smaller number. (2 << 16) | 5 becomes 4101 and 1 << 16 becomes 2048, while a frame with sequence
// 0 passes through unchanged.
TEST(QueryFrameCode, TheSequenceCountsInUnitsOf2048) {
  struct Case {
    uint32_t frame;
    uint32_t code;
  };
  for (const Case c : {Case{5, 5}, Case{(2u << 16) | 5, 2 * 2048 + 5}, Case{(1u << 16), 2048}, Case{996, 996}}) {
    CQueryDlg::QueryData row = {0, 0, CQueryDlg::kTextInKind, c.frame, -1};
    EXPECT_EQ(CQueryDlg::FrameCode(row), c.code) << c.frame;
  }
}

TEST_F(QueryDialog, RangePresetsCountBackFromTheReferenceDay) {
  const time_t sunday = At(2026, 3, 8, 15, 30, 0);  // a Sunday
  Open(sunday);
  struct Case {
    int radio;
    time_t start;
  };
  // With Sunday 8 March as reference, 2252 goes back to the week's Sunday, here the same day, 2251
  // to the first of the month, 2253 one day back and 2254 to the day's own midnight. All four end
  // at 23:59:59 of the reference day.
  const Case cases[] = {{2252, At(2026, 3, 8, 0, 0, 0)},
                        {2251, At(2026, 3, 1, 0, 0, 0)},
                        {2253, At(2026, 3, 7, 0, 0, 0)},
                        {2254, At(2026, 3, 8, 0, 0, 0)}};
  for (const Case& c : cases) {
    dlg_.CheckRadioButton(2250, 2254, c.radio);
    dlg_.SendMessage(WM_COMMAND, MAKEWPARAM(c.radio, BN_CLICKED), 0);
    EXPECT_EQ(dlg_.m_startTime.GetTime(), c.start) << c.radio;
    EXPECT_EQ(dlg_.m_endTime.GetTime(), At(2026, 3, 8, 23, 59, 59)) << c.radio;
    EXPECT_FALSE(dlg_.GetDlgItem(4702)->IsWindowEnabled());
  }
  // A new reference day, the first of a month, tells the two presets apart: the month starts on 1
  // April itself, while the week reaches three days back over the month's end.
  dlg_.SetTimes(At(2026, 4, 1, 9, 0, 0), At(2026, 4, 1, 9, 0, 0));
  dlg_.CheckRadioButton(2250, 2254, 2251);
  dlg_.SendMessage(WM_COMMAND, MAKEWPARAM(2251, BN_CLICKED), 0);
  EXPECT_EQ(dlg_.m_startTime.GetTime(), At(2026, 4, 1, 0, 0, 0));
  dlg_.CheckRadioButton(2250, 2254, 2252);
  dlg_.SendMessage(WM_COMMAND, MAKEWPARAM(2252, BN_CLICKED), 0);
  EXPECT_EQ(dlg_.m_startTime.GetTime(), At(2026, 3, 29, 0, 0, 0));  // Wednesday: back to Sunday

  // Custom: the pickers; a year outside 1971..2037 springs back.
  dlg_.CheckRadioButton(2250, 2254, 2250);
  dlg_.SendMessage(WM_COMMAND, MAKEWPARAM(2250, BN_CLICKED), 0);
  EXPECT_TRUE(dlg_.GetDlgItem(4702)->IsWindowEnabled());
  const time_t before = dlg_.m_startTime.GetTime();
  auto* picker = static_cast<CDateTimeCtrl*>(dlg_.GetDlgItem(4702));
  // These are the nearest years on either side of the accepted range. The start time must stay as
  // it was, and the picker must show 2026 again so that the two agree.
  for (int year : {1970, 2038}) {
    picker->SetTime(COleDateTime(year, 5, 5, 0, 0, 0));
    // The notification is a bare NMHDR without the date fields of a full DTN_DATETIMECHANGE
    // structure, so the handler has to take the new date from the control. SetTime before it
    // supplies that date.
    NMHDR note = {picker->m_hWnd, 4702, DTN_DATETIMECHANGE};
    dlg_.SendMessage(WM_NOTIFY, 4702, reinterpret_cast<LPARAM>(&note));
    EXPECT_EQ(dlg_.m_startTime.GetTime(), before) << year;
    COleDateTime shown;
    picker->GetTime(shown);
    EXPECT_EQ(shown.GetYear(), 2026) << year;
  }
  picker->SetTime(COleDateTime(2025, 5, 5, 0, 0, 0));
  NMHDR note = {picker->m_hWnd, 4702, DTN_DATETIMECHANGE};
  dlg_.SendMessage(WM_NOTIFY, 4702, reinterpret_cast<LPARAM>(&note));
  EXPECT_EQ(IDateTime(static_cast<__time32_t>(dlg_.m_startTime.GetTime())).GetYear(), 2025);
}

// The range's pickers write the date and the time of day in the styles of
// the time-format library, as the main window's clock and lists do, not in
// the machine's own short date and 12-hour clock.
TEST_F(QueryDialog, ThePickersWriteTimesAsTheMainWindowDoes) {
  Open(At(2026, 12, 7, 21, 0, 11));
  // Reads the window text, which is what the user sees, and not the picker's time value, which
  // would be the same in any style.
  auto text = [&](int id) {
    CString t;
    dlg_.GetDlgItem(id)->GetWindowText(t);
    return std::string(t.GetString());
  };
  ITime shown(At(2026, 12, 7, 21, 0, 11));
  CString date, clock;
  shown.PrintDate(date, -1);
  shown.PrintTime(clock, -1);
  EXPECT_EQ(text(4702), date.GetString());
  EXPECT_EQ(text(4105), clock.GetString());
  // The fixed strings pin the style itself: the comparison above would still hold if library and
  // pickers changed together. Hour 21 excludes a 12-hour clock and day 7 shows the leading zero.
  EXPECT_EQ(text(4702), "2026-12-07");
  EXPECT_EQ(text(4105), "21:00:11");
}

// Follows one event search through its states: started, hits taken, ended, pressed again without a
// change, pressed again after one, and cancelled. Each part relies on the state the previous part
// left behind.
TEST_F(QueryDialog, AnEventRunStartsWithoutDecodingEndsOnceAndAsksAfterAChange) {
  const time_t t = At(2026, 3, 4, 10, 0, 0);
  dlg_.m_nPage = CQueryDlg::kEventPage;
  dlg_.m_nCamera = 5;
  Open(t);
  dlg_.SetTimes(t - 100, t + 100);
  dlg_.m_position = IDateTime(static_cast<__time32_t>(t - 100));
  Drain();
  dlg_.CheckDlgButton(0x8d4, 0);  // keep the list: a cleared list counts as a change
  Press(4109);  // find all
  auto posted = Drain();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, WM_QUERY_START);
  // The start request carries the camera in the high word, here 5, and the time to start from in
  // lParam.
  EXPECT_EQ(posted[0].wParam, (5u << 16) | 1u);
  EXPECT_EQ(posted[0].lParam, static_cast<LPARAM>(t - 100));
  EXPECT_EQ(core_->callsTo("setDecode").size(), 1u);
  EXPECT_EQ(core_->callsTo("setDecode")[0].ints, std::vector<long long>{0});
  EXPECT_TRUE(dlg_.m_bRunning);
  EXPECT_EQ(dlg_.m_nStartMessage, WM_QUERY_STEP);

  OSDData motion;
  motion.status = searchcore::kOsdStatusM;
  // AddImageQueryHit adds no row itself. It decides whether the picture counts and leaves the kind
  // in m_nHitKind, from which the following AddResult takes it. Without that AddResult there would
  // be no row at t to refuse the next hit in the same second.
  ASSERT_TRUE(dlg_.AddImageQueryHit(t, nullptr, 0, 0, &motion));
  EXPECT_EQ(dlg_.m_nHitKind, 0x10);
  ASSERT_TRUE(dlg_.AddResult(5, t, 0));
  OSDData both = motion;
  both.status |= searchcore::kOsdStatusS;
  EXPECT_FALSE(dlg_.AddImageQueryHit(t, nullptr, 0, 0, &both));  // same second: one row
  EXPECT_TRUE(dlg_.AddImageQueryHit(t + 1, nullptr, 0, 0, &both));
  EXPECT_EQ(dlg_.m_nHitKind, 0x30);

  dlg_.SendMessage(WM_QUERY_END, static_cast<WPARAM>(static_cast<uint32_t>(t + 101)), 0);
  // The run is already over, so this second end must neither show another box nor move the
  // position from t + 101 to t + 102.
  dlg_.SendMessage(WM_QUERY_END, static_cast<WPARAM>(static_cast<uint32_t>(t + 102)), 0);  // once only
  EXPECT_EQ(Boxes(), std::vector<std::string>{std::string(QueryString(0x106b))});
  EXPECT_FALSE(dlg_.m_bRunning);
  EXPECT_EQ(dlg_.m_position.GetTime(), t + 101);
  EXPECT_FALSE(dlg_.AddImageQueryHit(t + 2, nullptr, 0, 0, &motion));

  Press(4110);  // nothing changed: only the message
  EXPECT_EQ(Boxes(), std::vector<std::string>{std::string(QueryString(0x106b))});
  EXPECT_TRUE(Drain().empty());

  dlg_.CheckRadioButton(2250, 2254, 2254);
  dlg_.SendMessage(WM_COMMAND, MAKEWPARAM(2254, BN_CLICKED), 0);
  EXPECT_TRUE(dlg_.m_bChanged);
  // A changed range makes the press ask first. After IDCANCEL nothing starts and the change stays
  // noted, so the next press asks again and, answered with IDYES, starts at the preset's midnight.
  answer_ = IDCANCEL;
  Press(4110);
  EXPECT_EQ(Boxes(), std::vector<std::string>{std::string(QueryString(0x1068))});
  EXPECT_TRUE(Drain().empty());
  answer_ = IDYES;
  Press(4110);
  posted = Drain();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, WM_QUERY_START);
  EXPECT_EQ(posted[0].lParam, static_cast<LPARAM>(At(2026, 3, 4, 0, 0, 0)));

  dlg_.SendMessage(WM_USER + 13, 0, 0);  // cancelled from the working window
  EXPECT_TRUE(dlg_.m_bStopRequested);
  EXPECT_FALSE(dlg_.m_bRunning);
  EXPECT_TRUE(dlg_.IsWindowEnabled());
}

// The reasons are tried in a fixed order. The reversed range is reported although the area is
// still missing, and a picture that is not shown stops the press silently although both other
// reasons still hold.
TEST_F(QueryDialog, RunsAreRefusedWithTheirReasons) {
  const time_t t = At(2026, 3, 4, 10, 0, 0);
  Open(t);
  Drain();
  Press(4110);  // the motion page without an area
  EXPECT_EQ(Boxes(), std::vector<std::string>{std::string(QueryString(0x106d))});
  dlg_.SetTimes(t + 10, t);
  Press(4110);
  EXPECT_EQ(Boxes(), std::vector<std::string>{std::string(QueryString(0x1231))});
  shown_ = false;
  Press(4110);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(Drain().empty());
}

// Needs no window, since EarliestAllowed works from the limit fields and the given time. From 30
// March, 1 day back is the midnight of the 29th and 40 days back that of 18 February. In zones
// that change their clocks between those dates, subtracting 86400 seconds per day would miss
// midnight by an hour.
TEST(QueryLimit, TheEarliestTimeIsALocalMidnight) {
  CQueryDlg dlg;
  const time_t now = At(2026, 3, 30, 14, 0, 0);
  time_t earliest = 0;
  dlg.m_bLimitRelative = true;
  dlg.m_nLimitDays = 1;
  ASSERT_TRUE(dlg.EarliestAllowed(now, earliest));
  EXPECT_EQ(earliest, At(2026, 3, 29, 0, 0, 0));
  dlg.m_nLimitDays = 40;
  ASSERT_TRUE(dlg.EarliestAllowed(now, earliest));
  EXPECT_EQ(earliest, At(2026, 2, 18, 0, 0, 0));

  dlg.m_bLimitRelative = false;
  dlg.m_nLimitDate = 20260315;
  ASSERT_TRUE(dlg.EarliestAllowed(now, earliest));
  // An absolute limit is written as year, month and day digits, and the result is one second
  // before that day's midnight.
  EXPECT_EQ(earliest, At(2026, 3, 14, 23, 59, 59));
  // Month 13, 30 February, a year before 1900 and zero are not usable dates, and each makes the
  // function answer false.
  for (int bad : {20261315, 20260230, 18991231, 0}) {
    dlg.m_nLimitDate = bad;
    EXPECT_FALSE(dlg.EarliestAllowed(now, earliest)) << bad;
  }
}

TEST_F(QueryDialog, ATransactionShowsWithRulersAndCaretsInTheDialogsOwnWindow) {
  const time_t t = At(2026, 3, 4, 10, 0, 0);
  Open(t);
  dlg_.m_textInPage.m_conditions.column[1] = 1;
  dlg_.m_textInPage.m_conditions.column[2] = 12;
  dlg_.m_textInPage.m_conditions.column[3] = 80;  // past the ruler: no mark
  const std::vector<std::string> lines = {"COFFEE   2.50", std::string(1500, 'x')};
  TextInBlockFixture block(lines, 0, static_cast<LONG>(t));
  OSDData& osd = block.osd;
  // The transaction's own text-in time differs from the block's time on purpose: the dialog's
  // position must follow textInTime and end at t + 7.
  osd.textInTime = static_cast<LONG>(t + 7);
  // The flag is a one-time request: ShowTransaction clears it after showing the text.
  dlg_.m_bShowTransaction = true;
  dlg_.ShowTransaction(&osd, true);
  EXPECT_FALSE(dlg_.m_bShowTransaction);
  EXPECT_EQ(dlg_.m_position.GetTime(), t + 7);
  ASSERT_TRUE(dlg_.m_textInWnd.GetSafeHwnd());
  EXPECT_TRUE(dlg_.m_textInWnd.IsWindowVisible());
  EXPECT_TRUE(dlg_.m_textInWnd.GetDlgItem(IDCANCEL)->IsWindowVisible());
  // Columns count from one, so 1 and 12 put carets at string indexes 0 and 11. The third column,
  // 80, leaves index 79 blank.
  std::string carets(80, ' ');
  carets[0] = carets[11] = '^';
  // Ruler tens, ruler units and caret line come first, then the text, with each line ended by CR
  // LF. The line of 1500 characters is cut to 1023.
  const std::string expected = std::string("         1         2         3         4         5         6         7         8\r\n") +
                               "12345678901234567890123456789012345678901234567890123456789012345678901234567890\r\n" +
                               carets + "\r\nCOFFEE   2.50\r\n" + std::string(1023, 'x') + "\r\n";
  EXPECT_EQ(std::string(dlg_.m_textInWnd.GetText()), expected);
  CRect window;
  dlg_.m_textInWnd.GetWindowRect(&window);
  EXPECT_EQ(window.Width(), 470);
  EXPECT_EQ(window.Height(), 540);

  dlg_.ShowTransaction(nullptr, true);  // the end of the data: an empty window
  EXPECT_TRUE(dlg_.m_textInWnd.IsEmpty());
}

TEST_F(QueryDialog, TheScreenShowsTheAreaTheRowsAndTheReceipt) {
  namespace dt = vistrel::desktop;
  const time_t t = At(2026, 3, 4, 10, 0, 0);
  g_appVersion.m_bMotionOptions = true;
  Open(t);
  dlg_.ShowWindow(SW_SHOW);
  // Grey 60 is 0x3C, and a tinted pixel gains 100 in one channel, giving 160 or 0xA0. Hence
  // 0x3CA03C for green and 0xA03C3C for red.
  std::vector<BYTE> grey(320 * 240 * 3, 60);
  dlg_.m_view.m_picture.SetData(grey.data(), 320, 240);
  dlg_.m_view.m_bHasPicture = 1;
  for (int r = 5; r <= 10; ++r)
    for (int c = 5; c <= 15; ++c) dlg_.m_motionPage.m_sensor.m_abArea[r][c] = 1;
  // The value 2 marks a cell that changed. Rendering paints it red and lowers it to 1, so it must
  // be set again before another red picture.
  dlg_.m_motionPage.m_sensor.m_abArea[7][7] = 2;
  dlg_.m_view.Render();
  CRect view;
  dlg_.m_view.GetWindowRect(&view);
  auto rgbAt = [](const dt::Surface& s, int x, int y) { return s.pixel(x, y); };
  // Paints whatever is pending. The bound of 1000 messages keeps a window that goes on
  // invalidating itself from hanging the test.
  auto paintAll = [] {
    MSG m;
    for (int i = 0; i < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&m);
  };
  dt::Surface screen;
  dt::desktop().compose(screen);
  // Odd cells of the checkerboard: green inside the area, red once where it changed.
  EXPECT_EQ(rgbAt(screen, view.left + 41, view.top + 40), 0x3CA03Cu);
  // Cells are 8 pixels wide, so the area from column 5 and row 5 starts at (40, 40). That pixel
  // has an even coordinate sum and stays grey, while its neighbour at x = 41 is tinted.
  EXPECT_EQ(rgbAt(screen, view.left + 40, view.top + 40), 0x3C3C3Cu);
  EXPECT_EQ(rgbAt(screen, view.left + 57, view.top + 56), 0xA03C3Cu);
  EXPECT_EQ(rgbAt(screen, view.left + 1, view.top + 0), 0x3C3C3Cu);  // outside the area
  dlg_.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  paintAll();
  dlg_.m_view.Render();  // the pane paints itself; the changed cell is red again for the shot
  dlg_.m_motionPage.m_sensor.m_abArea[7][7] = 2;
  dlg_.m_view.Render();
  // Pictures are saved when shotPath names a file; the checks do not depend on it.
  if (const std::string path = vistrel::test::shotPath("query_area"); !path.empty())
    dt::desktop().saveScreenPng(path);
  dlg_.m_view.Render();
  dt::desktop().compose(screen);
  EXPECT_EQ(rgbAt(screen, view.left + 57, view.top + 56), 0x3CA03Cu);

  dlg_.m_nHitKind = 0x10;
  dlg_.AddResult(0, t + 4, 0);
  dlg_.m_nHitKind = 2;
  dlg_.AddResult(0, t + 9, 0);
  EXPECT_EQ(dlg_.m_list.GetItemCount(), 2);
  dlg_.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  paintAll();
  if (const std::string path = vistrel::test::shotPath("query_dialog_after_run"); !path.empty())
    dt::desktop().saveScreenPng(path);

  TextInBlockFixture block({"RECEIPT 0042", "TOTAL      12.50"}, 0, static_cast<LONG>(t));
  block.osd.textInTime = static_cast<LONG>(t);
  // Column 12 puts the caret at index 11, right above the 1 of 12.50 in the TOTAL line.
  dlg_.m_textInPage.m_conditions.column[1] = 12;
  dlg_.ShowTransaction(&block.osd, true);
  EXPECT_TRUE(dlg_.m_textInWnd.IsWindowVisible());
  dlg_.m_textInWnd.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  paintAll();
  if (const std::string path = vistrel::test::shotPath("query_floating_window"); !path.empty())
    dt::desktop().saveScreenPng(path);
}

}  // namespace query_dialog_test
