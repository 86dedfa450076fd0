/*
 * Drives the DirectDraw 7 surface calls and checks the HRESULTs, descriptions and pixels that come
 * back. The tests run on DirectDrawFixture, whose dd object makes the surfaces; pixels go in
 * through locks, fills, blits or GDI device contexts and are read back with pixel32 or a further
 * lock. The dt hooks change the driver, lose surfaces or make a named step fail while dd is
 * already in use, so the calls after a hook depend on it. Order matters inside the tests: later
 * checks often rely on the pixels, keys, locks or display mode that earlier steps left.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iterator>
#include <vector>
#include <thread>

#include "ddraw_support.h"
#include "desktop/desktop.h"
#include "windows.h"
#include "win32/gdi.h"

namespace surface_test {

namespace {

using namespace vistrel::ddraw::test;
namespace dt = vistrel::ddraw::testing;
using vistrel::desktop::desktop;

using DirectDrawSurfaces = DirectDrawFixture;

TEST_F(DirectDrawSurfaces, PrimaryFollowsTheDesktopAndIsUnique) {
  auto* p = primary();
  ASSERT_NE(p, nullptr);
  DDSURFACEDESC2 d = emptyDesc();
  ASSERT_EQ(p->GetSurfaceDesc(&d), DD_OK);
  // The expected size comes from the live desktop, so the check holds for whatever screen size the
  // run was given; the 32-bit depth below is fixed.
  EXPECT_EQ(static_cast<int>(d.dwWidth), desktop().width());
  EXPECT_EQ(static_cast<int>(d.dwHeight), desktop().height());
  EXPECT_EQ(d.ddpfPixelFormat.dwFlags, DDPF_RGB);
  EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 32u);
  EXPECT_TRUE(d.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE);
  DDSURFACEDESC2 again = emptyDesc();
  // A primary request carries caps and no size, since its size is the desktop's. The refusal must
  // therefore come from the primary that p already holds, and it must leave the out pointer null.
  again.dwFlags = DDSD_CAPS;
  again.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  LPDIRECTDRAWSURFACE7 second = nullptr;
  EXPECT_EQ(dd->CreateSurface(&again, &second, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
  EXPECT_EQ(second, nullptr);
  DDCOLORKEY key{0x000100, 0x000100};
  EXPECT_EQ(p->SetColorKey(DDCKEY_DESTOVERLAY, &key), DD_OK);
}

TEST_F(DirectDrawSurfaces, OffscreenFormatsReportPitchAndPixelFormat) {
  // Expected values for one request. For packed formats the pitch is width times bytes per pixel:
  // 1024 * 3 = 3072, 320 * 4 = 1280, and 320 * 2 = 640 for YUY2. For YV12 it is the pitch of the
  // luma plane, one byte per pixel, although the format averages 12 bits.
  struct Case {
    DDSURFACEDESC2 desc;
    LONG pitch;
    DWORD flags, fourCC, bits;
  } cases[] = {
      {withRgb(request(1024, 768, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY), 24), 3072, DDPF_RGB, 0, 24},
      {withRgb(request(320, 240), 32), 1280, DDPF_RGB, 0, 32},
      {withFourCC(request(320, 240), FOURCC_YUY2), 640, DDPF_FOURCC, FOURCC_YUY2, 16},
      {withFourCC(request(1024, 768), FOURCC_YV12), 1024, DDPF_FOURCC | DDPF_YUV, FOURCC_YV12, 12},
      {request(64, 32), 256, DDPF_RGB, 0, 32},  // no format: the desktop's
  };
  for (auto& c : cases) {
    auto* s = create(c.desc);
    ASSERT_NE(s, nullptr);
    DDSURFACEDESC2 d = emptyDesc();
    ASSERT_EQ(s->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.lPitch, c.pitch);
    EXPECT_EQ(d.dwWidth, c.desc.dwWidth);
    EXPECT_EQ(d.ddpfPixelFormat.dwFlags, c.flags);
    EXPECT_EQ(d.ddpfPixelFormat.dwFourCC, c.fourCC);
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, c.bits);
    // The pitch is checked again under the lock because callers walk the rows with the value Lock
    // returns, so it must agree with GetSurfaceDesc.
    withLock(s, [&](DDSURFACEDESC2& l) {
      EXPECT_EQ(l.lPitch, c.pitch);
      EXPECT_NE(l.lpSurface, nullptr);
      // YV12 is planar: 1024 * 768 luma bytes, then the V plane and the U plane at half width and
      // half height. V starts at 786432 and U 512 * 384 = 196608 bytes later. Neutral chroma is
      // 0x80, so a new surface filled with plain zeros would not be black.
      if (c.fourCC == FOURCC_YV12) {
        auto* b = static_cast<std::uint8_t*>(l.lpSurface);
        EXPECT_EQ(b[0], 0);                        // black: luma 0
        EXPECT_EQ(b[1024 * 768], 0x80);            // V
        EXPECT_EQ(b[1024 * 768 + 512 * 384], 0x80);  // U
      }
    });
  }
}

TEST_F(DirectDrawSurfaces, LockOfARectanglePointsAtItsCorner) {
  auto* s = create(withRgb(request(64, 32), 32));
  auto* yv12 = create(withFourCC(request(64, 32), FOURCC_YV12));
  DDSURFACEDESC2 whole = emptyDesc(), part = emptyDesc();
  // The whole surface is locked first just to learn its base address; the partial lock below is
  // measured against it.
  ASSERT_EQ(s->Lock(nullptr, &whole, DDLOCK_WAIT, nullptr), DD_OK);
  ASSERT_EQ(s->Unlock(nullptr), DD_OK);
  RECT r{3, 5, 10, 9};
  ASSERT_EQ(s->Lock(&r, &part, DDLOCK_WAIT, nullptr), DD_OK);
  // Row 5 at a pitch of 64 * 4 = 256 bytes plus column 3 at 4 bytes each: the pointer lies 1292
  // bytes past the base.
  EXPECT_EQ(static_cast<std::uint8_t*>(part.lpSurface), static_cast<std::uint8_t*>(whole.lpSurface) + 5 * 256 + 3 * 4);
  ASSERT_EQ(s->Unlock(&r), DD_OK);
  // The right edge 65 is one past the width of 64, so the rectangle is refused rather than
  // clipped.
  RECT outside{60, 0, 65, 4};
  EXPECT_EQ(s->Lock(&outside, &part, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
  // The same rectangle lies inside this surface too, yet a partial lock of a planar format is
  // refused: one pointer and pitch cannot describe a corner in three planes.
  EXPECT_EQ(yv12->Lock(&r, &part, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
  DDSURFACEDESC2 small = emptyDesc();
  // Changes nothing but the size field of a description that is otherwise accepted, so the refusal
  // shows that dwSize is checked.
  small.dwSize = 124;
  EXPECT_EQ(s->Lock(nullptr, &small, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(DirectDrawSurfaces, BadRequestsAreRefused) {
  LPDIRECTDRAWSURFACE7 s = nullptr;
  DDSURFACEDESC2 zero = withRgb(request(0, 0), 32);
  EXPECT_EQ(dd->CreateSurface(&zero, &s, nullptr), DDERR_INVALIDPARAMS);
  DDSURFACEDESC2 empty = request(1024, 768, DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY);
  // The flag says a pixel format is given, but the format itself names neither RGB nor a FourCC.
  // That is an error, unlike leaving the format out, which gives the desktop's.
  empty.dwFlags |= DDSD_PIXELFORMAT;
  empty.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
  EXPECT_EQ(dd->CreateSurface(&empty, &s, nullptr), DDERR_INVALIDPIXELFORMAT);
  // YV12 halves the chroma planes in both directions, and a width of 321 has no whole half.
  DDSURFACEDESC2 odd = withFourCC(request(321, 240), FOURCC_YV12);
  EXPECT_EQ(dd->CreateSurface(&odd, &s, nullptr), DDERR_INVALIDPARAMS);
  // System and video memory exclude each other, so asking for both is a caps error rather than a
  // choice left to the driver.
  DDSURFACEDESC2 both = request(16, 16, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY);
  EXPECT_EQ(dd->CreateSurface(&both, &s, nullptr), DDERR_INVALIDCAPS);
  dt::Driver small;
  // 1 << 20 is 1048576 bytes, while 1024 x 768 at 32 bits needs 3145728, so the video memory
  // request below cannot fit.
  small.videoMemory = 1u << 20;
  dt::setDriver(small);
  DDSURFACEDESC2 big = request(1024, 768, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY);
  EXPECT_EQ(dd->CreateSurface(&big, &s, nullptr), DDERR_OUTOFVIDEOMEMORY);
  big.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  EXPECT_EQ(dd->CreateSurface(&big, &s, nullptr), DD_OK) << "system memory is not counted";
  ASSERT_NE(s, nullptr);
  s->Release();
  s = nullptr;
  EXPECT_EQ(s, nullptr);

  // A new DirectDraw object on which SetCooperativeLevel was not called must refuse to create
  // surfaces, even for a request that is valid in itself.
  LPDIRECTDRAW7 fresh = nullptr;
  ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&fresh), IID_IDirectDraw7, nullptr), DD_OK);
  DDSURFACEDESC2 ok = request(16, 16);
  EXPECT_EQ(fresh->CreateSurface(&ok, &s, nullptr), DDERR_NOCOOPERATIVELEVELSET);
  fresh->Release();
}

TEST_F(DirectDrawSurfaces, FourCCListAndOverlaySupportFollowTheDriver) {
  DWORD count = 0;
  ASSERT_EQ(dd->GetFourCCCodes(&count, nullptr), DD_OK);
  // Must stop the test on a mismatch: the next call fills codes, which has room for two entries.
  ASSERT_EQ(count, 2u);
  DWORD codes[2] = {};
  ASSERT_EQ(dd->GetFourCCCodes(&count, codes), DD_OK);
  EXPECT_EQ(codes[1], 0x32315659u);

  // Replaces the driver under the existing dd object, which must answer from the new settings at
  // once: the FourCC count drops from 2 to 1.
  dt::Driver plain;
  plain.overlays = false;
  plain.yv12 = false;
  dt::setDriver(plain);
  ASSERT_EQ(dd->GetFourCCCodes(&count, nullptr), DD_OK);
  EXPECT_EQ(count, 1u);
  LPDIRECTDRAWSURFACE7 s = nullptr;
  DDSURFACEDESC2 yv12 = withFourCC(request(64, 64), FOURCC_YV12);
  EXPECT_EQ(dd->CreateSurface(&yv12, &s, nullptr), DDERR_INVALIDPIXELFORMAT);
  // Asks for YUY2 rather than YV12, so that the format switched off above cannot be the cause of
  // the refusal.
  DDSURFACEDESC2 overlay = withFourCC(request(64, 64, DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY), FOURCC_YUY2);
  EXPECT_EQ(dd->CreateSurface(&overlay, &s, nullptr), DDERR_NOOVERLAYHW);

  DDSCAPS2 caps{DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY | DDSCAPS_NONLOCALVIDMEM, 0, 0, 0};
  // Both start at 1 so that the 0 expected for non-local video memory proves the call wrote it.
  DWORD total = 1, free = 1;
  ASSERT_EQ(dd->GetAvailableVidMem(&caps, &total, &free), DD_OK);
  EXPECT_EQ(free, 0u);
  caps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
  ASSERT_EQ(dd->GetAvailableVidMem(&caps, &total, &free), DD_OK);
  // The surface stays alive across the second query. Free memory must fall by exactly its pixels,
  // 1024 * 768 * 4 = 3145728 bytes, with no extra for rounding.
  create(withRgb(request(1024, 768, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY), 32));
  DWORD after = 0;
  ASSERT_EQ(dd->GetAvailableVidMem(&caps, &total, &after), DD_OK);
  EXPECT_EQ(free - after, 1024u * 768u * 4u);
}

TEST_F(DirectDrawSurfaces, ColourFillStretchAndSourceKeys) {
  auto* dst = create(withRgb(request(8, 8), 32));
  auto* src = create(withRgb(request(4, 4), 32));
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 0x112233;
  ASSERT_EQ(dst->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  // Source: a 2x2 checker of red and the key colour 0x000100 in each quarter.
  withLock(src, [](DDSURFACEDESC2& d) {
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        // The halves of x and y are added: pixel (0,0) gives 0 and is red, (2,0) gives 1 and is
        // the key colour, (3,3) gives 2 and is red again.
        std::uint32_t v = ((x / 2 + y / 2) % 2) ? 0x000100 : 0xFF0000;
        std::memcpy(static_cast<std::uint8_t*>(d.lpSurface) + y * d.lPitch + x * 4, &v, 4);
      }
  });
  RECT whole{0, 0, 8, 8};
  // The key travels in the effects structure, and DDBLT_KEYSRCOVERRIDE makes the blit use it; src
  // has no key of its own yet.
  fx.ddckSrcColorkey = {0x000100, 0x000100};
  ASSERT_EQ(dst->Blt(&whole, src, nullptr, DDBLT_KEYSRCOVERRIDE, &fx), DD_OK);
  // Stretched 2x: each source quarter covers 4x4 destination pixels.
  EXPECT_EQ(pixel32(dst, 0, 0), 0xFF0000u);
  EXPECT_EQ(pixel32(dst, 3, 3), 0xFF0000u);
  // Destination (4,0) maps back to source (2,0), a key pixel, so the fill colour from before the
  // blit is still there.
  EXPECT_EQ(pixel32(dst, 4, 0), 0x112233u) << "key pixels leave the destination";
  EXPECT_EQ(pixel32(dst, 7, 7), 0xFF0000u);
  // Without a key the key colour is copied like any other.
  RECT half{0, 0, 4, 4};
  // Here 4x4 goes to 4x4 without scaling, so destination (2,0) takes source (2,0). It was red
  // after the stretched blit, which makes the copied key colour visible.
  ASSERT_EQ(dst->Blt(&half, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(pixel32(dst, 2, 0), 0x000100u);
  // BltFast with the source's own key.
  DDCOLORKEY red{0xFF0000, 0xFF0000};
  ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &red), DD_OK);
  // Refills the whole destination with 0x112233, still held in fx, so that pixels skipped by the
  // next blit can be told from old ones.
  ASSERT_EQ(dst->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  ASSERT_EQ(dst->BltFast(4, 4, src, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
  EXPECT_EQ(pixel32(dst, 4, 4), 0x112233u);
  // With red as the key, source (0,0) is skipped at (4,4), while source (2,0), the former key
  // colour, is now copied to (6,4).
  EXPECT_EQ(pixel32(dst, 6, 4), 0x000100u);
  // Rectangles outside either surface are refused.
  RECT outside{4, 4, 9, 8};
  EXPECT_EQ(dst->Blt(&outside, src, nullptr, 0, nullptr), DDERR_INVALIDRECT);
  RECT backwards{4, 4, 2, 8};
  EXPECT_EQ(dst->Blt(nullptr, src, &backwards, 0, nullptr), DDERR_INVALIDRECT);
  // A colour fill takes its colour from the effects structure, so it cannot run without one.
  EXPECT_EQ(dst->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(DirectDrawSurfaces, Rgb24SourcesAndDestinationsKeepTheirColours) {
  auto* s24 = create(withRgb(request(4, 2), 24));
  auto* d32 = create(withRgb(request(4, 2), 32));
  auto* d24 = create(withRgb(request(8, 4), 24));
  withLock(s24, [](DDSURFACEDESC2& d) {
    auto* b = static_cast<std::uint8_t*>(d.lpSurface);
    // The blue byte carries the pixel's index and the other two stay constant, so a swapped
    // channel or a wrong position shows up in the value. Rows are stepped by lPitch, which need
    // not equal width * 3.
    for (int i = 0; i < 8; ++i) {
      b[(i / 4) * d.lPitch + (i % 4) * 3] = static_cast<std::uint8_t>(i);       // B
      b[(i / 4) * d.lPitch + (i % 4) * 3 + 1] = 0x80;                          // G
      b[(i / 4) * d.lPitch + (i % 4) * 3 + 2] = static_cast<std::uint8_t>(200);  // R
    }
  });
  ASSERT_EQ(d32->Blt(nullptr, s24, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  // Pixel (3,1) is index 7: red 200 is 0xC8, green 0x80, blue 7.
  EXPECT_EQ(pixel32(d32, 3, 1), 0xC88007u);
  ASSERT_EQ(d24->Blt(nullptr, d32, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  withLock(d24, [](DDSURFACEDESC2& d) {
    auto* b = static_cast<std::uint8_t*>(d.lpSurface);
    // The blit doubles 4x2 to 8x4, so the last destination pixel (7,3) comes from source (3,1) and
    // must hold the same three bytes as before the two conversions.
    EXPECT_EQ(b[3 * d.lPitch + 7 * 3], 7);
    EXPECT_EQ(b[3 * d.lPitch + 7 * 3 + 1], 0x80);
    EXPECT_EQ(b[3 * d.lPitch + 7 * 3 + 2], 200);
  });
}

TEST_F(DirectDrawSurfaces, LocksMakeOthersWaitOrFail) {
  auto* s = create(withRgb(request(16, 16), 32));
  auto* other = create(withRgb(request(16, 16), 32));
  DDSURFACEDESC2 d = emptyDesc();
  ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  DDSURFACEDESC2 again = emptyDesc();
  // The lock is held by this same thread, so honouring DDLOCK_WAIT would wait for ever; the call
  // fails at once instead.
  EXPECT_EQ(s->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY) << "own lock";
  // Both start at 1, which is neither DD_OK nor the busy error, so a call that did not run cannot
  // pass for either result.
  std::atomic<HRESULT> noWait{1}, waited{1};
  std::atomic<bool> done{false};
  std::thread t([&] {
    DDSURFACEDESC2 l = emptyDesc();
    // Runs while the main thread holds the lock: this call must return busy straight away, and the
    // waiting blit after it must block until the unlock.
    noWait = s->Lock(nullptr, &l, DDLOCK_WRITEONLY | DDLOCK_DISCARDCONTENTS | DDLOCK_DONOTWAIT, nullptr);
    waited = other->Blt(nullptr, s, nullptr, DDBLT_WAIT, nullptr);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_FALSE(done.load()) << "a waiting blit waits for the unlock";
  // Without DDBLT_WAIT the locked source makes the blit fail at once instead of blocking.
  EXPECT_EQ(other->Blt(nullptr, s, nullptr, 0, nullptr), DDERR_SURFACEBUSY);
  // Must come before the join: the thread's blit is waiting for this unlock and would otherwise
  // never end.
  ASSERT_EQ(s->Unlock(nullptr), DD_OK);
  t.join();
  EXPECT_EQ(noWait.load(), DDERR_SURFACEBUSY);
  EXPECT_EQ(waited.load(), DD_OK);
  // One lock succeeded and it has been released; the refused attempts must not have left a lock
  // behind.
  EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
}

TEST_F(DirectDrawSurfaces, ModeChangeLosesSurfacesUntilTheModeIsBack) {
  // Kept so that exactly this mode can be set again: the surfaces can be restored in no other.
  const int w = desktop().width(), h = desktop().height(), bpp = desktop().bitsPerPixel();
  auto* p = primary();
  auto* video = create(withRgb(request(64, 64, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY), 32));
  auto* system = create(withRgb(request(64, 64, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY), 32));
  ASSERT_EQ(p->IsLost(), DD_OK);
  // The change loses the primary and the video memory surface, while the one in system memory
  // keeps working.
  ASSERT_TRUE(desktop().setMode(1024, 768, 32));
  EXPECT_EQ(p->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(video->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(system->IsLost(), DD_OK);
  DDSURFACEDESC2 d = emptyDesc();
  EXPECT_EQ(video->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
  // The destination is intact here; a lost source is enough to make the blit fail.
  EXPECT_EQ(system->Blt(nullptr, video, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
  // Restoring is refused while the display mode differs from the one the surfaces were made in.
  EXPECT_EQ(dd->RestoreAllSurfaces(), DDERR_WRONGMODE);
  EXPECT_EQ(video->Restore(), DDERR_WRONGMODE);
  ASSERT_TRUE(desktop().setMode(w, h, bpp));
  EXPECT_EQ(dd->RestoreAllSurfaces(), DD_OK);
  EXPECT_EQ(p->IsLost(), DD_OK);
  EXPECT_EQ(video->IsLost(), DD_OK);
  // Loses surfaces without a mode change, so Restore succeeds straight away and the surface can be
  // locked again.
  dt::loseSurfaces();
  EXPECT_EQ(video->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(video->Restore(), DD_OK);
  EXPECT_EQ(video->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(video->Unlock(nullptr), DD_OK);
}

TEST_F(DirectDrawSurfaces, InjectedFailuresHitTheNamedStepOnly) {
  dt::failStep(dt::Step::Create, DDERR_NODIRECTDRAWHW);
  LPDIRECTDRAW7 other = nullptr;
  EXPECT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&other), IID_IDirectDraw7, nullptr),
            DDERR_NODIRECTDRAWHW);
  EXPECT_EQ(other, nullptr);
  // The last two arguments are how many calls fail and how many pass first: with 1 and 1 the first
  // creation succeeds, the second fails and the third succeeds.
  dt::failStep(dt::Step::CreateOffscreen, DDERR_OUTOFVIDEOMEMORY, 1, 1);
  DDSURFACEDESC2 r = request(16, 16);
  LPDIRECTDRAWSURFACE7 s = nullptr;
  ASSERT_EQ(dd->CreateSurface(&r, &s, nullptr), DD_OK);
  // Kept before the next CreateSurface reuses s, or the pointer to this surface would be gone.
  made.push_back(s);
  EXPECT_EQ(dd->CreateSurface(&r, &s, nullptr), DDERR_OUTOFVIDEOMEMORY);
  ASSERT_EQ(dd->CreateSurface(&r, &s, nullptr), DD_OK);
  made.push_back(s);
  // Two failures and none let through first. The injected busy error reaches the caller although
  // DDLOCK_WAIT is given, and the third lock shows that the count has run out.
  dt::failStep(dt::Step::Lock, DDERR_SURFACEBUSY, 2);
  DDSURFACEDESC2 d = emptyDesc();
  EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(s->Unlock(nullptr), DD_OK);
  dt::failStep(dt::Step::CooperativeLevel, DDERR_GENERIC);
  EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DDERR_GENERIC);
  dt::failStep(dt::Step::CreateClipper, DDERR_OUTOFMEMORY);
  LPDIRECTDRAWCLIPPER c = nullptr;
  EXPECT_EQ(dd->CreateClipper(0, &c, nullptr), DDERR_OUTOFMEMORY);
}

TEST_F(DirectDrawSurfaces, DeviceContextDrawsIntoTheSurface) {
  auto* s = create(withRgb(request(32, 16), 32));
  auto* s24 = create(withRgb(request(32, 16), 24));
  auto* yv12 = create(withFourCC(request(32, 16), FOURCC_YV12));
  HDC dc = nullptr;
  ASSERT_EQ(s->GetDC(&dc), DD_OK);
  ASSERT_NE(dc, nullptr);
  DDSURFACEDESC2 d = emptyDesc();
  EXPECT_EQ(s->Lock(nullptr, &d, 0, nullptr), DDERR_SURFACEBUSY) << "a held DC locks the surface";
  // A COLORREF has red in its low byte, while a 32-bit pixel has it in bits 16 to 23, so the
  // drawing must convert for 0xFF0000 to be read back.
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT r{2, 2, 10, 6};
  FillRect(dc, &r, red);
  ASSERT_EQ(s->ReleaseDC(dc), DD_OK);
  // The first release ended the DC, so the same handle is no longer accepted.
  EXPECT_EQ(s->ReleaseDC(dc), DDERR_INVALIDPARAMS);
  EXPECT_EQ(pixel32(s, 2, 2), 0xFF0000u);
  // The right edge of a RECT is exclusive: columns 2 to 9 are filled, and column 10 still holds
  // the 0 of a new surface.
  EXPECT_EQ(pixel32(s, 10, 2), 0u);
  ASSERT_EQ(s24->GetDC(&dc), DD_OK);
  FillRect(dc, &r, red);
  ASSERT_EQ(s24->ReleaseDC(dc), DD_OK);
  withLock(s24, [](DDSURFACEDESC2& l) {
    // Pixel (5,3), inside the filled rectangle, at 3 bytes per pixel in B, G, R order.
    auto* b = static_cast<std::uint8_t*>(l.lpSurface) + 3 * l.lPitch + 5 * 3;
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[2], 255);
  });
  DeleteObject(red);
  // GDI has no way to draw into planar YUV, so no DC is given.
  EXPECT_EQ(yv12->GetDC(&dc), DDERR_CANTCREATEDC);
}

}  // namespace

namespace {

// The uniqueness value moves with every change of the pixels (unlock, DC
// release, blit or fill into the surface, restore) and stays while the
// surface is only read or described.
// A layer filled whole with the key colour is known to be all key until
// something else draws into it: keyed blits from it then copy nothing and
// fills of that colour write nothing. Whatever drew into it since, the
// pixels come out as a plain fill and blit give them.
TEST_F(DirectDrawSurfaces, LayersAllOfTheKeyGiveThePixelsOfPlainBlits) {
  auto* layer = create(withRgb(request(8, 8), 32));
  auto* picture = create(withRgb(request(8, 8), 32));
  DDBLTFX fill{};
  fill.dwSize = sizeof fill;
  fill.dwFillColor = 0x112233;
  ASSERT_EQ(picture->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fill), DD_OK);
  DDBLTFX key{};
  key.dwSize = sizeof key;
  key.dwFillColor = 0x000100;
  key.ddckSrcColorkey = {0x000100, 0x000100};
  // Fills the whole layer with the key colour, which puts it back in the all-key state. One
  // structure serves this and the keyed blit because its fill colour and its source key are the
  // same.
  auto keyAll = [&] { ASSERT_EQ(layer->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &key), DD_OK); };
  auto keyed = [&] { ASSERT_EQ(picture->Blt(nullptr, layer, nullptr, DDBLT_KEYSRCOVERRIDE | DDBLT_WAIT, &key), DD_OK); };
  keyAll();
  keyed();
  EXPECT_EQ(pixel32(picture, 2, 2), 0x112233u);
  // Written through a lock: the pixel is shown.
  withLock(layer, [](DDSURFACEDESC2& d) {
    const std::uint32_t red = 0xFF0000;
    // The pixel changes through the raw pointer, with no drawing call involved, so the lock itself
    // has to end the all-key state.
    std::memcpy(static_cast<std::uint8_t*>(d.lpSurface) + 2 * d.lPitch + 2 * 4, &red, 4);
  });
  keyed();
  EXPECT_EQ(pixel32(picture, 2, 2), 0xFF0000u);
  // Drawn through a DC, after a key fill of the whole layer.
  keyAll();
  HDC dc = nullptr;
  ASSERT_EQ(layer->GetDC(&dc), DD_OK);
  SetPixel(dc, 6, 5, RGB(0, 0, 255));
  ASSERT_EQ(layer->ReleaseDC(dc), DD_OK);
  keyed();
  EXPECT_EQ(pixel32(picture, 6, 5), 0x0000FFu);
  // Blitted into: the layer holds the picture's pixels, key or not.
  keyAll();
  RECT corner{0, 0, 2, 2};
  // Puts 0x112233 into the layer's first 2x2 pixels; the picture still has its first fill there,
  // as the red and blue pixels lie elsewhere.
  ASSERT_EQ(layer->Blt(&corner, picture, &corner, DDBLT_WAIT, nullptr), DD_OK);
  // A key fill of part of the layer leaves the rest as it was.
  RECT part{0, 0, 1, 1};
  // After this (0,0) is key again, (1,1) still holds 0x112233 and the rest is key. The layer must
  // not count as all key just because its latest fill used that colour.
  ASSERT_EQ(layer->Blt(&part, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &key), DD_OK);
  fill.dwFillColor = 0x445566;
  // A new colour under the layer tells skipped pixels from copied ones: (0,0) and (6,5) show
  // 0x445566, while (1,1) takes the layer's 0x112233.
  ASSERT_EQ(picture->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fill), DD_OK);
  keyed();
  EXPECT_EQ(pixel32(picture, 0, 0), 0x445566u);
  EXPECT_EQ(pixel32(picture, 1, 1), 0x112233u);
  EXPECT_EQ(pixel32(picture, 6, 5), 0x445566u);
  // A whole fill over what was drawn replaces all of it.
  keyAll();
  EXPECT_EQ(pixel32(layer, 1, 1), 0x000100u);
  EXPECT_EQ(pixel32(layer, 6, 5), 0x000100u);
}

TEST_F(DirectDrawSurfaces, UniquenessValueMovesWithThePixels) {
  auto* s = create(withRgb(request(8, 8), 32));
  auto* other = create(withRgb(request(8, 8), 32));
  auto value = [](IDirectDrawSurface7* x) {
    DWORD v = 0;
    EXPECT_EQ(x->GetUniquenessValue(&v), DD_OK);
    return v;
  };
  EXPECT_EQ(s->GetUniquenessValue(nullptr), DDERR_INVALIDPARAMS);
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  HDC dc = nullptr;
  // The cases run in order and share s, other and fx, so they cannot be reordered freely: the
  // repeated fill and the keyed blit rely on the 0x123456 that the fill case stored in fx and
  // wrote to s.
  const struct {
    const char* what;
    std::function<void()> act;
    bool moves;
  } cases[] = {
      {"lock and unlock", [&] { withLock(s, [](DDSURFACEDESC2&) {}); }, true},
      {"fill", [&] {
         fx.dwFillColor = 0x123456;
         ASSERT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
       }, true},
      {"the same fill again", [&] {
         // A smaller rectangle of the colour s already holds throughout: no pixel changes, so the
         // value must stay.
         RECT part{1, 1, 5, 6};
         ASSERT_EQ(s->Blt(&part, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
       }, false},
      {"a keyed blit from a surface all of the key", [&] {
         // Makes other hold nothing but the key colour, so the blit that follows succeeds yet
         // copies no pixel. The next case then copies the same colour without a key, which counts
         // as a change although the pixels come out equal.
         ASSERT_EQ(other->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
         DDBLTFX keyed{};
         keyed.dwSize = sizeof keyed;
         keyed.ddckSrcColorkey = DDCOLORKEY{0x123456, 0x123456};
         ASSERT_EQ(s->Blt(nullptr, other, nullptr, DDBLT_KEYSRCOVERRIDE | DDBLT_WAIT, &keyed), DD_OK);
       }, false},
      {"blit into it", [&] { ASSERT_EQ(s->Blt(nullptr, other, nullptr, DDBLT_WAIT, nullptr), DD_OK); }, true},
      {"DC released", [&] {
         ASSERT_EQ(s->GetDC(&dc), DD_OK);
         ASSERT_EQ(s->ReleaseDC(dc), DD_OK);
       }, true},
      {"blit from it", [&] { ASSERT_EQ(other->Blt(nullptr, s, nullptr, DDBLT_WAIT, nullptr), DD_OK); }, false},
      {"described", [&] {
         DDSURFACEDESC2 d = emptyDesc();
         ASSERT_EQ(s->GetSurfaceDesc(&d), DD_OK);
       }, false},
      {"refused blit", [&] {
         RECT outside{4, 4, 9, 8};
         ASSERT_EQ(s->Blt(&outside, other, nullptr, 0, nullptr), DDERR_INVALIDRECT);
       }, false},
  };
  for (const auto& c : cases) {
    const DWORD before = value(s);
    c.act();
    // Compares for a difference, not for a step of one: callers may rely on the value having
    // changed, not on by how much.
    EXPECT_EQ(value(s) != before, c.moves) << c.what;
  }
}

// Keyed blits with a key range: every colour inside the range (both ends
// included) leaves the destination, every other is copied; a range whose low
// end lies above its high end keys nothing.
TEST_F(DirectDrawSurfaces, KeyRangesLeaveOnlyTheirColours) {
  constexpr int kW = 37;  // not a multiple of any vector width
  auto* src = create(withRgb(request(kW, 1), 32));
  auto* dst = create(withRgb(request(kW, 1), 32));
  auto* dst24 = create(withRgb(request(kW, 1), 24));
  // Values just below, at and just above both ends of the ranges. 0xFF000100 has its unused top
  // byte set and must still match the key 0x000100. With 37 pixels the list repeats four times and
  // its first five colours come again, so key colours also fall in the tail a vector loop leaves
  // over.
  const std::uint32_t colours[] = {0x000FF, 0x00100, 0x00101, 0x001FF, 0x00200, 0x00201, 0xFF000100, 0xFFFFFF};
  withLock(src, [&](DDSURFACEDESC2& d) {
    for (int x = 0; x < kW; ++x)
      static_cast<std::uint32_t*>(d.lpSurface)[x] = colours[static_cast<std::size_t>(x) % std::size(colours)];
  });
  // The first range keys 0x000100, with or without a top byte; the second also 0x000101, 0x0001FF
  // and 0x000200; the third, reversed, keys nothing.
  const DDCOLORKEY ranges[] = {{0x000100, 0x000100}, {0x000100, 0x000200}, {0x000200, 0x000100}};
  for (const DDCOLORKEY& key : ranges) {
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0x123456;
    // Refilled for every range, or pixels copied in the previous round would pass for ones this
    // round left alone.
    ASSERT_EQ(dst->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    fx.ddckSrcColorkey = key;
    ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_KEYSRCOVERRIDE | DDBLT_WAIT, &fx), DD_OK);
    // The same blit onto a 24-bit surface filled with the same colour.
    fx.dwFillColor = 0x123456;
    ASSERT_EQ(dst24->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    ASSERT_EQ(dst24->Blt(nullptr, src, nullptr, DDBLT_KEYSRCOVERRIDE | DDBLT_WAIT, &fx), DD_OK);
    std::vector<std::uint32_t> shown24(kW);
    // The three bytes are put together by hand into 0x00RRGGBB so that both depths can be compared
    // with the same expected value.
    withLock(dst24, [&](DDSURFACEDESC2& d) {
      const auto* b = static_cast<const std::uint8_t*>(d.lpSurface);
      for (int x = 0; x < kW; ++x)
        shown24[static_cast<std::size_t>(x)] = b[3 * x] | (b[3 * x + 1] << 8) | (b[3 * x + 2] << 16);
    });
    for (int x = 0; x < kW; ++x) {
      const std::uint32_t c = colours[static_cast<std::size_t>(x) % std::size(colours)];
      const std::uint32_t rgb = c & 0xFFFFFF;
      // Works out the expected result one pixel at a time, with the top byte masked off and both
      // ends included. For a reversed range no value meets both conditions, so each source colour
      // is expected in the destination.
      const bool keyed = rgb >= key.dwColorSpaceLowValue && rgb <= key.dwColorSpaceHighValue;
      const std::uint32_t want = keyed ? 0x123456u : rgb;
      EXPECT_EQ(pixel32(dst, x, 0), want)
          << "pixel " << x << " key " << std::hex << key.dwColorSpaceLowValue << ".." << key.dwColorSpaceHighValue;
      EXPECT_EQ(shown24[static_cast<std::size_t>(x)], want) << "24-bit pixel " << x;
    }
  }
}

}  // namespace

}  // namespace surface_test
