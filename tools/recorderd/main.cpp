// recorderd: a recorder on the network, serving recordings that mkrecording
// made, for the search core's remote source.
//
//   recorderd --users FILE [--allow-anonymous] [--drive D] [--backup-drive F]
//             [--port N] [--port-file PATH] [--any-address | --address A] [--login-seconds N]
//             [--idle-seconds N] [--logins-per-address N] [--login-pace-ms N]
//             [--lock-after N] [--lock-seconds N] [--no-clips] [--player PATH]
//   recorderd --users FILE --add-user ID [--iterations N]
//
// Serves "<drive>:\KTBANK" as the recorder's disk and "<backup drive>:\KUBANK"
// as its backup store (drives of the machine VISTREL_HOME names) over the
// recorder protocol (searchcore/net/recorder_protocol.h), on the loopback
// address unless --any-address. The users file holds each id's login
// verifier only (a salted challenge-response's keys, which do not log in);
// --add-user writes one from the password read from standard input.
// Sessions without a login are granted only with --allow-anonymous.
//
// A peer has --login-seconds (5) from its connection to log in, and one
// second for its first message; a peer that has not logged in holds none
// of the 16 sessions of logged-in users. At most --logins-per-address (8)
// connections of one address are in their login at once (64 in all); newer
// ones wait their turn, first come first served, and while some of its
// address wait, a peer that keeps its login waiting half a second for its
// next message is closed (peers that reconnect and stall cannot push out a peer in the
// middle of its login). A logged-in peer may stay silent for
// --idle-seconds (600) before it is closed. After a failed login the next
// check of that id, or from that address, waits --login-pace-ms (1000),
// doubled with each further failure in a row (up to 4 times for an id, 64
// times for an address); --lock-after (5) failures in a row of one id from
// one address lock that id from that address for --lock-seconds (300),
// while the right password from another address still logs in.
//
// The recorder builds each part of a clip copy whole itself (store_clips.h),
// with the player program "Reelbox.exe" beside recorderd (or --player PATH)
// at its head, made in "C:\Temp\recorderd" before it is sent. With
// --no-clips, or without a player, it builds none: it answers clip copies as
// not served, and the program copies through its core. A part is sent from
// its file a block at a time. recorderd listens on port 10019, where the
// program looks for a recorder, unless --port says otherwise (0 takes a
// free port); the port is printed ("listening on 127.0.0.1:PORT") and
// written to --port-file. Ends on SIGINT or SIGTERM.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <list>
#include <map>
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

// Where the program looks for a recorder that takes a login, unless its
// record.ini (section Port, key Search) or the site says otherwise.
constexpr int kProgramPort = 10019;

constexpr char kUsage[] =
    "usage: recorderd --users FILE [--allow-anonymous] [--drive D] [--backup-drive F]\n"
    "                 [--port N] [--port-file PATH] [--any-address | --address A] [--login-seconds N]\n"
    "                 [--idle-seconds N] [--logins-per-address N] [--login-pace-ms N]\n"
    "                 [--lock-after N] [--lock-seconds N] [--no-clips] [--player PATH]\n"
    "       recorderd --users FILE --add-user ID [--iterations N]   (the password on standard input)\n"
    "  --login-seconds N       time from a connection to its login (default 5)\n"
    "  --idle-seconds N        silence a logged-in session may keep (default 600)\n"
    "  --logins-per-address N  connections of one address in their login at once; newer ones wait\n"
    "                          their turn, and while they wait one that stalls half a second in its\n"
    "                          login is closed (default 8; 64 in all; 16 logged-in sessions)\n"
    "  --login-pace-ms N       after a failed login, the next check of that id or from that address\n"
    "                          waits this long, doubled with each further failure in a row, up to\n"
    "                          4 times for an id and 64 times for an address (default 1000; 0 none)\n"
    "  --lock-after N          failed logins in a row of one id from one address that lock that id\n"
    "                          from that address; from another address it still logs in (default 5)\n"
    "  --lock-seconds N        how long it stays locked (default 300)\n"
    "  --iterations N          PBKDF2 iterations of a written verifier (default 10000)\n";

int usage(const std::string& problem) {
  std::fprintf(stderr, "recorderd: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

// What --help prints: the usage and what each option does.
int help() {
  std::printf(
      "recorderd: a recorder on the network, serving recordings that mkrecording made.\n%s"
      "  --users FILE            the users allowed to log in (entries written by --add-user)\n"
      "  --allow-anonymous       grant sessions that do not log in\n"
      "  --drive D               serve D:\\KTBANK as the recorder's disk\n"
      "  --backup-drive F        serve F:\\KUBANK as the recorder's backup store\n"
      "  --port N                listen on port N (default 10019, where the program looks for a\n"
      "                          recorder; 0 takes a free port). For another port, give the program\n"
      "                          the same one: in C:\\record.ini of its machine, Search=N under [Port],\n"
      "                          or the site's port in its site file\n"
      "  --port-file PATH        write the port listened on to PATH\n"
      "  --any-address           listen on every address, not only the loopback address\n"
      "  --address A             listen on the address A of this machine only (127.0.0.2 and the\n"
      "                          like are the loopback too: two recorders on one port)\n"
      "  --no-clips              build no clip copies; the program copies through its core\n"
      "  --player PATH           the player program put at the head of clip copies\n"
      "                          (default: Reelbox.exe beside recorderd)\n"
      "  --help                  print this and end\n"
      "Drives are those of the machine VISTREL_HOME names. Ends on SIGINT or SIGTERM.\n",
      kUsage);
  return 0;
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

// Writes the verifier of `id` from the password on standard input's first
// line into the users file.
int addUser(const std::string& usersFile, const std::string& id, int iterations) {
  std::string password;
  if (!std::getline(std::cin, password)) {
    std::fprintf(stderr, "recorderd: no password on standard input\n");
    return 1;
  }
  if (!password.empty() && password.back() == '\r') password.pop_back();
  std::string why;
  if (!net::WriteUserEntry(usersFile, id, password, static_cast<std::uint32_t>(iterations), &why)) {
    std::fprintf(stderr, "recorderd: %s\n", why.c_str());
    return 1;
  }
  std::printf("user \"%s\" written to %s\n", id.c_str(), usersFile.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string usersFile, portFile, playerPath, addUserId;
  char drive = 0, backupDrive = 0;
  int port = kProgramPort, loginSeconds = 5, idleSeconds = 600, perAddress = 8;
  int iterations = static_cast<int>(net::kDefaultIterations);
  net::LoginGuard::Pace pace;
  bool anyAddress = false, noClips = false;
  std::string address;
  net::RecorderConfig config;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      return help();
    } else if (a == "--allow-anonymous") {
      config.allowAnonymous = true;
    } else if (a == "--no-clips") {
      noClips = true;
    } else if (a == "--any-address") {
      anyAddress = true;
    } else if (a == "--address") {
      if (!value(&address)) return usage("--address needs an address");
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
    } else if (a == "--logins-per-address") {
      if (!value(&v) || !number(v, 1, 64, &perAddress)) return usage("--logins-per-address needs 1 to 64");
    } else if (a == "--login-pace-ms") {
      if (!value(&v) || !number(v, 0, 60000, &pace.failureGapMs)) return usage("--login-pace-ms needs 0 to 60000");
    } else if (a == "--lock-after") {
      if (!value(&v) || !number(v, 1, 1000, &pace.lockAfter)) return usage("--lock-after needs 1 to 1000");
    } else if (a == "--lock-seconds") {
      if (!value(&v) || !number(v, 1, 86400, &pace.lockSeconds)) return usage("--lock-seconds needs 1 to 86400");
    } else if (a == "--add-user") {
      if (!value(&addUserId)) return usage("--add-user needs a user id");
    } else if (a == "--iterations") {
      if (!value(&v) || !number(v, static_cast<int>(net::kMinIterations), static_cast<int>(net::kMaxIterations), &iterations))
        return usage("--iterations needs " + std::to_string(net::kMinIterations) + " to " +
                     std::to_string(net::kMaxIterations));
    } else {
      return usage("unknown argument " + a);
    }
  }
  if (!addUserId.empty()) {
    if (usersFile.empty()) return usage("--add-user needs --users FILE");
    return addUser(usersFile, addUserId, iterations);
  }
  if (usersFile.empty() && !config.allowAnonymous) return usage("--users or --allow-anonymous is needed");
  config.guard = std::make_shared<net::LoginGuard>(pace);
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
  if (anyAddress && !address.empty()) return usage("--address and --any-address exclude each other");
  if (!(address.empty() ? listener.listenOn(port, !anyAddress) : listener.listenAt(address, port))) {
    std::fprintf(stderr, "recorderd: cannot listen on %s port %d%s\n", address.empty() ? "the" : address.c_str(), port,
                 port == kProgramPort ? " (another recorder may hold it; --port N listens on another)" : "");
    return 1;
  }
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::printf("listening on %s:%d\n", !address.empty() ? address.c_str() : anyAddress ? "0.0.0.0" : "127.0.0.1",
              listener.port());
  std::fflush(stdout);
  if (!portFile.empty()) {
    const std::string temp = portFile + ".part";
    std::ofstream(temp) << listener.port() << "\n";
    std::rename(temp.c_str(), portFile.c_str());
  }

  // Logged-in sessions, and connections still to log in, are counted
  // apart: these cannot take the places of those.
  constexpr int kMaxSessions = 16;
  constexpr std::size_t kMaxPending = 64;
  using Clock = std::chrono::steady_clock;
  struct Session {
    net::Connection connection;
    std::string address;
    std::thread thread;
    std::atomic<bool> stop{false}, done{false};
    std::mutex state;  // guards loggedIn against being closed as pending
    bool loggedIn = false;
    std::atomic<int> heard{0};  // whole messages before the login
    // Since when the session waits for the peer's next message (ms of the
    // steady clock); -1 while it handles one.
    std::atomic<std::int64_t> awaitedSince{0};
  };
  auto nowMs = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
  };
  std::list<Session> sessions;  // oldest first
  std::atomic<int> loggedIn{0};
  // Connections not served yet, first come first: an address never has
  // more than --logins-per-address connections in its login at once; the
  // others wait their turn rather than push out one in the middle of its
  // exchange.
  struct Waiting {
    net::Connection connection;
    std::string address;
    std::int64_t since;
  };
  std::list<Waiting> waiting;
  const std::size_t mostWaitingPerAddress = 2 * static_cast<std::size_t>(perAddress);
  // Closes a connection still to log in; false when it has logged in.
  auto closePending = [](Session& s) {
    std::lock_guard lock(s.state);
    if (s.loggedIn || s.stop.load()) return false;
    s.stop = true;
    s.connection.shutdown();
    return true;
  };
  auto isPending = [](Session& s) {
    std::lock_guard lock(s.state);
    return !s.loggedIn && !s.stop.load();
  };
  auto start = [&](Waiting w) {
    Session& s = sessions.emplace_back();
    s.connection = std::move(w.connection);
    s.address = std::move(w.address);
    s.awaitedSince = nowMs();
    net::ServeLimits limits;
    limits.loginMs = loginSeconds * 1000;
    limits.idleMs = idleSeconds * 1000;
    limits.awaiting = [&s, &nowMs](bool waits) {
      if (!waits) s.heard.fetch_add(1);
      s.awaitedSince = waits ? nowMs() : -1;
    };
    limits.admit = [&s, &loggedIn] {
      std::lock_guard lock(s.state);
      if (s.stop.load()) return false;
      if (loggedIn.fetch_add(1) >= kMaxSessions) {
        loggedIn.fetch_sub(1);
        return false;
      }
      s.loggedIn = true;
      return true;
    };
    s.thread = std::thread([&config, &s, &loggedIn, limits] {
      net::ServeConnection(s.connection, config, limits, s.stop, logLine);
      std::lock_guard lock(s.state);
      if (s.loggedIn) loggedIn.fetch_sub(1);
      s.connection.close();
      s.done = true;
    });
  };
  while (!g_stop.load()) {
    net::Connection c = listener.accept(50);
    sessions.remove_if([](Session& s) {
      if (!s.done.load()) return false;
      s.thread.join();
      return true;
    });
    const std::int64_t now = nowMs();
    if (c.isOpen()) {
      const std::string address = c.peerAddress();
      // Past the bounds of those waiting, the one of them that has waited
      // longest goes.
      std::size_t same = 0;
      for (const Waiting& w : waiting) same += w.address == address;
      auto oldest = waiting.end();
      if (same >= mostWaitingPerAddress)
        oldest = std::find_if(waiting.begin(), waiting.end(), [&](const Waiting& w) { return w.address == address; });
      else if (waiting.size() >= kMaxPending)
        oldest = waiting.begin();
      if (oldest != waiting.end()) {
        logLine("closed a connection of " + oldest->address + " that waited to log in");
        waiting.erase(oldest);
      }
      waiting.push_back({std::move(c), address, now});
    }
    // Connections that waited all the time a login has are closed unserved.
    waiting.remove_if([&](const Waiting& w) { return now - w.since > loginSeconds * 1000; });

    // A peer that has not sent its first message within kFirstMessageMs is
    // closed; while connections of its address wait (or any wait, all
    // places taken), so is one in its login that has kept us waiting
    // kStallMs for its next message (bytes of it arriving buy it up to four
    // times that).
    constexpr std::int64_t kFirstMessageMs = 1000, kStallMs = 500;
    std::map<std::string, std::size_t> pendingOf, waitingOf;
    for (const Waiting& w : waiting) ++waitingOf[w.address];
    std::size_t pendingAll = 0;
    for (Session& s : sessions) pendingAll += isPending(s);
    const bool full = pendingAll >= kMaxPending && !waiting.empty();
    pendingAll = 0;
    for (Session& s : sessions) {
      if (!isPending(s)) continue;
      const std::int64_t since = s.awaitedSince.load();
      const bool bytes = s.connection.bytesWaiting() > 0;
      const bool crowded = full || waitingOf.count(s.address) > 0;
      const std::int64_t silent = since < 0 ? 0 : now - since;
      const bool late = s.heard.load() == 0 && silent > kFirstMessageMs && !bytes;
      const bool stalled = crowded && (silent > 4 * kStallMs || (silent > kStallMs && !bytes));
      if ((late || stalled) && closePending(s)) {
        logLine(late ? "closed a connection of " + s.address + " that said nothing"
                     : "closed a connection of " + s.address + " that stalled in its login while others waited");
        continue;
      }
      ++pendingOf[s.address];
      ++pendingAll;
    }
    // Those waiting are served in their order as places free.
    for (auto it = waiting.begin(); it != waiting.end() && pendingAll < kMaxPending;) {
      std::size_t& ofAddress = pendingOf[it->address];
      if (ofAddress >= static_cast<std::size_t>(perAddress)) {
        ++it;
        continue;
      }
      ++ofAddress;
      ++pendingAll;
      start(std::move(*it));
      it = waiting.erase(it);
    }
  }
  for (Session& s : sessions) {
    std::lock_guard lock(s.state);
    s.stop = true;
    s.connection.shutdown();
  }
  for (Session& s : sessions) s.thread.join();
  return 0;
}
