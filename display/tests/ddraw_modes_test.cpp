// The display layer's mode word, its surfaces, the GDI fallback and
// recovery from lost surfaces.
#include <array>
#include <cstring>
#include <string>

#include "program_base/Layout.h"
#include "display_fixture.h"

namespace ddraw_modes_test {

namespace {

using namespace display_test;
namespace ddt = vistrel::ddraw::testing;

// One row of the mode table: the word asked for and the driver's abilities go in, the word and
// surfaces that must result come out. The format columns describe whichever of the main and
// overlay surfaces the row makes, since no row makes both.
struct ModeCase {
  int word;
  bool overlays, yv12;
  int after;          // the word afterwards
  bool main, overlay;  // surfaces made
  DWORD fourCC;       // main or overlay surface format: FourCC, or 0 for RGB
  int rgbBits;        // ... its RGB depth when no FourCC
};

// DirectDraw checks dwSize before it fills a structure, so it is set after the zeroing and before
// the call.
DDPIXELFORMAT formatOf(IDirectDrawSurface7* s) {
  DDPIXELFORMAT pf;
  std::memset(&pf, 0, sizeof pf);
  pf.dwSize = sizeof pf;
  s->GetPixelFormat(&pf);
  return pf;
}

struct Modes : LayerFixture {};

TEST_F(Modes, WordsMakeTheirSurfacesAndSettle) {
  // Without overlays, 0x10, 0x20 and 0x30 settle on 0x11, 0x22 and 0x33: the high digit stays and
  // the low digit now names the kind of main surface. 0x42 already has its low digit and stays as
  // it is. Word 0 settles on 4, but 4 without YV12 keeps its word and only the surface format
  // changes.
  const ModeCase cases[] = {
      {0, true, true, 4, true, false, FOURCC_YV12, 0},
      {2, true, true, 2, true, false, FOURCC_YUY2, 0},
      {3, true, true, 3, true, false, 0, 24},
      {4, true, true, 4, true, false, FOURCC_YV12, 0},
      {4, true, false, 4, true, false, 0, 32},  // no YV12 listed: RGB32
      {7, true, true, 7, true, false, 0, 32},
      {0x10, true, true, 0x10, false, true, FOURCC_YV12, 0},
      {0x10, false, true, 0x11, true, false, 0, 32},
      {0x20, true, true, 0x20, false, true, FOURCC_YUY2, 0},
      {0x20, false, true, 0x22, true, false, FOURCC_YUY2, 0},
      {0x30, false, true, 0x33, true, false, 0, 24},
      {0x40, true, true, 0x40, false, true, 0, 32},
      {0x42, false, true, 0x42, true, false, FOURCC_YUY2, 0},
      {0x1232, true, true, 0x32, false, true, 0, 24},  // outside the table: its low byte
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE("word " + std::to_string(c.word) + (c.overlays ? " overlays" : " no overlays"));
    // A new layer for each row, so no surface or timer of the row before can satisfy a check.
    delete dd;
    dd = new IDDraw;
    ddt::Driver driver;
    driver.overlays = c.overlays;
    driver.yv12 = c.yv12;
    // The driver is set before make(), because the word settles according to what the driver
    // offers at that time.
    ddt::setDriver(driver);
    ASSERT_TRUE(make(c.word));
    EXPECT_EQ(dd->m_nMode, c.after);
    EXPECT_EQ(dd->m_pMain != nullptr, c.main);
    EXPECT_EQ(dd->m_pTemp != nullptr, c.main);
    EXPECT_EQ(dd->m_pOverlay != nullptr, c.overlay);
    EXPECT_NE(dd->m_pOSD, nullptr);
    EXPECT_NE(dd->m_pPrivacy, nullptr);
    EXPECT_EQ(dd->m_pSub, nullptr) << "no sub rectangle given";
    // By now exactly one of the two pointers is expected to be set; the assert below ends the test
    // before formatOf would go through a null one.
    IDirectDrawSurface7* s = c.overlay ? dd->m_pOverlay : dd->m_pMain;
    ASSERT_NE(s, nullptr);
    const DDPIXELFORMAT pf = formatOf(s);
    if (c.fourCC) {
      EXPECT_EQ(pf.dwFourCC, c.fourCC);
    } else {
      EXPECT_TRUE(pf.dwFlags & DDPF_RGB);
      EXPECT_EQ(pf.dwRGBBitCount, static_cast<DWORD>(c.rgbBits));
    }
    // Only the low digit of the settled word counts: word 0 becomes 4 and has a timer, while 0x40
    // (low digit 0) and 0x42 (low digit 2) have none.
    EXPECT_EQ(dd->m_nTimerId != 0, (c.after & 0x0F) == 4) << "the present timer runs in YV12 mode only";
  }
}

TEST_F(Modes, GdiWordMakesDibSectionsAndNoDirectDraw) {
  ASSERT_TRUE(make(0xF00));
  EXPECT_TRUE(dd->IsGdiMode());
  EXPECT_EQ(dd->m_pDD, nullptr);
  EXPECT_EQ(dd->m_pPrimary, nullptr);
  for (GdiImage* g : {&dd->m_gdiMain, &dd->m_gdiOSD, &dd->m_gdiPrivacy, &dd->m_gdiTemp}) EXPECT_NE(g->bits, nullptr);
  EXPECT_EQ(dd->m_bmiFull.biWidth, 1600);
  EXPECT_EQ(dd->m_bmiFull.biSizeImage, 5760000u);
  // The device context comes back both as the return value and through the pointer, and both must
  // be set.
  HDC out = nullptr;
  EXPECT_NE(dd->GetOSDMemDC(&out), nullptr);
  EXPECT_NE(out, nullptr);
}

TEST_F(Modes, SubSurfaceOnlyForKnownSizes) {
  ASSERT_TRUE(dd->Create(&owner, 4, false, false));
  // The sub rectangle is 160x120 on screen (860 - 700 by 120 - 0), yet its surface is 320x240: the
  // surface size is not the rectangle's own.
  ASSERT_TRUE(dd->InitSurfaces(RECT{0, 0, 640, 480}, RECT{700, 0, 860, 120}));
  ASSERT_NE(dd->m_pSub, nullptr);
  DDSURFACEDESC2 d;
  std::memset(&d, 0, sizeof d);
  d.dwSize = sizeof d;
  dd->m_pSub->GetSurfaceDesc(&d);
  EXPECT_EQ(d.dwWidth, 320u);
  EXPECT_EQ(d.dwHeight, 240u);

  IDDraw other;
  ASSERT_TRUE(other.Create(&owner, 4, false, false));
  // An unknown sub size fails the whole call; the layer does not just go on without a sub surface.
  EXPECT_FALSE(other.InitSurfaces(RECT{0, 0, 640, 480}, RECT{700, 0, 900, 150})) << "200x150 is no sub size";
}

// Each DirectDraw set-up step failing gives GDI mode; the message appears
// only when errors are shown, and nothing of DirectDraw is kept.
TEST_F(Modes, EverySetUpStepFallsBackToGdi) {
  const struct {
    ddt::Step step;
    const char* text;
  } steps[] = {
      {ddt::Step::Create, "DirectDrawCreate() failed"},
      {ddt::Step::CooperativeLevel, "SetCooperativeLevel() failed"},
      {ddt::Step::CreatePrimary, "Primary::CreateSurface() failed"},
      {ddt::Step::SetColorKey, "SetColorKey::DDCKEY_DESTOVERLAY failed"},
      {ddt::Step::CreateClipper, "CreateClipper() failed"},
      {ddt::Step::SetHWnd, "Clipper::SetHWnd() failed"},
      {ddt::Step::SetClipper, "Primary::SetClipper() failed"},
  };
  for (const auto& s : steps) {
    for (bool show : {true, false}) {
      SCOPED_TRACE(std::string(s.text) + (show ? " shown" : " quiet"));
      // Emptied each round, so the box count below belongs to this step alone.
      clearMessageBoxes();
      ddt::reset();
      ddt::failStep(s.step, DDERR_GENERIC);
      IDDraw layer;
      // Falling back still counts as success: Create returns true, and only m_nMode tells the
      // caller that the layer draws through GDI.
      ASSERT_TRUE(layer.Create(&owner, 4, false, show));
      EXPECT_EQ(layer.m_nMode, 0xF00);
      EXPECT_EQ(layer.m_pDD, nullptr);
      EXPECT_EQ(layer.m_pPrimary, nullptr);
      EXPECT_EQ(layer.m_pClipper, nullptr);
      EXPECT_NE(layer.m_pPixels, nullptr) << "GDI mode draws through the pixel image";
      auto boxes = messageBoxes();
      if (show) {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, std::string(s.text) + "\n\nError : Generic");
        EXPECT_TRUE(boxes[0].type & MB_ICONSTOP);
      } else {
        EXPECT_TRUE(boxes.empty());
      }
      // The fallen-back layer must still take the normal next call, although its DirectDraw
      // pointers are null.
      EXPECT_TRUE(layer.InitSurfaces(RECT{0, 0, 640, 480}, RECT{-1, -1, -1, -1}));
    }
  }
}

// The names are compared to the letter, spelling included, because they are shown to the user
// after "Error : " in the message boxes. A code without a name gives a fixed text, not null.
TEST_F(Modes, ErrorNames) {
  EXPECT_STREQ(IDDraw::ErrorName(DDERR_SURFACELOST), "Surface Lost");
  EXPECT_STREQ(IDDraw::ErrorName(DDERR_INCOMPATIBLEPRIMARY), "Incompatable primary");
  EXPECT_STREQ(IDDraw::ErrorName(DDERR_NOMIPMAPHW), "No Mipmap H/W");
  EXPECT_STREQ(IDDraw::ErrorName(static_cast<HRESULT>(0x80001234)), "Unknown Error");
}

TEST_F(Modes, FailedSurfaceIsReportedAndFailsInit) {
  ASSERT_TRUE(dd->Create(&owner, 2, false, true));
  // Armed after Create, so the DirectDraw set-up has succeeded. A surface that fails at this later
  // stage makes InitSurfaces return false.
  ddt::failStep(ddt::Step::CreateOffscreen, DDERR_OUTOFVIDEOMEMORY);
  EXPECT_FALSE(dd->InitSurfaces(RECT{0, 0, 640, 480}, RECT{-1, -1, -1, -1}));
  auto boxes = messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "CreateSurface(MainSurface) Failed\n\nError : Out Of Video Memory");
}

TEST_F(Modes, SixteenBitDesktopIsRefusedAndNothingStored) {
  auto& desk = vistrel::desktop::desktop();
  const int w = desk.width(), h = desk.height(), bpp = desk.bitsPerPixel();
  ASSERT_TRUE(desk.setMode(w, h, 16));
  const bool made = dd->Create(&owner, 4, false, true);
  // The depth is put back before the checks, as the second Create below needs the normal desktop
  // to succeed.
  desk.setMode(w, h, bpp);
  EXPECT_FALSE(made);
  EXPECT_EQ(dd->m_pOwner, nullptr);
  EXPECT_EQ(dd->m_nMode, 0);
  // The refusal leaves the layer's members untouched, but the global depth is still updated: 16 /
  // 8 = 2 bytes.
  EXPECT_EQ(g_nDesktopBytesPerPixel, 2);
  EXPECT_TRUE(dd->Create(&owner, 4, false, true));
  EXPECT_EQ(g_nDesktopBytesPerPixel, bpp / 8);
}

TEST_F(Modes, RecreateOnlyInYv12Mode) {
  ASSERT_TRUE(make(2));
  IDirectDrawSurface7* main = dd->m_pMain;
  // In mode 2 Recreate returns false before it releases anything, so surface pointers held by a
  // caller stay good.
  EXPECT_FALSE(dd->Recreate());
  EXPECT_EQ(dd->m_pMain, main) << "nothing released";
  EXPECT_FALSE(dd->RestoreSurfaces()) << "nothing lost";
}

TEST_F(Modes, LostSurfacesAreRestored) {
  ASSERT_TRUE(make(4));
  ddt::loseSurfaces();
  // The result says whether something had to be restored: true here, then false on the second
  // call, when nothing is lost any more.
  EXPECT_TRUE(dd->RestoreSurfaces());
  EXPECT_EQ(dd->m_pPrimary->IsLost(), DD_OK);
  EXPECT_FALSE(dd->RestoreSurfaces());
}

// A desktop mode change cannot be restored; Recreate builds everything again
// from the layout table and the picture comes back.
TEST_F(Modes, ModeChangeRaisesAndRecreateBringsThePictureBack) {
  ASSERT_TRUE(make(4, 0, 0, 640, 480));
  // Recreate takes no rectangles. Entries 135 to 138 hold the main one as left, top, right,
  // bottom, and 139 to 142 the sub one, where four times -1 means none. They repeat what make()
  // was given.
  for (int i = 0; i < 4; ++i) g_layoutMetrics[135 + i] = std::array<int, 4>{0, 0, 640, 480}[i];
  for (int i = 0; i < 4; ++i) g_layoutMetrics[139 + i] = -1;
  auto& desk = vistrel::desktop::desktop();
  const int w = desk.width(), h = desk.height(), bpp = desk.bitsPerPixel();
  Frame f(320, 240);
  f.fill(0, 0, 320, 240, 81, 90, 240);  // red
  draw(f, RECT{0, 0, 320, 240}, RECT{0, 0, 640, 480});
  // The drawn frame lives in this image. Recreate must keep it, since the test never draws the
  // frame again before it looks for red on the screen.
  BYTE* backing = dd->m_pYV12Image;

  ASSERT_TRUE(desk.setMode(w - 256, h - 256, bpp));
  bool raised = false;
  try {
    dd->RestoreSurfaces();
  } catch (const char* text) {
    raised = std::string(text) == "cannot restore surfaces";
  }
  EXPECT_TRUE(raised);
  {
    // Recreate runs with the layer's lock held; the block ends the lock before the picture is
    // presented.
    CSingleLock lock(dd->GetLock(), TRUE);
    EXPECT_TRUE(dd->Recreate());
  }
  EXPECT_EQ(dd->m_pYV12Image, backing) << "the backing image is kept";
  EXPECT_NE(dd->m_nTimerId, 0u);
  const RECT all{0, 0, 1024, 768};
  dd->FillRect(&all, 1);
  presentAndShoot();
  // The screen has been read by now, so the desktop can go back to its old mode before the checks.
  desk.setMode(w, h, bpp);
  EXPECT_LE(channelDiff(at(kX + 100, kY + 100), bt601(81, 90, 240)), 3);
  // The table holds 0 for the left edge, relative to the view; the layer stores it as a screen
  // position, 0 + kX.
  EXPECT_EQ(dd->m_rcMain.left, kX) << "rectangles converted to the screen";
}

}  // namespace

}  // namespace ddraw_modes_test
