// What the end-to-end tests of the program share: screenshots held in
// memory, the program's start folder and where its main window lies.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "desk_program.h"
#include "screen_shot.h"
#include "test_home.h"

namespace program_test {

inline std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

using vistrel::test::Shot;

// Runs the program from the folder of its resource library (`folder`, the
// build's own by default: another edition's library lives elsewhere).
struct InBinFolder {
  std::filesystem::path previous = std::filesystem::current_path();
  explicit InBinFolder(const std::string& folder = VISTREL_BIN_DIR) { std::filesystem::current_path(folder); }
  ~InBinFolder() { std::filesystem::current_path(previous); }
};

// A start folder of its own, the program's libraries beside it: the folder
// the file dialog opens in and where the files the program keeps in its
// current directory land.
struct StartFolder {
  vistrel::test::TempHome scratch;
  std::filesystem::path folder = std::filesystem::path(scratch.path()) / "start";
  std::filesystem::path previous = std::filesystem::current_path();
  StartFolder() {
    std::filesystem::create_directories(folder);
    for (const char* name : {"libVistrelRes.so", "libBrandux.so", "splash.bmp"})
      std::filesystem::create_symlink(std::filesystem::path(VISTREL_BIN_DIR) / name, folder / name);
    std::filesystem::current_path(folder);
  }
  ~StartFolder() { std::filesystem::current_path(previous); }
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

// The visible top-level windows titled `title`: their rectangles (left,
// top, right, bottom), in the order the desk lists them.
inline std::vector<std::array<int, 4>> shownWindows(const vistrel::test::DeskProgram& program,
                                                    const std::string& title) {
  std::vector<std::array<int, 4>> out;
  std::istringstream lines(program.desk({"windows"}).out);
  const std::string tail = "\"" + title + "\"";
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" visible ") == std::string::npos) continue;
    if (line.size() < tail.size() || line.compare(line.size() - tail.size(), tail.size(), tail) != 0) continue;
    std::string handle;
    std::array<int, 4> r{};
    std::istringstream fields(line);
    if (fields >> handle >> r[0] >> r[1] >> r[2] >> r[3]) out.push_back(r);
  }
  return out;
}

// The first visible top-level window titled `title`: its rectangle.
inline bool findShown(const vistrel::test::DeskProgram& program, const std::string& title, int r[4]) {
  const auto shown = shownWindows(program, title);
  if (shown.empty()) return false;
  for (int i = 0; i < 4; ++i) r[i] = shown.front()[static_cast<std::size_t>(i)];
  return true;
}

// The first file of that name below the folders; empty when none is.
inline std::string findFile(const std::vector<std::string>& roots, const std::string& name) {
  namespace fs = std::filesystem;
  for (const auto& root : roots) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      if (it->is_regular_file(ec) && it->path().filename() == name) return it->path().string();
    }
  }
  return {};
}

}  // namespace program_test
