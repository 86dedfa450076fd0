// The program started as its own process: an unusable machine home ends it
// with a message and a non-zero exit instead of a report of success.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "test_home.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int status;
  std::string err;
};

Outcome runProgram(const std::string& home, const std::string& errFile) {
  const std::string command = "VISTREL_HOME='" + home + "' VISTREL_DESKTOP=headless '" +
                              std::string(VISTREL_BIN_DIR) + "/Vistrel' >/dev/null 2>'" + errFile + "'";
  const int status = std::system(command.c_str());
  std::ifstream in(errFile);
  std::stringstream text;
  text << in.rdbuf();
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

}  // namespace

TEST(ProgramStart, UnusableMachineHomeIsReportedAndFails) {
  vistrel::test::TempHome scratch;
  const std::string file = scratch.path() + "/plain-file";
  std::ofstream(file) << "not a folder";
  const std::string err = scratch.path() + "/stderr.txt";
  struct Case {
    std::string home;
    std::string says;
  } cases[] = {
      {file, "is not a folder"},
      {file + "/below", "cannot be made"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.home);
    Outcome r = runProgram(c.home, err);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(file + "/below"));
}

TEST(ProgramStart, UsableMachineHomeStarts) {
  vistrel::test::TempHome scratch;
  Outcome r = runProgram(scratch.path() + "/machine", scratch.path() + "/stderr.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_directory(scratch.path() + "/machine"));
}
