// A screenshot of the headless desktop held in memory, for end-to-end tests
// that look at what a program shows: its pixels as 0x00RRGGBB.
#pragma once

#include <png.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace vistrel::test {

struct Shot {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;

  bool load(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return false;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    rgb.resize(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < rgb.size(); ++i)
      rgb[i] = (bytes[3 * i] << 16) | (bytes[3 * i + 1] << 8) | bytes[3 * i + 2];
    return true;
  }
  // The pixels of a rectangle (right and bottom excluded), row by row.
  std::vector<std::uint32_t> area(int left, int top, int right, int bottom) const {
    std::vector<std::uint32_t> out;
    for (int y = top; y < bottom && y < height; ++y)
      for (int x = left; x < right && x < width; ++x) out.push_back(rgb[y * width + x]);
    return out;
  }
  // The pixel at (x, y), 0 outside the screen.
  std::uint32_t at(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height ? rgb[static_cast<std::size_t>(y) * width + x] : 0;
  }
  // Colours found in the rectangle: a blank clock is its ground alone, a
  // shown one adds the colours of its time and of its date.
  int colours(int left, int top, int right, int bottom) const {
    const std::vector<std::uint32_t> a = area(left, top, right, bottom);
    return static_cast<int>(std::set<std::uint32_t>(a.begin(), a.end()).size());
  }
  // Pixels of the rectangle that differ from the same pixels of `other`.
  int differences(const Shot& other, int left, int top, int right, int bottom) const {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += at(x, y) != other.at(x, y);
    return n;
  }
};

}  // namespace vistrel::test
