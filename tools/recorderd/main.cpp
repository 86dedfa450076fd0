// recorderd: a recorder on the network, serving recordings that mkrecording
// made, for the search core's remote source.
//
//   recorderd --users FILE [--allow-anonymous] [--drive D] [--backup-drive F]
//             [--port N] [--port-file PATH] [--any-address] [--login-seconds N]
//             [--idle-seconds N] [--no-clips] [--player PATH]
//
// Serves "<drive>:\KTBANK" as the recorder's disk and "<backup drive>:\KUBANK"
// as its backup store (drives of the machine VISTREL_HOME names) over the
// recorder protocol (searchcore/net/recorder_protocol.h), on the loopback
// address unless --any-address. The users file holds ids and password
// digests only; sessions without a login are granted only with
// --allow-anonymous. A peer has --login-seconds (10) to log in and may then
// stay silent for --idle-seconds (600) before it is closed. The recorder
// builds each part of a clip copy whole itself (store_clips.h), with the
// player program "Reelbox.exe" beside recorderd (or --player PATH) at its
// head, made in "C:\Temp\recorderd" before it is sent. With --no-clips, or
// without a player, it builds none: it answers clip copies as not served,
// and the program copies through its core. --port 0 (the default) takes a
// free port; the port is printed ("listening on 127.0.0.1:PORT") and
// written to --port-file. Ends on SIGINT or SIGTERM.
#include <signal.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "searchcore/net/connection.h"
#include "searchcore/net/recorder_link.h"
#include "searchcore/store/bank_store.h"
#include "store_clips.h"
#include "win32/files.h"
#include "win32/kernel.h"
#include "win32/paths.h"
#include "win32/process.h"

namespace net = searchcore::net;
namespace st = searchcore::store;

namespace {

std::atomic<bool> g_stop{false};
std::mutex g_logMutex;

void onSignal(int) { g_stop = true; }

void logLine(const std::string& line) {
  std::lock_guard lock(g_logMutex);
  std::fprintf(stderr, "recorderd: %s\n", line.c_str());
  std::fflush(stderr);
}

int usage(const std::string& problem) {
  std::fprintf(stderr,
               "recorderd: %s\n"
               "usage: recorderd --users FILE [--allow-anonymous] [--drive D] [--backup-drive F]\n"
               "                 [--port N] [--port-file PATH] [--any-address] [--login-seconds N]\n"
               "                 [--idle-seconds N] [--no-clips] [--player PATH]\n",
               problem.c_str());
  return 2;
}

bool driveLetter(const std::string& text, char* out) {
  if (text.size() != 1 || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  *out = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return true;
}

bool number(const std::string& text, int low, int high, int* out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < low || v > high) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string usersFile, portFile, playerPath;
  char drive = 0, backupDrive = 0;
  int port = 0, loginSeconds = 10, idleSeconds = 600;
  bool anyAddress = false, noClips = false;
  net::RecorderConfig config;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--allow-anonymous") {
      config.allowAnonymous = true;
    } else if (a == "--no-clips") {
      noClips = true;
    } else if (a == "--any-address") {
      anyAddress = true;
    } else if (a == "--users") {
      if (!value(&usersFile)) return usage("--users needs a file");
    } else if (a == "--player") {
      if (!value(&playerPath)) return usage("--player needs a path");
    } else if (a == "--port-file") {
      if (!value(&portFile)) return usage("--port-file needs a path");
    } else if (a == "--drive" || a == "--backup-drive") {
      if (!value(&v) || !driveLetter(v, a == "--drive" ? &drive : &backupDrive)) return usage(a + " needs a drive letter");
    } else if (a == "--port") {
      if (!value(&v) || !number(v, 0, 65535, &port)) return usage("--port needs 0 to 65535");
    } else if (a == "--login-seconds") {
      if (!value(&v) || !number(v, 1, 3600, &loginSeconds)) return usage("--login-seconds needs 1 to 3600");
    } else if (a == "--idle-seconds") {
      if (!value(&v) || !number(v, 1, 86400, &idleSeconds)) return usage("--idle-seconds needs 1 to 86400");
    } else {
      return usage("unknown argument " + a);
    }
  }
  if (usersFile.empty() && !config.allowAnonymous) return usage("--users or --allow-anonymous is needed");
  if (!drive && !backupDrive) return usage("--drive or --backup-drive is needed");
  std::string why;
  if (!usersFile.empty() && !net::ReadUsersFile(usersFile, &config.users, &why)) {
    std::fprintf(stderr, "recorderd: %s\n", why.c_str());
    return 1;
  }
  if (drive && st::BankStore::OpenDrive(drive, st::StoreKind::kRecorderDisk, &config.disk) != st::StoreError::kOk) {
    std::fprintf(stderr, "recorderd: %c:\\KTBANK cannot be opened\n", drive);
    return 1;
  }
  if (backupDrive &&
      st::BankStore::OpenDrive(backupDrive, st::StoreKind::kRestoredBackup, &config.backup) != st::StoreError::kOk) {
    std::fprintf(stderr, "recorderd: %c:\\KUBANK cannot be opened\n", backupDrive);
    return 1;
  }

  if (!noClips) {
    std::string player;
    if (!playerPath.empty()) {
      if (!vistrel::win32::toWindowsPath(playerPath, player)) return usage("--player needs a path of this machine");
    } else {
      char own[1024] = {};
      ::GetModuleFileNameA(nullptr, own, sizeof own - 1);
      player = own;
      const std::size_t slash = player.rfind('\\');
      player = (slash == std::string::npos ? std::string(".") : player.substr(0, slash)) + "\\Reelbox.exe";
    }
    HANDLE file = ::CreateFileA(player.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      ::CloseHandle(file);
      ::CreateDirectoryA("C:\\Temp", nullptr);
      config.clips = std::make_shared<StoreClipBuilder>(player, "C:\\Temp\\recorderd", logLine);
    } else {
      logLine("no player program at " + player + ": clip copies go through the program");
    }
  }

  net::Listener listener;
  if (!listener.listenOn(port, !anyAddress)) {
    std::fprintf(stderr, "recorderd: cannot listen on port %d\n", port);
    return 1;
  }
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::printf("listening on %s:%d\n", anyAddress ? "0.0.0.0" : "127.0.0.1", listener.port());
  std::fflush(stdout);
  if (!portFile.empty()) {
    const std::string temp = portFile + ".part";
    std::ofstream(temp) << listener.port() << "\n";
    std::rename(temp.c_str(), portFile.c_str());
  }

  constexpr std::size_t kMaxSessions = 16;
  struct Session {
    std::thread thread;
    std::atomic<bool> done{false};
  };
  std::list<Session> sessions;
  while (!g_stop.load()) {
    net::Connection c = listener.accept(200);
    sessions.remove_if([](Session& s) {
      if (!s.done.load()) return false;
      s.thread.join();
      return true;
    });
    if (!c.isOpen()) continue;
    if (sessions.size() >= kMaxSessions) {
      c.send(net::encode(net::Refused{net::kRefusedBusy}));
      logLine("refused a peer: too many sessions");
      continue;
    }
    Session& s = sessions.emplace_back();
    s.thread = std::thread([&config, &s, loginSeconds, idleSeconds, conn = std::move(c)]() mutable {
      net::ServeConnection(std::move(conn), config, loginSeconds * 1000, idleSeconds * 1000, g_stop, logLine);
      s.done = true;
    });
  }
  for (Session& s : sessions) s.thread.join();
  return 0;
}
