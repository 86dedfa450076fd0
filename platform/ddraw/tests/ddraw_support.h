// Small helpers of the DirectDraw tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "ddraw.h"

namespace vistrel::ddraw::test {

// Clearing the whole structure first leaves unset fields at zero, and dwFlags names the fields
// that are filled in. No pixel format is given unless withFourCC or withRgb adds one.
inline DDSURFACEDESC2 request(DWORD width, DWORD height, DWORD caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY) {
  DDSURFACEDESC2 d;
  std::memset(&d, 0, sizeof d);
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  d.dwWidth = width;
  d.dwHeight = height;
  d.ddsCaps.dwCaps = caps;
  return d;
}
// Works on a copy, so the caller's description stays unchanged; the flag is added to those already
// set.
inline DDSURFACEDESC2 withFourCC(DDSURFACEDESC2 d, DWORD fourCC) {
  d.dwFlags |= DDSD_PIXELFORMAT;
  d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
  d.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
  d.ddpfPixelFormat.dwFourCC = fourCC;
  return d;
}
// The masks describe 8-bit channels with red highest, so they suit bit counts of 24 or 32.
inline DDSURFACEDESC2 withRgb(DDSURFACEDESC2 d, DWORD bits) {
  d.dwFlags |= DDSD_PIXELFORMAT;
  d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
  d.ddpfPixelFormat.dwFlags = DDPF_RGB;
  d.ddpfPixelFormat.dwRGBBitCount = bits;
  d.ddpfPixelFormat.dwRBitMask = 0xFF0000;
  d.ddpfPixelFormat.dwGBitMask = 0x00FF00;
  d.ddpfPixelFormat.dwBBitMask = 0x0000FF;
  return d;
}
inline DDSURFACEDESC2 emptyDesc() {
  DDSURFACEDESC2 d;
  std::memset(&d, 0, sizeof d);
  d.dwSize = sizeof d;
  return d;
}

// A DirectDraw object at the normal cooperative level; releases what the
// test made through it.
struct DirectDrawFixture : ::testing::Test {
  LPDIRECTDRAW7 dd = nullptr;
  std::vector<IUnknown*> made;

  void SetUp() override {
    testing::reset();
    ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  }
  void TearDown() override {
    // Releases in reverse order of creation, and before the DirectDraw object that made them.
    for (auto it = made.rbegin(); it != made.rend(); ++it) (*it)->Release();
    // dd is still null if creation failed, because gtest runs TearDown even after a fatal failure
    // in SetUp.
    if (dd) dd->Release();
    testing::reset();
  }
  LPDIRECTDRAWSURFACE7 create(DDSURFACEDESC2 d) {
    LPDIRECTDRAWSURFACE7 s = nullptr;
    HRESULT hr = dd->CreateSurface(&d, &s, nullptr);
    // ASSERT_EQ needs a void function, so a failure is recorded here and the caller may receive
    // null. The fixture owns what is returned; tests must not release it.
    EXPECT_EQ(hr, DD_OK);
    if (s) made.push_back(s);
    return s;
  }
  LPDIRECTDRAWSURFACE7 primary() {
    DDSURFACEDESC2 d = emptyDesc();
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    return create(d);
  }
  // Locks, runs f(desc), unlocks.
  template <class F>
  void withLock(LPDIRECTDRAWSURFACE7 s, F f) {
    DDSURFACEDESC2 d = emptyDesc();
    // If locking fails, f is not run, and pixel32 then returns 0.
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    f(d);
    ASSERT_EQ(s->Unlock(nullptr), DD_OK);
  }
  std::uint32_t pixel32(LPDIRECTDRAWSURFACE7 s, int x, int y) {
    std::uint32_t v = 0;
    withLock(s, [&](DDSURFACEDESC2& d) {
      // Rows are lPitch bytes apart, which may be more than width * 4.
      std::memcpy(&v, static_cast<std::uint8_t*>(d.lpSurface) + y * d.lPitch + x * 4, 4);
    });
    return v & 0xFFFFFF;
  }
};

}  // namespace vistrel::ddraw::test
