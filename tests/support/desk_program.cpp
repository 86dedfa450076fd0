#include "desk_program.h"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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

int spawn(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
          const std::string& outPath, const std::string& errPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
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

}  // namespace

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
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
  pid_ = spawn(program, args, env_, file("program.out"), file("program.err"));
}

DeskProgram::~DeskProgram() {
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
  pid_ = -1;
  return false;
}

bool DeskProgram::waitForWindow(const std::string& title, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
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
  return deskRaw(all);
}

DeskRun DeskProgram::deskRaw(const std::vector<std::string>& args) const {
  DeskRun run;
  const std::string out = file("desk.out"), err = file("desk.err");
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
