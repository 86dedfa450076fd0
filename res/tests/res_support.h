// Shared helpers of the resource library tests: loading the built libraries
// the way the program does, walking a library's whole pack, reading BMPs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_home.h"
#include "win32/errors.h"
#include "win32/process.h"
#include "win32/resource.h"

namespace vistrel::res::test {

// The Windows path of a library in build/bin on drive Z: (the host root).
inline std::string libraryPath(const std::string& dll) {
  std::string path = std::string("Z:") + VISTREL_BIN_DIR + "/" + dll;
  for (auto& c : path)
    if (c == '/') c = '\\';
  return path;
}

// A fresh machine with both libraries loaded from build/bin.
struct ResLibraries : ::testing::Test {
  vistrel::test::TempHome home;
  HMODULE res = nullptr;
  HMODULE brand = nullptr;
  void SetUp() override {
    res = LoadLibraryA(libraryPath("VistrelRes.dll").c_str());
    brand = LoadLibraryA(libraryPath("Brandux.dll").c_str());
    ASSERT_NE(res, nullptr) << "VistrelRes.dll: error " << GetLastError();
    ASSERT_NE(brand, nullptr) << "Brandux.dll: error " << GetLastError();
  }
  void TearDown() override {
    if (brand) FreeLibrary(brand);
    if (res) FreeLibrary(res);
  }
  // Every entry of a library's pack.
  static std::vector<vistrel::win32::res::EntryView> entries(HMODULE module) {
    auto fn = reinterpret_cast<vistrel::win32::res::PackEntryFn>(
        GetProcAddress(module, vistrel::win32::res::kPackEntry));
    if (!fn) return {};
    unsigned long size = 0;
    const unsigned char* pack = fn(&size);
    auto view = vistrel::win32::res::readPack(pack, size);
    return view ? *view : std::vector<vistrel::win32::res::EntryView>{};
  }
  std::string text(UINT id) const {
    const char* p = nullptr;
    int n = LoadStringA(res, id, reinterpret_cast<LPSTR>(&p), 0);
    return n > 0 ? std::string(p, static_cast<std::size_t>(n)) : std::string();
  }
};

// A BMP file as the packs hold it: size, bits per pixel and pixels as
// 0xRRGGBB, rows top first.
struct Bmp {
  int width = 0, height = 0, bits = 0;
  std::vector<std::uint32_t> px;
  std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x]; }
};

inline bool readBmp(const unsigned char* b, std::size_t size, Bmp& out) {
  auto u16 = [&](std::size_t o) { return static_cast<std::uint32_t>(b[o] | b[o + 1] << 8); };
  auto u32 = [&](std::size_t o) { return u16(o) | u16(o + 2) << 16; };
  if (size < 54 || b[0] != 'B' || b[1] != 'M' || u32(14) != 40 || u32(30) != 0) return false;
  out.width = static_cast<int>(u32(18));
  out.height = static_cast<int>(u32(22));
  out.bits = static_cast<int>(u16(28));
  if (out.width <= 0 || out.height <= 0 || (out.bits != 24 && out.bits != 32)) return false;
  std::size_t bpp = out.bits / 8, stride = (out.width * bpp + 3) & ~std::size_t(3), off = u32(10);
  if (off + stride * out.height > size) return false;
  out.px.resize(static_cast<std::size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    const unsigned char* row = b + off + stride * (out.height - 1 - y);
    for (int x = 0; x < out.width; ++x)
      out.px[static_cast<std::size_t>(y) * out.width + x] =
          std::uint32_t(row[x * bpp + 2]) << 16 | std::uint32_t(row[x * bpp + 1]) << 8 | row[x * bpp];
  }
  return true;
}

}  // namespace vistrel::res::test
