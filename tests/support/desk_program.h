// A program under an end-to-end test: started as its own process on a
// headless desktop with a VISTREL_HOME of its own, and driven from outside
// through tools/vistrel-desk, as a script would.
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
  // A path inside the program's home, for screenshots and sounds.
  std::string file(const std::string& name) const { return home_ + "/" + name; }
  // True while the program runs.
  bool running();
  // Waits until the program shows a top-level window titled `title` (any
  // window when empty). False when the time runs out or the program ended.
  // Input reaches the window that has the focus: a program under test shows
  // its window once it is ready for input.
  bool waitForWindow(const std::string& title = {}, int timeoutMs = 10000);
  // Runs vistrel-desk --pid <pid> ARGS with the program's VISTREL_HOME.
  DeskRun desk(const std::vector<std::string>& args) const;
  // Runs vistrel-desk with exactly these arguments.
  DeskRun deskRaw(const std::vector<std::string>& args) const;
  // The environment the program and the tool run with.
  const std::vector<std::string>& environment() const { return env_; }

 private:
  std::string home_;
  std::vector<std::string> env_;
  int pid_ = -1;
};

// Asks `condition` every 10 ms until it holds (true) or `limit` passes
// (false): what a program shows comes after the input that caused it. The
// default wait allows for a machine busy with other runs; a condition that
// holds returns as soon as it does.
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
