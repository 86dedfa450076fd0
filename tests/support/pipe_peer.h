// A test program running beside the test, with its standard input and output
// on pipes: tests write command lines to it and read its answer lines.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_home.h"

extern char** environ;

namespace vistrel::test {

class PipePeer {
 public:
  PipePeer(const std::string& name, std::vector<std::string> args) {
    int in[2], out[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string program = testProgram(name);
    std::vector<char*> argv{program.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ), 0) << program;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    toPeer_ = in[1];
    fromPeer_ = out[0];
  }
  ~PipePeer() {
    if (pid_ > 0) kill();
    close(toPeer_);
    close(fromPeer_);
  }
  PipePeer(const PipePeer&) = delete;
  PipePeer& operator=(const PipePeer&) = delete;

  std::string readLine() {
    std::string line;
    char c;
    while (read(fromPeer_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  void writeLine(const std::string& text) {
    const std::string line = text + "\n";
    EXPECT_EQ(write(toPeer_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }
  void kill() {
    ::kill(pid_, SIGKILL);
    exitCode();
  }
  // Waits for the peer to end; its exit code, or -1 when it was killed.
  int exitCode() {
    int status = 0;
    if (pid_ > 0) {
      waitpid(pid_, &status, 0);
      pid_ = -1;
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return code_;
  }
  int pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int toPeer_ = -1, fromPeer_ = -1;
  int code_ = -1;
};

}  // namespace vistrel::test
