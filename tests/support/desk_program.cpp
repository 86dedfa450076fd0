#include "desk_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace vistrel::test {

namespace {

// Our environment without the settings the program gets from us.
std::vector<std::string> baseEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("VISTREL_HOME=", 0) == 0 || entry.rfind("VISTREL_DESKTOP=", 0) == 0) continue;
    env.push_back(entry);
  }
  return env;
}

// The start folder a StartIn names; empty: each program a fresh one.
std::string& namedStart() {
  static std::string folder;
  return folder;
}

int spawn(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
          const std::string& outPath, const std::string& errPath, const std::string& folder = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> argStore{program};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore = env;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int r = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return r == 0 ? pid : -1;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The programs running now, for a failure's report.
std::mutex g_liveMutex;
std::vector<DeskProgram*> g_live;

// Writes the report of every running program at a test's first failure,
// while the program still shows what the test saw.
class FailureReport : public ::testing::EmptyTestEventListener {
 public:
  // The test's name is taken here: gtest holds its own lock while it
  // hands out a failure, so the failure's handler may not ask for it.
  void OnTestStart(const ::testing::TestInfo& info) override {
    reported_.clear();
    name_ = std::string(info.test_suite_name()) + "." + info.name();
    for (char& c : name_)
      if (c == '/' || c == ' ') c = '_';
  }
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (!result.failed()) return;
    std::vector<DeskProgram*> live;
    {
      std::lock_guard lock(g_liveMutex);
      live = g_live;
    }
    for (DeskProgram* p : live) {
      if (!reported_.insert(p).second) continue;
      std::cout << p->report(name_ + "-" + std::to_string(p->pid())) << std::flush;
    }
  }

 private:
  std::set<const DeskProgram*> reported_;
  std::string name_ = "test";
};

void registerFailureReport() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto* report = new FailureReport;
    // Made inside a test, after that test's start was told.
    if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info())
      report->OnTestStart(*info);
    ::testing::UnitTest::GetInstance()->listeners().Append(report);
  });
}

}  // namespace

double waitScale() {
  static const double scale = [] {
    const char* text = std::getenv("VISTREL_WAIT_SCALE");
    if (!text) return 1.0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end != text && *end == '\0' && value >= 1.0 && value <= 1000.0 ? value : 1.0;
  }();
  return scale;
}

std::chrono::milliseconds scaledWait(std::chrono::milliseconds limit) {
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(limit.count() * waitScale()));
}

std::string failureFolder() {
  const char* setting = std::getenv("VISTREL_TEST_SHOTS");
  std::filesystem::path folder = setting && *setting ? std::filesystem::path(setting)
                                                     : std::filesystem::path("Testing") / "desk-failures";
  if (folder.is_relative()) folder = std::filesystem::path(VISTREL_BUILD_DIR) / folder;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder.string();
}

std::string DeskProgram::report(const std::string& name) {
  std::ostringstream o;
  o << "[desk] " << name << ", what the program showed at the failure:\n";
  const std::string folder = failureFolder();
  if (!running()) {
    o << "the program is no longer running\n";
  } else {
    const DeskRun windows = deskRaw({"--pid", std::to_string(pid_), "windows"});
    if (windows.code != 0) {
      o << "windows: (no listing: " << windows.err << ")\n";
    } else {
      // The visible ones; the hidden ones (tool tips, closed dialogs) only counted.
      std::istringstream lines(windows.out);
      std::string shown;
      int hidden = 0;
      for (std::string line; std::getline(lines, line);)
        if (line.find(" visible \"") != std::string::npos)
          shown += line + "\n";
        else
          ++hidden;
      o << "visible windows (and " << hidden << " hidden):\n" << shown;
    }
    const std::string now = folder + "/" + name + ".png";
    const DeskRun shot = deskRaw({"--pid", std::to_string(pid_), "shot", now});
    o << (shot.code == 0 ? "screenshot at the failure: " + now : "(no screenshot: " + shot.err + ")") << "\n";
    if (shot.code == 0 && describeShot_) o << describeShot_(now);
  }
  std::error_code ec;
  if (!lastShot_.empty() && std::filesystem::exists(lastShot_, ec)) {
    const std::string kept = folder + "/" + name + "-last.png";
    std::filesystem::copy_file(lastShot_, kept, std::filesystem::copy_options::overwrite_existing, ec);
    o << "last screenshot the test read: " << (ec ? lastShot_ + " (not kept: " + ec.message() + ")" : kept) << "\n";
    if (describeShot_) o << describeShot_(ec ? lastShot_ : kept);
  }
  const std::string err = slurp(file("program.err"));
  constexpr std::size_t kTail = 2000;
  o << "program.err" << (err.size() > kTail ? " (its end)" : "") << ":\n"
    << (err.size() > kTail ? err.substr(err.size() - kTail) : err) << "\n";
  return o.str();
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + scaledWait(limit);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::string deskTool() { return std::string(VISTREL_BIN_DIR) + "/vistrel-desk"; }

DeskProgram::DeskProgram(const std::string& program, std::vector<std::string> args, std::vector<std::string> env) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vistrel-desk-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  home_ = tmpl;
  env_ = baseEnvironment();
  env_.push_back("VISTREL_HOME=" + home_);
  env_.push_back("VISTREL_DESKTOP=headless");
  // A setting of the caller's replaces ours or the inherited one.
  for (const std::string& setting : env) {
    const std::string name = setting.substr(0, setting.find('=') + 1);
    std::erase_if(env_, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    env_.push_back(setting);
  }
  start_ = namedStart();
  if (start_.empty()) {
    start_ = file("start");
    std::filesystem::create_directories(start_);
  }
  pid_ = spawn(program, args, env_, file("program.out"), file("program.err"), start_);
  registerFailureReport();
  std::lock_guard lock(g_liveMutex);
  g_live.push_back(this);
}

StartIn::StartIn(std::string folder) : previous_(namedStart()) {
  namedStart() = std::filesystem::absolute(folder).string();
}

StartIn::~StartIn() { namedStart() = previous_; }

DeskProgram::~DeskProgram() {
  {
    std::lock_guard lock(g_liveMutex);
    std::erase(g_live, this);
  }
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  std::error_code ec;
  std::filesystem::remove_all(home_, ec);
}

bool DeskProgram::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
  if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
  pid_ = -1;
  return false;
}

bool DeskProgram::waitForWindow(const std::string& title, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + scaledWait(std::chrono::milliseconds(timeoutMs));
  // Lines end in: visible "CLASS" "TITLE"
  std::string wanted = "\" \"";
  for (char c : title) {
    if (c == '"' || c == '\\') wanted += '\\';
    wanted += c;
  }
  wanted += '"';
  const auto shown = [&](const std::string& list) {
    std::size_t start = 0;
    for (std::size_t end; (end = list.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = list.substr(start, end - start);
      if (line.find(" visible \"") == std::string::npos) continue;
      const bool named = line.size() >= wanted.size() &&
                         line.compare(line.size() - wanted.size(), wanted.size(), wanted) == 0;
      if (title.empty() || named) return true;
    }
    return false;
  };
  while (running()) {
    const DeskRun run = desk({"windows"});
    if (run.code == 0 && shown(run.out)) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

DeskRun DeskProgram::desk(const std::vector<std::string>& args) const {
  std::vector<std::string> all{"--pid", std::to_string(pid_)};
  all.insert(all.end(), args.begin(), args.end());
  DeskRun run = deskRaw(all);
  if (run.code == 0 && args.size() >= 2 && args[0] == "shot") lastShot_ = args[1];
  return run;
}

DeskRun DeskProgram::deskRaw(const std::vector<std::string>& args) const {
  DeskRun run;
  // Files of this run's own: a test may ask from two threads at once (one
  // watching a window come and go while the other reads a list).
  static std::atomic<unsigned> runs{0};
  const std::string name = "desk-" + std::to_string(runs++);
  const std::string out = file(name + ".out"), err = file(name + ".err");
  const int pid = spawn(deskTool(), args, env_, out, err);
  if (pid <= 0) return run;
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = slurp(out);
  run.err = slurp(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  return run;
}

namespace {
bool readPng(const std::string& path, png_image& image, std::vector<std::uint8_t>& rgb) {
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(image));
  const bool ok = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}
}  // namespace

bool pngPixel(const std::string& path, int x, int y, std::uint32_t& rgb) {
  png_image image;
  std::vector<std::uint8_t> pixels;
  if (!readPng(path, image, pixels)) return false;
  if (x < 0 || y < 0 || x >= static_cast<int>(image.width) || y >= static_cast<int>(image.height)) return false;
  const std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 3;
  rgb = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  return true;
}

bool pngSize(const std::string& path, int& width, int& height) {
  png_image image;
  std::vector<std::uint8_t> pixels;
  if (!readPng(path, image, pixels)) return false;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return true;
}

}  // namespace vistrel::test
