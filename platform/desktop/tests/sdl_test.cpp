// The SDL back end under a private Xvfb server: the window shows the composed
// desktop (read back from the X server), input reaches the sink at desktop
// coordinates, the window is scaled to fit a smaller screen, and a tone pulled
// through SDL's disk audio driver comes out unchanged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "xvfb.h"

namespace {

using vistrel::test::onPath;
using vistrel::test::readUntil;
using vistrel::test::Xvfb;

struct ProbeRun {
  int status = -1;  // exit code, or -1 when killed
  std::vector<std::string> lines;
  bool has(const std::string& line) const {
    for (const auto& l : lines)
      if (l == line) return true;
    return false;
  }
  std::string text() const {
    std::string t;
    for (const auto& l : lines) t += l + "\n";
    return t;
  }
};

// Runs the probe with `env` changed (an empty value removes the variable).
ProbeRun runProbe(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
  ProbeRun run;
  int fds[2];
  if (::pipe(fds) != 0) return run;
  const std::string program = std::string(VISTREL_TEST_BIN_DIR) + "/desktop_sdl_probe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::dup2(fds[1], 1);
    for (const auto& [name, value] : env) {
      if (value.empty())
        ::unsetenv(name.c_str());
      else
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  const std::string out =
      readUntil(fds[0], std::chrono::steady_clock::now() + std::chrono::seconds(90), [](const std::string&) { return false; });
  ::close(fds[0]);
  int status = 0;
  // Gone or hanging: give it a moment, then kill it.
  for (int i = 0; i < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) ::usleep(50000);
  if (::waitpid(pid, &status, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::stringstream s(out);
  for (std::string line; std::getline(s, line);) run.lines.push_back(line);
  return run;
}

class DesktopSdl : public ::testing::Test {
 protected:
  void startX(int width, int height) {
    if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed: the SDL back end cannot be tested here";
    std::string why;
    ASSERT_TRUE(x_.start(width, height, why)) << why;
  }
  std::map<std::string, std::string> env() const {
    return {{"DISPLAY", x_.display()},
            {"VISTREL_DESKTOP", "sdl"},
            {"VISTREL_SCREEN", "1280x1024x32"},
            {"SDL_AUDIODRIVER", "dummy"}};
  }
  // The scene the probe shows, at its probe points.
  void expectShown(const ProbeRun& run) {
    EXPECT_EQ(run.status, 0) << run.text();
    EXPECT_TRUE(run.has("presented 1")) << run.text();
    const std::pair<const char*, const char*> points[] = {{"50 50", "3a6ea5"},   {"200 200", "ff0000"},
                                                          {"450 400", "00ff00"}, {"650 500", "00ff00"},
                                                          {"1000 900", "ffff00"}, {"1100 150", "3a6ea5"}};
    for (const auto& [at, colour] : points) {
      EXPECT_TRUE(run.has(std::string("compose ") + at + " " + colour)) << at << "\n" << run.text();
      EXPECT_TRUE(run.has(std::string("x11 ") + at + " " + colour)) << "X server at " << at << "\n" << run.text();
    }
    // A click at desktop (640,512), the X pointer at desktop (100,200), Enter
    // with its character, then text input as characters.
    for (const char* line : {"event down 640 512 0 0 0 0", "event up 640 512 0 0 0 0", "event move 100 200 0 0 0 0",
                             "event wheel 100 200 0 0 0 -240", "event down 640 512 1 0 0 0",
                             "event up 640 512 1 0 0 0", "event keydown 100 200 0 13 0 0", "event char 100 200 0 13 13 0",
                             "event char 100 200 0 0 97 0", "event char 100 200 0 0 54620 0"})
      EXPECT_TRUE(run.has(line)) << line << "\n" << run.text();
    EXPECT_TRUE(run.has("event keydown 100 200 0 16 0 0")) << "left shift comes as VK_SHIFT\n" << run.text();
    EXPECT_TRUE(run.has("shift 1 1 0")) << run.text();
    EXPECT_TRUE(run.has("shift 0 0 0")) << run.text();
    EXPECT_TRUE(run.has("quit 1")) << run.text();
    EXPECT_TRUE(run.has("cursor-set 1")) << run.text();
    EXPECT_TRUE(run.has("cursor 8x8 hot 2,3 top 00000000 body ffff0000")) << run.text();
    unsigned long long frames = 0;
    long long ms = 0;
    for (const auto& l : run.lines) std::sscanf(l.c_str(), "presents %llu in %lld ms", &frames, &ms);
    EXPECT_EQ(frames, 30u) << "presents go on while the screen is invalidated\n" << run.text();
    // (the first of them may come at once, each next one a frame later)
    EXPECT_GE(ms * 72, static_cast<long long>(frames - 1) * 1000)
        << "presents are held to about 60 a second\n" << run.text();
    EXPECT_TRUE(run.has("remode 1")) << run.text();
    EXPECT_TRUE(run.has("remode-size 640 512")) << run.text();
    EXPECT_TRUE(run.has("done")) << run.text();
  }
  Xvfb x_;
};

TEST_F(DesktopSdl, WindowShowsTheDesktopAndInputArrivesAtDesktopCoordinates) {
  startX(1280, 1024);
  if (IsSkipped() || HasFatalFailure()) return;
  expectShown(runProbe({"show", "1280", "1024"}, env()));
}

TEST_F(DesktopSdl, WindowIsScaledDownToFitASmallerScreen) {
  startX(640, 512);
  if (IsSkipped() || HasFatalFailure()) return;
  // Probes and input are given in desktop coordinates; the probe reads the X
  // server and places its clicks at half of them.
  expectShown(runProbe({"show", "640", "512"}, env()));
}

TEST_F(DesktopSdl, ToneThroughTheDiskAudioDriverComesOutUnchanged) {
  startX(640, 480);
  if (IsSkipped() || HasFatalFailure()) return;
  char dir[] = "/tmp/vistrel-tone-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/out.raw";
  auto e = env();
  e["SDL_AUDIODRIVER"] = "disk";
  e["SDL_DISKAUDIOFILE"] = file;
  const ProbeRun run = runProbe({"tone", "8000"}, e);
  ASSERT_EQ(run.status, 0) << run.text();
  unsigned long long pulled = 0;
  for (const auto& l : run.lines) std::sscanf(l.c_str(), "pulled %llu", &pulled);
  EXPECT_GE(pulled, 8000u);

  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(dir);
  // Every pulled byte reached the file (the driver writes each period after
  // pulling it), and each sample is the tone's. SDL opens a device paused
  // (the sound layer starts it right after) and writes a period of silence
  // for every turn its thread takes while paused, so on a busy machine the
  // file may begin with silence nobody pulled.
  ASSERT_GE(bytes.size(), pulled);
  ASSERT_GE(pulled, 8000u);
  const std::size_t lead = bytes.size() - static_cast<std::size_t>(pulled);
  for (std::size_t i = 0; i < lead; ++i)
    if (bytes[i] != 0) FAIL() << "byte " << i << " before the first pulled one is " << int(bytes[i]) << ", not silence";
  for (std::size_t i = lead; i + 1 < bytes.size(); i += 2) {
    const auto got = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                               (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
    const std::size_t n = (i - lead) / 2;
    const double want = 12000.0 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(n) / 8000.0);
    if (std::abs(got - want) > 0.5) FAIL() << "sample " << n << ": " << got << " for " << want;
  }
}

}  // namespace

namespace {

TEST(DesktopChoice, BackEndAndModeComeFromTheEnvironment) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* want;
  } cases[] = {
      {{{"DISPLAY", ""}, {"VISTREL_DESKTOP", ""}, {"VISTREL_SCREEN", ""}}, "backend headless 1280x1024x32"},
      {{{"DISPLAY", ""}, {"VISTREL_DESKTOP", "headless"}, {"VISTREL_SCREEN", "1024x768x24"}},
       "backend headless 1024x768x24"},
      {{{"DISPLAY", ""}, {"VISTREL_DESKTOP", "headless"}, {"VISTREL_SCREEN", "800x600"}}, "backend headless 800x600x32"},
      {{{"DISPLAY", ""}, {"VISTREL_DESKTOP", "headless"}, {"VISTREL_SCREEN", "big"}}, "backend headless 1280x1024x32"},
      {{{"DISPLAY", ""}, {"VISTREL_DESKTOP", "fancy"}}, "backend headless 1280x1024x32"},
      // Asked for SDL with no display: it says why and runs headless.
      {{{"DISPLAY", ""}, {"SDL_VIDEODRIVER", "x11"}, {"VISTREL_DESKTOP", "sdl"}}, "backend headless 1280x1024x32"},
      // SDL's offscreen driver, which it falls back to when no display
      // answers, shows nothing: it counts only when asked for by name.
      {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}, {"VISTREL_DESKTOP", "sdl"}},
       "backend headless 1280x1024x32"},
      {{{"DISPLAY", ""}, {"SDL_VIDEODRIVER", "offscreen"}, {"VISTREL_DESKTOP", "sdl"}}, "backend sdl 1280x1024x32"},
  };
  for (const Case& c : cases) {
    const ProbeRun run = runProbe({"info"}, c.env);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.has(c.want)) << c.want << " <- " << run.text();
  }
}

TEST_F(DesktopSdl, DisplayPresentMeansSdlByDefault) {
  startX(1024, 768);
  if (IsSkipped() || HasFatalFailure()) return;
  auto e = env();
  e["VISTREL_DESKTOP"] = "";
  const ProbeRun run = runProbe({"info"}, e);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.has("backend sdl 1280x1024x32")) << run.text();
}

}  // namespace
