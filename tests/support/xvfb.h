// A private X server for tests that show a real window: Xvfb on the first
// free display number, stopped again when the object goes. Header-only so
// that tests of every layer can use it without linking anything.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace vistrel::test {

// The lines a shell command prints (line ends removed).
inline std::vector<std::string> runLines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return lines;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) {
    std::string line(buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  ::pclose(p);
  return lines;
}

inline bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

// Reads from `fd` until EOF, `stop` says enough, or the deadline passes.
template <class Stop>
inline std::string readUntil(int fd, std::chrono::steady_clock::time_point deadline, Stop stop) {
  std::string out;
  char buf[4096];
  while (!stop(out)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

// An X server of its own on the first free display number; stopped again at
// the end of the test.
class Xvfb {
 public:
  bool start(int width, int height, std::string& why) {
    int fds[2];
    if (::pipe(fds) != 0) return why = "pipe", false;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const int devnull = ::open("/dev/null", O_RDWR);
      ::dup2(devnull, 0);
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
      const std::string fd = std::to_string(fds[1]);
      const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    if (pid_ < 0) return ::close(fds[0]), why = "fork", false;
    const std::string number = readUntil(fds[0], std::chrono::steady_clock::now() + std::chrono::seconds(20),
                                          [](const std::string& s) { return s.find('\n') != std::string::npos; });
    ::close(fds[0]);
    if (number.empty() || number.find('\n') == std::string::npos) return why = "Xvfb did not start", false;
    display_ = ":" + number.substr(0, number.find('\n'));
    return true;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace vistrel::test
