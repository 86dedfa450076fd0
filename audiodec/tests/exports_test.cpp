// The shared library as a deliverable: exactly its seven C functions are
// exported, and it needs no other library of ours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "sanitizer_runtime.h"
#include "test_home.h"

namespace exports_test {

namespace {

const std::string kLibrary = std::string(VISTREL_LIB_DIR) + "/libvox_g726.so";

// std::system gives back only a status, so the command's standard output goes to a file that is
// read back whole. A failed command is recorded but does not stop the test; whatever the file
// holds is still returned.
std::string run(const std::string& command, const std::string& outputFile) {
  const int status = std::system((command + " > " + outputFile).c_str());
  EXPECT_EQ(status, 0) << command;
  std::ifstream in(outputFile);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(VoxG726Library, ExportsExactlyTheSevenFunctions) {
  vistrel::test::TempHome home;
  // nm -D reads the dynamic symbol table, and --defined-only drops the symbols the library merely
  // imports.
  const std::string text = run("nm -D --defined-only " + kLibrary, home.path() + "/nm.txt");
  std::set<std::string> names;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string address, type, name;
    fields >> address >> type >> name;
    if (!name.empty()) {
      names.insert(name);
      // T marks a global symbol in the code section, so an expected name exported as weak or as
      // data fails here.
      EXPECT_EQ(type, "T") << name;
    }
  }
  const std::set<std::string> expected = {
      "vox_g726_CreateObject",           "vox_g726_DestroyObject",
      "vox_g726_DecoderInit",            "vox_g726_convert2LinearPCM",
      "vox_audio_convertMuLaw2LinearPCM", "vox_audio_convertALaw2LinearPCM",
      "vox_audio_swapEndianForL16"};
  // Comparing whole sets catches a missing function as well as an extra one.
  EXPECT_EQ(names, expected);
}

TEST(VoxG726Library, NeedsOnlySystemLibraries) {
  vistrel::test::TempHome home;
  const std::string text = run("readelf -d " + kLibrary, home.path() + "/readelf.txt");
  const std::set<std::string> allowed = {"libstdc++.so.6", "libm.so.6", "libgcc_s.so.1",
                                         "libc.so.6"};
  std::istringstream lines(text);
  int needed = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("(NEEDED)") == std::string::npos) continue;
    const auto open = line.find('['), close = line.find(']');
    ASSERT_NE(open, std::string::npos);
    // readelf prints the name in brackets, so [libm.so.6] gives libm.so.6.
    const std::string lib = line.substr(open + 1, close - open - 1);
    EXPECT_TRUE(allowed.count(lib) || vistrel::test::isSanitizerRuntimeOfThisBuild(lib)) << lib;
    ++needed;
  }
  // Without this, empty or differently worded readelf output would pass with no library checked.
  EXPECT_GT(needed, 0);
}

}  // namespace

}  // namespace exports_test
