// Helpers of the tests that start the program itself and drive it through
// the desktop tool.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace program_run {

inline std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the program from the folder of its resource library.
struct InBinFolder {
  std::filesystem::path previous = std::filesystem::current_path();
  InBinFolder() { std::filesystem::current_path(VISTREL_BIN_DIR); }
  ~InBinFolder() { std::filesystem::current_path(previous); }
};

}  // namespace program_run
