// A blit to the primary through a window's clipper runs on a thread of its
// own (a display timer) while the window's thread resizes or destroys that
// window: the blit must never write into pixels that went away.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ddraw_support.h"
#include "test_home.h"
#include "windows.h"
#include "win32/user.h"

namespace window_race_test {

namespace {

using namespace vistrel::ddraw::test;

struct DirectDrawWindowRace : DirectDrawFixture {
  vistrel::test::TempHome home;
};

TEST_F(DirectDrawWindowRace, BlitsFromAnotherThreadSurviveTheWindowBeingResizedAndDestroyed) {
  LPDIRECTDRAWSURFACE7 screen = primary();
  ASSERT_NE(screen, nullptr);
  LPDIRECTDRAWSURFACE7 picture = create(request(640, 480));
  ASSERT_NE(picture, nullptr);
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 0x3366CC;
  ASSERT_EQ(picture->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  LPDIRECTDRAWCLIPPER clipper = nullptr;
  ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
  made.push_back(clipper);
  ASSERT_EQ(screen->SetClipper(clipper), DD_OK);

  std::atomic<bool> stop{false};
  std::atomic<int> blits{0}, refused{0};
  std::thread painter([&] {
    RECT d{0, 0, 900, 700};
    while (!stop.load()) {
      if (screen->Blt(&d, picture, nullptr, DDBLT_WAIT, nullptr) != DD_OK) ++refused;
      ++blits;
    }
  });
  // Lets the painter get a few blits in (bounded, should it be stuck).
  auto letItPaint = [&] {
    const int from = blits.load();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (blits.load() < from + 3 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  };

  // Large windows: their pixels are mapped apart, so a write after the
  // release faults at once rather than landing in reused memory.
  for (int round = 0; round < 40; ++round) {
    HWND window = CreateWindowExA(0, "STATIC", "video", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 740, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(clipper->SetHWnd(0, window), DD_OK);
    letItPaint();
    SetWindowPos(window, nullptr, 0, 0, 700 + 100 * (round % 3), 520, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    letItPaint();
    DestroyWindow(window);
    letItPaint();
  }
  stop = true;
  painter.join();
  EXPECT_GT(blits.load(), 40 * 9);
  // A blit to a window that is gone shows nothing and is no error.
  EXPECT_EQ(refused.load(), 0);
}

}  // namespace

}  // namespace window_race_test
