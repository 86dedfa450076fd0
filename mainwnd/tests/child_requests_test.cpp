// What the child windows ask of the main window: the clocks and every date
// shown again after the user changed the time format, a bookmark at the
// picture on screen, and a camera chosen in the time table's camera list.
#include "ITime.h"
#include "display/Views.h"
#include "local_time.h"
#include "main_window_fixture.h"
#include "win32/user.h"

namespace child_requests_test {

using namespace mainwnd_test;
using vistrel::test::LocalTime;

namespace {

constexpr UINT kAddBookmark = WM_USER + 4;
constexpr UINT kShowCamera = WM_USER + 5;
constexpr UINT kRefreshClock = WM_USER + 17;

std::vector<std::string> Rows(CBookmark& panel) {
  std::vector<std::string> rows;
  for (int i = 0; i < panel.m_list.GetCount(); ++i) {
    CString text;
    panel.m_list.GetText(i, text);
    rows.emplace_back(text.GetString());
  }
  return rows;
}

bool Invalid(CWnd& w) { return w.m_hWnd && GetUpdateRect(w.m_hWnd, nullptr, FALSE); }

}  // namespace

// The main clock, the time table's clock (where the edition has one, even
// when it already holds the day), the bookmark rows and every tile are drawn
// again; the rows keep their selection and take the new date format.
TEST_F(MainWindowTest, AClockRefreshRedrawsWhatShowsDatesInTheNewFormat) {
  const struct {
    bool bookmarks, tableClock;
  } editions[] = {{true, true}, {false, false}};
  for (const auto& e : editions) {
    SCOPED_TRACE(e.bookmarks ? "bookmarks and the table clock" : "neither");
    g_appVersion.m_bBookmarks = e.bookmarks;
    g_appVersion.m_bTimeCursor = e.tableClock;
    ASSERT_TRUE(ITime::SetFormats(0, 0));
    Start();
    dlg->ShowWindow(SW_RESTORE);
    CBookmark& panel = dlg->m_bookmark;
    if (e.bookmarks) {
      for (int c = 0; c < 16; ++c) panel.m_bCameraVisible[c] = true;
      panel.AddBookmark(IDateTime(LocalTime(2009, 2, 1, 10, 20, 30)), 1, "", false);
      panel.AddBookmark(IDateTime(LocalTime(2009, 2, 3, 7, 0, 5)), 4, "", false);
      panel.m_list.SetCurSel(0);
    }
    IDateTime day;
    GetItemDateTime(dlg->m_timeTable, day);
    dlg->m_timeTable.SetClockDate(day);
    Pump();
    for (CWnd* w : {static_cast<CWnd*>(&dlg->m_searchClock), static_cast<CWnd*>(&dlg->m_timeTable.m_clock)})
      if (w->m_hWnd) ValidateRect(w->m_hWnd, nullptr);
    CMultiView& view = dlg->m_display.MultiView();
    for (TileInfo& t : view.m_tiles) t.bRedraw = false;

    ASSERT_TRUE(ITime::SetFormats(4, 1));
    EXPECT_EQ(dlg->SendMessage(kRefreshClock), 0);
    EXPECT_TRUE(Invalid(dlg->m_searchClock));
    EXPECT_EQ(Invalid(dlg->m_timeTable.m_clock), e.tableClock);
    for (int i = 0; i < view.m_nTiles; ++i) EXPECT_TRUE(view.m_tiles[i].bRedraw) << "tile " << i;
    if (e.bookmarks) {
      EXPECT_EQ(Rows(panel), (std::vector<std::string>{" 2  02/01/2009  10:20:30", " 5  02/03/2009  07:00:05"}));
      EXPECT_EQ(panel.m_list.GetCurSel(), 0);
    }
    Stop();
  }
}

// The bookmark is the camera chosen in the time table with the time of the
// core's last picture, whatever camera that picture is of. The bookmark
// panel's ADD button asks for an interactive add (here refused: the camera
// has no recording that minute); only the remote control's quiet add (1)
// takes it without a word.
TEST_F(MainWindowTest, ABookmarkPairsTheChosenCameraWithTheTimeOfTheCoresPicture) {
  Start();
  CBookmark& panel = dlg->m_bookmark;
  for (int c = 0; c < 16; ++c) panel.m_bCameraVisible[c] = true;
  const LONG shown = LocalTime(2009, 2, 1, 10, 20, 30);
  searchcore::OSDData picture, other;
  picture.time = shown;
  other.time = shown + 3600;
  g_fake->SetOSD(2, picture);
  g_fake->SetOSD(5, other);
  g_fake->m_nCurrentCamera = 2;
  dlg->m_timeTable.SetCurSel(5);
  CString refused;
  ASSERT_TRUE(refused.LoadString(CBookmark::kIdsNoRecording));
  vistrel::win32::clearMessageBoxes();

  const struct {
    WPARAM mode;
    size_t entries, boxes;
  } requests[] = {{0, 0, 1}, {2, 0, 2}, {1, 1, 2}};
  for (const auto& r : requests) {
    g_fake->clearCalls();
    EXPECT_EQ(dlg->SendMessage(kAddBookmark, r.mode), 1) << r.mode;
    const auto asked = g_fake->callsTo("GetOSDData");
    ASSERT_EQ(asked.size(), 1u) << r.mode;
    EXPECT_EQ(asked[0].ints, (std::vector<long long>{2, 0})) << r.mode;
    EXPECT_EQ(panel.m_entries.size(), r.entries) << r.mode;
    const auto boxes = vistrel::win32::messageBoxes();
    ASSERT_EQ(boxes.size(), r.boxes) << r.mode;
    EXPECT_EQ(boxes.back().text, refused.GetString()) << r.mode;
  }
  ASSERT_EQ(panel.m_entries.size(), 1u);
  EXPECT_EQ(panel.m_entries[0].m_nCamera, 5);
  EXPECT_EQ(panel.m_entries[0].m_time, shown);
  EXPECT_EQ(panel.m_entries[0].m_strDescription, "");
  EXPECT_EQ(Rows(panel), (std::vector<std::string>{" 6  2009-02-01  10:20:30"}));
  EXPECT_EQ(panel.m_list.GetCurSel(), 0);

  // No chosen camera, or no picture of the core's camera (a picture of the
  // chosen one does not count): nothing is added, in either mode, and
  // nothing is said.
  vistrel::win32::clearMessageBoxes();
  dlg->m_timeTable.SetCurSel(-1);
  for (WPARAM mode : {0, 1}) EXPECT_EQ(dlg->SendMessage(kAddBookmark, mode), 1);
  dlg->m_timeTable.SetCurSel(5);
  g_fake->ClearOSD(2);
  for (WPARAM mode : {0, 1}) EXPECT_EQ(dlg->SendMessage(kAddBookmark, mode), 1);
  EXPECT_EQ(panel.m_entries.size(), 1u);
  EXPECT_TRUE(vistrel::win32::messageBoxes().empty());
}

// A chosen camera becomes the display's selected camera and the time table's
// row and ends the remote zoom; the layout is laid out again around it only
// when it is off the page (a page whose last tiles are empty has every
// camera off it), never over a custom tile map. The audio follows the layout
// as it stands.
TEST_F(MainWindowTest, AChosenCameraIsSelectedAndItsPageShown) {
  const struct {
    const char* what;
    int mode, from;
    bool custom;
    int camera;
    bool laidOut;
    int firstTile;
    bool audio;
  } cases[] = {
      {"on the page", 2, 0, false, 4, false, 0, false},
      {"past the page", 2, 0, false, 11, true, 9, false},
      {"on a page with empty tiles", 2, 9, false, 12, true, 9, false},
      {"past the page of a custom map", 2, 0, true, 11, false, -2, false},
      {"the single view", 0, 0, false, 3, true, 3, true},
  };
  Start();
  dlg->ShowWindow(SW_RESTORE);
  dlg->m_bAudioEnabled = true;
  CMultiView& view = dlg->m_display.MultiView();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dlg->m_display.SetCustomCameraMap(false);
    dlg->m_display.SetScreenMode(c.mode, c.from);
    dlg->m_display.SetCustomCameraMap(c.custom);
    ASSERT_EQ(view.IsCustomMap(), c.custom);
    int before[36];
    const int tiles = view.GetTileCameras(before);
    dlg->m_bRemoteZoom = true;
    g_fake->clearCalls();

    EXPECT_EQ(dlg->SendMessage(kShowCamera, c.camera), 1);
    EXPECT_FALSE(dlg->m_bRemoteZoom);
    EXPECT_EQ(dlg->m_display.BigTileCamera(), c.camera);
    EXPECT_EQ(view.m_nBigTileCamera, c.camera);
    EXPECT_EQ(dlg->m_timeTable.GetSelectedCamera(), c.camera);
    EXPECT_EQ(g_fake->countOf("setPlayAllFrame") > 0, c.laidOut);
    EXPECT_EQ(view.m_nScreenMode, c.mode);
    int after[36];
    ASSERT_EQ(view.GetTileCameras(after), tiles);
    if (c.firstTile != -2) EXPECT_EQ(after[0], c.firstTile);
    if (!c.laidOut) EXPECT_TRUE(std::equal(before, before + tiles, after)) << "the page stays";
    EXPECT_EQ(g_fake->audioOn(), c.audio);
    // The core hears which cameras the page shows.
    EXPECT_EQ(g_fake->countOf("VisibleOffCam"), 16);
    EXPECT_EQ(g_fake->countOf("VisibleOnCam"), std::count_if(after, after + tiles, [](int t) { return t >= 0; }));
  }
}

// In the 33-tile layout (the last tile shows the selected camera enlarged)
// no camera is off the page.
TEST_F(MainWindowTest, TheThirtyThreeTileLayoutIsNeverLaidOutAgainForACamera) {
  g_appVersion.m_b32ChannelEdition = true;
  g_appVersion.m_nCameraCount = 32;
  layoutId = 10;
  Start();
  dlg->ShowWindow(SW_RESTORE);
  CMultiView& view = dlg->m_display.MultiView();
  dlg->m_display.SetScreenMode(4, 0);
  ASSERT_EQ(view.m_nTiles, 33);
  for (int camera : {0, 20, 31}) {
    g_fake->clearCalls();
    EXPECT_EQ(dlg->SendMessage(kShowCamera, camera), 1);
    EXPECT_EQ(g_fake->countOf("setPlayAllFrame"), 0) << camera;
    EXPECT_EQ(dlg->m_display.BigTileCamera(), camera);
    EXPECT_EQ(dlg->m_timeTable.GetSelectedCamera(), camera);
  }
}

}  // namespace child_requests_test
