// The display manager over the fake search core and recording views.
#include <memory>
#include <string>

#include "program_base/DataFiles.h"
#include "manager_fixture.h"
#include "searchcore/IRegistry.h"
#include "display/tests/display_peer.h"

namespace display_test {

namespace {

using namespace display_test;
namespace ddt = vistrel::ddraw::testing;
namespace rec = views_record;
using searchcore::FakeSearchCore;

// These tests drive IDisplay between a fake search core, which supplies the picture records, and
// views that log their calls instead of drawing. A typical test creates the display, plants a
// record and the tile its camera occupies, shows a picture, then checks the call log, the frame
// size and the display's inner state. The log and the tile map are shared by all displays, and
// rec::reset empties both, so tiles have to be planted again after it. Settings read at creation
// must be written before create is called.
struct Manager : ManagerFixture {
  void SetUp() override {
    // The display reads its settings file from the current directory: the
    // test's own drive C, never the folder the tests were started in.
    GetCurrentDirectoryA(MAX_PATH, startDirectory);
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    ManagerFixture::SetUp();
    // The member is static and may hold the step of an earlier test. -2 differs from the steps 0
    // and 1 that these tests show.
    IDisplayPeer::previousStep() = -2;
  }
  void TearDown() override {
    ManagerFixture::TearDown();
    // The registry value and the ini entry outlive the display, so both go back to 0 after each
    // test, whether or not it changed them.
    setRegistry(0);
    setIni("0");
    SetCurrentDirectoryA(startDirectory);
  }
  char startDirectory[MAX_PATH] = {};
  static void setRegistry(DWORD useDib) {
    IRegistry reg(0, false);
    if (reg.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true)) reg.Set("UseDIBDraw", useDib);
    reg.Close();
  }
  static void setIni(const char* ddrawMessage) {
    WritePrivateProfileStringA("UI", "DDrawMessage", ddrawMessage, DataFilePath("Vistrel.ssc").GetString());
  }
  bool create(int mode) {
    // A rectangle of all -1 stands for no sub view.
    return display->Create(&owner, RECT{0, 0, 640, 480}, RECT{-1, -1, -1, -1}, mode, false,
                           DisplayEdition::Of(g_appVersion));
  }
  // Plants the record of the camera's picture and makes that camera the core's current one. A size
  // of 0 x 0 leaves the display to derive the size from the resolution code.
  void record(int camera, int w, int h, bool crop = false) {
    ISearchCore::OSDData r;
    r.width = w;
    r.height = h;
    r.crop = crop ? 1 : 0;
    core->SetOSD(camera, r);
    core->m_nCurrentCamera = camera;
  }
};

TEST_F(Manager, CreateMakesTheFrameTableAndViews) {
  ASSERT_TRUE(create(4));
  BYTE** table = display->GetFrameTable();
  for (int i = 0; i < 4; ++i) EXPECT_NE(table[i], nullptr) << i;
  EXPECT_EQ(table[0][0], 0);
  // -1 means that no picture has been accepted yet; refused pictures in ShowFrameTable leave it
  // so.
  EXPECT_EQ(display->FrameSize().cx, -1);
  EXPECT_EQ(display->DisplayMode(), 4);
  EXPECT_TRUE(rec::called("Create 100"));
  EXPECT_TRUE(rec::called("Create 101"));
  display->Destroy();
  display->Destroy();  // frees nothing twice
  // The table itself stays readable after Destroy; its entries are set to null.
  EXPECT_EQ(table[0], nullptr);
}

TEST_F(Manager, UseDibDrawGivesGdiModeAndNoOverlayNibble) {
  setRegistry(1);
  ASSERT_TRUE(create(0x24));
  // 0xF00 is the layer's GDI mode. The manager's copy loses both the 4 and the 2 of 0x24.
  EXPECT_EQ(display->Layer().m_nMode, 0xF00);
  EXPECT_EQ(display->DisplayMode(), 0);
}

TEST_F(Manager, OverlayNibbleKeptOnlyWithAnOverlay) {
  ASSERT_TRUE(create(0x20));
  EXPECT_EQ(display->DisplayMode(), 0x20);
  // The first display is destroyed before the driver is swapped. Assignment alone would destroy it
  // only after the new object had been built.
  display.reset();
  display = std::make_unique<IDisplay>();
  ddt::Driver d;
  d.overlays = false;
  ddt::setDriver(d);
  ASSERT_TRUE(create(0x20));
  // Only the low nibble of the manager's own copy is kept.
  EXPECT_EQ(display->DisplayMode(), 0x00);
  // Without overlays the layer turns 0x20 into 0x22, while the manager keeps the low nibble of
  // what was asked for, which is 0.
  EXPECT_EQ(display->Layer().m_nMode, 0x22);
}

TEST_F(Manager, DirectDrawMessagesFollowTheSetting) {
  for (const char* on : {"1", "0"}) {
    SCOPED_TRACE(on);
    clearMessageBoxes();
    display = std::make_unique<IDisplay>();
    setIni(on);
    ddt::failStep(ddt::Step::Create, DDERR_GENERIC);
    // A failed DirectDraw start does not fail the display: it falls back to GDI mode. The ini
    // setting decides only whether a message box tells of it.
    ASSERT_TRUE(create(4));
    EXPECT_EQ(display->Layer().m_nMode, 0xF00);
    auto boxes = messageBoxes();
    if (on[0] == '1') {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, "DirectDrawCreate() failed\n\nError : Generic");
    } else {
      EXPECT_TRUE(boxes.empty());
    }
  }
}

TEST_F(Manager, FailuresSaySurfaceCreateError) {
  auto& desk = vistrel::desktop::desktop();
  const int w = desk.width(), h = desk.height(), bpp = desk.bitsPerPixel();
  ASSERT_TRUE(desk.setMode(w, h, 16));
  // The result is stored rather than asserted here, so the desktop gets its old depth back before
  // any check can end the test.
  const bool made = create(4);
  desk.setMode(w, h, bpp);
  EXPECT_FALSE(made);
  auto boxes = messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Surface create error");

  clearMessageBoxes();
  display = std::make_unique<IDisplay>();
  // Here the views fail instead of the surfaces, so whatever the display allocated before must be
  // released again.
  rec::createFails = true;
  EXPECT_FALSE(create(4));
  EXPECT_EQ(messageBoxes().size(), 1u);
  EXPECT_EQ(display->GetFrameTable()[0], nullptr) << "everything freed";
}

// One picture shown to a fresh display. A wanted size of -1 means the picture must be refused.
// Part of a logged call is enough to match, so "Draw" as the forbidden call rules out DrawFrame
// and DrawTile alike.
struct FrameCase {
  const char* name;
  int mode;       // screen mode
  int w, h;       // record size (0: none)
  int code;       // resolution code
  int step;
  int tile;       // what FindTile answers (-1: not shown)
  bool record;    // the camera has an OSD record
  int wantW, wantH;
  const char* wantCall;  // a call that must be made ("" none)
  const char* noCall;    // a call that must not be made ("" none)
};

TEST_F(Manager, ShowFrameTable) {
  const FrameCase cases[] = {
      {"code 15 without size", 1, 0, 0, 15, 0, 0, true, 352, 288, "DrawFrame 352x288", ""},
      {"code 2", 1, 0, 0, 2, 0, 0, true, 640, 480, "DrawFrame 640x480", ""},
      {"code 18", 1, 0, 0, 18, 0, 0, true, 640, 480, "DrawFrame 640x480", ""},
      {"code 127", 1, 0, 0, 127, 0, 0, true, 640, 480, "DrawFrame 640x480", ""},
      {"record size wins", 1, 704, 576, 2, 0, 0, true, 704, 576, "DrawFrame 704x576", ""},
      {"moving frame draws its tile", 1, 352, 240, 11, 1, 3, true, 352, 240, "DrawTile 3 352x240", "DrawFrame"},
      {"unshown camera while moving", 1, 352, 240, 11, 1, -1, true, -1, -1, "", "Draw"},
      {"unshown camera, single picture", 1, 352, 240, 11, 0, -1, true, -1, -1, "ClearView", "Draw"},
      {"no record, single picture", 1, 0, 0, 11, 0, 0, false, -1, -1, "ClearView", "Draw"},
      {"odd size refused", 1, 353, 240, 11, 0, 0, true, -1, -1, "", "Draw"},
      {"too big refused", 1, 4000, 3000, 11, 0, 0, true, -1, -1, "", "Draw"},
      {"screen mode 0 lays out and draws whole", 0, 352, 288, 15, 1, 0, true, 352, 288, "LayoutTiles 0", "DrawTile"},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new display for each case, so that the frame size of an accepted picture cannot hide a
    // later refusal.
    display = std::make_unique<IDisplay>();
    display->WatchPictureShown(&pictureShown);
    ASSERT_TRUE(create(4));
    display->MultiView().m_nScreenMode = c.mode;
    rec::reset();
    // A camera missing from the map is not on screen. This has to follow the reset, which would
    // otherwise wipe the entry.
    if (c.tile >= 0) rec::tiles[5] = c.tile;
    core->ClearOSD(5);
    if (c.record) record(5, c.w, c.h);
    show(5, c.step, c.code);
    EXPECT_EQ(display->FrameSize().cx, c.wantW);
    EXPECT_EQ(display->FrameSize().cy, c.wantH);
    if (*c.wantCall) {
      EXPECT_TRUE(rec::called(c.wantCall));
    }
    if (*c.noCall) {
      EXPECT_FALSE(rec::called(c.noCall));
    }
    if (c.wantW > 0) {
      EXPECT_EQ(display->CurrentCamera(), 5);
    }
  }
}

// The tile a picture is drawn into keeps that picture's record, which its
// on-screen data reads; a refused picture leaves the tile's record alone.
TEST_F(Manager, TheTileKeepsTheRecordOfThePictureItShows) {
  ASSERT_TRUE(create(4));
  display->MultiView().m_nScreenMode = 1;
  rec::tiles[5] = 3;
  // Both cameras have a tile, so only the odd width of 353 can be the reason why camera 6 leaves
  // no record.
  rec::tiles[6] = 2;
  record(5, 352, 240);
  record(6, 353, 240);
  show(5, 1, 11);
  show(6, 1, 11);
  const TileInfo* tiles = display->MultiView().m_tiles;
  EXPECT_EQ(tiles[3].pRecord, core->GetOSDData(5, false));
  EXPECT_EQ(tiles[3].nRecordCamera, 5);
  EXPECT_EQ(tiles[2].pRecord, nullptr) << "an odd-sized picture is not drawn";
}

TEST_F(Manager, NewCameraOrSizeClearsAndResetsTheZoom) {
  ASSERT_TRUE(create(4));
  display->MultiView().m_nScreenMode = 0;
  rec::tiles[1] = 0;
  rec::tiles[2] = 0;
  record(1, 352, 288);
  show(1, 0, 15);
  display->SetZoom(2.0f);
  EXPECT_NE(IDisplayPeer::zoomRect(*display).right, 352);
  // A byte of 200 planted in the backing image shows whether it was cleared: it survives a
  // repeated picture and reads 0 after a clear.
  BYTE* backing = display->Layer().m_pYV12Image;
  // The backing image is the present timer's too: marked under its lock.
  const auto mark = [&] {
    CSingleLock lock(display->Layer().GetLock(), TRUE);
    backing[0] = 200;
  };
  mark();
  // Same camera and size: the zoom stays, nothing is cleared.
  show(1, 1, 15);
  EXPECT_EQ(display->Zoom(), 2.0f);
  EXPECT_EQ(backing[0], 200);
  // Another camera: cleared, zoom back to the whole frame, laid out again.
  rec::reset();
  rec::tiles[2] = 0;
  record(2, 352, 288);
  show(2, 0, 15);
  EXPECT_EQ(display->Zoom(), 1.0f);
  EXPECT_EQ(IDisplayPeer::zoomRect(*display).right, 352);
  EXPECT_EQ(backing[0], 0);
  EXPECT_TRUE(rec::called("LayoutTiles 0"));
  // A new size in screen mode 0 as well, even while moving.
  mark();
  display->SetZoom(2.0f);
  // Still camera 2, so the change from 352 x 288 to 704 x 576 is the only reason for this clear.
  record(2, 704, 576);
  show(2, 1, 17);
  EXPECT_EQ(display->Zoom(), 1.0f);
  EXPECT_EQ(backing[0], 0);
  EXPECT_EQ(display->FrameSize().cx, 704);
}

TEST_F(Manager, MovingFramesPresentOnlyTheirTileOnTheLockingPath) {
  ASSERT_TRUE(create(2));
  display->MultiView().m_nScreenMode = 2;
  rec::tiles[3] = 4;
  record(3, 352, 240);
  // The first picture settles camera and size. The moving one after the reset is then no new
  // picture and needs neither a layout nor a full present.
  show(3, 0, 11);
  rec::reset();
  rec::tiles[3] = 4;
  show(3, 1, 11);
  EXPECT_TRUE(rec::called("DrawTile 4"));
  // One query means that a single tile's rectangle was presented, not the whole view.
  EXPECT_EQ(rec::count("GetTileRect"), 1);
  EXPECT_TRUE(rec::called("GetTileRect 4"));

  // In YV12 mode the timer shows the tile.
  display = std::make_unique<IDisplay>();
  ASSERT_TRUE(create(4));
  display->MultiView().m_nScreenMode = 2;
  show(3, 0, 11);
  rec::reset();
  rec::tiles[3] = 4;
  show(3, 1, 11);
  EXPECT_TRUE(rec::called("DrawTile 4"));
  EXPECT_FALSE(rec::called("GetTileRect"));
}

TEST_F(Manager, CurrentImageIsCropCorrected) {
  ASSERT_TRUE(create(4));
  BYTE* decoded = display->GetFrameTable()[0];
  // Each row is filled with its own number modulo 256, so a pixel of the result tells which source
  // row it came from.
  for (int r = 0; r < 480; ++r) std::memset(decoded + r * 704, r & 0xFF, 704);
  rec::tiles[0] = 0;
  record(0, 704, 480, true);
  show(0, 0, 13);
  BYTE* image = display->GetCurrentImage();
  // The corrected picture goes into the second frame buffer; without a correction the decoded
  // buffer itself is returned, as checked below.
  ASSERT_EQ(image, display->GetFrameTable()[1]);
  EXPECT_EQ(image[0], 2) << "source row 2 on top";
  EXPECT_NEAR(image[479 * 704], 479 & 0xFF, 1);
  // Source rows 2 to 479 are stretched over 480 rows: row 240 comes from 2 + 240 x 478 / 480 =
  // 241, and the last row is still 479, stored as 223.
  EXPECT_NEAR(image[240 * 704], 241, 1);

  record(0, 640, 480, true);
  show(0, 0, 2);
  EXPECT_EQ(display->GetCurrentImage(), decoded) << "only 704-wide pictures are cropped";
  record(0, 704, 480, false);
  show(0, 0, 13);
  EXPECT_EQ(display->GetCurrentImage(), decoded);
}

TEST_F(Manager, CurrentImageRgbAvoidsTheKeyUnderAnOverlay) {
  for (int mode : {4, 0x40}) {
    SCOPED_TRACE(mode);
    display = std::make_unique<IDisplay>();
    ASSERT_TRUE(create(mode));
    Frame f = Frame::ramps(320, 240);
    std::memcpy(display->GetFrameTable()[0], f.data(), f.bytes.size());
    rec::tiles[0] = 0;
    record(0, 320, 240);
    show(0, 0, 1);
    const BYTE* rgb = display->GetCurrentImageRGB(320, 240);
    int odd = 0;
    // Counts odd green bytes, green being the second of each B, G, R triple. With an overlay there
    // must be none; without one the ramps must give some.
    for (int i = 0; i < 320 * 240; ++i) odd += rgb[i * 3 + 1] & 1;
    if (mode == 0x40)
      EXPECT_EQ(odd, 0);
    else
      EXPECT_GT(odd, 0);
    // Bytes B, G, R of an independent conversion.
    const std::uint32_t want = bt601(f.y(100, 50), f.u(100, 50), f.v(100, 50));
    // Rows run from the top without padding here: pixel (100, 50) starts at byte (50 x 320 + 100)
    // x 3 = 48300. The tolerance of 3 also covers a dropped low bit of green.
    const BYTE* p = rgb + (50 * 320 + 100) * 3;
    EXPECT_LE(channelDiff(static_cast<std::uint32_t>(p[2] << 16 | p[1] << 8 | p[0]), want), 3);
  }
}

TEST_F(Manager, CaptureOverlayKeepsAPictureAndLeavesTheOverlay) {
  ASSERT_TRUE(create(0x10));
  ASSERT_NE(display->Layer().m_pOverlay, nullptr);
  Frame f(640, 480);
  f.fill(0, 0, 640, 480, 150, 100, 160);
  SIZE s{640, 480};
  RECT src{0, 0, 640, 480};
  display->Layer().DrawImage(display->Layer().m_pOverlay, f.data(), &s, &src, false, false, true,
                            RECT{0, 0, 640, 480}, 2);
  display->CaptureOverlay();
  EXPECT_EQ(display->Layer().m_pOverlay, nullptr);
  ASSERT_NE(IDisplayPeer::captureImage(*display), nullptr);
  EXPECT_EQ(IDisplayPeer::captureImage(*display)[1000], 150);
  // The V plane starts right after 640 x 480 luma bytes. U was filled with 100, so swapped chroma
  // planes would show here.
  EXPECT_EQ(IDisplayPeer::captureImage(*display)[640 * 480 + 10], 160) << "V plane second";
  EXPECT_EQ(display->DisplayMode(), 0x10) << "the nibble stays";
  // With the overlay gone, a second call must keep the earlier capture rather than free it.
  display->CaptureOverlay();  // nothing left to capture
  EXPECT_NE(IDisplayPeer::captureImage(*display), nullptr);
}

TEST_F(Manager, ScreenModeAndSequence) {
  // Set before create, which derives the display's edition from g_appVersion.
  g_appVersion.m_bPcRecorder = true;
  ASSERT_TRUE(create(4));
  display->SetScreenMode(4, -1);
  // Mode 4 was asked for and 3 is laid out.
  EXPECT_TRUE(rec::called("LayoutTiles 3")) << "PC recorders have no 6x6 screen";
  EXPECT_TRUE(rec::called("ClearView"));

  rec::reset();
  display->SetSequenceMode(true);
  EXPECT_FALSE(display->BigTileEnabled());
  // Leaving sequence mode enables the big tile again and returns to the first camera page.
  display->SetSequenceMode(false);
  EXPECT_TRUE(display->BigTileEnabled());
  EXPECT_TRUE(rec::called("ShowCameraPage 0"));

  // While the core plays the view is only cleared.
  core->SetPlaying(true);
  // The current camera and the frame size are planted by hand, giving the mode change a picture to
  // redraw without showing one first.
  IDisplayPeer::currentCamera(*display) = 2;
  display->SetFrameSize(SIZE{352, 288});
  rec::reset();
  display->SetScreenMode(1, 2);
  EXPECT_TRUE(rec::called("ClearView"));
  EXPECT_FALSE(rec::called("DrawFrame"));
  core->SetPlaying(false);
  rec::reset();
  // The same call as before with playback off: the current picture is now redrawn at its planted
  // size.
  display->SetScreenMode(1, 2);
  EXPECT_TRUE(rec::called("DrawFrame 352x288"));
}

}  // namespace

}  // namespace display_test
