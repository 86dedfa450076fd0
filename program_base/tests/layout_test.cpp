/*
 * Checks the table g_layoutMetrics that SelectLayout fills for a layout id, the series test for
 * that layout, and the face names that follow the language. The table, the layout id, the edition
 * flags and the font names are globals, so a test has to select its own state before it reads.
 * Fresh does this for the layout tests, which then read runs of entries by index through Entries
 * or the placement helpers. Some tests pin exact numbers for chosen layouts, while the relation
 * test runs over kLayouts and checks geometry that has to hold whatever the numbers are.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"

#include <afxwin.h>

namespace layout_test {

namespace {

// Clearing the table first makes an entry that SelectLayout does not write read 0 instead of the
// previous case's value. The edition flags are up only during the call and are lowered again so
// that they do not leak into later cases; code called after Fresh returns sees both as false.
void Fresh(int layoutId, bool oem1012 = false, bool posButton = false) {
  std::memset(g_layoutMetrics, 0, sizeof g_layoutMetrics);
  g_appVersion.m_bOem1012 = oem1012;
  g_appVersion.m_bPosButton = posButton;
  SelectLayout(layoutId);
  g_appVersion.m_bOem1012 = false;
  g_appVersion.m_bPosButton = false;
}

// Returns a copy, so a failed EXPECT_EQ prints the whole run. Nothing checks the range: first +
// count must not pass the end of the table.
std::vector<int> Entries(int first, int count) {
  return std::vector<int>(g_layoutMetrics + first, g_layoutMetrics + first + count);
}

// The relation test needs a filled time scale, so an id such as 5, which leaves the whole table at
// 0, cannot be listed here.
const int kLayouts[] = {0, 1, 7, 8, 9, 10, 11, 12, 13, 14};

}  // namespace

// The first and third cases differ only in pos, which changes the tools run alone. The second and
// third differ only in oem1012, which changes the screen, text and column runs.
TEST(Layout, FirstLayoutAndItsTwoEditionRules) {
  struct Case {
    bool oem1012, pos;
    std::vector<int> screen;    // 197-206
    // Also the fifth and sixth values of column, so a change to one list has to be made in the
    // other.
    std::vector<int> text;      // 213-214
    std::vector<int> tools;     // 239-244
    std::vector<int> column;    // 209-224
  } cases[] = {
      {false, false, {697, 65, 0, 0, 0, 0, 0, 0, 0, 0}, {697, 146}, {846, 452, 905, 452, 0, 0},
       {697, 92, 697, 119, 697, 146, 697, 184, 697, 215, 697, 252, 697, 296, 697, 279}},
      {true, true, {0, 0, 0, 0, 697, 60, 697, 83, 697, 106}, {-100, -100}, {873, 452, 919, 452, 827, 452},
       {697, 129, 697, 152, -100, -100, 697, 188, 697, 215, 697, 256, 697, 300, 697, 283}},
      {false, true, {697, 65, 0, 0, 0, 0, 0, 0, 0, 0}, {697, 146}, {873, 452, 919, 452, 827, 452},
       {697, 92, 697, 119, 697, 146, 697, 184, 697, 215, 697, 252, 697, 296, 697, 279}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.oem1012) + std::to_string(c.pos));
    Fresh(0, c.oem1012, c.pos);
    EXPECT_EQ(g_layoutId, 0);
    EXPECT_EQ(Entries(197, 10), c.screen);
    EXPECT_EQ(Entries(213, 2), c.text);
    EXPECT_EQ(Entries(239, 6), c.tools);
    EXPECT_EQ(Entries(209, 16), c.column);
    EXPECT_EQ(Entries(135, 4), (std::vector<int>{44, 46, 684, 526}));
    EXPECT_EQ(Entries(181, 16),
              (std::vector<int>{943, 28, 791, 345, 826, 345, 861, 345, 913, 345, 953, 345, 719, 719, 765, 562}));
    // A COLORREF holds blue in its high byte: 0xD5 is 213 for blue, and 0x58 is 88 for both green
    // and red.
    EXPECT_EQ(g_layoutMetrics[61], 0xD55858);  // RGB(88, 88, 213)
    EXPECT_EQ(Entries(273, 2), (std::vector<int>{204, 528}));
  }
}

// An id without a layout is still stored in g_layoutId. The series cases agree with dividing the
// code by 1000 towards zero: 999 and -999 both give 0, 1999 gives 1 and 8123 gives 8.
TEST(Layout, IdsWithoutLayoutAndSeries) {
  Fresh(5);
  EXPECT_EQ(g_layoutId, 5);
  for (int i = 0; i < kLayoutEntryCount; ++i) ASSERT_EQ(g_layoutMetrics[i], 0) << i;
  struct Case {
    int layout, code;
    bool series;
  } cases[] = {
      {5, 999, true},    {5, -999, true},   {5, 1000, false}, {13, 1012, true}, {13, 2001, false},
      {7, 2000, true},   {0, 1999, true},   {0, 2000, false}, {9, 8123, true},  {9, 1000, false},
      {15, 0, true},     {-1, 500, true},   {12, 1000, true}, {14, 2001, true}, {1, 1001, false},
  };
  for (const Case& c : cases) {
    // IsLayoutSeries gets only the code, so the layout has to be selected before each question.
    Fresh(c.layout);
    EXPECT_EQ(IsLayoutSeries(c.code), c.series) << c.layout << " " << c.code;
  }
  Fresh(7);
  EXPECT_EQ(g_layoutMetrics[0], 0);
}

TEST(Layout, FaceNamesFollowTheLanguage) {
  struct Case {
    int language;
    const char* local;
  } cases[] = {{3, "MS UI Gothic"}, {7, "MS Sans Serif"}, {0, "MS Sans Serif"}};
  for (const Case& c : cases) {
    SetUiLanguage(c.language);
    EXPECT_EQ(g_languageId, c.language);
    EXPECT_STREQ(g_fontNormal, "MS Sans Serif");
    EXPECT_STREQ(g_fontBold, "ORNO Black");
    EXPECT_STREQ(g_fontLocal, c.local);
  }
}

// Each row is a layout, a start index and the values from there on. For layout 7, the rectangle at
// 167 is 732 - 565 = 167 wide and ends at 156, inside the 744 x 171 area given at 285.
TEST(Layout, GivenValuesOfOtherLayouts) {
  struct Case {
    int layout, first;
    std::vector<int> values;
  } cases[] = {
      {7, 159, {0, 0, 515, 171}},      {7, 167, {565, 17, 732, 156}}, {7, 189, {517, 63}},
      {7, 193, {517, 36}},             {7, 285, {0, 0, 744, 171}},    {7, 289, {694, 294}},
      {7, 82, {384}},                  {7, 88, {1}},                  {1, 275, {903, 60, 758, 420, 968, 516}},
      {1, 83, {27, 108}},              {14, 83, {28, 112}},           {7, 83, {25, 100}},
      {9, 139, {-200, -200, -40, -80}}, {10, 283, {37, 81}},          {11, 27, {184, 4}},
      {11, 227, {59, 523}},            {13, 147, {799, 230, 969, 349}}, {13, 53, {78, 78, 160, 90, 78, 100, 160, 112}},
      {13, 99, {40, 47, 132, 127}},    {13, 183, {791, 365}},         {13, 229, {799, 421}},
      {13, 239, {846, 465}},           {13, 33, {6, 5, 39, 5, 72, 5, 105, 5, 138, 5, 6, 38}},
      {10, 151, {841, 221, 1008, 404}}, {12, 155, {841, 221, 1008, 403}}, {9, 73, {160}},
      {11, 72, {80, 140, 110}}, {10, 72, {85}},             {8, 135, {190, 37, 830, 517}},
  };
  for (const Case& c : cases) {
    Fresh(c.layout);
    EXPECT_EQ(Entries(c.first, static_cast<int>(c.values.size())), c.values) << c.layout << " @" << c.first;
  }
}

namespace {

struct Size {
  int w, h;
};

bool Zero(int first, int n) {
  for (int i = 0; i < n; ++i)
    if (g_layoutMetrics[first + i] != 0) return false;
  return true;
}

// A placement is either hidden (out of sight at negative coordinates) or
// wholly inside its parent.
void ExpectPosInside(int first, Size parent, const char* what) {
  const int x = g_layoutMetrics[first], y = g_layoutMetrics[first + 1];
  // Hidden needs both coordinates negative; (-5, 10) goes on and fails. A position must lie
  // strictly below the parent's size, while a rectangle's right and bottom edges may equal it.
  if (x < 0 && y < 0) return;
  EXPECT_TRUE(x >= 0 && y >= 0 && x < parent.w && y < parent.h)
      << what << " entry " << first << " (" << x << ", " << y << ") in " << parent.w << "x" << parent.h;
}

void ExpectRectInside(int first, Size parent, const char* what) {
  const int* r = g_layoutMetrics + first;
  // The far corner decides: (-200, -200, -40, -80) is wholly out of sight, but a rectangle from
  // -10 to 50 would still show in part and fails. An unfilled one, all 0, passes.
  if (r[2] < 0 && r[3] < 0) return;
  EXPECT_TRUE(r[0] >= 0 && r[1] >= 0 && r[0] <= r[2] && r[1] <= r[3] && r[2] <= parent.w && r[3] <= parent.h)
      << what << " entry " << first << " (" << r[0] << ", " << r[1] << ", " << r[2] << ", " << r[3] << ") in "
      << parent.w << "x" << parent.h;
}

// Size of a shown rectangle; nothing when it is hidden or not filled.
bool Shown(int first, Size& size) {
  const int* r = g_layoutMetrics + first;
  // size is not written on false, so a caller has to test the result before using it.
  if (Zero(first, 4) || (r[2] < 0 && r[3] < 0)) return false;
  size = {r[2] - r[0], r[3] - r[1]};
  return true;
}

}  // namespace

// Positions count from their own parent's corner. Each panel is therefore measured first, and its
// contents are then held against its size, not against the main window.
TEST(Layout, EveryLayoutKeepsItsRelationsAndItsControlsInside) {
  for (int id : kLayouts) {
    SCOPED_TRACE("layout " + std::to_string(id));
    Fresh(id);
    const int* m = g_layoutMetrics;
    // Time scale relations.
    EXPECT_GT(m[87], 0);
    // These products mean something only because m[87] is above 0; a zeroed table would satisfy
    // them too.
    EXPECT_EQ(m[89], 60 * m[87]);
    EXPECT_EQ(m[86], 3 * m[87]);
    EXPECT_EQ(m[90], m[82]);
    EXPECT_EQ(m[84], 4 * m[83]);
    EXPECT_GT(m[88], 0);
    // The record list and the time bar are as wide as the record-bar area.
    EXPECT_EQ(m[105] - m[103], m[82]);
    EXPECT_EQ(m[97] - m[95], m[82]);
    EXPECT_EQ(m[106] - m[104], m[84]);
    // For layout 13 the height is 127 - 47 = 80, so m[84] has to be 80 and m[83] 20.
    EXPECT_EQ(m[102] - m[100], m[84]);

    const Size main = id == 7 ? Size{750, 500} : Size{1024, 768};
    Size dialog{m[287] - m[285], m[288] - m[286]};
    const bool docked = id == 7;
    // In layout 7 the time table and the calendar sit in the dialog whose rectangle starts at 285,
    // as do the buttons at 189 and 193.
    const Size tableParent = docked ? dialog : main;
    for (int r : {135, 139, 143, 147, 151, 155, 163, 171, 277}) ExpectRectInside(r, main, "main");
    ExpectRectInside(159, tableParent, "time table");
    ExpectRectInside(167, tableParent, "calendar");
    for (int p = 175; p < 245; p += 2) {
      const bool inDialog = docked && (p == 189 || p == 193);
      ExpectPosInside(p, inDialog ? dialog : main, "main button");
    }
    for (int p : {273, 275, 281, 289}) ExpectPosInside(p, main, "main");

    Size table{}, play{}, calendar{}, bookmark{}, tools{}, pano{};
    // Without a size the checks below would have no parent. A failed ASSERT leaves the whole test,
    // so the remaining layouts are then not checked.
    ASSERT_TRUE(Shown(159, table));
    for (int r : {91, 95, 99, 103, 115}) ExpectRectInside(r, table, "time table");
    // 115 to 118 form a rectangle already checked above, so they are not read as two positions.
    for (int p = 107; p < 135; p += 2)
      if (p < 115 || p >= 119) ExpectPosInside(p, table, "time table");
    ASSERT_TRUE(Shown(147, play));
    for (int p = 33; p < 53; p += 2) ExpectPosInside(p, play, "play panel");
    for (int r : {53, 57}) ExpectRectInside(r, play, "play slider");
    ASSERT_TRUE(Shown(167, calendar));
    for (int p : {15, 17}) ExpectPosInside(p, calendar, "calendar");
    ExpectRectInside(23, calendar, "month title");
    // The whole 6 by 7 day grid.
    const int dayW = m[21] - m[19], dayH = m[22] - m[20];
    // Entries 19 to 22 give one cell, and its size is the step of the grid. Seven widths and six
    // heights from its corner reach the far edge of the last cell.
    EXPECT_LE(m[19] + 7 * dayW, calendar.w);
    EXPECT_LE(m[20] + 6 * dayH, calendar.h);
    // This panel and the two below may be hidden or unfilled in a layout; their contents are then
    // not checked.
    if (Shown(171, bookmark)) {
      ExpectRectInside(0, bookmark, "bookmark list");
      for (int p = 4; p < 12; p += 2) ExpectPosInside(p, bookmark, "bookmark");
    }
    if (Shown(151, tools))
      for (int p = 253; p < 273; p += 2) ExpectPosInside(p, tools, "tool panel");
    if (Shown(155, pano)) ExpectPosInside(283, pano, "panoramic");
    // The single view is out of sight or of a size the display layer makes
    // its surface for (160 x 120 or 120 x 90); for any other the display,
    // and with it the program, cannot start.
    const int w = m[141] - m[139], h = m[142] - m[140];
    // One negative coordinate is enough here. A zeroed rectangle does not count as absent: its
    // size is 0 x 0 and it fails.
    const bool absent = m[139] < 0 || m[140] < 0 || m[141] < 0 || m[142] < 0;
    EXPECT_TRUE(absent || (w == 160 && h == 120) || (w == 120 && h == 90)) << "single view " << w << " x " << h;
  }
}

// GDI puts another face in place of one that is not installed, so creating the font proves little.
// The wider text is what shows that a heavier face was really chosen. The size 115 is in tenths of
// a point.
TEST(Layout, TheBoldFaceExistsAndIsHeavier) {
  SetUiLanguage(1);
  CFont normal, bold;
  ASSERT_TRUE(normal.CreatePointFont(115, g_fontNormal));
  ASSERT_TRUE(bold.CreatePointFont(115, g_fontBold));
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CFont* old = dc.SelectObject(&normal);
  const CSize plain = dc.GetTextExtent("WWWW 0123");
  dc.SelectObject(&bold);
  const CSize heavy = dc.GetTextExtent("WWWW 0123");
  dc.SelectObject(old);
  EXPECT_GT(heavy.cx, plain.cx);
}

}  // namespace layout_test
