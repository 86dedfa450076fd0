// A display layer over a window on the headless desktop, synthetic frames
// and an independent colour reference, for the display tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "program_base/AppVersion.h"
#include "ddraw.h"
#include "desktop/desktop.h"
#include "display/IDDraw.h"
#include "windows.h"

namespace display_test {

using vistrel::win32::clearMessageBoxes;
using vistrel::win32::messageBoxes;

// A planar 4:2:0 frame in the display's plane order (Y, V, U).
struct Frame {
  int w, h;
  std::vector<std::uint8_t> bytes;
  Frame(int width, int height) : w(width), h(height), bytes(static_cast<size_t>(width) * height * 3 / 2, 128) {}
  std::uint8_t* data() { return bytes.data(); }
  std::uint8_t& y(int x, int r) { return bytes[static_cast<size_t>(r) * w + x]; }
  std::uint8_t& v(int x, int r) { return bytes[static_cast<size_t>(w) * h + static_cast<size_t>(r / 2) * (w / 2) + x / 2]; }
  std::uint8_t& u(int x, int r) {
    return bytes[static_cast<size_t>(w) * h * 5 / 4 + static_cast<size_t>(r / 2) * (w / 2) + x / 2];
  }
  // Smooth ramps in all three planes (luma 16..235, chroma 16..240).
  static Frame ramps(int width, int height) {
    Frame f(width, height);
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c) f.y(c, r) = static_cast<std::uint8_t>(16 + 219 * c / (width - 1));
    for (int r = 0; r < height; r += 2)
      for (int c = 0; c < width; c += 2) {
        f.u(c, r) = static_cast<std::uint8_t>(40 + 176 * r / (height - 1));
        f.v(c, r) = static_cast<std::uint8_t>(216 - 176 * c / (width - 1));
      }
    return f;
  }
  // One flat colour (Y, U, V) over the rectangle.
  void fill(int x0, int y0, int x1, int y1, int Y, int U, int V) {
    for (int r = y0; r < y1; ++r)
      for (int c = x0; c < x1; ++c) {
        y(c, r) = static_cast<std::uint8_t>(Y);
        u(c, r) = static_cast<std::uint8_t>(U);
        v(c, r) = static_cast<std::uint8_t>(V);
      }
  }
};

// BT.601 studio range, computed here in floating point: 0x00RRGGBB.
inline std::uint32_t bt601(int Y, int U, int V) {
  const double y = 1.164383 * (Y - 16), u = U - 128.0, v = V - 128.0;
  auto c = [](double x) { return static_cast<std::uint32_t>(std::lround(std::fmin(255.0, std::fmax(0.0, x)))); };
  return (c(y + 1.596027 * v) << 16) | (c(y - 0.391762 * u - 0.812968 * v) << 8) | c(y + 2.017232 * u);
}
// Analogue YUV with full-range luma (the RGB32 main surface's conversion).
inline std::uint32_t analogYuv(int Y, int U, int V) {
  const double u = U - 128.0, v = V - 128.0;
  auto c = [](double x) { return static_cast<std::uint32_t>(std::lround(std::fmin(255.0, std::fmax(0.0, x)))); };
  return (c(Y + 1.140 * v) << 16) | (c(Y - 0.394 * u - 0.581 * v) << 8) | c(Y + 2.032 * u);
}
inline int channelDiff(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  for (int s = 0; s < 24; s += 8) d = std::max(d, std::abs(static_cast<int>((a >> s) & 255) - static_cast<int>((b >> s) & 255)));
  return d;
}

// A top-level window at (kX, kY) on the headless desktop and an IDDraw that
// draws into it.
// Waits and time slack grow under the thread sanitizer, which slows every
// step (a screenshot takes seconds there).
#if defined(__SANITIZE_THREAD__)
inline constexpr int kWaitScale = 10;
#else
inline constexpr int kWaitScale = 1;
#endif

struct LayerFixture : ::testing::Test {
  static constexpr int kX = 40, kY = 30, kW = 1100, kH = 900;
  HWND hwnd = nullptr;
  CWnd owner;
  IDDraw* dd = nullptr;
  vistrel::desktop::Surface shot;

  void SetUp() override {
    vistrel::ddraw::testing::reset();
    clearMessageBoxes();
    g_appVersion = CAppVersion{};
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "DisplayLayerTest";
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, "DisplayLayerTest", "video", WS_POPUP | WS_VISIBLE, kX, kY, kW, kH, nullptr, nullptr,
                           nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    owner.Attach(hwnd);
    dd = new IDDraw;
  }
  void TearDown() override {
    delete dd;
    owner.Detach();
    if (hwnd) DestroyWindow(hwnd);
    vistrel::ddraw::testing::reset();
  }
  // Creates the layer in `mode` with the main view at (vx, vy) of the window
  // (w x h) and no sub view, clears it and makes the OSD layers see-through.
  bool make(int mode, int vx = 0, int vy = 0, int w = 640, int h = 480, bool systemMemory = false) {
    if (!dd->Create(&owner, mode, systemMemory, true)) return false;
    RECT main{vx, vy, vx + w, vy + h}, sub{-1, -1, -1, -1};
    if (!dd->InitSurfaces(main, sub)) return false;
    RECT screenMain{kX + vx, kY + vy, kX + vx + w, kY + vy + h};
    dd->SetRects(screenMain, sub);
    dd->ClearSurfaces();
    dd->UpdateOverlay(false);
    const RECT all{0, 0, 1024, 768};
    dd->FillRect(&all, 1);
    return true;
  }
  IDirectDrawSurface7* target() { return dd->m_pOverlay ? dd->m_pOverlay : dd->m_pMain; }
  // Draws as the views do: under the layer's lock, which the present timer
  // takes as well.
  void draw(Frame& f, RECT src, RECT dst, bool crop = false, bool single = true, int interp = 2) {
    SIZE s{f.w, f.h};
    CSingleLock lock(dd->GetLock(), TRUE);
    dd->DrawImage(target(), f.data(), &s, &src, false, crop, single, dst, interp);
  }
  // Presents (the YV12 path's copy forced) and composes the screen.
  void presentAndShoot() {
    if ((dd->m_nMode & 0x0F) == 4 && !dd->IsGdiMode())
      dd->PresentYV12(true);
    else
      dd->Present();
    shoot();
  }
  // Composes the screen between two presents of the timer (it presents under
  // the layer's lock).
  void shoot() {
    CSingleLock lock(dd->GetLock(), TRUE);
    vistrel::desktop::desktop().compose(shot);
  }
  std::uint32_t at(int x, int y) { return shot.pixel(x, y) & 0xFFFFFF; }
  // Polls `done` for up to `ms`.
  static bool waitFor(const std::function<bool()>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms * kWaitScale);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
};

}  // namespace display_test
