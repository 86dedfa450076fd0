// A temporary emulated machine for one test: a fresh VISTREL_HOME folder,
// removed again at the end, with the platform's cached views reset both ways.
#pragma once

#include <string>

namespace vistrel::test {

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
  bool hadPrevious_ = false;
};

// Path of a program built into build/tests (test peers).
std::string testProgram(const std::string& name);

// Where a test keeps its screenshot `name` (".png" added) for a developer to
// look at: in the folder the setting VISTREL_TEST_SHOTS names (relative to
// the build tree), or "" when it is not set and no screenshot is kept.
std::string shotPath(const std::string& name);

}  // namespace vistrel::test
