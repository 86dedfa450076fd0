// Kill tests: a writer cut off at a random moment must leave its file's
// final name absent or whole. The writer runs in a child: this test program
// started again on one child test (KillRuns::childTest), which does its
// writing only when started so (KillRuns::isChild) and is skipped in an
// ordinary run. The parent kills the child with SIGKILL after a delay drawn
// from a fixed seed, so a failing kill can be run again exactly.
//
// Delays are drawn up to the time one whole child run takes: measured in the
// same run (a child left to finish), and lowered by every killed run that
// ended before its kill, so the kills fall across the writer's course on a
// busy machine as on an idle one.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vistrel::test {

class KillRuns {
 public:
  static constexpr const char* kChildVariable = "VISTREL_KILL_CHILD";

  // True in the started child: the child test writes; elsewhere it skips.
  static bool isChild() { return std::getenv(kChildVariable) != nullptr; }

  // `childTest` is the child's full test name ("Suite.Name"); the child's
  // temporary files go under `scratch`, which the caller removes.
  KillRuns(std::string childTest, std::string scratch, std::uint32_t seed = 20261216)
      : test_(std::move(childTest)), scratch_(std::move(scratch)), random_(seed) {
    std::filesystem::create_directories(scratch_ + "/tmp");
  }

  // One child run left to its end; its exit status (0 when it wrote all).
  // The shortest run seen bounds the delays of later kills.
  int runWhole() {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = start_();
    int status = 0;
    waitpid(child, &status, 0);
    shorten_(start);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // One child run killed after a delay drawn from [0, the longest whole
  // run]. True when the kill landed (the child had not ended before it).
  bool runAndKill() {
    std::uniform_int_distribution<long long> draw(0, std::max<long long>(span_.count(), 1000));
    const auto delay = std::chrono::microseconds(draw(random_));
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = start_();
    std::this_thread::sleep_for(delay);
    const bool killed = kill(child, SIGKILL) == 0;
    int status = 0;
    waitpid(child, &status, 0);
    lastDelay_ = delay;
    const bool landed = killed && WIFSIGNALED(status);
    if (!landed) shorten_(start);  // it ended sooner than the delay
    return landed;
  }

  std::chrono::microseconds lastDelay() const { return lastDelay_; }

  // Starts this test program again on the one test `test` as a child (its
  // temporary files under `scratch`, its output into `scratch`/`logName`)
  // and returns its process number.
  static pid_t startChild(const std::string& test, const std::string& scratch,
                          const std::string& logName = "child.log") {
    const pid_t child = fork();
    if (child == 0) {
      setenv(kChildVariable, "1", 1);
      // The child's own machine home lies in the scratch folder: a killed
      // child leaves nothing outside it.
      setenv("TMPDIR", (scratch + "/tmp").c_str(), 1);
      // Its output goes to a log beside them, not into the parent's.
      const int log = open((scratch + "/" + logName).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
      if (log >= 0) {
        dup2(log, 1);
        dup2(log, 2);
      }
      const std::string filter = "--gtest_filter=" + test;
      char self[4096] = {};
      const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
      if (n <= 0) _exit(126);
      execl(self, self, filter.c_str(), "--gtest_brief=1", static_cast<char*>(nullptr));
      _exit(127);
    }
    return child;
  }

  // The number of a process that has ended, as a killed writer's is.
  static pid_t endedProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
  }

 private:
  pid_t start_() { return startChild(test_, scratch_); }

  void shorten_(std::chrono::steady_clock::time_point start) {
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    if (span_.count() == 0 || took < span_) span_ = took;
  }

  std::string test_, scratch_;
  std::mt19937 random_;
  std::chrono::microseconds span_{0};
  std::chrono::microseconds lastDelay_{0};
};

}  // namespace vistrel::test
