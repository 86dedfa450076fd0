/*
 * Checks the label lists that the time bar draws and the text formats of the search clock. Scale
 * writes the global layout metrics, a CTimeScale reads its scroll offset through OnSliderPos, and
 * the label functions turn both into positions which Text flattens to one string for comparison.
 * The clock test switches edition flags in g_appVersion instead and puts them back at its end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "controls/TimeBar.h"

namespace time_bar_test {

namespace {

// Clears the whole metrics array first, so no entry is left from an earlier case. The hour is kept
// at 60 times the minute, as the label positions depend on both agreeing.
void Scale(int perMinute, int zoomBase = 4) {
  std::memset(g_layoutMetrics, 0, sizeof g_layoutMetrics);
  g_layoutMetrics[layout::kPixelsPerMinute] = perMinute;
  g_layoutMetrics[layout::kPixelsPerHour] = 60 * perMinute;
  g_layoutMetrics[layout::kZoomPixelsPerMinute] = zoomBase;
  g_layoutMetrics[layout::kRecBarWidth] = 600;
  g_layoutMetrics[layout::kVisibleWidth] = 600;
}

// Writes x, a star if the label's date flag is set, then the text. For example a flagged label at
// -30 becomes "-30*=00:00 ", with a trailing space that the expected strings carry too.
std::string Text(const std::vector<TimeBarLabel>& labels) {
  std::string out;
  for (const TimeBarLabel& l : labels)
    out += std::to_string(l.x) + (l.date ? "*" : "") + "=" + static_cast<const char*>(l.text) + " ";
  return out;
}

// A label's x is its minute times the pixels per minute, less the offset: 01:10 at 8 pixels and
// offset 500 is 70 * 8 - 500 = 60. An hour whose start lies inside the width brings its part-hour
// marks along, so 01:30 is listed at 360 in a width of 300. Hour labels may also start left of 0.
TEST(TimeBar, LabelsAtEachZoom) {
  const IDateTime day(2024, 3, 9, 7, 20, 0);
  struct Case {
    int perMinute, offset;
    bool zoomLabels;
    int width;
    std::string labels;
  } cases[] = {
      {1, 30, true, 100, "-30*=00:00 30*=01:00 90*=02:00 "},
      {4, 0, true, 300, "0*=00:00 120=00:30 240*=01:00 360=01:30 "},
      {4, 0, false, 300, "0*=00:00 240*=01:00 "},  // an edition without zoom marks
      {8, 500, true, 180,
       "-20*=01:00 60=01:10 140=01:20 220=01:30 300=01:40 380=01:50 "},
      {1, 0, true, 61, "0*=00:00 60*=01:00 "},
  };
  for (const Case& c : cases) {
    Scale(c.perMinute);
    CTimeScale scale;
    scale.Reset(false);
    scale.OnSliderPos(c.offset);
    EXPECT_EQ(Text(TimeBarLabels(scale, day, c.width, c.zoomLabels)), c.labels) << c.perMinute;
  }
  // A default-constructed day is not valid and gives no labels, however wide the bar.
  Scale(1);
  CTimeScale scale;
  scale.Reset(false);
  EXPECT_TRUE(TimeBarLabels(scale, IDateTime(), 600, true).empty());
}

// Labels stand at multiples of 60, at x = position - offset. The first is the multiple below the
// offset, so offset 0 starts at -60 and offset 10 starts at 0, drawn at -10. A position of -1
// gives an empty list.
TEST(TimeBar, TimeLapsePositionNumbers) {
  Scale(1);
  CTimeScale scale;
  scale.Reset(true);
  EXPECT_EQ(Text(TimeLapseLabels(scale, 0, 130)), "-60=-60 0=0 60=60 120=120 ");
  scale.OnSliderPos(10);
  EXPECT_EQ(Text(TimeLapseLabels(scale, 0, 60)), "-10=0 50=60 ");
  EXPECT_TRUE(TimeLapseLabels(scale, -1, 600).empty());
}

// The one-line flag changes the result just for the two special editions, where time and date
// share the bottom line, right and left. The time-only flag gives a date format of 0 in the plain
// edition, while the 32-channel case still places a date. The date font is expected for the
// m_bPellu32Edition rows whose time ends in AM or PM, not for "22:15:30".
TEST(SearchClock, PlacementPerEdition) {
  const UINT base = DT_SINGLELINE | DT_NOPREFIX;
  struct Case {
    bool wide32, pellu, timeOnly, oneLine;
    const char* time;
    UINT timeFormat, dateFormat;
    bool dateFont;
  } cases[] = {
      {false, false, true, false, "10:15:30", base | DT_CENTER | DT_VCENTER, 0, false},
      {false, false, false, true, "10:15:30", base | DT_CENTER | DT_TOP, base | DT_CENTER | DT_BOTTOM, false},
      {true, false, true, true, "10:15:30 PM", base | DT_RIGHT | DT_BOTTOM, base | DT_LEFT | DT_BOTTOM, false},
      {true, false, false, false, "10:15:30", base | DT_CENTER | DT_TOP, base | DT_CENTER | DT_BOTTOM, false},
      {false, true, false, true, "10:15:30 PM", base | DT_RIGHT | DT_BOTTOM, base | DT_LEFT | DT_BOTTOM, true},
      {false, true, false, false, "10:15:30 AM", base | DT_CENTER | DT_TOP, base | DT_CENTER | DT_BOTTOM, true},
      {false, true, false, false, "22:15:30", base | DT_CENTER | DT_TOP, base | DT_CENTER | DT_BOTTOM, false},
  };
  for (const Case& c : cases) {
    g_appVersion.m_b32ChannelEdition = c.wide32;
    g_appVersion.m_bPellu32Edition = c.pellu;
    const ClockPlacement p = PlaceClock(c.timeOnly, c.oneLine, c.time);
    EXPECT_EQ(p.timeFormat, c.timeFormat) << c.time << c.wide32 << c.pellu;
    EXPECT_EQ(p.dateFormat, c.dateFormat) << c.time << c.wide32 << c.pellu;
    EXPECT_EQ(p.timeInDateFont, c.dateFont) << c.time << c.wide32 << c.pellu;
  }
  // g_appVersion is shared by the whole process, so both flags are cleared for the tests that
  // follow.
  g_appVersion.m_b32ChannelEdition = g_appVersion.m_bPellu32Edition = false;
}

}  // namespace

}  // namespace time_bar_test
