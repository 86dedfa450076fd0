/*
 * Tests the time table panel as a real child window, with input injected at screen positions and a
 * clock that the tests advance themselves. The fixture points g_pSearchCore and g_pPanelHost at
 * fakes, sets the global edition flags and layout, and then Make builds a CTimeTable over a
 * prepared day map. Results are read from the panel's members, from messages that reached the
 * parent and from the calls the fake core recorded. A second fixture puts CTimeTableDlg between
 * the panel and the parent, to check what it relays and how it is dragged.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "controls/PanelHost.h"
#include "controls/TimeTable.h"
#include "controls_support.h"
#include "display/Views.h"
#include "fake_panel_host.h"
#include "time_table_layout.h"
#include "searchcore/FakeSearchCore.h"

namespace time_table_test {

using namespace controls_test;
using vistrel::desktop::InputEvent;

namespace {

// With the audio row this makes 9 rows in the camera list. Four fit in the list's height, so the
// last possible top row is 5.
constexpr int kCameras = 8;
using controls_test::kRowH;
using controls_test::kWidth;
using controls_test::PanelLayout;

using FakeHost = controls_test::FakePanelHost;

// Holds the globals' old values along with the fakes, so that each test can change the edition or
// the zoom freely. Tests that need other flags set them before the panel is created.
class TimeTableTest : public ControlsTest {
 protected:
  void SetUp() override {
    const auto button = SolidBitmap(20, 20, RGB(40, 40, 160));
    Resources({NamedBitmap("UP_U", button), NamedBitmap("DOWN_U", button), NamedBitmap("LEFT_U", button),
               NamedBitmap("RIGHT_U", button), NamedBitmap("TIME_SLIDER_U", SolidBitmap(10, 16, RGB(0, 120, 60))),
               NamedBitmap("CamItem_U", SolidBitmap(100, kRowH, RGB(20, 30, 120))),
               NamedBitmap("CamItem_D", SolidBitmap(100, kRowH, RGB(120, 30, 20))),
               NamedBitmap("GOTOCAM01_U", button), NamedBitmap("GOTOCAM05_U", button),
               NamedBitmap("GOTOCAM09_U", button), NamedBitmap("GOTOCAM13_U", button),
               NamedBitmap("GOTOCAM17_U", button), NamedBitmap("GOTOCAM21_U", button),
               NamedBitmap("GOTOCAM25_U", button), NamedBitmap("GOTOCAM29_U", button),
               StringEntry(9004, "Audio")});
    FakeTime();  // timers and double clicks follow the test's clock throughout
    saved_ = g_appVersion;
    std::memcpy(savedLayout_, g_layoutMetrics, sizeof g_layoutMetrics);
    savedZoom_ = g_zoomLevel;
    // Comes before PanelLayout, which writes just the entries it lists and must have the last word
    // on them.
    SelectLayout(0);
    PanelLayout();
    g_appVersion.m_nCameraCount = kCameras;
    g_appVersion.m_bAudio = true;
    g_appVersion.m_bTimeCursor = true;
    ASSERT_TRUE(parent.Make(50, 50, 800, 300, "Vistrel"));
    parent.watched = {WM_CAMERA_SELECTED, WM_SOLO_CAMERA};
    // The fake core is given the parent's window, so the parent has to exist first.
    core = std::make_unique<searchcore::FakeSearchCore>(parent.m_hWnd);
    g_pSearchCore = core.get();
    g_pPanelHost = &host;
  }
  void TearDown() override {
    // The panel is destroyed while the core and the host are still set. The globals are cleared
    // afterwards, before the fixture's own members go away.
    table.reset();
    g_pSearchCore = nullptr;
    g_pPanelHost = nullptr;
    g_appVersion = saved_;
    std::memcpy(g_layoutMetrics, savedLayout_, sizeof g_layoutMetrics);
    g_zoomLevel = savedZoom_;
    ControlsTest::TearDown();
  }
  // Makes the panel with recordings on rows 0-7 except `unrecorded`.
  void Make(std::initializer_list<int> unrecorded = {}) {
    // Byte 600 of a row is 10:00, the time Make later shows. The map must be filled before
    // UpdateRecordedCameras reads it.
    for (int k = 0; k < kCameras; ++k) core->m_dayMap[1440 * k + 600] = 1;
    for (int k : unrecorded) core->m_dayMap[1440 * k + 600] = 0;
    table = std::make_unique<CTimeTable>();
    ASSERT_TRUE(table->Create(CRect(10, 10, 730, 190), &parent, 80));
    table->UpdateRecordedCameras();
    // Minute 600 lies at the right edge of the 600 visible pixels, so this call scrolls the day to
    // offset 300. Column checks in the tests build on that offset.
    table->SetDate(IDateTime(2024, 3, 9, 10, 0, 0));
    Pump();
  }
  // Takes client coordinates of h. The queue is pumped between press and release, so the control
  // handles the press before the button goes up.
  void ClickAt(HWND h, int x, int y) {
    POINT p{x, y};
    ClientToScreen(h, &p);
    Inject(InputEvent::MouseMove, p.x, p.y);
    Inject(InputEvent::ButtonDown, p.x, p.y);
    Pump();
    Inject(InputEvent::ButtonUp, p.x, p.y);
    Pump();
    FakeTime().advance(2000);  // the next click is no double click
  }
  // The row must be in view, as the position is worked out from the list's top row. With top 5,
  // row 8 is clicked at (8 - 5) * 20 + 10 = 70.
  void ClickRow(int row) {
    const int top = table->m_camList.GetTopIndex();
    ClickAt(table->m_camList.m_hWnd, 50, (row - top) * kRowH + kRowH / 2);
  }
  // The wParams of one message in order of arrival. What it can find is limited to the messages
  // named in parent.watched.
  std::vector<WPARAM> Sent(UINT message) const {
    std::vector<WPARAM> out;
    for (const auto& g : parent.got)
      if (g.message == message) out.push_back(g.wParam);
    return out;
  }
  // Counts play requests since the core's call list was last cleared.
  int Plays() const { return core->countOf("SetPlaybackMode"); }

  CAppVersion saved_;
  int32_t savedLayout_[kLayoutEntryCount] = {};
  int savedZoom_ = 0;
  // Members are destroyed in reverse order, so the panel goes before the core and the host, and
  // the parent window goes last.
  HostWnd parent;
  FakeHost host;
  std::unique_ptr<searchcore::FakeSearchCore> core;
  std::unique_ptr<CTimeTable> table;
};

TEST_F(TimeTableTest, ChildrenAndScaleAtCreation) {
  Make();
  EXPECT_EQ(table->m_scale.Range(), 1440);
  // The shown day's 10:00 lay beyond the visible width: it is centred.
  EXPECT_EQ(table->m_scale.Offset(), 600 - kWidth / 2);
  EXPECT_EQ(table->m_slider.GetPos(), 600 - kWidth / 2);
  EXPECT_EQ(table->m_camList.GetCount(), kCameras + 1);
  // The record list has one row more than the camera list.
  EXPECT_EQ(table->m_recList.GetCount(), kCameras + 2);
  // Holding UP repeats every 500 ms, while holding LEFT repeats as fast as a 1 ms interval allows.
  EXPECT_EQ(table->m_btnUp.m_nRepeatInterval, 500);
  EXPECT_EQ(table->m_btnLeft.m_nRepeatInterval, 1);
  CRect rec;
  table->m_recList.GetWindowRect(&rec);
  // The bottom entry in the layout is 79 below the top one, yet the list must be 80 high to show
  // four whole rows.
  EXPECT_EQ(rec.Height(), 4 * kRowH);
  // No group buttons in this edition.
  EXPECT_EQ(table->m_btnGroup[0].m_hWnd, nullptr);
}

TEST_F(TimeTableTest, CameraRowsClickedRefusedAndChosen) {
  Make({1});
  const IDateTime cursor(2024, 3, 9, 10, 0, 0);

  // A row without recordings while nothing is selected: back to no row,
  // and nothing is chosen or played.
  ClickRow(1);
  EXPECT_EQ(table->m_camList.GetCurSel(), -1);
  EXPECT_TRUE(Sent(WM_CAMERA_SELECTED).empty());
  EXPECT_EQ(Plays(), 0);

  ClickRow(3);
  EXPECT_EQ(table->m_recList.GetCurSel(), 3);
  EXPECT_EQ(Sent(WM_CAMERA_SELECTED), (std::vector<WPARAM>{3}));
  ASSERT_EQ(Plays(), 1);
  // The first number is the mode, the second the cursor's time and the third the argument set with
  // SetPlayArgument, 0 by default.
  EXPECT_EQ(core->callsTo("SetPlaybackMode")[0].ints,
            (std::vector<long long>{10, cursor.GetTime(), 0, 1, 0}));
  ASSERT_EQ(host.hostStates.size(), 1u);
  EXPECT_EQ(host.hostStates[0], std::make_pair(12, static_cast<unsigned>(cursor.GetTime())));

  // The refused row and the audio row return to row 3, which is told again
  // and played again.
  for (int refused : {1, kCameras}) {
    // The audio row is number 8 and lies below the four visible rows. Both lists are scrolled to 5
    // so that ClickRow can hit it.
    if (refused == kCameras) {
      table->m_camList.SetTopIndex(5);
      table->m_recList.SetTopIndex(5);
    }
    ClickRow(refused);
    EXPECT_EQ(table->m_camList.GetCurSel(), 3) << refused;
    EXPECT_EQ(table->m_recList.GetCurSel(), 3) << refused;
  }
  // Two refused clicks add two more reports of row 3, each with its own play request.
  EXPECT_EQ(Sent(WM_CAMERA_SELECTED), (std::vector<WPARAM>{3, 3, 3}));
  EXPECT_EQ(Plays(), 3);

  // While the core plays the choice is told but nothing is played.
  core->SetPlaying(true);
  table->SelectCamera(2);
  EXPECT_EQ(Sent(WM_CAMERA_SELECTED).back(), 2u);
  EXPECT_EQ(Plays(), 3);
}

TEST_F(TimeTableTest, SoloCameraOnAndOff) {
  Make();
  // Solo needs a custom tile map, so the host reports one before the row is chosen a second time.
  host.customMap = true;
  ClickRow(2);
  ASSERT_EQ(table->m_recList.GetCurSel(), 2);
  // ClickRow selected row 2 already. Choosing it again turns solo on, and once more turns it off;
  // panel and camera list must agree both times.
  table->SelectCamera(2);
  EXPECT_EQ(table->m_nSoloCamera, 2);
  EXPECT_EQ(table->m_camList.m_soloCamera, 2);
  table->SelectCamera(2);
  EXPECT_EQ(table->m_nSoloCamera, -1);
  EXPECT_EQ(table->m_camList.m_soloCamera, -1);
  // Switching solo off is reported as -1, which arrives as an unsigned WPARAM and therefore needs
  // the cast.
  EXPECT_EQ(Sent(WM_SOLO_CAMERA), (std::vector<WPARAM>{2, static_cast<WPARAM>(-1)}));

  // Another row clears the solo camera without telling the parent; while
  // the core plays, or without a tile map, the selected row again does
  // nothing.
  table->SelectCamera(2);
  ClickRow(1);
  EXPECT_EQ(table->m_nSoloCamera, -1);
  // The three messages are 2, -1 and the 2 from switching solo on again. The move to row 1 adds
  // none.
  EXPECT_EQ(Sent(WM_SOLO_CAMERA).size(), 3u);
  core->SetPlaying(true);
  table->SelectCamera(1);
  core->SetPlaying(false);
  host.customMap = false;
  table->SelectCamera(1);
  EXPECT_EQ(Sent(WM_SOLO_CAMERA).size(), 3u);
  EXPECT_EQ(table->m_nSoloCamera, -1);
}

TEST_F(TimeTableTest, RowButtonsScrollBothLists) {
  Make();
  // Both top rows are compared as a pair because the two lists must scroll together, or names and
  // recordings would no longer line up.
  auto tops = [&] { return std::make_pair(table->m_camList.GetTopIndex(), table->m_recList.GetTopIndex()); };
  const HWND down = table->m_btnDown.m_hWnd, up = table->m_btnUp.m_hWnd;
  // A click: one row. DOWN stops at the last top row (8 cameras + audio: 5).
  for (int i = 0; i < 7; ++i) ClickAt(down, 5, 5);
  EXPECT_EQ(tops(), std::make_pair(5, 5));
  ClickAt(up, 5, 5);
  EXPECT_EQ(tops(), std::make_pair(4, 4));

  // The held flag must be down again after the release, or a later timer tick could go on
  // scrolling.
  EXPECT_FALSE(table->m_bRowHeld);
}

TEST_F(TimeTableTest, UpHeldThreeRepeatsScrollsFourRows) {
  // Sixteen cameras give room to start at row 8. The count has to be set before Make creates the
  // lists.
  g_appVersion.m_nCameraCount = 16;
  Make();
  table->SendMessage(WM_COMMAND, CTimeTable::kIdFirstGroup + 2, 0);  // cameras 9-12
  Pump();
  ASSERT_EQ(table->m_camList.GetTopIndex(), 8);
  POINT p{5, 5};
  ClientToScreen(table->m_btnUp.m_hWnd, &p);
  Inject(InputEvent::MouseMove, p.x, p.y);
  Inject(InputEvent::ButtonDown, p.x, p.y);
  Pump();
  // Time moves one interval at a time with a pump after each, because pending timer messages of
  // one timer are merged and a single jump of 1500 ms could count as one repeat. The press scrolls
  // one row and the repeats three, from 8 to 4.
  for (int i = 0; i < 3; ++i) {
    FakeTime().advance(500);
    Pump();
  }
  Inject(InputEvent::ButtonUp, p.x, p.y);
  Pump();
  EXPECT_EQ(table->m_camList.GetTopIndex(), 4);
  EXPECT_EQ(table->m_recList.GetTopIndex(), 4);
}

TEST_F(TimeTableTest, WheelOverTheListsScrollsRows) {
  Make();
  CRect cam, clock;
  table->m_camList.GetWindowRect(&cam);
  table->m_clock.GetWindowRect(&clock);
  // The wheel distance goes in the high word, and the cast to WORD keeps the bits of a negative
  // value. The position is in screen coordinates and decides which child the wheel is over.
  auto wheel = [&](const CRect& over, short delta) {
    table->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)),
                       MAKELPARAM(over.CenterPoint().x, over.CenterPoint().y));
    Pump();
  };
  wheel(cam, -120);
  wheel(cam, -120);
  EXPECT_EQ(table->m_recList.GetTopIndex(), 2);
  wheel(cam, 120);
  EXPECT_EQ(table->m_recList.GetTopIndex(), 1);
  wheel(clock, -120);  // over the clock: nothing
  EXPECT_EQ(table->m_camList.GetTopIndex(), 1);
}

TEST_F(TimeTableTest, ScrollButtonsAndSliderMoveTheDay) {
  Make();
  // The starting offset is 300. One step is 3 pixels, so RIGHT gives 303 and two LEFTs give 297,
  // with the slider following.
  const int start = table->m_scale.Offset();
  table->SendMessage(WM_COMMAND, CTimeTable::kIdRight, 0);
  EXPECT_EQ(table->m_scale.Offset(), start + 3);
  EXPECT_EQ(table->m_slider.GetPos(), start + 3);
  table->SendMessage(WM_COMMAND, CTimeTable::kIdLeft, 0);
  table->SendMessage(WM_COMMAND, CTimeTable::kIdLeft, 0);
  EXPECT_EQ(table->m_scale.Offset(), start - 3);
  // A slider position from outside the day's range stays inside it.
  struct Case {
    LPARAM pos;
    int offset;
  } cases[] = {{500, 500}, {5000, 1440 - kWidth}, {-7, 0}};
  for (const Case& c : cases) {
    // The answer 1 shows that the panel handled the message. Position 5000 is held at 1440 - 600 =
    // 840 and -7 at 0.
    EXPECT_EQ(table->SendMessage(WM_SLIDER_POS, CTimeTable::kIdSlider, c.pos), 1);
    EXPECT_EQ(table->m_scale.Offset(), c.offset) << c.pos;
  }
}

TEST_F(TimeTableTest, RightClickZoomsAroundTheCursor) {
  // Set before the panel is made, together with zoom level 0, so that the cycle begins at one
  // pixel a minute and the first click leads to 4.
  g_appVersion.m_bHalfHourMarks = true;
  g_zoomLevel = 0;
  Make();
  struct Step {
    int perMinute, range;
  } steps[] = {{4, 5760}, {8, 11520}, {1, 1440}};
  for (const Step& s : steps) {
    POINT p{50, 10};
    ClientToScreen(table->m_recList.m_hWnd, &p);
    Inject(InputEvent::MouseMove, p.x, p.y);
    // The last argument picks the right button; the clicks elsewhere leave it out and use the left
    // one.
    Inject(InputEvent::ButtonDown, p.x, p.y, 1);
    Inject(InputEvent::ButtonUp, p.x, p.y, 1);
    Pump();
    EXPECT_EQ(g_layoutMetrics[layout::kPixelsPerMinute], s.perMinute);
    // At 4 pixels a minute 10:00 lies at 2400, so the offset must be 2100 to bring it to column
    // 300. At 8 it lies at 4800 and the offset is 4500.
    EXPECT_EQ(table->m_scale.Range(), s.range);
    // 10:00 sits in the middle of the visible width, the slider at the offset.
    EXPECT_EQ(table->TimeToX(table->m_cursorTime), kWidth / 2) << s.perMinute;
    EXPECT_EQ(table->m_slider.GetPos(), table->m_scale.Offset());
  }
}

TEST_F(TimeTableTest, OnlyTheSelectedCameraIsDeliveredOutsideTheOneTileMode) {
  Make();
  CMultiView view;
  // The host points at a local object, so the pointer is taken back at the end of the test; the
  // panel lives on until TearDown.
  host.multiView = &view;
  for (int mode : {0, 2}) {
    view.m_nScreenMode = mode;
    // Without this the second pass would also count the calls of the first.
    core->clearCalls();
    // The two passes choose different cameras, because choosing the selected row again is not a
    // new selection and would not play.
    table->SelectCamera(mode == 0 ? 2 : 3);
    // In mode 2 the delivery of all eight cameras is switched off and then camera 3 alone is
    // switched on. In mode 0 neither call is made.
    EXPECT_EQ(core->countOf("VisibleOffCam"), mode == 0 ? 0 : kCameras) << mode;
    const auto on = core->callsTo("VisibleOnCam");
    if (mode == 0) {
      EXPECT_TRUE(on.empty());
    } else {
      ASSERT_EQ(on.size(), 1u);
      EXPECT_EQ(on[0].ints[0], 3);
      // Shown alone before the play request.
      const auto names = core->callNames();
      // The position of each first call in the list is compared, so the camera must be delivered
      // before playback is requested.
      EXPECT_LT(std::find(names.begin(), names.end(), "VisibleOnCam"),
                std::find(names.begin(), names.end(), "SetPlaybackMode"));
    }
  }
  host.multiView = nullptr;
}

TEST_F(TimeTableTest, SetDateMovesCursorAndEndsADragOnlyForAnotherDay) {
  Make();
  CRecList& list = table->m_recList;
  // Setting the flag by hand stands in for a drag, with no capture involved. A new time on the
  // same day must reach the clock but leave the list's cursor alone.
  list.m_bDragging = true;
  table->SetDate(IDateTime(2024, 3, 9, 11, 0, 0));
  EXPECT_EQ(list.m_cursorTime.GetHour(), 10);  // the user's drag holds it
  EXPECT_EQ(table->m_clock.m_time.GetTime(), IDateTime(2024, 3, 9, 11, 0, 0).GetTime());

  // A real drag: pressed in the list, then the day changes under it.
  list.m_bDragging = false;
  ClickAt(list.m_hWnd, 100, 10);  // plays from 01:40 and settles
  POINT p{200, 10};
  ClientToScreen(list.m_hWnd, &p);
  Inject(InputEvent::MouseMove, p.x, p.y);
  Inject(InputEvent::ButtonDown, p.x, p.y);
  Pump();
  ASSERT_TRUE(list.m_bDragging);
  // The press took the mouse capture. When the day changes, both the flag and the capture have to
  // go, or the list would keep taking mouse input for a day no longer shown.
  ASSERT_EQ(CWnd::GetCapture(), &list);
  table->SetDate(IDateTime(2024, 3, 10, 8, 30, 0));
  EXPECT_FALSE(list.m_bDragging);
  EXPECT_NE(CWnd::GetCapture(), &list);
  EXPECT_EQ(list.m_cursorTime.GetDay(), 10);
  IDateTime shown;
  GetItemDateTime(*table, shown);
  EXPECT_EQ(shown.GetTime(), IDateTime(2024, 3, 10, 8, 30, 0).GetTime());
  // The release now arrives with no drag in progress. It also leaves the injected mouse button up.
  Inject(InputEvent::ButtonUp, p.x, p.y);
  Pump();
}

TEST_F(TimeTableTest, ResetClearsRowsTitlesAndDay) {
  Make();
  table->m_camList.SetCameraName(0, "Gate");
  ClickRow(0);
  // Turned on after the row was clicked, so the next call chooses row 0 a second time and makes it
  // the solo camera that Reset has to clear.
  host.customMap = true;
  table->SelectCamera(0);
  ASSERT_EQ(table->m_nSoloCamera, 0);
  table->Reset();
  EXPECT_EQ(table->GetSelectedCamera(), -1);
  EXPECT_EQ(table->m_recList.GetCurSel(), -1);
  EXPECT_EQ(table->m_nSoloCamera, -1);
  EXPECT_EQ(table->m_camList.m_soloCamera, -1);
  EXPECT_EQ(table->m_camList.m_titles[0], "");
  // After a reset the list has no day at all: the cursor time is invalid rather than some default
  // date.
  EXPECT_NE(table->m_recList.m_cursorTime.GetStatus(), COleDateTime::valid);

  // Before the window exists a reset changes nothing.
  CTimeTable idle;
  idle.Reset();
  EXPECT_EQ(idle.m_nSoloCamera, -1);
}

TEST_F(TimeTableTest, DockedPanelMarksEveryRowRecorded) {
  // Make is not used here, so no recordings are written to the map and the flags must come from
  // the edition. The flag is set before Create.
  g_appVersion.m_bOem2001 = true;
  table = std::make_unique<CTimeTable>();
  ASSERT_TRUE(table->Create(CRect(10, 10, 730, 190), &parent, 80));
  table->UpdateRecordedCameras();
  for (int k = 0; k <= kCameras; ++k) {
    EXPECT_TRUE(table->m_recorded[k]) << k;
    // The record list keeps its own flags, which must match those of the panel. The loop includes
    // the audio row.
    EXPECT_TRUE(table->m_recList.m_recorded[k]) << k;
  }
}

TEST_F(TimeTableTest, TimeLapsePlaysThePositionIndex) {
  // Must be set before Create, where the range becomes 3600 positions instead of 1440 minutes.
  g_appVersion.m_bOem1002 = true;
  table = std::make_unique<CTimeTable>();
  ASSERT_TRUE(table->Create(CRect(10, 10, 730, 190), &parent, 80));
  EXPECT_EQ(table->m_scale.Range(), 3600);
  // Rows of time-lapse data are 3600 positions long.
  std::strncpy(core->m_timeLapseText, "LINE 1", sizeof core->m_timeLapseText - 1);
  // Byte 6600 is position 3000 of row 1. If the rows were taken as 1440 long it would fall into
  // row 4 and row 1 would look empty.
  core->m_dayMap[3600 * 1 + 3000] = 2;
  table->UpdateRecordedCameras();
  EXPECT_FALSE(table->m_recorded[0]);
  EXPECT_TRUE(table->m_recorded[1]);
  EXPECT_FALSE(table->m_recorded[2]);
  table->UpdateCursor(1234);
  EXPECT_EQ(table->m_nTimeLapsePos, 1234);
  EXPECT_EQ(table->m_clock.m_nMarker, 1234);
  table->PlayFromCursor(10);
  ASSERT_EQ(Plays(), 1);
  // Mode 10 was asked for, but the core is told 14, with the position 1234 where a normal day
  // passes a time. The host is told no state in this case.
  EXPECT_EQ(core->callsTo("SetPlaybackMode")[0].ints, (std::vector<long long>{14, 1234, 0, 1, 0}));
  EXPECT_TRUE(host.hostStates.empty());
}

TEST_F(TimeTableTest, PlayArgumentAndCardCamera) {
  Make();
  ClickRow(2);
  table->SetPlayArgument(7);
  table->PlayFromCursor(4);
  // The argument set beforehand is passed as the third number, and the mode given to
  // PlayFromCursor as the first.
  EXPECT_EQ(core->callsTo("SetPlaybackMode").back().ints[2], 7);
  EXPECT_EQ(core->callsTo("SetPlaybackMode").back().ints[0], 4);
  table->RememberCardCamera();
  // Stays at -1 until the core reports a card through SetTamsa; after that the selected row, 2, is
  // remembered.
  EXPECT_EQ(table->m_nCardCamera, -1);
  core->SetTamsa(true, true);
  table->RememberCardCamera();
  EXPECT_EQ(table->m_nCardCamera, 2);
}

}  // namespace

namespace {

TEST_F(TimeTableTest, GroupButtonsOfThe32ChannelEdition) {
  g_appVersion.m_b32ChannelEdition = true;
  // Without audio there are 32 rows. Group button 7 brings up row 7 * 4 = 28, which is also the
  // last possible top row with four rows in view.
  g_appVersion.m_bAudio = false;
  g_appVersion.m_nCameraCount = 32;
  Make();
  for (const CORNO_Button& b : table->m_btnGroup) EXPECT_NE(b.m_hWnd, nullptr);
  table->SendMessage(WM_COMMAND, CTimeTable::kIdFirstGroup + 7, 0);
  EXPECT_EQ(table->m_camList.GetTopIndex(), 28);
  EXPECT_EQ(table->m_recList.GetTopIndex(), 28);

  // With 16 cameras the last four follow nothing but stay disabled.
  g_appVersion.m_nCameraCount = 16;
  // Disabling and enabling the panel makes it work out its children's state again with the new
  // camera count. Sixteen cameras fill 16 / 4 = 4 groups.
  table->EnableWindow(FALSE);
  table->EnableWindow(TRUE);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(table->m_btnGroup[i].IsWindowEnabled() != FALSE, i < 4) << i;
  EXPECT_TRUE(table->m_btnUp.IsWindowEnabled());
  EXPECT_TRUE(table->m_slider.IsWindowEnabled());
}

// Differs from the colours of the button, slider and row bitmaps, so a pixel of this colour must
// come from the dialog's background.
constexpr COLORREF kDialogBack = RGB(90, 60, 30);

// Adds the dialog as a second window between panel and parent. The panel itself is created just in
// the test that needs it.
class TimeTableDlgTest : public TimeTableTest {
 protected:
  void SetUp() override {
    // The base comes first because it saves the globals and writes the layout; the entries and the
    // flag set below would otherwise be saved as the old state.
    TimeTableTest::SetUp();
    const std::string tmpl = "dialog 1121\n  style WS_POPUP|WS_VISIBLE\n  size 100 100\nend\n";
    Resources({{5, 1121, "", {tmpl.begin(), tmpl.end()}},
               NamedBitmap("TimeTableBG", SolidBitmap(760, 200, kDialogBack))});
    // The four entries are left, top, right and bottom, giving a dialog of 760 - 0 by 701 - 501
    // pixels, the size of the bitmap.
    g_layoutMetrics[285] = 0;
    g_layoutMetrics[286] = 501;
    g_layoutMetrics[287] = 760;
    g_layoutMetrics[288] = 701;
    g_appVersion.m_bOem2001 = true;
    parent.watched = {WM_CAMERA_SELECTED, WM_SOLO_CAMERA, WM_DISABLE_CONTROLS, WM_GOTO_POSITION};
    ASSERT_TRUE(dlg.Create(CTimeTableDlg::IDD, &parent));
    Pump();
  }
  void TearDown() override {
    // The panel may be a child of the dialog, so it is destroyed before the dialog's window.
    table.reset();
    dlg.DestroyWindow();
    TimeTableTest::TearDown();
  }
  void Drag(HWND h, POINT from, POINT to) {
    // Both points are converted before the mouse moves. The window travels with the drag, so
    // converting the target later would start from a shifted origin.
    ClientToScreen(h, &from);
    ClientToScreen(h, &to);
    Inject(InputEvent::MouseMove, from.x, from.y);
    Inject(InputEvent::ButtonDown, from.x, from.y);
    Pump();
    Inject(InputEvent::MouseMove, to.x, to.y);
    Pump();
    Inject(InputEvent::ButtonUp, to.x, to.y);
    Pump();
  }
  CTimeTableDlg dlg;
};

TEST_F(TimeTableDlgTest, SizedFromTheLayoutAndPaintedWithItsBitmap) {
  CRect r;
  dlg.GetWindowRect(&r);
  EXPECT_EQ(r.Size(), CSize(760, 200));
  // Forces the pending paint now, so that the pixel in the middle of the dialog is there to be
  // read.
  dlg.UpdateWindow();
  EXPECT_EQ(ClientPixel(dlg.m_hWnd, 380, 100), kDialogBack);
}

TEST_F(TimeTableDlgTest, RelaysOnlyWhatTheMainWindowHandles) {
  dlg.SendMessage(WM_COMMAND, 16, 0);
  dlg.SendMessage(WM_COMMAND, 14, 0);
  // The second parameter 99 must not reach the parent, which is told 0 in its place.
  EXPECT_EQ(dlg.SendMessage(WM_CAMERA_SELECTED, 3, 99), 0);
  dlg.SendMessage(WM_DISABLE_CONTROLS, 5, 6);
  dlg.SendMessage(WM_GOTO_POSITION, kGotoCalendarDay, 1709942400);
  dlg.SendMessage(WM_SOLO_CAMERA, 2, 0);
  // The two sent relays arrive at once, the posted ones after the pump.
  ASSERT_EQ(parent.got.size(), 2u);
  Pump();
  ASSERT_EQ(parent.got.size(), 5u);
  // Relayed commands carry the dialog's own window as lParam, which lets the parent tell them from
  // commands of its other children.
  const LPARAM self = reinterpret_cast<LPARAM>(dlg.m_hWnd);
  struct Want {
    UINT message;
    WPARAM w;
    LPARAM l;
  } want[] = {{WM_CAMERA_SELECTED, 3, 0},
              {WM_DISABLE_CONTROLS, 0, 0},
              {WM_COMMAND, 16, self},
              {WM_COMMAND, 14, self},
              {WM_GOTO_POSITION, kGotoCalendarDay, 1709942400}};
  // The order is that of arrival: the two sent messages come before the commands, although the
  // commands were issued first. The solo camera message is missing because the dialog does not
  // pass it on.
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(parent.got[i].message, want[i].message) << i;
    EXPECT_EQ(parent.got[i].wParam, want[i].w) << i;
    EXPECT_EQ(parent.got[i].lParam, want[i].l) << i;
  }
}

TEST_F(TimeTableDlgTest, DraggedByItsBackgroundAndByThePanel) {
  CRect before, after;
  dlg.GetWindowRect(&before);
  Drag(dlg.m_hWnd, POINT{700, 190}, POINT{730, 170});
  dlg.GetWindowRect(&after);
  EXPECT_EQ(after.TopLeft(), before.TopLeft() + CSize(30, -20));

  // The docked panel hands its own presses to the dialog: a point of the
  // panel outside its children drags the dialog as well.
  table = std::make_unique<CTimeTable>();
  ASSERT_TRUE(table->Create(CRect(10, 10, 730, 190), &dlg, 80));
  Pump();
  // The point lies below the slider and the scroll buttons, so the press lands on the panel
  // itself.
  Drag(table->m_hWnd, POINT{400, 170}, POINT{390, 180});
  // before is reused for the new position and after still holds the old one, hence the swapped
  // names in the comparison.
  dlg.GetWindowRect(&before);
  EXPECT_EQ(before.TopLeft(), after.TopLeft() + CSize(-10, 10));
  // Messages the panel sends the dialog for the main window pass on; the
  // solo camera ends at the dialog.
  parent.got.clear();
  // In this edition the call marks the rows as recorded without any map data. Camera 0 would be
  // refused if it had not run.
  table->UpdateRecordedCameras();
  table->SelectCamera(0);
  EXPECT_EQ(Sent(WM_CAMERA_SELECTED), (std::vector<WPARAM>{0}));
}

}  // namespace

}  // namespace time_table_test
