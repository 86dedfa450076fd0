// The video views' mouse, driven by input injected into the desktop: double
// clicks and right clicks as requests to the main window, wheel zoom, the
// pan drag with its sub-pixel moves, leaving full screen, placing cameras
// into a stored tile map, the information dialog and the single view.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "../display_fixture.h"
#include "desktop/desktop.h"
#include "display/IDisplay.h"
#include "display/InfoDlg.h"
#include "display/Views.h"
#include "searchcore/FakeSearchCore.h"
#include "searchcore/IRegistry.h"
#include "tests/support/test_home.h"
#include "win32/paths.h"
#include "display/tests/display_peer.h"

namespace mouse_test {

namespace {

using display_test::Frame;
using vistrel::desktop::InputEvent;
using Message = std::tuple<UINT, WPARAM, LPARAM>;

// Holds what reached the main window at or above WM_USER, in order of arrival. makeView and the
// tests clear it between steps, so an expectation covers only the input since the last clear.
std::vector<Message> g_received;

// Takes the place of the window's own procedure. Lower messages are not recorded, so painting and
// mouse traffic cannot upset the exact comparisons, but every message still gets its default
// handling.
LRESULT CALLBACK Recorder(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg >= WM_USER) g_received.emplace_back(msg, wp, lp);
  return DefWindowProcA(w, msg, wp, lp);
}

// Drains the thread's queue, including messages posted by the handlers it runs. The limit of 1000
// ends the loop when the queue never empties, as happens with a WM_PAINT whose region is not
// validated.
void Pump() {
  MSG m;
  for (int i = 0; i < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

struct MouseFixture : display_test::LayerFixture {
  vistrel::test::TempHome home;
  searchcore::FakeSearchCore core{nullptr};
  ISearchCore* savedCore = nullptr;
  HMODULE res = nullptr;
  HINSTANCE savedRes = nullptr;
  std::unique_ptr<IDisplay> display;

  void SetUp() override {
    LayerFixture::SetUp();
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Recorder));
    savedCore = g_pSearchCore;
    g_pSearchCore = &core;
    core.SetRecDates({1700000000});
    g_appVersion.m_nCameraCount = 16;
    std::string bin;
    ASSERT_TRUE(vistrel::win32::toWindowsPath(VISTREL_BIN_DIR, bin));
    res = LoadLibraryA((bin + "\\VistrelRes.dll").c_str());
    ASSERT_NE(res, nullptr);
    savedRes = AfxGetResourceHandle();
    AfxSetResourceHandle(res);
    ASSERT_TRUE(make(0xF00, 0, 0, 640, 480));
    // Drops whatever making the window and the layer has sent.
    g_received.clear();
  }
  void TearDown() override {
    // g_infoDlg is global and outlives the test. Closing it writes options back to its display, so
    // the window goes and the pointer is cleared before the display is destroyed.
    if (g_infoDlg.GetSafeHwnd()) g_infoDlg.DestroyWindow();
    g_infoDlg.m_pDisplay = nullptr;
    display.reset();
    // The old resource handle comes back before the library is freed, so no resource lookup can go
    // to an unloaded module.
    AfxSetResourceHandle(savedRes);
    if (res) FreeLibrary(res);
    // The display is already gone here, so it has had the fake core for its whole life.
    g_pSearchCore = savedCore;
    if (GetCapture()) ReleaseCapture();
    LayerFixture::TearDown();
  }
  CMultiView& view() { return display->MultiView(); }
  // Builds the view at 640x480 in the given layout: 0 is one tile, 1 is two by two. m_bImageShown
  // is set by hand because clicks on tiles ask for nothing without it. Messages caused by the
  // setup are drained and dropped at the end.
  void makeView(int mode) {
    display = std::make_unique<IDisplay>();
    ASSERT_TRUE(view().Create(display.get(), dd, RECT{0, 0, 640, 480}, &owner, 100));
    view().m_bImageShown = true;
    view().LayoutTiles(mode);
    view().ShowCameraPage(0);
    display->SetFrameSize(SIZE{352, 288});
    display->UpdateZoomRect();
    Pump();
    g_received.clear();
  }
  // Gives the tile a picture and a known time. The time is set after DrawTile, so it holds
  // whatever the drawing itself stored.
  void drawTile(int tile, LONG time) {
    core.SetOSD(view().m_tiles[tile].nCamera, searchcore::OSDData{});
    Frame f(352, 288);
    const RECT src{0, 0, 352, 288};
    view().DrawTile(tile, f.data(), src, 0, IPPI_INTER_NN, false, SIZE{352, 288});
    view().m_tiles[tile].tmFrame.SetTime(time);
  }
  // Injects one event at view point (x, y) and handles what it causes.
  void input(InputEvent::Kind kind, int x, int y, int button = 0, unsigned modifiers = 0, int wheel = 0) {
    InputEvent e;
    e.kind = kind;
    // The desktop takes screen coordinates, so the fixture's origin is added to the view point.
    e.x = kX + x;
    e.y = kY + y;
    e.button = button;
    e.modifiers = modifiers;
    e.wheelDelta = wheel;
    vistrel::desktop::desktop().inject(e);
    // Handling each event before the next is injected lets a later event meet the state, capture
    // and cursor the earlier one left.
    Pump();
  }
  // Two calls in a row at the same point make a double click.
  void click(int x, int y, int button = 0, unsigned modifiers = 0) {
    input(InputEvent::ButtonDown, x, y, button, modifiers);
    input(InputEvent::ButtonUp, x, y, button, modifiers);
  }
  // LoadCursorA returns the same shared handle for the same resource, so tests can compare it
  // directly with GetCursor().
  HCURSOR cursor(UINT id) { return LoadCursorA(res, MAKEINTRESOURCEA(id)); }
};

}  // namespace

TEST_F(MouseFixture, DoubleClickOnATileAsksForTheSingleTileAtItsTime) {
  makeView(1);
  drawTile(1, 0x12345678);
  // In the two by two layout a tile is 320x240, so (400, 100) lies in tile 1, which shows camera 1
  // on page 0. The order of the two requests is part of the expectation.
  click(400, 100);
  click(400, 100);
  EXPECT_EQ(g_received, (std::vector<Message>{{WM_USER + 1945, 1, 0x12345678}, {WM_USER + 2, 0, 1}}));

  // A tile without a picture, the single-tile layout, no image shown: nothing.
  g_received.clear();
  click(100, 300);
  click(100, 300);
  view().m_bImageShown = false;
  click(400, 100);
  click(400, 100);
  EXPECT_TRUE(g_received.empty());
  view().m_bImageShown = true;
  view().LayoutTiles(0);
  // The single tile gets a picture, so only the layout can be the reason that nothing is sent.
  drawTile(0, 5);
  click(300, 200);
  click(300, 200);
  EXPECT_TRUE(g_received.empty());

  // One click is enough in the edition that asks for it.
  g_appVersion.m_bOem1012 = true;
  view().LayoutTiles(1);
  drawTile(1, 0x12345678);
  // Still tile 1, but far from the previous click at (300, 200), so this cannot pass as the second
  // half of a double click.
  click(500, 180);
  EXPECT_EQ(g_received.size(), 2u);
}

TEST_F(MouseFixture, FullScreenRightClickAndLeavingByAClick) {
  makeView(1);
  view().SetFullScreen(true);
  RECT w;
  view().GetWindowRect(&w);
  EXPECT_EQ(w.right - w.left, 1024);
  EXPECT_EQ(w.bottom - w.top, 768);
  EXPECT_TRUE(dd->m_bStretch);
  // Button 1 is the right one: it sends its request and leaves full screen on, while the left
  // click below ends it.
  click(200, 200, 1);
  EXPECT_EQ(g_received, (std::vector<Message>{{WM_USER + 21, 0, 0}}));
  EXPECT_TRUE(view().m_bFullScreen);

  g_received.clear();
  click(200, 200);
  EXPECT_FALSE(view().m_bFullScreen);
  EXPECT_EQ(g_received, (std::vector<Message>{{WM_USER + 2020, 0, 0}})) << "sent, nothing else follows the click";
  view().GetWindowRect(&w);
  EXPECT_EQ(w.left, kX);
  EXPECT_EQ(w.right - w.left, 640);
  for (int i = 0; i < view().m_nTiles; ++i) EXPECT_TRUE(view().m_tiles[i].bRedraw);
  g_received.clear();
  // Leaving full screen when it is already off must not send the request a second time.
  view().SetFullScreen(false);
  EXPECT_TRUE(g_received.empty());
}

TEST_F(MouseFixture, WheelZoomsTheSingleTileAndSetsTheCursor) {
  makeView(0);
  drawTile(0, 1);
  // The pointer has to move over the view once before its cursor is set.
  input(InputEvent::MouseMove, 300, 200);
  EXPECT_EQ(GetCursor(), cursor(1011));
  // Three notches of 120 give 1.6, which is 0.2 a notch. At that step 17 more reach 5.0 and 20
  // back reach 1.0, so the loops of 30 also check that the zoom stops at both ends.
  for (int i = 0; i < 3; ++i) input(InputEvent::Wheel, 300, 200, 0, 0, 120);
  EXPECT_NEAR(display->Zoom(), 1.6f, 1e-4);
  EXPECT_EQ(GetCursor(), cursor(1004));
  for (int i = 0; i < 30; ++i) input(InputEvent::Wheel, 300, 200, 0, 0, 120);
  EXPECT_FLOAT_EQ(display->Zoom(), 5.0f);
  for (int i = 0; i < 30; ++i) input(InputEvent::Wheel, 300, 200, 0, 0, -120);
  EXPECT_FLOAT_EQ(display->Zoom(), 1.0f);
  EXPECT_EQ(GetCursor(), cursor(1011));
  // A point outside the view's window: nothing, and still handled.
  EXPECT_EQ(view().SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(kX + 700, kY + 10)), TRUE);
  EXPECT_FLOAT_EQ(display->Zoom(), 1.0f);
  // Not in the multi-tile layouts.
  view().LayoutTiles(1);
  input(InputEvent::Wheel, 300, 200, 0, 0, 120);
  EXPECT_FLOAT_EQ(display->Zoom(), 1.0f);
}

// On a 352-wide frame one pointer pixel is 0.55 frame pixels: moves add up
// until a whole frame pixel is reached.
TEST_F(MouseFixture, DragCarriesSubPixelMoves) {
  makeView(0);
  drawTile(0, 1);
  display->SetZoom(2.0f);
  const POINT centre = IDisplayPeer::zoomCentre(*display);
  input(InputEvent::ButtonDown, 320, 240);
  EXPECT_EQ(GetCapture(), view().GetSafeHwnd());
  EXPECT_EQ(GetCursor(), cursor(1005));
  // Eight moves of 352 / 640 = 0.55 add up to 4.4, so the centre moves 4 and 0.4 is carried.
  // Cutting each move to whole pixels would give 0 every time. The pointer goes left and the
  // centre right, as the picture follows the pointer.
  for (int x = 319; x >= 312; --x) input(InputEvent::MouseMove, x, 240);
  EXPECT_EQ(IDisplayPeer::zoomCentre(*display).x, centre.x + 4) << "8 pointer pixels, 4 whole frame pixels";
  EXPECT_EQ(IDisplayPeer::zoomCentre(*display).y, centre.y);
  input(InputEvent::ButtonUp, 312, 240);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(GetCursor(), cursor(1004));
  // Twelve more pointer pixels would be 6.6 frame pixels, enough to show a drag that had not
  // ended.
  input(InputEvent::MouseMove, 300, 240);
  EXPECT_EQ(IDisplayPeer::zoomCentre(*display).x, centre.x + 4) << "no drag after the release";

  // At zoom 1.0 a press starts no drag.
  display->SetZoom(1.0f);
  input(InputEvent::ButtonDown, 320, 240);
  EXPECT_EQ(GetCapture(), nullptr);
  input(InputEvent::ButtonUp, 320, 240);
}

TEST_F(MouseFixture, PlacingCamerasIntoTheStoredMap) {
  makeView(1);
  // -1 marks a slot without a camera. Each layout's map has 36 slots, though this one uses only
  // the first four.
  for (int i = 0; i < 36; ++i) view().m_tileMaps[1][i] = -1;
  view().SetCustomMap(true);
  ASSERT_TRUE(view().IsCustomMap());
  view().SetPlacementCamera(10);
  click(400, 100);  // tile 1
  EXPECT_EQ(g_received, (std::vector<Message>{{WM_USER + 29, 10, 0}}));
  EXPECT_EQ(view().m_tileMaps[1][1], 10);
  EXPECT_EQ(view().m_tiles[1].nCamera, 10);
  EXPECT_EQ(view().m_nPlaceCamera, -1);
  // Placed again elsewhere: it moves.
  view().SetPlacementCamera(10);
  click(100, 300);  // tile 2
  // A camera holds one slot of the map at most, so placing it in tile 2 empties tile 1.
  EXPECT_EQ(view().m_tileMaps[1][1], -1);
  EXPECT_EQ(view().m_tileMaps[1][2], 10);
  // While the core plays the click is an ordinary one and the choice stays.
  g_received.clear();
  view().SetPlacementCamera(3);
  core.SetPlaying(true);
  click(100, 100);
  EXPECT_TRUE(g_received.empty());
  EXPECT_EQ(view().m_nPlaceCamera, 3);
  core.SetPlaying(false);
  // A second choice cancels; cameras outside 0..31 choose nothing.
  view().SetPlacementCamera(3);
  EXPECT_EQ(view().m_nPlaceCamera, -1);
  for (int bad : {32, 40, -7}) {
    view().SetPlacementCamera(bad);
    EXPECT_EQ(view().m_nPlaceCamera, -1) << bad;
  }
  // Camera 0 is the lowest valid choice and must not be mistaken for none; (250, 50) is in tile 0.
  view().SetPlacementCamera(0);
  click(250, 50);

  // Written back when the view goes, read by the next one.
  display.reset();
  IRegistry reg(0, true);
  ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO\\PEM\\CamView", true));
  char text[64] = {};
  ASSERT_TRUE(reg.Query("1", text, sizeof text));
  reg.Close();
  // The value is named after the layout and has one character per slot: '0' plus the camera
  // number, or '_' for none. Camera 10 becomes ':', the character after '9', and 3 + 33 characters
  // make the 36 slots.
  EXPECT_EQ(std::string(text), "0_:" + std::string(33, '_'));
  IDisplay next;
  EXPECT_EQ(next.MultiView().m_tileMaps[1][0], 0);
  EXPECT_EQ(next.MultiView().m_tileMaps[1][2], 10);
  EXPECT_EQ(next.MultiView().m_tileMaps[1][35], -1);
}

TEST_F(MouseFixture, CtrlShiftClickOpensTheInformationDialog) {
  makeView(1);
  display->SetOsdOptions(0x09);
  click(100, 100, 0, InputEvent::kCtrl | InputEvent::kShift);
  EXPECT_EQ(g_infoDlg.GetSafeHwnd(), nullptr) << "only in the editions without a single view";
  g_appVersion.m_bNoZoomView = true;
  // Each click of this test uses a new point, so no two of them form a double click.
  click(150, 150, 0, InputEvent::kCtrl | InputEvent::kShift);
  ASSERT_NE(g_infoDlg.GetSafeHwnd(), nullptr);
  EXPECT_TRUE(g_infoDlg.IsWindowVisible());
  EXPECT_EQ(g_infoDlg.m_pDisplay, display.get());
  EXPECT_EQ(display->OsdOptions(), 0x0F);
  const HWND first = g_infoDlg.GetSafeHwnd();
  // Opening turned the options 0x09 into 0x0F; closing puts 0x09 back. The window itself survives,
  // which is why the handle is the same at the next opening.
  g_infoDlg.SendMessage(WM_CLOSE);
  EXPECT_EQ(display->OsdOptions(), 0x09);
  click(200, 200, 0, InputEvent::kCtrl | InputEvent::kShift);
  EXPECT_EQ(g_infoDlg.GetSafeHwnd(), first) << "made once";
  EXPECT_EQ(display->OsdOptions(), 0x0F);
}

// The single view outlines the zoom rectangle scaled to the view, black
// outside and white inside; a press moves the zoom centre to the frame
// point under it at once.
TEST_F(MouseFixture, SingleViewOutlineAndDrag) {
  // This test needs a layer with a second surface for the single view. The swap comes before the
  // display is made, so no view holds the old pointer.
  delete dd;
  dd = new IDDraw;
  ASSERT_TRUE(dd->Create(&owner, 0xF00, false, true));
  const RECT main{0, 0, 640, 480}, sub{660, 0, 1012, 240};
  ASSERT_TRUE(dd->InitSurfaces(main, sub));
  // InitSurfaces takes the areas relative to the window, SetRects the same areas on the screen.
  dd->SetRects(RECT{kX, kY, kX + 640, kY + 480}, RECT{kX + 660, kY, kX + 1012, kY + 240});
  display = std::make_unique<IDisplay>();
  CSingleView& single = IDisplayPeer::singleView(*display);
  ASSERT_TRUE(single.Create(display.get(), dd, sub, &owner, 101));
  Frame f(704, 480);
  // A neutral mid grey, so neither outline colour can come from the picture.
  f.fill(0, 0, 704, 480, 120, 128, 128);
  // The 704x480 frame is halved into 352x240, so the rectangle becomes (88, 60, 264, 180). Right
  // and bottom are exclusive: black lies on 88, 263, 60 and 179, and white one pixel further in.
  single.DrawZoom(f.data(), SIZE{704, 480}, RECT{176, 120, 528, 360});
  dd->PresentSubGDI();
  vistrel::desktop::desktop().compose(shot);
  auto px = [&](int x, int y) { return at(kX + 660 + x, kY + y); };
  EXPECT_EQ(px(88, 100), 0x000000u);
  EXPECT_EQ(px(263, 100), 0x000000u);
  EXPECT_EQ(px(150, 60), 0x000000u);
  EXPECT_EQ(px(150, 179), 0x000000u);
  EXPECT_EQ(px(89, 100), 0xFFFFFFu);
  EXPECT_EQ(px(262, 100), 0xFFFFFFu);
  EXPECT_EQ(px(150, 61), 0xFFFFFFu);
  EXPECT_EQ(px(150, 178), 0xFFFFFFu);
  EXPECT_NE(px(150, 100), 0xFFFFFFu) << "the picture inside";
  EXPECT_NE(px(87, 100), 0x000000u);

  display->SetFrameSize(SIZE{704, 480});
  display->SetZoom(2.0f);
  input(InputEvent::ButtonDown, 660 + 176, 120);
  EXPECT_EQ(IDisplayPeer::zoomCentre(*display).x, 352);
  EXPECT_EQ(IDisplayPeer::zoomCentre(*display).y, 240);
  // View x 100 is frame x 100 * 704 / 352 = 200: the centre goes to the point itself, not by the
  // distance moved.
  input(InputEvent::MouseMove, 660 + 100, 100);
  EXPECT_EQ(IDisplayPeer::zoomCentre(*display).x, 200);
  input(InputEvent::ButtonUp, 660 + 100, 100);
  EXPECT_EQ(GetCapture(), nullptr);
  // While the core plays the view ignores the mouse and opens no dialog.
  core.SetPlaying(true);
  // Handled as usual, this press would move the centre to x 600 or open the dialog.
  input(InputEvent::ButtonDown, 660 + 300, 200, 0, InputEvent::kCtrl | InputEvent::kShift);
  input(InputEvent::ButtonUp, 660 + 300, 200);
  EXPECT_EQ(IDisplayPeer::zoomCentre(*display).x, 200);
  EXPECT_EQ(g_infoDlg.GetSafeHwnd(), nullptr);
  core.SetPlaying(false);
  // Here the dialog opens without m_bNoZoomView, which the split-screen view needs for the same
  // click.
  input(InputEvent::ButtonDown, 660 + 330, 230, 0, InputEvent::kCtrl | InputEvent::kShift);
  input(InputEvent::ButtonUp, 660 + 330, 230);
  EXPECT_NE(g_infoDlg.GetSafeHwnd(), nullptr);
}

}  // namespace mouse_test
