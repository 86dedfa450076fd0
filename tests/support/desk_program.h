// A program under an end-to-end test: started as its own process on a
// headless desktop with a VISTREL_HOME of its own, from a start folder of its
// own (a fresh folder in that home, or the one a StartIn names), and driven
// from outside through tools/vistrel-desk, as a script would. Nothing a
// user's run leaves in the build tree reaches it.
//
//   vistrel::test::DeskProgram probe(vistrel::test::testProgram("desk_probe"));
//   ASSERT_TRUE(probe.waitForWindow("Desk Probe"));
//   EXPECT_EQ(probe.desk({"click", "110", "120"}).code, 0);
//   auto shot = probe.desk({"shot", probe.file("a.png")});
//   std::uint32_t rgb;
//   ASSERT_TRUE(vistrel::test::pngPixel(probe.file("a.png"), 110, 120, rgb));
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vistrel::test {

// What one run of vistrel-desk did.
struct DeskRun {
  int code = -1;  // exit status; -1 when it did not end normally
  std::string out, err;
};

class DeskProgram {
 public:
  // Starts `program` with `args`; `env` adds NAME=VALUE settings (one of
  // them may choose another desktop back end than headless).
  explicit DeskProgram(const std::string& program, std::vector<std::string> args = {},
                       std::vector<std::string> env = {});
  // Ends the program and removes its home.
  ~DeskProgram();
  DeskProgram(const DeskProgram&) = delete;
  DeskProgram& operator=(const DeskProgram&) = delete;

  int pid() const { return pid_; }
  const std::string& home() const { return home_; }
  // The folder the program was started in (its current folder).
  const std::string& startFolder() const { return start_; }
  // A path inside the program's home, for screenshots and sounds.
  std::string file(const std::string& name) const { return home_ + "/" + name; }
  // True while the program runs.
  bool running();
  // The program's exit status once running() has seen it end; -1 while it
  // runs or when it did not end normally.
  int exitCode() const { return exitCode_; }
  // Waits until the program shows a top-level window titled `title` (any
  // window when empty). False when the time (stretched by waitScale()) runs
  // out or the program ended.
  // Input reaches the window that has the focus: a program under test shows
  // its window once it is ready for input.
  bool waitForWindow(const std::string& title = {}, int timeoutMs = 10000);
  // Runs vistrel-desk --pid <pid> ARGS with the program's VISTREL_HOME.
  // Two threads of a test may ask at once; screenshots come from one.
  DeskRun desk(const std::vector<std::string>& args) const;
  // Runs vistrel-desk with exactly these arguments.
  DeskRun deskRaw(const std::vector<std::string>& args) const;
  // The environment the program and the tool run with.
  const std::vector<std::string>& environment() const { return env_; }
  // The screenshot the test took last through desk({"shot", path}), "" when none.
  const std::string& lastShot() const { return lastShot_; }
  // What the program shows now, for a failure's report: its windows, a
  // screenshot kept where it outlives the run (its path), the last
  // screenshot the test read (kept beside it) and the end of what the
  // program wrote to its error output. `name` names the kept files.
  std::string report(const std::string& name);
  // What report() adds of each screenshot it keeps, told its path: what a
  // test reads in the program's pictures, e.g. the time each tile carries.
  void describeShotsWith(std::function<std::string(const std::string&)> describe) {
    describeShot_ = std::move(describe);
  }

 private:
  std::string home_;
  std::string start_;
  std::vector<std::string> env_;
  int pid_ = -1;
  mutable std::string lastShot_;
  int exitCode_ = -1;
  std::function<std::string(const std::string&)> describeShot_;
};

// How much longer every wait for what a program shows may be than its stated
// limit: VISTREL_WAIT_SCALE (a factor, 1 when unset or not a number of at
// least 1), for a program slowed as a whole, e.g. built with a sanitizer.
double waitScale();
// `limit` stretched by waitScale().
std::chrono::milliseconds scaledWait(std::chrono::milliseconds limit);

// The folder where a failed run's screenshots are kept: VISTREL_TEST_SHOTS
// (relative to the build tree) when set, else Testing/desk-failures in the
// build tree. Every test that fails while a DeskProgram runs writes that
// program's report() to its output, once per test and program.
std::string failureFolder();

// While it lives, the programs DeskProgram starts on this thread's test
// start in `folder` (a folder of the test's own: files it laid out for the
// program, or where the program's file dialogs open).
class StartIn {
 public:
  explicit StartIn(std::string folder);
  ~StartIn();
  StartIn(const StartIn&) = delete;
  StartIn& operator=(const StartIn&) = delete;

 private:
  std::string previous_;
};

// Asks `condition` every 10 ms until it holds (true) or `limit` passes
// (false; `limit` is stretched by waitScale()): what a program shows comes
// after the input that caused it. The default wait allows for a machine busy
// with other runs; a condition that holds returns as soon as it does.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::milliseconds(10000));

// Path of vistrel-desk in the build.
std::string deskTool();

// One pixel of a PNG file as 0x00RRGGBB. False when the file cannot be read
// or the point is outside the image.
bool pngPixel(const std::string& path, int x, int y, std::uint32_t& rgb);
// A PNG file's size; false when it cannot be read.
bool pngSize(const std::string& path, int& width, int& height);

}  // namespace vistrel::test
