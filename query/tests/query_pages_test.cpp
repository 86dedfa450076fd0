// The event-kind page's match, the motion page's settings and the picture
// view's painting of the search area.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "query/MotionDlg.h"
#include "query/QueryImageView.h"
#include "query/SensorDlg.h"
#include "tests/support/resource_home.h"
#include "tests/support/test_home.h"
#include "win32/user.h"
#include "query/tests/page_host.h"

// The pages' host is shared by the page tests; its message map lives here.
BEGIN_MESSAGE_MAP(query_test::PageHost, CWnd)
ON_MESSAGE(WM_USER + 7, OnChanged)
END_MESSAGE_MAP()

namespace {

using searchcore::OSDData;

using Host = query_test::PageHost;

// Gives the page and view tests a parent window with the program's resources behind it. The host
// counts the change notes that a page or view sends it, and the tests compare that count to see
// which actions alter the search and which do not.
class QueryPages : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host is created visible because IsWindowVisible also looks at the parents: under a
    // hidden host it would be false for any control.
    ASSERT_TRUE(host_.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 480),
                               nullptr, 0));
  }
  void TearDown() override {
    host_.DestroyWindow();
    vistrel::win32::destroyThreadWindows();
  }
  vistrel::test::TempHome home_;
  vistrel::test::ResourceLibrary res_;
  Host host_;
};

// Makes the parts of a picture's data that event matching is tested with: time, status and mark
// flags. Everything else keeps its default.
OSDData Picture(LONG time, BYTE status, DWORD flags = 0) {
  OSDData d;
  d.time = time;
  d.status = status;
  d.flags = flags;
  return d;
}

// Short names for the tables below. M and S belong in a picture's status byte, the others in its
// flags.
constexpr BYTE M = searchcore::kOsdStatusM, S = searchcore::kOsdStatusS;
constexpr DWORD V3 = searchcore::kOsdMarkV3, V2 = searchcore::kOsdMarkV2, V1 = searchcore::kOsdMarkV1,
                I = searchcore::kOsdMarkI, O = searchcore::kOsdMarkO;

}  // namespace

// MatchEvent answers the set of selected kinds when it is not empty and differs from the previous
// picture's set, otherwise -1. A picture without events ends the set, so the sensor case reports
// again at time 4. Losing a kind is a difference too: 0x30 followed by the sensor alone gives
// 0x20.
TEST(EventKindMatch, AKindSetIsReportedWhenItStarts) {
  g_appVersion.m_bTezPlayback = false;
  struct Case {
    const char* name;
    int32_t mask;
    std::vector<OSDData> pictures;
    std::vector<int32_t> answers;
  };
  const Case cases[] = {
      {"sensor", 0x20, {Picture(1, S), Picture(2, S), Picture(3, 0), Picture(4, S)}, {0x20, -1, -1, 0x20}},
      {"all kinds", 0x6f0, {Picture(1, M), Picture(2, M | S), Picture(3, S)}, {0x10, 0x30, 0x20}},
      {"nothing first", 0x10, {Picture(1, S), Picture(2, M)}, {-1, 0x10}},
      {"analytics needs bit 24", 0x6f0, {Picture(1, 0, V2 | V1 | I)}, {-1}},
      {"analytics pair", 0x280, {Picture(1, 0, V3 | V1), Picture(2, 0, V3 | V2 | V1)}, {0x200, 0x280}},
      {"video loss and intelligent", 0x6f0, {Picture(1, 0, O), Picture(2, 0, O | V3 | I)}, {0x40, 0x440}},
      {"unselected kinds", 0x400, {Picture(1, M | S, O), Picture(2, 0, V3 | I)}, {-1, 0x400}},
  };
  for (const Case& c : cases) {
    // A fresh page for every case, because the last match is kept in the page and would otherwise
    // leak into the next row of the table.
    CSensorDlg page;
    page.m_nKindMask = c.mask;
    std::vector<int32_t> got;
    for (const OSDData& p : c.pictures) got.push_back(page.MatchEvent(&p));
    EXPECT_EQ(got, c.answers) << c.name;
  }
  CSensorDlg page;
  EXPECT_EQ(page.MatchEvent(nullptr), -1);
  // A picture without events answers -1 just as a missing one does, but leaves 0 as the last
  // match.
  const OSDData none = Picture(1, 0);
  EXPECT_EQ(page.MatchEvent(&none), -1);
  EXPECT_EQ(page.m_nLastMatch, 0);
}

// Playback compares whole minutes, not seconds. From minute 600, 100 seconds later is minute 601
// and stays quiet, while 110 seconds later is minute 602 and reports the same kind again. The
// plain edition ignores time and reports the kind once.
TEST(EventKindMatch, ThePlaybackEditionReportsAgainAfterAMinuteGap) {
  const LONG ten = 36000;  // 10:00:00 as minute 600
  struct Case {
    bool playback;
    std::vector<LONG> times;
    std::vector<int32_t> answers;
  };
  const Case cases[] = {
      {true, {ten + 10, ten + 110, ten + 185}, {0x10, -1, 0x10}},
      {true, {ten + 10, ten + 120}, {0x10, 0x10}},
      {false, {ten + 10, ten + 110, ten + 185}, {0x10, -1, -1}},
  };
  for (const Case& c : cases) {
    g_appVersion.m_bTezPlayback = c.playback;
    CSensorDlg page;
    page.m_nKindMask = 0x10;
    std::vector<int32_t> got;
    for (LONG t : c.times) {
      const OSDData p = Picture(t, M);
      got.push_back(page.MatchEvent(&p));
    }
    EXPECT_EQ(got, c.answers) << (c.playback ? "playback" : "plain");
  }
  // The flag is global and outlives this test, so it is put back for the tests that expect the
  // plain edition.
  g_appVersion.m_bTezPlayback = false;
}

// Creating the page checks the radio that fits the mask and resets the last match to -1, so a
// leftover 5 cannot suppress a first report. A choice then replaces the whole mask instead of
// adding to it, and each one sends the host one change.
TEST_F(QueryPages, TheEventPageMarksItsKindAndNotesAChoice) {
  g_appVersion.m_bVideoAnalytics = false;
  CSensorDlg page;
  page.m_nKindMask = 0x280;
  page.m_nLastMatch = 5;
  ASSERT_TRUE(page.Create(CSensorDlg::IDD, &host_));
  EXPECT_EQ(page.m_nLastMatch, -1);
  EXPECT_EQ(page.IsDlgButtonChecked(0x1369), 1u);
  EXPECT_EQ(page.IsDlgButtonChecked(0x1325), 0u);
  EXPECT_FALSE(page.GetDlgItem(0x136b)->IsWindowVisible());

  page.SendMessage(WM_COMMAND, MAKEWPARAM(4903, BN_CLICKED), 0);
  EXPECT_EQ(page.m_nKindMask, 0x20);
  // 4971 is 0x136b, the radio found hidden above. Its command still selects its kind.
  page.SendMessage(WM_COMMAND, MAKEWPARAM(4971, BN_CLICKED), 0);
  EXPECT_EQ(page.m_nKindMask, 0x400);
  page.SendMessage(WM_COMMAND, MAKEWPARAM(4901, BN_CLICKED), 0);
  EXPECT_EQ(page.m_nKindMask, 0x6f0);
  EXPECT_EQ(host_.changes, 3);
  page.DestroyWindow();
}

// The all-kinds label names all events, with or without the video
// analytics kind behind them, never glues a kind to the words before it,
// and is short enough for the page's own layout (a longer one moves the
// radios below the frame).
TEST_F(QueryPages, TheAllKindsLabelListsItsKinds) {
  for (const bool analytics : {false, true}) {
    SCOPED_TRACE(analytics ? "video analytics" : "plain");
    // The flag has to be set before Create, as the label is read right after it and must already
    // list the right kinds.
    g_appVersion.m_bVideoAnalytics = analytics;
    CSensorDlg page;
    ASSERT_TRUE(page.Create(CSensorDlg::IDD, &host_));
    CString label, kind;
    page.GetDlgItemText(0x1325, label);
    // The kind's name comes from the string resources, so the search below works in whichever
    // interface language is loaded.
    kind.LoadString(0x8c0);
    const std::string text = label.GetString();
    EXPECT_EQ(text.rfind("All events", 0), 0u) << text;
    EXPECT_LE(text.size(), 44u) << text;
    // The Korean interface writes the kind without its blanks.
    std::string name = kind.GetString();
    if (g_languageId == 0) name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    const std::size_t at = text.find(name);
    EXPECT_EQ(at != std::string::npos, analytics) << text;
    // The character before the name must be a slash or a blank. A position of 0 would mean that
    // nothing stands in front of it.
    if (at != std::string::npos) EXPECT_TRUE(at > 0 && (text[at - 1] == '/' || text[at - 1] == ' ')) << text;
    page.DestroyWindow();
  }
  g_appVersion.m_bVideoAnalytics = false;
}

// Reference mode takes four fifths of the marked cells, rounded down, as its minimum: 10 gives 8,
// 1 gives 0 and the full grid of 1200 gives 960. Successive mode uses the slider's own value, 40,
// whatever the area.
TEST(MotionSettings, ReferenceModeAsksForMostOfTheArea) {
  CMotionDlg page;
  EXPECT_EQ(page.GetAreaCellCount(), 0);
  page.m_nMinCells = 40;
  page.m_nSensitivity = 3;
  struct Case {
    int cells;
    int32_t minimum;
  };
  for (const Case c : {Case{10, 8}, Case{1, 0}, Case{0, 0}, Case{1200, 960}}) {
    std::memset(page.m_sensor.m_abArea, 0, sizeof page.m_sensor.m_abArea);
    // Fills the grid row by row, 40 cells to a row, so 1200 cells cover exactly the 30 rows.
    for (int i = 0; i < c.cells; ++i) page.m_sensor.m_abArea[i / 40][i % 40] = 1;
    EXPECT_EQ(page.GetAreaCellCount(), c.cells);
    page.m_nCompareMode = CMotionDlg::kReference;
    page.ApplySettings();
    EXPECT_EQ(page.m_sensor.m_nMinCells, c.minimum) << c.cells;
    EXPECT_EQ(page.m_sensor.m_nSensitivity, 3);
    page.m_nCompareMode = CMotionDlg::kSuccessive;
    page.ApplySettings();
    EXPECT_EQ(page.m_sensor.m_nMinCells, 40);
  }
}

// The first frame has nothing to be compared with and the second equals it, so both answer -1. The
// block of 100 by 80 bright pixels then changes far more than the 4 cells required, and the answer
// is the compare mode.
TEST(MotionSettings, DetectAnswersTheCompareModeOnMotion) {
  // The last frame size is shared between sensors, so it is forgotten before and after, which
  // keeps this test independent of the order in which tests run.
  CORNO_SensorMotion::ForgetLastFrameSize();
  CMotionDlg page;
  for (int r = 0; r < 30; ++r)
    for (int c = 0; c < 40; ++c) page.m_sensor.m_abArea[r][c] = 1;
  page.m_nMinCells = 4;
  page.ApplySettings();
  std::vector<BYTE> flat(352 * 288, 40), block = flat;
  for (int y = 100; y < 180; ++y)
    for (int x = 100; x < 200; ++x) block[y * 352 + x] = 220;
  EXPECT_EQ(page.Detect(flat.data(), 352, 288), -1);
  EXPECT_EQ(page.Detect(flat.data(), 352, 288), -1);
  EXPECT_EQ(page.Detect(block.data(), 352, 288), 1);
  CORNO_SensorMotion::ForgetLastFrameSize();
}

TEST_F(QueryPages, TheMotionPageNotesModeAndSliderChangesButNotTools) {
  g_appVersion.m_bMotionOptions = true;
  CMotionDlg page;
  page.m_nSensitivity = 0;
  ASSERT_TRUE(page.Create(CMotionDlg::IDD, &host_));
  CString text;
  page.GetDlgItemText(4311, text);
  // Sensitivity is stored from zero and shown from one, so 0 reads "1" and 4 reads "5" below. The
  // minimum number of cells is shown as it is stored.
  EXPECT_EQ(text, "1");
  page.GetDlgItemText(4314, text);
  EXPECT_EQ(text, "10");
  EXPECT_TRUE(page.m_toolBar.IsButtonChecked(4300));
  EXPECT_TRUE(page.m_toolBar.IsButtonChecked(4304));
  EXPECT_EQ(page.IsDlgButtonChecked(4307), 1u);

  // Drawing tools and the draw or erase choice affect how the area will be edited, not what the
  // search looks for, so the host hears nothing.
  page.SendMessage(WM_COMMAND, MAKEWPARAM(4301, BN_CLICKED), 0);
  page.SendMessage(WM_COMMAND, MAKEWPARAM(4305, BN_CLICKED), 0);
  EXPECT_EQ(page.m_bDrawMode, 0);
  EXPECT_EQ(page.m_nTool, CMotionDlg::kFill);
  EXPECT_EQ(host_.changes, 0);

  page.SendMessage(WM_COMMAND, MAKEWPARAM(4308, BN_CLICKED), 0);
  EXPECT_EQ(page.m_nCompareMode, CMotionDlg::kReference);
  // The minimum controls go grey in reference mode, where the minimum is derived from the area,
  // and come back with successive mode.
  for (int id : {4312, 4313, 4314}) EXPECT_FALSE(page.GetDlgItem(id)->IsWindowEnabled()) << id;
  page.SendMessage(WM_COMMAND, MAKEWPARAM(4307, BN_CLICKED), 0);
  for (int id : {4312, 4313, 4314}) EXPECT_TRUE(page.GetDlgItem(id)->IsWindowEnabled()) << id;
  EXPECT_EQ(host_.changes, 2);

  auto* sensitivity = static_cast<CSliderCtrl*>(page.GetDlgItem(4310));
  sensitivity->SetPos(4);
  // SetPos moves the slider without telling its parent, so the scroll message is sent by hand. Its
  // lParam tells the page which of the sliders moved.
  page.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 4), reinterpret_cast<LPARAM>(sensitivity->m_hWnd));
  page.GetDlgItemText(4311, text);
  EXPECT_EQ(text, "5");
  EXPECT_EQ(page.m_nSensitivity, 4);
  auto* minimum = static_cast<CSliderCtrl*>(page.GetDlgItem(4313));
  minimum->SetPos(33);
  page.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 33), reinterpret_cast<LPARAM>(minimum->m_hWnd));
  page.GetDlgItemText(4314, text);
  EXPECT_EQ(text, "33");
  EXPECT_EQ(page.m_nMinCells, 33);
  EXPECT_EQ(host_.changes, 4);
  page.DestroyWindow();
}

namespace {

// Adds the picture pane and the motion settings it draws with. page_ has no window of its own
// here: the view reads tool, draw mode and area from the object and sends its change notes to the
// host.
class ViewTest : public QueryPages {
 protected:
  void SetUp() override {
    QueryPages::SetUp();
    // The pane is 320 by 240 pixels, so each of the 40 by 30 cells is 8 pixels square. The
    // coordinates in the tests below count on that.
    ASSERT_TRUE(view_.Create(CRect(80, 10, 400, 250), &host_, 100));
    view_.m_pMotionDlg = &page_;
  }
  void TearDown() override {
    view_.DestroyWindow();
    QueryPages::TearDown();
  }
  // Plays a whole drag: button down, the moves with the button held, and button up at the last
  // point. Without moves the button comes up where it went down.
  void Click(UINT down, int x, int y, std::vector<POINT> moves = {}) {
    const UINT up = down == WM_LBUTTONDOWN ? WM_LBUTTONUP : WM_RBUTTONUP;
    const WPARAM key = down == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON;
    view_.SendMessage(down, key, MAKELPARAM(x, y));
    for (POINT p : moves) view_.SendMessage(WM_MOUSEMOVE, key, MAKELPARAM(p.x, p.y));
    POINT last = moves.empty() ? POINT{x, y} : moves.back();
    view_.SendMessage(up, 0, MAKELPARAM(last.x, last.y));
  }
  // Lists marked cells as column and row, going through the columns first, so a line from left to
  // right comes back in drawing order.
  std::vector<std::pair<int, int>> Cells() const {
    std::vector<std::pair<int, int>> cells;
    for (int c = 0; c < 40; ++c)
      for (int r = 0; r < 30; ++r)
        if (page_.m_sensor.m_abArea[r][c]) cells.push_back({c, r});
    return cells;
  }
  void ClearArea() { std::memset(page_.m_sensor.m_abArea, 0, sizeof page_.m_sensor.m_abArea); }
  // Declared before view_ so that it is destroyed after it, since the view keeps a pointer to it.
  CMotionDlg page_;
  CQueryImageView view_;
};

}  // namespace

TEST_F(ViewTest, LinesAndRectanglesPaintWholeCells) {
  page_.m_nTool = CMotionDlg::kLine;
  // The stop at (100, 100) must leave nothing behind: the line runs from the first point to the
  // last one, with one cell per column.
  Click(WM_LBUTTONDOWN, 2, 2, {{100, 100}, {319, 239}});
  const auto line = Cells();
  ASSERT_EQ(line.size(), 40u);
  for (int c = 0; c < 40; ++c) EXPECT_EQ(line[c].first, c);
  EXPECT_EQ(line.front(), std::make_pair(0, 0));
  EXPECT_EQ(line.back(), std::make_pair(39, 29));

  ClearArea();
  Click(WM_LBUTTONDOWN, 50, 50);  // no movement: nothing
  EXPECT_TRUE(Cells().empty());

  page_.m_nTool = CMotionDlg::kRectangle;
  // Pixels 20 to 60 are columns 20 / 8 = 2 to 60 / 8 = 7, and pixels 30 to 50 are rows 3 to 6.
  Click(WM_LBUTTONDOWN, 20, 30, {{60, 50}});
  const auto forward = Cells();
  EXPECT_EQ(forward.size(), 6u * 4u);  // columns 2-7, rows 3-6
  ClearArea();
  // Drags the other way, with the right button and a detour past the final corner. The same cells
  // show that corners are put in order and that a rectangle can shrink again before release.
  Click(WM_RBUTTONDOWN, 60, 50, {{10, 10}, {20, 30}});
  EXPECT_EQ(Cells(), forward);

  page_.m_bDrawMode = 0;
  Click(WM_LBUTTONDOWN, 0, 0, {{500, 500}});  // clamped to the pane
  EXPECT_TRUE(Cells().empty());
  // The click without movement is counted as well: the note goes out at button down, before it is
  // known whether anything will be painted.
  EXPECT_EQ(host_.changes, 5);  // one per button down
}

TEST_F(ViewTest, FillStaysInsideARingAndPenClicksAlwaysNotify) {
  // A ring of columns 10 to 15 and rows 5 to 9, with 4 by 3 empty cells inside. Filling from cell
  // (12, 7) makes the full 6 by 5 block, and a fill that leaked would mark the rest of the grid.
  for (int c = 10; c <= 15; ++c) page_.m_sensor.m_abArea[5][c] = page_.m_sensor.m_abArea[9][c] = 1;
  for (int r = 5; r <= 9; ++r) page_.m_sensor.m_abArea[r][10] = page_.m_sensor.m_abArea[r][15] = 1;
  page_.m_nTool = CMotionDlg::kFill;
  Click(WM_LBUTTONDOWN, 12 * 8 + 3, 7 * 8 + 3);
  EXPECT_EQ(page_.GetAreaCellCount(), 6 * 5);
  page_.m_bDrawMode = 0;
  Click(WM_LBUTTONDOWN, 39 * 8, 29 * 8);  // outside the ring: all of the outside is 0 already
  EXPECT_EQ(page_.GetAreaCellCount(), 6 * 5);
  Click(WM_LBUTTONDOWN, 10 * 8, 5 * 8);  // on the ring: clears everything joined to it
  EXPECT_EQ(page_.GetAreaCellCount(), 0);

  page_.m_nTool = CMotionDlg::kPen;
  page_.m_bDrawMode = 1;
  page_.m_sensor.m_abArea[0][0] = 1;
  const int before = host_.changes;
  // The cell is already marked, so the area stays the same, but the host is still told.
  Click(WM_LBUTTONDOWN, 3, 3);
  EXPECT_EQ(page_.GetAreaCellCount(), 1);
  EXPECT_EQ(host_.changes, before + 1);
  Click(WM_LBUTTONDOWN, 3, 3, {{11, 3}, {19, 3}});
  EXPECT_EQ(page_.GetAreaCellCount(), 3);
  // 320 / 8 is 40, one past the last column, so the click must be ignored and not written outside
  // the row.
  Click(WM_LBUTTONDOWN, 320, 100);  // the edge has no cell
  EXPECT_EQ(page_.GetAreaCellCount(), 3);

  view_.m_nQueryType = 1;
  // On another query type the mouse neither changes the area nor notes a change.
  const int atEventPage = host_.changes;
  Click(WM_LBUTTONDOWN, 100, 100, {{120, 100}});
  EXPECT_EQ(page_.GetAreaCellCount(), 3);
  EXPECT_EQ(host_.changes, atEventPage);
}

TEST_F(ViewTest, AChangedCellShowsRedOnceAndOddWidthsShowUnskewed) {
  // 5 pixels wide (rows of 15 bytes): columns alternate blue and white.
  std::vector<BYTE> rgb(5 * 4 * 3, 0);
  // The bytes are in blue, green, red order. Bitmap rows are padded to four bytes, so these
  // 15-byte rows take 16 in the bitmap; copied without the padding, each row would slip sideways,
  // which the check at several heights would catch.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      BYTE* p = &rgb[(y * 5 + x) * 3];
      if (x % 2) p[0] = p[1] = p[2] = 255;
      else p[0] = 200;
    }
  ASSERT_TRUE(view_.m_picture.SetData(rgb.data(), 5, 4));
  view_.m_bHasPicture = 1;
  page_.m_sensor.m_abArea[0][0] = 2;
  page_.m_sensor.m_abArea[29][39] = 1;
  view_.Render();
  const HDC dc = view_.m_memDC.GetSafeHdc();
  // Each picture column covers 64 pane columns; every row looks the same.
  for (int y : {100, 101, 200}) {
    EXPECT_EQ(GetPixel(dc, 70, y), RGB(255, 255, 255)) << y;
    EXPECT_EQ(GetPixel(dc, 150, y), RGB(0, 0, 200)) << y;
    EXPECT_EQ(GetPixel(dc, 300, y), RGB(0, 0, 200)) << y;
  }
  // (1, 0) has an odd coordinate sum and lies in the changed cell, so 100 is added to red. (319,
  // 238) is odd too, in a cell that is merely marked, and gets green.
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(100, 0, 200));  // changed: red added
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 200));    // even: untouched
  EXPECT_EQ(GetPixel(dc, 319, 238), RGB(0, 100, 200));
  EXPECT_EQ(page_.m_sensor.m_abArea[0][0], 1);
  view_.Render();
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 100, 200));

  // Query type 2 shows the picture without the area, although the cells are still marked.
  view_.m_nQueryType = 2;
  view_.Render();
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 200));

  view_.m_nQueryType = 0;
  // Clearing repaints by itself: no Render follows, and the pane is already black with the area
  // still drawn over it.
  view_.ClearPicture();
  EXPECT_EQ(GetPixel(dc, 150, 100), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 100, 0));
}

// 1920 by 1200 is the largest size, limits included, and an empty picture does not fit either.
// Width 1917 checks row padding: 5751 bytes round up to 5752, still below the 5760 of a full row.
TEST_F(ViewTest, PicturesAboveTheBufferLeaveThePaneBlack) {
  EXPECT_TRUE(CQueryImageView::Fits(1920, 1200));
  EXPECT_TRUE(CQueryImageView::Fits(1917, 1200));
  EXPECT_FALSE(CQueryImageView::Fits(1921, 8));
  EXPECT_FALSE(CQueryImageView::Fits(8, 1201));
  EXPECT_FALSE(CQueryImageView::Fits(0, 10));
  // The picture is white, so a single drawn pixel would show. SetData accepts the size; it is
  // Render that leaves it out.
  std::vector<BYTE> big(2000 * 1300 * 3, 255);
  ASSERT_TRUE(view_.m_picture.SetData(big.data(), 2000, 1300));
  view_.m_bHasPicture = 1;
  view_.m_nQueryType = 1;
  view_.Render();
  EXPECT_EQ(GetPixel(view_.m_memDC.GetSafeHdc(), 160, 120), RGB(0, 0, 0));
}
