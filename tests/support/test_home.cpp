/*
 * Points VISTREL_HOME at a new temporary folder while a TempHome lives, then restores the earlier
 * value or its absence. Homes can therefore nest, provided they end in reverse order. Paths for
 * test programs and screenshots are built here too.
 */
#include "test_home.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "win32/machine.h"

namespace vistrel::test {

TempHome::TempHome() {
  // mkdtemp replaces the six X's in place, hence the writable string.
  std::string tmpl = (std::filesystem::temp_directory_path() / "vistrel-home-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  if (const char* p = std::getenv("VISTREL_HOME")) {
    // Copied before setenv, which may invalidate the pointer from getenv.
    previous_ = p;
    hadPrevious_ = true;
  }
  setenv("VISTREL_HOME", path_.c_str(), 1);
  win32::resetMachine();
}

TempHome::~TempHome() {
  if (hadPrevious_)
    setenv("VISTREL_HOME", previous_.c_str(), 1);
  else
    unsetenv("VISTREL_HOME");
  win32::resetMachine();
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string testProgram(const std::string& name) { return std::string(VISTREL_TEST_BIN_DIR) + "/" + name; }

std::string shotPath(const std::string& name) {
  const char* setting = std::getenv("VISTREL_TEST_SHOTS");
  if (!setting || !*setting) return {};
  std::filesystem::path folder(setting);
  if (folder.is_relative()) folder = std::filesystem::path(VISTREL_BUILD_DIR) / folder;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return (folder / (name + ".png")).string();
}

}  // namespace vistrel::test
