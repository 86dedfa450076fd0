// End to end on a pseudo-terminal: the C host program drives channel 0 on
// COM1 (the pty's slave) through libORNOPTZ.so; this test is the camera at
// the other end, reading the frames and answering where the protocol does.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "ptz_support.h"

namespace host_test {

extern char** environ;

namespace {

struct HostRun {
  std::string wire;    // every byte the host sent
  std::string output;  // the host's standard output
  int status = -1;
};

// Runs ptz_host with `args`; `camera` sees the bytes received so far (and
// consumes what it answers) and returns its reply.
HostRun RunHost(const std::vector<std::string>& args, std::function<std::string(std::string&)> camera) {
  HostRun run;
  vistrel::test::TempHome home;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return run;
  const std::string slave = ptsname(master);
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> env = {"VISTREL_COM1=" + slave, "VISTREL_HOME=" + home.path(), "VISTREL_DESKTOP=headless"};
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = std::string(VISTREL_BIN_DIR) + "/ptz_host";
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> argp;
  for (auto& a : argv) argp.push_back(a.data());
  argp.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argp.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string pending;
  bool outOpen = true;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    pollfd fds[2] = {{master, POLLIN, 0}, {out[0], POLLIN, 0}};
    poll(fds, outOpen ? 2 : 1, 20);
    char buf[512];
    if (fds[0].revents & POLLIN) {
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) {
        run.wire.append(buf, static_cast<size_t>(n));
        pending.append(buf, static_cast<size_t>(n));
        const std::string reply = camera(pending);
        if (!reply.empty()) {
          EXPECT_EQ(::write(master, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
        }
      }
    }
    if (outOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
      const ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n > 0) run.output.append(buf, static_cast<size_t>(n));
      else outOpen = false;
    }
    int status = 0;
    if (!outOpen && waitpid(pid, &status, WNOHANG) == pid) {
      run.status = status;
      break;
    }
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "host program did not finish";
      break;
    }
  }
  close(out[0]);
  close(master);
  return run;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

TEST(PtzHost, PelcoDOnAPseudoTerminal) {
  // Pan east, zoom in, go to preset 2, stop.
  const HostRun run = RunHost({"3", "0", "1", "1074:0", "1046:0", "1045:2", "1086"},
                              [](std::string& pending) {
                                pending.clear();
                                return std::string();
                              });
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  EXPECT_EQ(run.output, "done\n");
  EXPECT_EQ(run.wire, Bytes({0xFF, 0x01, 0x00, 0x02, 0x3F, 0x3F, 0x81,    // east at speed 15
                             0xFF, 0x01, 0x00, 0x25, 0x00, 0x03, 0x29,    // zoom speed 3
                             0xFF, 0x01, 0x00, 0x20, 0x00, 0x00, 0x21,    // zoom in
                             0xFF, 0x01, 0x00, 0x07, 0x00, 0x03, 0x0B,    // preset 2
                             0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01}));  // stop
}

TEST(PtzHost, MakerReceiverRepliesAreReadAndActedOn) {
  std::vector<std::string> lines;
  const HostRun run = RunHost({"0", "0", "1", "1007", "1086"}, [&lines](std::string& pending) {
    std::string reply;
    size_t end;
    while ((end = pending.find("\r\n")) != std::string::npos) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 2);
      lines.push_back(line);
      const std::string code = line.size() > 9 ? line.substr(7, 2) : "";
      if (code == "RS") reply += "<01:RX:RS:02:00:*\n";
      else if (code == "SI") reply += "junk<02:RX:SI:FF:57\n<01:RX:SI:FE:56\n";  // another receiver first
      else reply += "<01:RX:" + code + ":*\n";
    }
    return reply;
  });
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  EXPECT_EQ(run.output, "sensor 1\ndone\n");
  // The version check at the worker's start, the sensor read, the stop.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 10), "@01:RX:CK:");
  EXPECT_EQ(lines[1].substr(0, 10), "@01:RX:RS:");
  EXPECT_EQ(lines[2], "@01:RX:SI:95");
  EXPECT_EQ(lines.back(), "@01:RX:PT:00:37");
}

TEST(PtzHost, ViscaCameraAnswersDoNotDisturbTheCommands) {
  // The camera acknowledges and completes every command; the driver sends
  // only and its frames go out unchanged.
  const HostRun run = RunHost({"75", "0", "1", "1070:0", "1086"}, [](std::string& pending) {
    std::string reply;
    size_t end;
    while ((end = pending.find('\xFF')) != std::string::npos) {
      pending.erase(0, end + 1);
      reply += Bytes({0x90, 0x41, 0xFF, 0x90, 0x51, 0xFF});
    }
    return reply;
  });
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  EXPECT_EQ(run.wire, Bytes({0x88, 0x30, 0x01, 0xFF,                             // address set
                             0x88, 0x01, 0x00, 0x01, 0xFF,                       // interface clear
                             0x81, 0x01, 0x06, 0x01, 0x08, 0x08, 0x03, 0x01, 0xFF,   // up
                             0x81, 0x01, 0x06, 0x01, 0x08, 0x08, 0x03, 0x03, 0xFF}));  // stop
}

TEST(PtzHost, ExitWithChannelsStillRunningIsClean) {
  // The workers are stopped before the platform objects they use go away.
  for (int i = 0; i < 8; ++i) {
    const HostRun run = RunHost({"--leave", "3", "-1", "1", "1086", "1070:0"}, [](std::string& pending) {
      pending.clear();
      return std::string();
    });
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "run " << i << " status " << run.status;
    EXPECT_EQ(run.output, "left\n");
  }
}

}  // namespace

}  // namespace host_test
