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
  // Colours found in the rectangle: a blank clock is its ground alone, a
  // shown one adds the colours of its time and of its date.
  int colours(int left, int top, int right, int bottom) const {
    const std::vector<std::uint32_t> a = area(left, top, right, bottom);
    return static_cast<int>(std::set<std::uint32_t>(a.begin(), a.end()).size());
  }
};

}  // namespace vistrel::test
