// Helpers shared by the file, folder and drive tests.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "test_home.h"
#include "win32/files.h"
#include "win32/kernel.h"
#include "win32/machine.h"
#include "win32/paths.h"

namespace files_test {

// Sets (or, with nullopt, unsets) environment variables for one test and
// restores them afterwards; the machine's cached views follow both ways.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
    vistrel::win32::resetMachine();
  }
  void set(const std::string& name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
    vistrel::win32::resetMachine();
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

inline void writeHostFile(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string readHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeMachineIni(const vistrel::test::TempHome& home, const std::string& text) {
  writeHostFile(home.path() + "/machine.ini", text);
  vistrel::win32::resetMachine();
}

// The folder of drive C: of a test home.
inline std::string driveC(const vistrel::test::TempHome& home) { return home.path() + "/drive_c"; }

inline HANDLE openFile(const std::string& name, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
  return CreateFileA(name.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

}  // namespace files_test
