/*
 * Runs the record list in a window against a panel that logs its requests and a search core whose
 * day map, playing state and image time the tests set. Injected mouse input reaches the list,
 * which moves its cursor and calls back into Owner; the results are read from the logs, the
 * scale's offset and the screen pixels. The layout metrics, edition flags and core pointer are
 * globals, so SetUp fills them before it creates the windows.
 */
#include <cstring>
#include <memory>
#include <vector>

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "controls/RecList.h"
#include "controls_support.h"
#include "searchcore/FakeSearchCore.h"

namespace rec_list_test {

using controls_test::ControlsTest;
using controls_test::Inject;
using controls_test::Pump;
using controls_test::Shot;
using vistrel::desktop::InputEvent;

namespace {

constexpr int kW = 600, kH = 20, kLeft = 10, kTop = 20;
constexpr COLORREF kBack = RGB(214, 214, 214), kRed = RGB(255, 0, 0), kGrid = RGB(150, 150, 150);

// The time table as the record list sees it: the scale, and a log of what
// the list asked for.
class Owner : public CWnd, public ITimeTablePanel {
 public:
  CTimeScale scale;
  CRecList list;
  std::vector<IDateTime> plays;  // cursor time at each play request
  std::vector<int> modes;
  std::vector<IDateTime> dates;
  bool image = true;
  int zooms = 0;

  CTimeScale& TimeScale() override { return scale; }
  CRecList& RecList() override { return list; }
  // The cursor can move on after this call, so its time is copied here. plays[k] and modes[k]
  // belong to the same request.
  void PlayFromCursor(int mode) override {
    modes.push_back(mode);
    plays.push_back(list.m_cursorTime);
  }
  // In a drag the cursor is left alone, so that a date request does not move it away from the
  // mouse.
  void SetDate(const IDateTime& day) override {
    dates.push_back(day);
    if (!list.m_bDragging) list.SetCursorTime(day);
  }
  void ShowSelectedCameraOnly() override {}
  void CycleZoom() override { ++zooms; }
  void ShowClockTime(const IDateTime&) override {}
  void ShowClockMarker(int) override {}
  bool HasImage() override { return image; }
  CWnd* FocusWindow() override { return this; }
};

IDateTime At(int h, int m, int s = 0) { return IDateTime(2024, 3, 9, h, m, s); }

class RecListTest : public ControlsTest {
 protected:
  void SetUp() override {
    std::memset(g_layoutMetrics, 0, sizeof g_layoutMetrics);
    SelectLayout(0);
    SetScale(1);
    // Set after SelectLayout so that the layout's own values do not replace them. At one pixel a
    // minute the 600 columns show 600 minutes, and four rows of 20 fill the height.
    g_layoutMetrics[layout::kRecBarWidth] = kW;
    g_layoutMetrics[layout::kVisibleWidth] = kW;
    g_layoutMetrics[layout::kRowHeight] = kH;
    g_layoutMetrics[layout::kRecBarHeight] = 4 * kH;
    g_appVersion.m_nCameraCount = 4;
    g_appVersion.m_bAudio = true;
    core_ = std::make_unique<searchcore::FakeSearchCore>(nullptr);
    g_pSearchCore = core_.get();
    owner_.scale.Reset(false);
    ASSERT_TRUE(owner_.CreateEx(0, nullptr, "Table", WS_POPUP | WS_VISIBLE, 100, 100, 700, 200, nullptr, nullptr));
    RECT r{kLeft, kTop, kLeft + kW, kTop + 4 * kH + 1};
    ASSERT_TRUE(owner_.list.Create(r, &owner_, 84));
    ASSERT_EQ(owner_.list.m_pTimeTable, &owner_);
    for (bool& f : owner_.list.m_recorded) f = true;
  }
  void TearDown() override {
    // Cleared while core_ still exists: the fixture's members are destroyed only after TearDown,
    // and the global must not outlive the core it points to.
    g_pSearchCore = nullptr;
    g_appVersion.m_nCameraCount = 0;
    g_appVersion.m_bAudio = false;
    ControlsTest::TearDown();
  }
  // Keeps an hour at 60 minutes' worth of pixels. Callers follow it with scale.Reset.
  static void SetScale(int perMinute) {
    g_layoutMetrics[layout::kPixelsPerMinute] = perMinute;
    g_layoutMetrics[layout::kPixelsPerHour] = 60 * perMinute;
  }
  void Redraw() {
    owner_.list.Invalidate(FALSE);
    owner_.list.UpdateWindow();
  }
  HWND List() { return owner_.list.m_hWnd; }
  // One period of a 1 ms timer (the shortest period is 10 ms).
  void Tick() {
    FakeTime().advance(USER_TIMER_MINIMUM);
    Pump();
  }
  // Screen point of a list client point.
  POINT Screen(int x, int y) {
    POINT p{x, y};
    ClientToScreen(List(), &p);
    return p;
  }
  // The default y of 30 falls in the second row. Pump runs before the return, so the list has
  // handled the input when the caller checks it.
  void Mouse(InputEvent::Kind kind, int x, int y = 30) {
    POINT p = Screen(x, y);
    Inject(kind, p.x, p.y);
    Pump();
  }

  std::unique_ptr<searchcore::FakeSearchCore> core_;
  Owner owner_;
};

// Four cameras plus audio give six items for four visible rows: values 0 to 3 are the cameras, 4
// is the audio row and 5 the blank one.
TEST_F(RecListTest, RowsCarryCameraAudioAndBlankValues) {
  ASSERT_EQ(owner_.list.GetCount(), 6);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(owner_.list.GetItemData(k), static_cast<DWORD_PTR>(k));
}

// The map holds one byte a minute and 1440 a row, so at this scale index row * 1440 + 302 is drawn
// in column 302. Type 3 takes its upper and lower colours from metrics 65 and 66; type 1, in the
// next test, takes its upper one from 61.
TEST_F(RecListTest, BarsFollowTheDayMapRunByRun) {
  const signed char bytes[] = {0, 0, 3, 3, 3, 0};
  for (int row : {0, 1})
    for (int i = 0; i < 6; ++i) core_->m_dayMap[row * 1440 + 300 + i] = bytes[i];
  core_->m_dayMap[310] = -2;  // no recording
  core_->m_dayMap[320] = 12;  // no such type
  core_->m_dayMap[1440 * 32 + 400] = 1;  // audio map: type 5's colours
  owner_.list.m_recorded[1] = false;     // row 1's bytes are not drawn
  owner_.list.m_recorded[4] = false;     // the audio row's flag is not looked at
  owner_.list.SetCursorTime(At(0, 30));
  Redraw();
  Shot shot;
  const COLORREF up = g_layoutMetrics[65], low = g_layoutMetrics[66];
  ASSERT_EQ(up, RGB(0, 192, 127));
  for (int y = 0; y < kH; ++y) {
    // A bar fills y 8 to 11 in the upper colour and 12 to 15 in the lower. Columns 301 and 305
    // show that it does not spill over the ends of its run.
    const bool upper = y >= 8 && y < 12, lower = y >= 12 && y < 16;
    for (int x = 301; x <= 305; ++x) {
      const COLORREF want = (x >= 302 && x <= 304) ? (upper ? up : lower ? low : kBack) : kBack;
      EXPECT_EQ(shot.At(List(), x, y), y == 0 ? kGrid : want) << x << "," << y;
      EXPECT_EQ(shot.At(List(), x, kH + y), y == 0 ? kGrid : kBack) << "unrecorded row " << x << "," << y;
    }
  }
  EXPECT_EQ(shot.At(List(), 310, 10), kBack);
  EXPECT_EQ(shot.At(List(), 320, 10), kBack);
  EXPECT_EQ(shot.At(List(), 120, 5), kGrid);  // hour line
  EXPECT_EQ(shot.At(List(), 30, 5), kRed);    // the cursor's minute
  EXPECT_EQ(shot.At(List(), 31, 5), kBack);
  // The audio row (value 4) shows its map in type 5's colours.
  owner_.list.SetTopIndex(2);
  // With item 2 at the top, the audio item 4 is the third visible row, starting at y 40, and the
  // blank item 5 is the fourth.
  Redraw();
  Shot scrolled;
  EXPECT_EQ(scrolled.At(List(), 400, 2 * kH + 9), RGB(255, 0, 255));
  EXPECT_EQ(scrolled.At(List(), 400, 2 * kH + 13), RGB(128, 0, 128));
  EXPECT_EQ(scrolled.At(List(), 400, 3 * kH + 9), kBack);  // the blank row
}

TEST_F(RecListTest, PartialRepaintTouchesOnlyItsColumns) {
  // The cursor sits in column 300, away from the columns compared, and the first Redraw puts the
  // empty map on screen. The map then changes for columns 90 to 119 while only 100 to 109 are
  // invalidated, so painting too much would show at 99 or 110.
  owner_.list.SetCursorTime(At(5, 0));
  Redraw();
  for (int m = 90; m < 120; ++m) core_->m_dayMap[m] = 1;
  RECT r{100, 0, 110, 4 * kH};
  owner_.list.InvalidateRect(&r, FALSE);
  owner_.list.UpdateWindow();
  Shot shot;
  for (int x = 95; x < 115; ++x)
    EXPECT_EQ(shot.At(List(), x, 9), (x >= 100 && x < 110) ? COLORREF(g_layoutMetrics[61]) : kBack) << x;
}

TEST_F(RecListTest, CursorWidthAtTheEdges) {
  SetScale(4);
  owner_.scale.Reset(false);
  // At 4 pixels a minute, x is minutes * 4 - offset. 2:30 is pixel 600, so offset 1 puts it at 599
  // and offset 2 at 598. 3:00 is pixel 720, which offset 724 puts at -4, wholly off the left side;
  // the list then scrolls to 420 and the cursor lands on 300.
  struct Case {
    int offset;
    IDateTime t;
    int x;  // first red column, -1 when nothing is drawn
    int width;
    int offsetAfter;
  } cases[] = {
      {1, At(2, 30), -1, 0, 1},      // x = W - 1: width 0
      {2, At(2, 30), 598, 1, 2},     // x = W - 2: a line
      {2, At(0, 0), 0, 2, 2},        // x = -2: a 2-pixel band at 0
      {724, At(3, 0), 300, 4, 420},  // x = -4: scrolled into the middle
  };
  for (const Case& c : cases) {
    owner_.list.SetCursorTime(IDateTime());
    owner_.scale.OnSliderPos(c.offset);
    Redraw();
    owner_.list.SetCursorTime(c.t);
    EXPECT_EQ(owner_.scale.Offset(), c.offsetAfter);
    if (c.offsetAfter != c.offset) Redraw();  // the panel repaint the scroll asks for
    Shot shot;
    int first = -1, count = 0;
    // The row scanned is a grid line, so the count also shows that the cursor is drawn over the
    // grid.
    for (int x = 0; x < kW; ++x)
      if (shot.At(List(), x, 3 * kH) == kRed) {
        if (first < 0) first = x;
        ++count;
      }
    EXPECT_EQ(first, c.x) << c.offset;
    EXPECT_EQ(count, c.width) << c.offset;
  }
}

TEST_F(RecListTest, DragAsksOncePerMinuteColumn) {
  SetScale(4);
  owner_.scale.Reset(false);
  owner_.list.SetCursorTime(At(0, 0));
  Mouse(InputEvent::MouseMove, 100);
  Mouse(InputEvent::ButtonDown, 100);
  ASSERT_TRUE(owner_.list.m_bDragging);
  // Four columns make a minute, so of these twelve moves only 104, 108 and 112 reach a new one.
  for (int x = 101; x <= 112; ++x) Mouse(InputEvent::MouseMove, x);
  Mouse(InputEvent::MouseMove, 112, 40);  // same column: no request
  // Press at minute 25, then minutes 26, 27 and 28 reached.
  ASSERT_EQ(owner_.plays.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(owner_.modes[k], 10);
    EXPECT_EQ(owner_.plays[k].GetMinute(), 25 + k);
  }
  Mouse(InputEvent::ButtonUp, 112, 40);
  EXPECT_FALSE(owner_.list.m_bDragging);
}

// No drag starts while the core is playing, so the release has nothing to finish and makes no
// request either.
TEST_F(RecListTest, PressIgnoredWhileTheCorePlays) {
  owner_.list.SetCursorTime(At(0, 0));
  core_->SetPlaying(true);
  Mouse(InputEvent::ButtonDown, 100);
  EXPECT_FALSE(owner_.list.m_bDragging);
  Mouse(InputEvent::ButtonUp, 100);
  EXPECT_TRUE(owner_.plays.empty());
}

TEST_F(RecListTest, AutoScrollSpeedBeyondTheSides) {
  // The speed grows with the distance outside: 5 pixels to the left scroll 1 a tick, 25 scroll 2,
  // and 31 past kW scroll 3. At kW itself the day does not move.
  struct Case {
    int x, perTick;
  } cases[] = {{-25, -2}, {-5, -1}, {kW + 31, 3}, {kW, 0}};
  FakeTime();
  for (const Case& c : cases) {
    owner_.scale.OnSliderPos(400);
    owner_.list.SetCursorTime(At(8, 0));  // column 80
    Mouse(InputEvent::ButtonDown, 50);
    Mouse(InputEvent::MouseMove, c.x);
    const int before = owner_.scale.Offset();
    // The press put the cursor on minute 400 + 50 = 450. After a tick of -2 the offset is 398, so
    // the cursor has to become minute 448 to stay in column 50.
    Tick();
    EXPECT_EQ(owner_.scale.Offset() - before, c.perTick) << c.x;
    Tick();
    EXPECT_EQ(owner_.scale.Offset() - before, 2 * c.perTick) << c.x;
    // The cursor keeps its column while the day moves under it.
    EXPECT_EQ(owner_.scale.TimeToX(owner_.list.m_cursorTime), 50) << c.x;
    Mouse(InputEvent::ButtonUp, c.x);
    const int after = owner_.scale.Offset();
    Tick();
    EXPECT_EQ(owner_.scale.Offset(), after) << "timer ends with the release";
  }
  // A press at W - 1 counts as outside: no play request, the timer runs.
  owner_.plays.clear();
  Mouse(InputEvent::ButtonDown, kW - 1);
  EXPECT_TRUE(owner_.plays.empty());
  Mouse(InputEvent::ButtonUp, kW - 1);
}

TEST_F(RecListTest, LosingTheCaptureEndsTheDrag) {
  FakeTime();
  owner_.scale.OnSliderPos(400);
  owner_.list.SetCursorTime(At(8, 0));
  Mouse(InputEvent::ButtonDown, 50);
  Mouse(InputEvent::MouseMove, -30);
  // The list loses the capture without seeing a button release, and that alone has to end both the
  // drag and the scrolling that the move to -30 began.
  owner_.SetCapture();
  EXPECT_FALSE(owner_.list.m_bDragging);
  const int offset = owner_.scale.Offset();
  Tick();
  EXPECT_EQ(owner_.scale.Offset(), offset);
  ReleaseCapture();
}

TEST_F(RecListTest, ReleaseSettlesOnTheImageShown) {
  // The press puts the cursor on 1:40:00. An image 20 seconds later lies in that minute and lends
  // the cursor its second. 60 falls in the next minute and -5 in the one before, so the cursor
  // stays on the whole minute, as it does with no image.
  struct Case {
    int imageAfter;  // seconds after the cursor minute
    bool hasImage;
    int second;      // the cursor's second afterwards
  } cases[] = {{20, true, 20}, {60, true, 0}, {-5, true, 0}, {20, false, 0}};
  for (const Case& c : cases) {
    owner_.list.SetCursorTime(At(0, 0));
    owner_.image = c.hasImage;
    searchcore::OSDData osd;
    osd.time = At(1, 40).GetTime() + c.imageAfter;
    core_->SetOSD(0, osd);
    core_->m_nCurrentCamera = 0;
    owner_.plays.clear();
    Mouse(InputEvent::ButtonDown, 100);
    Mouse(InputEvent::ButtonUp, 100);
    // The press made the only request; the release on its point adds none.
    EXPECT_EQ(owner_.plays.size(), 1u) << c.imageAfter;
    EXPECT_EQ(owner_.list.m_cursorTime.GetMinute(), 40) << c.imageAfter;
    EXPECT_EQ(owner_.list.m_cursorTime.GetSecond(), c.second) << c.imageAfter;
  }
  // A release elsewhere asks again.
  owner_.plays.clear();
  Mouse(InputEvent::ButtonDown, 100);
  Mouse(InputEvent::ButtonUp, 130);
  ASSERT_EQ(owner_.plays.size(), 2u);
  EXPECT_EQ(owner_.plays[1].GetHour() * 60 + owner_.plays[1].GetMinute(), 130);
}

TEST_F(RecListTest, RightClickZoomsOnlyWhereTheEditionZooms) {
  Mouse(InputEvent::ButtonDown, 100);  // clear any state
  Mouse(InputEvent::ButtonUp, 100);
  // The zoom count is not cleared between the passes, so the single zoom expected is the sum of
  // both.
  for (bool zoom : {false, true}) {
    g_appVersion.m_bHalfHourMarks = zoom;
    POINT p = Screen(100, 30);
    Inject(InputEvent::ButtonDown, p.x, p.y, 1);
    Inject(InputEvent::ButtonUp, p.x, p.y, 1);
    Pump();
  }
  // TearDown does not reset this global, so it would stay set for the tests that follow.
  g_appVersion.m_bHalfHourMarks = false;
  EXPECT_EQ(owner_.zooms, 1);
}

}  // namespace

}  // namespace rec_list_test
