// tools/recorderd as a child process of a test: started with the test's
// environment (its machine and drives), its standard error kept in a log
// file, stopped with SIGTERM at the end.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vistrel::test {

class RecorderdProcess {
 public:
  // Runs `program` (the recorderd binary) with `args`; `folder` holds its
  // port file and log. It listens on a free port unless `args` name one
  // or `freePort` is false (recorderd's own default is the program's port,
  // which tests running side by side cannot share). Returns once it
  // listens, or has ended without (then port() is 0): however long a busy
  // machine takes to start it.
  RecorderdProcess(const std::string& program, const std::string& folder, std::vector<std::string> args,
                   bool freePort = true)
      : folder_(folder) {
    const std::string portFile = folder + "/recorderd.port";
    std::remove(portFile.c_str());
    std::vector<std::string> all = {program, "--port-file", portFile};
    if (freePort && std::find(args.begin(), args.end(), "--port") == args.end()) all.insert(all.end(), {"--port", "0"});
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = folder + "/recorderd.log";
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The port file is written whole under another name, then renamed.
    while (pid_ > 0) {
      std::ifstream in(portFile);
      if (in >> port_) break;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
  ~RecorderdProcess() { stop(); }
  RecorderdProcess(const RecorderdProcess&) = delete;
  RecorderdProcess& operator=(const RecorderdProcess&) = delete;

  // Writes `id`'s login for `password` into the users file `usersFile` with
  // `program --add-user`, as a recorder's keeper does; true when it did.
  static bool AddUser(const std::string& program, const std::string& usersFile, const std::string& id,
                      const std::string& password) {
    const std::string input = usersFile + ".password";
    std::ofstream(input) << password << "\n";
    std::vector<std::string> all = {program, "--users", usersFile, "--add-user", id, "--iterations", "4096"};
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    if (spawned) waitpid(pid, &status, 0);
    std::remove(input.c_str());
    return spawned && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // Ends the recorder now (SIGKILL when `hard`: it closes nothing).
  void stop(bool hard = false) {
    if (pid_ <= 0) return;
    kill(pid_, hard ? SIGKILL : SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  std::string log() const {
    std::ifstream in(folder_ + "/recorderd.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string folder_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace vistrel::test
