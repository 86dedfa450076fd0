// What the end-to-end tests of the program share: screenshots held in
// memory, the program's start folder and where its main window lies.
#pragma once

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "desk_program.h"

namespace program_test {

inline std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A screenshot held in memory, 0x00RRGGBB per pixel.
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
  // The pixel at (x, y), 0 outside the screen.
  std::uint32_t at(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height ? rgb[static_cast<std::size_t>(y) * width + x] : 0;
  }
  // Colours found in the rectangle: a blank clock is its ground alone, a
  // shown one adds the colours of its time and of its date.
  int colours(int left, int top, int right, int bottom) const {
    std::set<std::uint32_t> seen;
    for (int y = top; y < bottom && y < height; ++y)
      for (int x = left; x < right && x < width; ++x) seen.insert(rgb[y * width + x]);
    return static_cast<int>(seen.size());
  }
  // Pixels of the rectangle that differ from the same pixels of `other`.
  int differences(const Shot& other, int left, int top, int right, int bottom) const {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += at(x, y) != other.at(x, y);
    return n;
  }
};

// Runs the program from the folder of its resource library (`folder`, the
// build's own by default: another edition's library lives elsewhere).
struct InBinFolder {
  std::filesystem::path previous = std::filesystem::current_path();
  explicit InBinFolder(const std::string& folder = VISTREL_BIN_DIR) { std::filesystem::current_path(folder); }
  ~InBinFolder() { std::filesystem::current_path(previous); }
};

// Where the main window lies on the screen: LEFT TOP of its `windows` line.
inline bool mainWindowOrigin(const vistrel::test::DeskProgram& program, int& left, int& top) {
  std::istringstream lines(program.desk({"windows"}).out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("visible \"#32770\" \"Vistrel\"") == std::string::npos) continue;
    std::string handle;
    std::istringstream fields(line);
    return static_cast<bool>(fields >> handle >> left >> top);
  }
  return false;
}

}  // namespace program_test
