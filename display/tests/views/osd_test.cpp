// On-screen data of the split-screen view's tiles: what DrawOSD decides to
// redraw (before any DC), the texts' pixels in their bands, the per-band
// presents on an overlay, the text-in lines and the analytics marks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../display_fixture.h"
#include "display/IDisplay.h"
#include "display/Views.h"
#include "searchcore/FakeSearchCore.h"
#include "tests/support/test_home.h"
#include "display/tests/display_peer.h"

namespace osd_test {

namespace {

using display_test::Frame;
using searchcore::OSDData;

constexpr LONG kTime = 1700000000;

struct OsdShot : display_test::LayerFixture {
  vistrel::test::TempHome home;
  searchcore::FakeSearchCore core{nullptr};
  ISearchCore* savedCore = nullptr;
  std::unique_ptr<IDisplay> display;

  void SetUp() override {
    LayerFixture::SetUp();
    savedCore = g_pSearchCore;
    g_pSearchCore = &core;
    core.SetRecDates({kTime - 3600});
    g_appVersion.m_nCameraCount = 16;
  }
  void TearDown() override {
    display.reset();
    g_pSearchCore = savedCore;
    for (Transaction& t : g_textInCurrent) t.clear();
    for (Transaction& t : g_textInShown) t.clear();
    LayerFixture::TearDown();
  }
  CMultiView& view() { return display->MultiView(); }
  void makeView(int w, int h, int mask, IDDraw* layer) {
    display = std::make_unique<IDisplay>();
    view().m_pDisplay = display.get();
    view().m_pDDraw = layer;
    view().m_rcView = RECT{0, 0, w, h};
    view().m_bOpaqueText = true;
    display->SetOsdOptions(mask);
  }
  // The tile takes the core's record of its camera, as a shown picture
  // hands it over.
  void keep(int tile) {
    const int camera = view().m_tiles[tile].nCamera;
    view().KeepRecord(tile, camera, camera >= 0 ? g_pSearchCore->GetOSDData(camera, false) : nullptr);
  }
  // Draws a grey picture into the tile (which runs its OSD update).
  void drawTile(int tile) {
    keep(tile);
    Frame f(352, 288);
    f.fill(0, 0, 352, 288, 100, 128, 128);
    const RECT src{0, 0, 352, 288};
    view().DrawTile(tile, f.data(), src, 0, IPPI_INTER_NN, false, SIZE{352, 288});
  }
  int count(const RECT& r, std::uint32_t colour) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += at(kX + x, kY + y) == colour;
    return n;
  }
  OSDData& record(int camera) { return *core.GetOSDData(camera, false); }
};

OSDData Record(LONG time, DWORD flags = 0, BYTE status = 0, BYTE resolution = 15) {
  OSDData d;
  d.time = time;
  d.flags = flags;
  d.status = status;
  d.resolution = resolution;
  return d;
}

}  // namespace

// The mask DrawOSD returns, step by step on one tile: only what changed, the
// state stored even without a DC (there is no layer here).
TEST_F(OsdShot, RedrawsOnlyWhatChanged) {
  makeView(640, 480, 0x0F, nullptr);
  view().LayoutTiles(1);
  view().ShowCameraPage(0);
  core.SetCamTitle(0, "Door");
  core.SetOSD(0, Record(kTime));
  TileInfo& t = view().m_tiles[0];
  EXPECT_EQ(view().DrawOSD(0, false), 0) << "no frame shown yet";
  t.bDrawn = true;
  keep(0);
  EXPECT_EQ(view().DrawOSD(0, true), 0xFFFF);
  EXPECT_STREQ(t.szTitle, "Door");
  EXPECT_EQ(t.tmFrame.GetTime(), kTime);

  struct Step {
    const char* what;
    std::function<void(OSDData&)> change;
    int want;
  } steps[] = {
      {"same frame", [](OSDData&) {}, 0},
      {"time", [](OSDData& d) { d.time += 1; }, kItemTime},
      {"S and M on", [](OSDData& d) { d.status = searchcore::kOsdStatusS | searchcore::kOsdStatusM; },
       kItemLetterS | kItemLetterM},
      {"T on, S off", [](OSDData& d) { d.status = searchcore::kOsdStatusM | searchcore::kOsdStatusT; },
       kItemLetterT | kItemLetterOff},
      {"V needs bit 24 and 23 or 22", [](OSDData& d) { d.flags = searchcore::kOsdMarkV2; }, 0},
      {"V and I", [](OSDData& d) { d.flags = searchcore::kOsdMarkV3 | searchcore::kOsdMarkV1 | searchcore::kOsdMarkI; },
       kItemLetterV | kItemLetterI},
      {"O, event 7", [](OSDData& d) { d.flags = searchcore::kOsdMarkO | 7; }, kItemLetterO | kItemEventNumber | kItemLetterOff},
      {"resolution", [](OSDData& d) { d.resolution = 0x80 | 13; }, kItemResolution},
      {"all letters off", [](OSDData& d) { d.status = 0; d.flags = 7; }, kItemLetterOff},
      {"no time: title only", [](OSDData& d) { d.time = 0; d.flags = 9; d.status = searchcore::kOsdStatusS; }, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change(record(0));
    EXPECT_EQ(view().DrawOSD(0, false), s.want);
  }
  EXPECT_EQ(t.nEventNo, 7) << "nothing but the title is tested without a frame time";
  EXPECT_EQ(t.nResCode, 13);
  core.SetCamTitle(0, "Gate");
  EXPECT_EQ(view().DrawOSD(0, false), kItemTitle);

  // Items whose mask bit is off are neither tested nor stored.
  display->SetOsdOptions(kOsdDateTime);
  record(0) = Record(kTime + 50, 99, searchcore::kOsdStatusS, 2);
  EXPECT_EQ(view().DrawOSD(0, false), kItemTime);
  EXPECT_EQ(t.nEventNo, 7);
  EXPECT_EQ(t.nResCode, 13);

  // No record, no camera, no recording dates: nothing.
  core.ClearOSD(0);
  keep(0);
  EXPECT_EQ(view().DrawOSD(0, false), 0);
  EXPECT_EQ(view().DrawOSD(0, true), 0xFFFF) << "no record: the mask, nothing drawn";
  core.SetOSD(0, Record(kTime + 99));
  keep(0);
  core.SetRecDates({});
  EXPECT_EQ(view().DrawOSD(0, true), 0);
  g_appVersion.m_bOem1001or1002 = true;
  EXPECT_EQ(view().DrawOSD(0, false), kItemTime);
  t.nCamera = -1;
  EXPECT_EQ(view().DrawOSD(0, true), 0);
}

// The tile's on-screen data comes from the record of the picture it shows,
// not from the core again, and a tile whose camera changed has none.
TEST_F(OsdShot, TheTileDrawsTheRecordOfItsPicture) {
  makeView(640, 480, 0x0F, nullptr);
  view().LayoutTiles(1);
  view().ShowCameraPage(0);
  core.SetOSD(0, Record(kTime));
  const OSDData shown = Record(kTime + 30);
  TileInfo& t = view().m_tiles[0];
  t.bDrawn = true;
  view().KeepRecord(0, 0, &shown);
  const size_t calls = core.callsTo("GetOSDData").size();
  EXPECT_EQ(view().DrawOSD(0, true), 0xFFFF);
  EXPECT_EQ(t.tmFrame.GetTime(), kTime + 30);
  EXPECT_EQ(core.callsTo("GetOSDData").size(), calls);
  t.nCamera = 1;
  EXPECT_EQ(t.Record(), nullptr);
}

// A title the core hands over without its NUL is cut to 39 characters.
TEST_F(OsdShot, TitleWithoutItsNulIsCut) {
  struct NoNulCore : searchcore::FakeSearchCore {
    NoNulCore() : FakeSearchCore(nullptr) {}
    void GetCamLocation(int, char text[searchcore::kTitleBytes]) override {
      std::memset(text, 'A', searchcore::kTitleBytes);
    }
  } noNul;
  noNul.SetRecDates({kTime});
  noNul.SetOSD(0, Record(kTime));
  g_pSearchCore = &noNul;
  makeView(640, 480, kOsdTitle, nullptr);
  view().LayoutTiles(1);
  view().ShowCameraPage(0);
  view().m_tiles[0].bDrawn = true;
  keep(0);
  EXPECT_EQ(view().DrawOSD(0, false), kItemTitle);
  EXPECT_EQ(std::string(view().m_tiles[0].szTitle), std::string(39, 'A'));
  g_pSearchCore = &core;
}

// Title in the camera's record.ini colour top left, red letters bottom
// right, the white event number top right and the white date and time at
// the bottom centre; an unchanged frame draws nothing.
TEST_F(OsdShot, TextsInTheirBands) {
  ASSERT_TRUE(WritePrivateProfileStringA("CamTextColor", "colorR_2", "0", "C:\\record.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("CamTextColor", "colorG_2", "255", "C:\\record.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("CamTextColor", "colorB_2", "255", "C:\\record.ini"));
  ASSERT_TRUE(make(0xF00, 0, 0, 640, 480));
  makeView(640, 480, 0x0F, dd);
  view().LayoutTiles(1);
  view().ShowCameraPage(0);
  core.SetCamTitle(1, "Counter");
  core.SetOSD(1, Record(kTime, 123456, searchcore::kOsdStatusM | searchcore::kOsdStatusS));
  view().ClearView();
  drawTile(1);
  presentAndShoot();
  RECT r;
  view().GetTileRect(1, &r);
  const int mid = (r.left + r.right) / 2;
  EXPECT_GT(count(RECT{r.left, r.top, mid, r.top + 20}, 0x00FFFF), 20) << "title";
  EXPECT_EQ(count(RECT{r.left, r.top, mid, r.top + 20}, 0xFF0000), 0);
  EXPECT_GT(count(RECT{r.right - 52, r.bottom - 20, r.right, r.bottom}, 0xFF0000), 10) << "letters";
  EXPECT_GT(count(RECT{mid, r.top, r.right, r.top + 20}, 0xFFFFFF), 10) << "event number";
  EXPECT_GT(count(RECT{mid - 70, r.bottom - 20, mid + 70, r.bottom}, 0xFFFFFF), 20) << "date and time";
  EXPECT_EQ(count(RECT{r.left + 20, r.top + 40, r.right - 60, r.bottom - 25}, 0xFFFFFF), 0) << "middle clear";

  // The same frame again: DrawOSD returns 0 and leaves the surface alone.
  HDC dc = nullptr;
  dd->GetOSDMemDC(&dc);
  ASSERT_NE(dc, nullptr);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  const RECT stamp{r.left + 2, r.top + 2, mid, r.top + 18};
  FillRect(dc, &stamp, blue);
  DeleteObject(blue);
  EXPECT_EQ(view().DrawOSD(1, false), 0);
  presentAndShoot();
  EXPECT_EQ(count(stamp, 0x0000FF), (stamp.right - stamp.left) * (stamp.bottom - stamp.top));
  // A forced redraw clears the title band first.
  EXPECT_EQ(view().DrawOSD(1, true), 0xFFFF);
  presentAndShoot();
  EXPECT_EQ(count(stamp, 0x0000FF), 0);
}

// The date and time forms of the layouts: the short time in 36 tiles (date
// and time in the enlarged tile of 33), the time alone in 16 tiles but date
// and time there in full screen, date and time elsewhere.
TEST_F(OsdShot, TimeFormsOfTheLayouts) {
  makeView(1024, 768, 0x09, nullptr);
  const ITime t(kTime);
  char timeOnly[32], shortTime[32], dateTime[32];
  t.PrintTime(timeOnly, -1);
  t.PrintTime(shortTime, 0);
  t.PrintDateTime(dateTime, -1, -1);
  ASSERT_STRNE(timeOnly, shortTime);
  struct Case {
    int mode, tile;
    bool full, bigTile;
    const char* want;
  } cases[] = {
      {4, 0, false, false, shortTime}, {4, 32, false, false, shortTime}, {4, 32, false, true, dateTime},
      {4, 31, false, true, shortTime}, {3, 0, false, false, timeOnly},   {3, 0, true, false, dateTime},
      {1, 0, false, false, dateTime},  {0, 0, true, false, dateTime},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.tile) + (c.bigTile ? " big" : ""));
    g_appVersion.m_b32ChannelEdition = c.bigTile;
    IDisplayPeer::bigTileEnabled(*display) = c.bigTile;
    view().LayoutTiles(c.mode);
    view().m_bFullScreen = c.full;
    view().m_tiles[c.tile].tmFrame.SetTime(kTime);
    char got[64];
    view().FormatTime(c.tile, got, sizeof got);
    EXPECT_EQ(std::string(got), " " + std::string(c.want) + " ");
  }
}

namespace {

// The rightmost white pixel of each 20-pixel text-in row of the tile, -1
// where a row has none.
std::vector<int> LineEnds(OsdShot& s, const RECT& tile, int rows) {
  std::vector<int> ends;
  for (int k = 0; k < rows; ++k) {
    int end = -1;
    const int top = tile.top + 23 + 20 * k;
    for (int y = top; y < top + 20; ++y)
      for (int x = tile.left + 23; x < tile.right - 23; ++x)
        if (s.at(OsdShot::kX + x, OsdShot::kY + y) == 0xFFFFFF) end = std::max(end, x);
    ends.push_back(end);
  }
  return ends;
}

}  // namespace

// A transaction of 25 events over the single tile: its last 18 lines, once;
// a block whose count and lengths run past its end loads the whole events
// it holds.
TEST_F(OsdShot, TextInLinesOfTheCurrentTransaction) {
  ASSERT_TRUE(make(0xF00, 0, 0, 640, 480));
  makeView(640, 480, kOsdTitle, dd);
  view().LayoutTiles(0);
  view().ShowCameraPage(0);
  view().m_bTextInOverlaySetting = view().m_bTextInOverlay = true;
  core.m_nCurrentCamera = 0;
  core.SetCamTitle(0, "");
  core.SetOSD(0, Record(kTime + 5));
  view().ClearView();
  drawTile(0);
  TransactionHeader h;
  h.present = 1;
  h.time = kTime;
  h.key = 1;
  std::vector<std::string> events;
  for (int i = 0; i < 25; ++i) events.push_back(std::string(i + 1, 'W') + "\n");
  core.Deliver(searchcore::FakeSearchCore::TextIn(0, h, events));
  view().UpdateTextIn();
  EXPECT_EQ(g_textInCurrent[0].m_nEventCount, 25);
  EXPECT_TRUE(view().m_bTextInDrawn);
  EXPECT_EQ(g_textInShown[0].m_nEventCount, 25) << "the drawn transaction is kept";
  presentAndShoot();
  RECT r;
  view().GetTileRect(0, &r);
  const std::vector<int> ends = LineEnds(*this, r, 19);
  for (int k = 1; k < 18; ++k) EXPECT_GT(ends[k], ends[k - 1]) << "line " << k << " is one W longer";
  EXPECT_EQ(ends[18], -1) << "18 lines at most";
  // The first line shown is event 7: eight W.
  CDC measure;
  measure.CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(measure.GetSafeHdc(), static_cast<HFONT>(*view().m_pTextInFont));
  SIZE eight{};
  GetTextExtentPoint32A(measure.GetSafeHdc(), "WWWWWWWW", 8, &eight);
  SelectObject(measure.GetSafeHdc(), old);
  EXPECT_NEAR(ends[0] - (r.left + 23), eight.cx, 3);

  // The next frame of the same transaction draws no lines again.
  record(0).time = kTime + 6;
  EXPECT_EQ(view().DrawOSD(0, false) & kItemTextIn, 0);
  // Switched off: the lines are wiped at once.
  view().SetTextInOverlay(false);
  presentAndShoot();
  EXPECT_EQ(LineEnds(*this, r, 18), std::vector<int>(18, -1));
  EXPECT_FALSE(view().m_bTextInDrawn);
  // Switched on again: drawn anew; once the transaction is too old for the
  // picture, the next tile update wipes it.
  view().SetTextInOverlay(true);
  presentAndShoot();
  EXPECT_GT(LineEnds(*this, r, 18)[17], 0);
  record(0).time = kTime + kTransactionShowSeconds + 1;
  drawTile(0);
  presentAndShoot();
  EXPECT_EQ(LineEnds(*this, r, 18), std::vector<int>(18, -1));
  EXPECT_FALSE(view().m_bTextInDrawn);
  EXPECT_FALSE(view().m_bTextInStale);

  // A block announcing 5 events with room for two whole ones.
  std::vector<BYTE> block(TransactionHeader::kBytes);
  h.time = kTime + 1;
  h.eventCount = 5;
  h.Write(block.data());
  for (const std::string text : {"one", "two", "three"}) {
    EventDataHeader eh;
    eh.length = text == std::string("three") ? 1000 : static_cast<DWORD>(text.size());
    BYTE raw[EventDataHeader::kBytes];
    eh.Write(raw);
    block.insert(block.end(), raw, raw + sizeof raw);
    block.insert(block.end(), text.begin(), text.end());
  }
  record(0).textIn.bytes = block.data();
  record(0).textIn.size = static_cast<DWORD>(block.size());
  view().UpdateTextIn();
  EXPECT_EQ(g_textInCurrent[0].m_nEventCount, 2);
  EXPECT_EQ(g_textInCurrent[0].m_nDisplayPending, 1);
  record(0).textIn = searchcore::TextInBlock{};
}

// On an overlay a tile update presents only the bands of what changed.
TEST_F(OsdShot, OverlayPresentsOnlyChangedBands) {
  vistrel::ddraw::testing::Driver driver;
  driver.overlays = true;
  vistrel::ddraw::testing::setDriver(driver);
  ASSERT_TRUE(make(0x12, 0, 0, 640, 480));
  ASSERT_NE(dd->m_pOverlay, nullptr);
  makeView(640, 480, 0x09, dd);
  view().LayoutTiles(1);
  view().ShowCameraPage(0);
  core.SetCamTitle(0, "Hall");
  core.SetOSD(0, Record(kTime));
  view().ClearView();
  dd->Present();
  drawTile(0);
  RECT r;
  view().GetTileRect(0, &r);
  vistrel::desktop::desktop().compose(shot);
  const int mid = (r.left + r.right) / 2;
  const RECT timeBand{r.left + 1, r.bottom - 20, r.right - 1, r.bottom - 1};
  const RECT titleBand{r.left + 1, r.top + 1, mid, r.top + 20};
  ASSERT_GT(count(timeBand, 0xFFFFFF), 10);
  ASSERT_GT(count(titleBand, 0xFFFFFF), 10);
  std::vector<std::uint32_t> before;
  for (int x = timeBand.left; x < timeBand.right; ++x)
    for (int y = timeBand.top; y < timeBand.bottom; ++y) before.push_back(at(kX + x, kY + y));

  // A mark on the OSD surface outside every band, then a new second.
  HDC dc = nullptr;
  ASSERT_EQ(dd->m_pOSD->GetDC(&dc), DD_OK);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  const RECT stamp{r.left + 60, r.top + 60, r.left + 120, r.top + 120};
  FillRect(dc, &stamp, blue);
  DeleteObject(blue);
  dd->m_pOSD->ReleaseDC(dc);
  record(0).time = kTime + 1;
  drawTile(0);
  vistrel::desktop::desktop().compose(shot);
  std::vector<std::uint32_t> after;
  for (int x = timeBand.left; x < timeBand.right; ++x)
    for (int y = timeBand.top; y < timeBand.bottom; ++y) after.push_back(at(kX + x, kY + y));
  EXPECT_NE(before, after) << "the time band shows the new second";
  EXPECT_EQ(count(stamp, 0x0000FF), 0) << "nothing else was presented";
  // A later whole present shows what the surface holds.
  dd->Present();
  vistrel::desktop::desktop().compose(shot);
  EXPECT_GT(count(stamp, 0x0000FF), 3000);
}

// Marks of a tile on the privacy surface at their scaled points; none while
// the picture is zoomed; a list shorter than its count is walked to its end.
TEST_F(OsdShot, MarksAtScaledPoints) {
  ASSERT_TRUE(make(3, 0, 0, 640, 480));
  ASSERT_NE(dd->m_pPrivacy, nullptr);
  makeView(640, 480, kOsdMarks, dd);
  view().LayoutTiles(1);
  view().ShowCameraPage(0);
  const LONG line[10] = {0, 0, 0, 0, 0, 0, 240, 640, 240, 0};
  const LONG box[4] = {100, 300, 300, 400};
  searchcore::OsdMarkNode lineNode{nullptr, nullptr, line, 10};
  searchcore::OsdMarkNode boxNode{nullptr, nullptr, box, 4};
  OSDData d = Record(kTime, searchcore::kOsdMarkV3 | searchcore::kOsdMarkI);
  d.lines = searchcore::OsdMarkList{&lineNode, 3};
  d.boxes = searchcore::OsdMarkList{&boxNode, 1};
  core.SetOSD(0, d);
  auto markPixel = [&](int x, int y, std::uint32_t want) {
    return display_test::channelDiff(at(kX + x, kY + y), want) <= 8;
  };
  for (float zoom : {1.0f, 1.2f}) {
    SCOPED_TRACE(zoom);
    IDisplayPeer::zoom(*display) = zoom;
    view().ClearView();
    drawTile(0);
    presentAndShoot();
    const bool shown = zoom == 1.0f;
    // Tile 0 is (0, 0, 320, 240): the line at y 120, its direction bar at
    // x 160 from y 90 to 150 with a head at each end, the box (50, 150, 150, 200).
    EXPECT_EQ(markPixel(80, 120, 0x1E1EFF), shown);
    EXPECT_EQ(markPixel(160, 110, 0x1E1EFF), shown);
    EXPECT_EQ(markPixel(152, 104, 0x1E1EFF), shown) << "an arrowhead's side at the bar's end";
    EXPECT_EQ(markPixel(50, 175, 0xFFFF80), shown);
    EXPECT_EQ(markPixel(49, 175, 0xFFFF80), shown) << "two pixels wide";
    EXPECT_FALSE(markPixel(100, 175, 0xFFFF80)) << "a frame, not a fill";
  }
}

// The resolution line 20 pixels below the top at the right, only for a code
// the core knows; the event number above it.
TEST_F(OsdShot, ResolutionLineOnlyForAKnownCode) {
  ASSERT_TRUE(make(0xF00, 0, 0, 640, 480));
  makeView(640, 480, kOsdResolution | kOsdEventNumber, dd);
  view().LayoutTiles(1);
  view().ShowCameraPage(0);
  RECT r;
  view().GetTileRect(0, &r);
  const RECT resolutionBand{r.right - 80, r.top + 22, r.right - 2, r.top + 40};
  const RECT numberBand{r.right - 80, r.top + 3, r.right - 2, r.top + 20};
  for (BYTE code : {BYTE{13}, BYTE{0x80 | 13}, BYTE{99}}) {
    SCOPED_TRACE(static_cast<int>(code));
    core.SetOSD(0, Record(kTime, 42, 0, code));
    view().ClearView();
    drawTile(0);
    presentAndShoot();
    EXPECT_EQ(count(resolutionBand, 0xFFFFFF) > 10, code != 99);
    EXPECT_GT(count(numberBand, 0xFFFFFF), 5);
  }
}

}  // namespace osd_test
