// What the end-to-end tests of the program share: screenshots held in
// memory, the program's start folder and where its main window lies.
#pragma once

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

}  // namespace program_test
