#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "program_base/Layout.h"
#include "controls/TimeScale.h"

namespace time_scale_test {

namespace {

// Records what the scale tells its views. The slider fields start at -1, a value outside the valid
// positions, so a slider that was not told anything cannot pass for one set to 0.
struct Views : ITimeScaleViews {
  int repaints = 0, panelRepaints = 0, sliderPos = -1, sliderRange = -1;
  void RepaintScaleViews() override { ++repaints; }
  void SetSliderPos(int pos) override { sliderPos = pos; }
  void SetSliderRange(int range) override { sliderRange = range; }
  void RepaintPanel(bool) override { ++panelRepaints; }
};

// Visible width in pixels. At one pixel a minute the day is 1440 wide, so the largest offset is
// 1440 - 600 = 840, the clamp value seen in the cases.
constexpr int kW = 600;

// The shipped time scale: one pixel a minute, zoom base 4, 600 pixels shown.
void ShippedScale() {
  // Entries not set below become 0, and g_zoomLevel is reset as well, since the zoom test leaves
  // both changed.
  std::memset(g_layoutMetrics, 0, sizeof g_layoutMetrics);
  g_layoutMetrics[layout::kPixelsPerMinute] = 1;
  g_layoutMetrics[layout::kPixelsPerHour] = 60;
  g_layoutMetrics[layout::kTimeScaleStep] = 3;
  g_layoutMetrics[layout::kZoomPixelsPerMinute] = 4;
  g_layoutMetrics[layout::kRecBarWidth] = kW;
  g_layoutMetrics[layout::kVisibleWidth] = kW;
  g_zoomLevel = 0;
}

// The cursor's day.
IDateTime Day() { return IDateTime(2024, 3, 9, 8, 0, 0); }

// A time on the same date as Day(), so a column converted back with XToTime can be compared as
// full text.
IDateTime At(int h, int m, int s = 0) { return IDateTime(2024, 3, 9, h, m, s); }

// Checks the status first, because the date fields of an invalid time mean nothing.
std::string Hm(const IDateTime& t) {
  if (t.GetStatus() != COleDateTime::valid) return "invalid";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.GetYear(), t.GetMonth(), t.GetDay(),
                t.GetHour(), t.GetMinute(), t.GetSecond());
  return buf;
}

TEST(TimeScale, MappingScrollingAndClamps) {
  // Each operation returns its result as text so that columns, times and scroll distances fit one
  // table. A scroll returns the distance really moved: 25 from offset 830 stops at 840 and gives
  // 10. ScrollTimeTo returns the column reached: 23:50 is minute 1430, column 300 would need
  // offset 1130, the clamp gives 840, and 1430 - 840 = 590. An invalid time counts as minute -61,
  // hence -91 at offset 30.
  struct Case {
    const char* what;
    int offset;                                     // offset before the operation
    std::function<std::string(CTimeScale&)> op;     // result as text
    std::string result;
    int offsetAfter;
    int repaints;                                   // record list + time bar repaints
  } cases[] = {
      {"00:00 at x 0", 0, [](CTimeScale& s) { return std::to_string(s.TimeToX(At(0, 0))); }, "0", 0, 0},
      {"seconds ignored", 0, [](CTimeScale& s) { return std::to_string(s.TimeToX(At(13, 45, 59))); }, "825", 0, 0},
      {"offset moves the column", 30, [](CTimeScale& s) { return std::to_string(s.TimeToX(At(1, 0))); }, "30", 30, 0},
      {"invalid time left of the view", 30, [](CTimeScale& s) { return std::to_string(s.TimeToX(IDateTime())); },
       "-91", 30, 0},
      {"825 back to 13:45:00 of the cursor's day", 0, [](CTimeScale& s) { return Hm(s.XToTime(825, Day())); },
       "2024-03-09 13:45:00", 0, 0},
      {"left of the day clamps to 00:00", 10, [](CTimeScale& s) { return Hm(s.XToTime(-11, Day())); },
       "2024-03-09 00:00:00", 10, 0},
      {"end of the day clamps to 23:59", 840, [](CTimeScale& s) { return Hm(s.XToTime(600, Day())); },
       "2024-03-09 23:59:00", 840, 0},
      {"no shown day, no time", 0, [](CTimeScale& s) { return Hm(s.XToTime(100, IDateTime())); }, "invalid", 0, 0},
      {"right end: nothing moves", 840, [](CTimeScale& s) { return std::to_string(s.ScrollBy(5)); }, "0", 840, 0},
      {"10 before the end", 830, [](CTimeScale& s) { return std::to_string(s.ScrollBy(25)); }, "10", 840, 1},
      {"back past the start", 2, [](CTimeScale& s) { return std::to_string(s.ScrollBackBy(3)); }, "2", 0, 1},
      {"back at the start", 0, [](CTimeScale& s) { return std::to_string(s.ScrollBackBy(3)); }, "0", 0, 0},
      {"time to column", 0, [](CTimeScale& s) { return std::to_string(s.ScrollTimeTo(At(12, 0), 300)); }, "300",
       420, 1},
      {"near the end clamps", 0, [](CTimeScale& s) { return std::to_string(s.ScrollTimeTo(At(23, 50), 300)); },
       "590", 840, 1},
      {"near the start clamps", 500, [](CTimeScale& s) { return std::to_string(s.ScrollTimeTo(At(0, 10), 300)); },
       "10", 0, 1},
      {"invalid time scrolls to the start", 500,
       [](CTimeScale& s) { return std::to_string(s.ScrollTimeTo(IDateTime(), 300)); }, "-61", 0, 1},
      {"index to column", 0, [](CTimeScale& s) { return std::to_string(s.ScrollIndexTo(700, 300)); }, "300", 400, 1},
      {"slider beyond the day is clamped", 0, [](CTimeScale& s) { s.OnSliderPos(100000); return std::string("-"); },
       "-", 840, 1},
      {"negative slider position", 300, [](CTimeScale& s) { s.OnSliderPos(-7); return std::string("-"); }, "-", 0, 1},
  };
  // The metrics are rebuilt for every case, and a new scale is brought to its starting offset by
  // way of the slider, which clamps and repaints like the operation under test.
  for (const Case& c : cases) {
    ShippedScale();
    Views views;
    CTimeScale scale(&views);
    scale.Reset(false);
    scale.OnSliderPos(c.offset);
    // Forgets the repaints caused by the setup. The object is assigned in place, so the pointer
    // held by the scale stays good.
    views = Views();
    // The operation runs inside this line, so the offset and the repaint count must be read after
    // it.
    EXPECT_EQ(c.op(scale), c.result) << c.what;
    EXPECT_EQ(scale.Offset(), c.offsetAfter) << c.what;
    EXPECT_EQ(views.repaints, c.repaints) << c.what;
    // A case without a repaint may leave sliderPos at the -1 set above, so the slider is compared
    // just when the view moved.
    if (c.repaints) {
      EXPECT_EQ(views.sliderPos, c.offsetAfter) << c.what;
    }
  }
}

// The cycle goes from 1 to 4 to 8 pixels a minute and back to 1. The other entries follow that
// factor: at 4 the hour is 240, the scroll step 3 * 4 = 12 and the day 1440 * 4 = 5760.
TEST(TimeScale, ZoomCycleWritesTheScaleEntries) {
  ShippedScale();
  Views views;
  CTimeScale scale(&views);
  scale.Reset(false);
  EXPECT_EQ(scale.Range(), 1440);
  const IDateTime cursor = At(12, 30);
  struct Step {
    int perMinute, perHour, step, range;
  } steps[] = {{4, 240, 12, 5760}, {8, 480, 24, 11520}, {1, 60, 3, 1440}, {4, 240, 12, 5760}};
  for (const Step& s : steps) {
    g_layoutMetrics[layout::kVisibleWidth] = 123;  // every step restores it from entry 82
    scale.CycleZoom(cursor);
    EXPECT_EQ(g_layoutMetrics[layout::kPixelsPerMinute], s.perMinute);
    EXPECT_EQ(g_layoutMetrics[layout::kPixelsPerHour], s.perHour);
    EXPECT_EQ(g_layoutMetrics[layout::kTimeScaleStep], s.step);
    EXPECT_EQ(g_layoutMetrics[layout::kVisibleWidth], kW);
    EXPECT_EQ(scale.Range(), s.range);
    // The slider's range is the largest offset, not the day's width: 5760 - 600 = 5160. With the
    // cursor at 12:30 and 4 pixels a minute, its place is 750 * 4 = 3000, so offset 2700 puts it
    // at column 300.
    EXPECT_EQ(views.sliderRange, s.range - kW);
    // The cursor stays in the middle of the visible width.
    EXPECT_EQ(scale.TimeToX(cursor), kW / 2) << s.perHour;
  }
  // Near the day's end the offset clamps and the cursor is right of middle.
  scale.CycleZoom(At(23, 55));
  // This fifth step zooms from 4 to 8, so the day is 11520 wide and the offset stops at 10920.
  // 23:55 lies at 1435 * 8 = 11480, which is column 560, five minutes of 8 pixels from the right
  // edge.
  EXPECT_EQ(scale.Offset(), scale.Range() - kW);
  EXPECT_EQ(scale.TimeToX(At(23, 55)), kW - 5 * 8);
}

// The scale is made without views, so it must work with nobody to notify. Time-lapse positions are
// one pixel apart: the scroll of 5000 stops at 3600 - 600 = 3000, and position 3100 then falls on
// column 100 in both directions.
TEST(TimeScale, TimeLapseDayIs3600PositionsUntilZoomed) {
  ShippedScale();
  CTimeScale scale;
  scale.Reset(true);
  EXPECT_EQ(scale.Range(), 3600);
  EXPECT_EQ(scale.ScrollBy(5000), 3000);
  EXPECT_EQ(scale.IndexToX(3100), 100);
  EXPECT_EQ(scale.XToIndex(100), 3100);
}

}  // namespace

}  // namespace time_scale_test
