// The 33 ms present timer of the YV12 path: frames show by themselves, a busy
// surface costs ticks, and drawing while it presents stays consistent.
#include <atomic>
#include <thread>

#include "display_fixture.h"

namespace ddraw_timer_test {

namespace {

using namespace display_test;

struct Timer : LayerFixture {
  std::uint32_t shown() {
    shoot();
    return at(kX + 200, kY + 150);
  }
  void drawFlat(int Y, int U, int V) {
    Frame f(320, 240);
    f.fill(0, 0, 320, 240, Y, U, V);
    draw(f, RECT{0, 0, 320, 240}, RECT{0, 0, 640, 480});
  }
};

TEST_F(Timer, FrameShowsWithinTwoTicks) {
  ASSERT_TRUE(make(4));
  ASSERT_NE(dd->m_nTimerId, 0u);
  const std::uint32_t red = bt601(81, 90, 240);
  const auto start = std::chrono::steady_clock::now();
  drawFlat(81, 90, 240);
  EXPECT_EQ(dd->m_nDirty.load(), 1);
  // The next tick takes the picture (the flag is cheap to watch; a
  // screenshot is not, and is only taken once the flag is clear). A tick
  // that finds the surface busy sets the flag again.
  std::chrono::steady_clock::time_point taken;
  ASSERT_TRUE(waitFor(
      [&] {
        if (dd->m_nDirty.load() != 0) return false;
        taken = std::chrono::steady_clock::now();
        return channelDiff(shown(), red) <= 3;
      },
      2000));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(taken - start).count();
  // Two ticks, with room for a loaded machine.
  EXPECT_LE(ms, 2 * IDDraw::kTimerMs + 300 * kWaitScale);
  EXPECT_EQ(dd->m_nDirty.load(), 0) << "the tick took the picture";
}

TEST_F(Timer, SurfaceLockedElsewhereSkipsTicks) {
  ASSERT_TRUE(make(4));
  const std::uint32_t green = bt601(145, 54, 34);
  // The cleared picture presented first: ticks then have nothing to copy.
  ASSERT_TRUE(waitFor([&] { return dd->m_nDirty.load() == 0; }, 2000));
  std::atomic<bool> locked{false}, release{false};
  std::thread holder([&] {
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    if (dd->m_pMain->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) != DD_OK) return;
    locked = true;
    // Held until released (bounded at 10 s, ten times that under the sanitizer).
    for (int i = 0; i < 2000 * kWaitScale && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    dd->m_pMain->Unlock(nullptr);
  });
  ASSERT_TRUE(waitFor([&] { return locked.load(); }, 1000));
  // Ticks with nothing new to copy still present: they must not wait for
  // the surface while holding the lock the next frame's drawing needs.
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * IDDraw::kTimerMs));
  drawFlat(145, 54, 34);
  std::this_thread::sleep_for(std::chrono::milliseconds(4 * IDDraw::kTimerMs));
  EXPECT_EQ(dd->m_nDirty.load(), 1) << "each busy tick gave the picture back";
  EXPECT_GT(channelDiff(shown(), green), 3);
  release = true;
  holder.join();
  EXPECT_TRUE(waitFor([&] { return channelDiff(shown(), green) <= 3; }, 2000));
}

TEST_F(Timer, LostMainSurfaceAsksForAPaint) {
  ASSERT_TRUE(make(4));
  vistrel::ddraw::testing::loseSurfaces();
  drawFlat(81, 90, 240);
  // The tick cannot lock a lost surface: the picture stays pending until the
  // paint handler restores. A tick takes the flag and gives it back under the
  // display's lock, so it is read under that lock too.
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * IDDraw::kTimerMs));
  {
    CSingleLock lock(dd->GetLock(), TRUE);
    EXPECT_EQ(dd->m_nDirty.load(), 1);
  }
  EXPECT_TRUE(dd->RestoreSurfaces());
  EXPECT_TRUE(waitFor([&] { return channelDiff(shown(), bt601(81, 90, 240)) <= 3; }, 2000));
}

// A still screen costs the timer nothing: once shown, ticks blit nothing
// (the temp surface the present composes in stays untouched) until a
// layer changes, and then a change of the OSD or of the privacy layer shows
// by itself, as a new picture does.
TEST_F(Timer, StillScreenIsPresentedOnlyWhenALayerChanges) {
  ASSERT_TRUE(make(4));
  ASSERT_TRUE(waitFor([&] { return dd->m_nDirty.load() == 0; }, 2000));
  auto composed = [&] {
    DWORD v = 0;
    dd->m_pTemp->GetUniquenessValue(&v);
    return v;
  };
  // A tick of our own shows whatever is still pending; then ticks find
  // nothing to show.
  dd->PresentYV12(false);
  const DWORD still = composed();
  for (int i = 0; i < 3; ++i) dd->PresentYV12(false);
  EXPECT_EQ(composed(), still) << "a tick presented an unchanged screen";

  const struct {
    const char* layer;
    IDirectDrawSurface7* surface;
    RECT area;
    COLORREF colour;
  } changes[] = {{"OSD", dd->m_pOSD, {100, 100, 200, 200}, RGB(255, 0, 0)},
                 {"privacy", dd->m_pPrivacy, {300, 100, 400, 200}, RGB(0, 0, 255)}};
  for (const auto& c : changes) {
    SCOPED_TRACE(c.layer);
    HDC dc = nullptr;
    ASSERT_EQ(c.surface->GetDC(&dc), DD_OK);
    HBRUSH brush = CreateSolidBrush(c.colour);
    ::FillRect(dc, &c.area, brush);
    DeleteObject(brush);
    ASSERT_EQ(c.surface->ReleaseDC(dc), DD_OK);
    const std::uint32_t rgb = (GetRValue(c.colour) << 16) | (GetGValue(c.colour) << 8) | GetBValue(c.colour);
    EXPECT_TRUE(waitFor(
        [&] {
          shoot();
          return at(kX + c.area.left + 50, kY + c.area.top + 50) == rgb;
        },
        2000))
        << "the timer does not show the changed layer";
    // Shown: the next ticks have nothing to do again.
    const DWORD shown = composed();
    dd->PresentYV12(false);
    EXPECT_EQ(composed(), shown);
  }
}

// The UI thread draws while the timer copies and presents: every shown
// picture is one whole frame (the two halves of the view agree).
TEST_F(Timer, DrawingDuringPresentsIsClean) {
  ASSERT_TRUE(make(4));
  const int colours[2][3] = {{81, 90, 240}, {41, 240, 110}};
  std::atomic<bool> stop{false};
  std::thread drawer([&] {
    for (int i = 0; i < 300 && !stop; ++i) {
      const int* c = colours[i & 1];
      drawFlat(c[0], c[1], c[2]);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  int torn = 0;
  for (int i = 0; i < 40; ++i) {
    shoot();
    if (channelDiff(at(kX + 10, kY + 10), at(kX + 630, kY + 470)) > 3) ++torn;
    std::this_thread::sleep_for(std::chrono::milliseconds(7));
  }
  stop = true;
  drawer.join();
  EXPECT_EQ(torn, 0);
}

}  // namespace

}  // namespace ddraw_timer_test
