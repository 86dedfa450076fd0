// Screenshots of DirectDraw output on the headless desktop: what a blit to
// the primary through a window's clipper, and the overlay, look like on the
// composed screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "ddraw_support.h"
#include "desktop/desktop.h"
#include "test_home.h"
#include "windows.h"
#include "win32/user.h"
#ifdef VISTREL_HAVE_LIBYUV
#include <libyuv/convert_argb.h>
#endif

namespace screen_test {

namespace {

using namespace vistrel::ddraw::test;
using vistrel::desktop::desktop;

// Stands for "see-through" in these tests, so it must differ from the other colours they draw.
constexpr std::uint32_t kKey = 0x000100;

// Adds a visible window, a primary surface clipped to it and a screenshot buffer to the base
// fixture. Tests draw in screen coordinates, take a snapshot, then read pixels from it. The window
// covers x 100 to 419 and y 80 to 319.
struct DirectDrawScreen : DirectDrawFixture {
  vistrel::test::TempHome home;
  HWND window = nullptr;
  LPDIRECTDRAWSURFACE7 screen = nullptr;
  LPDIRECTDRAWCLIPPER clipper = nullptr;
  vistrel::desktop::Surface shot;
  static constexpr int kX = 100, kY = 80, kW = 320, kH = 240;

  void SetUp() override {
    DirectDrawFixture::SetUp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "DDrawScreenTest";
    // The result is not checked, so a class still registered from an earlier test does not stop
    // the set-up.
    RegisterClassA(&wc);
    // WS_POPUP without a border or caption makes the client area fill the window, so kX, kY is
    // also the corner of the area the clipper allows.
    window = CreateWindowExA(0, "DDrawScreenTest", "video", WS_POPUP | WS_VISIBLE, kX, kY, kW, kH, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    screen = primary();
    ASSERT_NE(screen, nullptr);
    // Low and high ends are equal, so exactly one colour counts as the key.
    DDCOLORKEY key{kKey, kKey};
    ASSERT_EQ(screen->SetColorKey(DDCKEY_DESTOVERLAY, &key), DD_OK);
    ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
    // Hands the clipper to the base fixture for release; primary() has already done the same for
    // the screen surface.
    made.push_back(clipper);
    ASSERT_EQ(clipper->SetHWnd(0, window), DD_OK);
    ASSERT_EQ(screen->SetClipper(clipper), DD_OK);
  }
  void TearDown() override {
    // The base goes first, so the clipper is released while the window it is bound to still
    // exists.
    DirectDrawFixture::TearDown();
    if (window) DestroyWindow(window);
  }
  LPDIRECTDRAWSURFACE7 filled(DDSURFACEDESC2 d, std::uint32_t colour) {
    auto* s = create(d);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = colour;
    // Null rectangles fill the whole surface. The fill colour is a raw pixel value, not converted
    // from RGB, so d should describe a 32-bit format.
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    return s;
  }
  // Reads the last composed screenshot, not the live screen, so compose again after drawing before
  // calling this.
  std::uint32_t at(int x, int y) { return shot.pixel(x, y); }
  void snap(const char* name) {
    desktop().compose(shot);
    EXPECT_TRUE(vistrel::desktop::Desktop::savePng(shot.view(), home.path() + "/" + name + ".png"));
  }
};

TEST_F(DirectDrawScreen, ColourKeyedOsdOverThePictureReachesTheWindowClipped) {
  auto* picture = filled(withRgb(request(200, 100), 32), 0x0000FF);
  auto* osd = filled(withRgb(request(200, 100), 32), kKey);
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 0xFFFFFF;
  RECT text{20, 20, 60, 40};
  ASSERT_EQ(osd->Blt(&text, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  // DDBLT_KEYSRCOVERRIDE takes the key from fx, so osd needs no colour key of its own. Pixels
  // equal to kKey are skipped and leave the picture beneath visible.
  fx.ddckSrcColorkey = {kKey, kKey};
  ASSERT_EQ(picture->Blt(nullptr, osd, nullptr, DDBLT_KEYSRCOVERRIDE, &fx), DD_OK);
  // Onto the screen at the window's corner, and once more hanging over its
  // right edge: the part outside the window is not drawn.
  RECT inside{kX, kY, kX + 200, kY + 100};
  ASSERT_EQ(screen->Blt(&inside, picture, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  // Spans x 370 to 569 while the window ends at 419, so 50 columns are drawn and 150 are cut off.
  RECT over{kX + kW - 50, kY + 120, kX + kW + 150, kY + 220};
  ASSERT_EQ(screen->Blt(&over, picture, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  snap("keyed");
  EXPECT_EQ(at(kX + 5, kY + 5), 0x0000FFu);
  // Screen (130, 110) is picture pixel (30, 30), inside the white box, whose right and bottom
  // edges, 60 and 40, are exclusive.
  EXPECT_EQ(at(kX + 30, kY + 30), 0xFFFFFFu) << "the OSD text";
  EXPECT_EQ(at(kX + 100, kY + 50), 0x0000FFu) << "key pixels show the picture";
  EXPECT_EQ(at(kX + kW - 10, kY + 170), 0x0000FFu);
  EXPECT_EQ(at(kX + kW + 10, kY + 170), vistrel::desktop::Desktop::kBackground) << "clipped to the window";
}

TEST_F(DirectDrawScreen, OverlayIsSeenOnlyWhereTheKeyColourIs) {
  // Left half of the view in the key colour (see-through), right half grey.
  auto* layer = filled(withRgb(request(kW, kH), 32), 0x808080);
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = kKey;
  RECT left{0, 0, kW / 2, kH};
  ASSERT_EQ(layer->Blt(&left, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  RECT view{kX, kY, kX + kW, kY + kH};
  ASSERT_EQ(screen->Blt(&view, layer, nullptr, DDBLT_WAIT, nullptr), DD_OK);

  auto* overlay = create(withFourCC(request(1024, 768, DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY), FOURCC_YUY2));
  ASSERT_NE(overlay, nullptr);
  withLock(overlay, [](DDSURFACEDESC2& d) {
    auto* b = static_cast<std::uint8_t*>(d.lpSurface);
    // Fills row padding too, which is harmless. One uniform colour means that scaling 1024x768
    // down to the 320x240 view cannot alter the expected result.
    for (int i = 0; i < 768 * d.lPitch; i += 4) {  // Y0 U Y1 V of pure red
      b[i] = 81;
      b[i + 1] = 90;
      b[i + 2] = 81;
      b[i + 3] = 240;
    }
  });
  RECT src{0, 0, 1024, 768};
  ASSERT_EQ(overlay->UpdateOverlay(&src, screen, &view, DDOVER_KEYDEST | DDOVER_SHOW, nullptr), DD_OK);
  snap("overlay");
  auto red = at(kX + 40, kY + 100);
  // This YUV triple converts to a red of about 254, so an exact 255 would be too strict.
  EXPECT_GE((red >> 16) & 255, 250u);
  EXPECT_LE(red & 0xFFFF, 0x0101u);
  EXPECT_EQ(at(kX + kW - 40, kY + 100), 0x808080u) << "no key, no overlay";
  EXPECT_EQ(at(kX - 5, kY + 100), vistrel::desktop::Desktop::kBackground);

  ASSERT_EQ(overlay->UpdateOverlay(&src, screen, &view, DDOVER_KEYDEST | DDOVER_HIDE, nullptr), DD_OK);
  desktop().compose(shot);
  // With the overlay hidden, the key colour stored in the primary becomes visible itself.
  EXPECT_EQ(at(kX + 40, kY + 100), kKey);
  // layer was made as an offscreen plain surface, so it must be refused as an overlay.
  EXPECT_EQ(layer->UpdateOverlay(&src, screen, &view, DDOVER_SHOW | DDOVER_KEYDEST, nullptr), DDERR_NOTAOVERLAYSURFACE);
}

#ifdef VISTREL_HAVE_LIBYUV
TEST_F(DirectDrawScreen, Yv12SurfaceIsShownInBt601Colours) {
  constexpr int w = 128, h = 64;
  auto* frame = create(withFourCC(request(w, h), FOURCC_YV12));
  std::vector<std::uint8_t> y(w * h), u(w * h / 4), v(w * h / 4);
  // Luma ramps from 16 at the left to 235 at the right. Below, U varies by row and V by column, so
  // swapped planes or axes would show up.
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) y[r * w + c] = static_cast<std::uint8_t>(16 + (c * 219) / (w - 1));
  for (int r = 0; r < h / 2; ++r)
    for (int c = 0; c < w / 2; ++c) {
      u[r * w / 2 + c] = static_cast<std::uint8_t>(16 + r * 7);
      v[r * w / 2 + c] = static_cast<std::uint8_t>(240 - c * 3);
    }
  withLock(frame, [&](DDSURFACEDESC2& d) {
    auto* b = static_cast<std::uint8_t*>(d.lpSurface);
    const int p = d.lPitch;
    for (int r = 0; r < h; ++r) std::memcpy(b + r * p, &y[r * w], w);
    for (int r = 0; r < h / 2; ++r) {
      // Chroma rows are half the luma pitch apart. With a pitch of 128, V starts at byte 8192 and
      // U at 8192 + 64 * 32 = 10240.
      std::memcpy(b + p * h + r * (p / 2), &v[r * w / 2], w / 2);                     // V first
      std::memcpy(b + p * h + (p / 2) * (h / 2) + r * (p / 2), &u[r * w / 2], w / 2);  // then U
    }
  });
  RECT at1{kX + 10, kY + 10, kX + 10 + w, kY + 10 + h};
  ASSERT_EQ(screen->Blt(&at1, frame, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  // Doubles both sides. It starts at y = 180, below the first copy's end at 154, and still fits
  // inside the window, so neither copy is overdrawn or clipped.
  RECT stretched{kX + 10, kY + 100, kX + 10 + 2 * w, kY + 100 + 2 * h};
  ASSERT_EQ(screen->Blt(&stretched, frame, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  snap("yv12");
  std::vector<std::uint32_t> expect(w * h);
  libyuv::I420ToARGB(y.data(), w, u.data(), w / 2, v.data(), w / 2, reinterpret_cast<std::uint8_t*>(expect.data()),
                     w * 4, w, h);
  int worst = 0, worstStretched = 0;
  auto diff = [](std::uint32_t a, std::uint32_t b) {
    int m = 0;
    for (int s = 0; s < 24; s += 8)
      m = std::max(m, std::abs(static_cast<int>((a >> s) & 255) - static_cast<int>((b >> s) & 255)));
    return m;
  };
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      worst = std::max(worst, diff(at(kX + 10 + c, kY + 10 + r), expect[r * w + c]));
      // Each source pixel becomes a 2x2 block, and the added 1 samples its lower right pixel: c =
      // 5, r = 3 is read at screen (121, 187).
      worstStretched = std::max(worstStretched, diff(at(kX + 10 + 2 * c + 1, kY + 100 + 2 * r + 1), expect[r * w + c]));
    }
  EXPECT_LE(worst, 3);
  EXPECT_LE(worstStretched, 3);
}
#endif

}  // namespace

}  // namespace screen_test
