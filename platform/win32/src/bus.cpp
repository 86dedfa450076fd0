// The desktop bus: this process's record file and socket, the listener
// thread, posts and sends to other processes' windows, and the list of the
// windows of every live process of this user.
#include "bus.h"
#include "bus_desk.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "kobject.h"
#include "process_internal.h"
#include "win32/errors.h"
#include "win32/kernel.h"
#include "win32/machine.h"

namespace vistrel::win32::bus {
namespace {

// How long a write to a peer (or a connect) may block before the peer is
// taken to be hung and the message fails.
constexpr int kWriteTimeoutMs = 5000;
// Largest record file we read.
constexpr std::size_t kMaxRecordFile = 16u << 20;

void log(const std::string& text) { OutputDebugStringA(("bus: " + text + "\n").c_str()); }

int ourPid() { return static_cast<int>(::getpid()); }

// ---- the answer a send waits for -------------------------------------------

class ReplyObject : public KObject {
 public:
  bool waitable() const override { return true; }
  bool signalled(DWORD) override { return done_; }

  // Completes the wait once; later answers (a late reply after the peer was
  // given up, say) are ignored.
  void complete(bool gone, wire::Status status, LRESULT result) {
    {
      std::lock_guard<std::recursive_mutex> g(waitLock());
      if (done_) return;
      done_ = true;
      gone_ = gone;
      status_ = status;
      result_ = result;
    }
    notifyWaiters();
  }
  // False while no answer has come.
  bool answer(bool& gone, wire::Status& status, LRESULT& result) {
    std::lock_guard<std::recursive_mutex> g(waitLock());
    if (!done_) return false;
    gone = gone_;
    status = status_;
    result = result_;
    return true;
  }

 private:
  bool done_ = false;  // under waitLock()
  bool gone_ = false;
  wire::Status status_ = wire::Status::Ok;
  LRESULT result_ = 0;
};

// ---- connections -------------------------------------------------------------

// One socket to or from a peer. Outgoing connections carry our posts and
// sends and bring back replies; incoming ones bring a peer's messages and
// carry our replies. Only the listener thread reads; any thread writes,
// whole frames under writeLock.
struct Conn {
  Conn(int f, bool out, int pid) : fd(f), outgoing(out), peerPid(pid) {}
  ~Conn() { ::close(fd); }
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;

  // Writes one whole frame. A failed or partial write leaves the stream
  // unusable, so the connection is closed for good.
  bool write(const std::vector<std::uint8_t>& bytes) {
    std::lock_guard<std::mutex> g(writeLock);
    if (broken) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        breakOff();
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  // Ends the connection both ways (the listener sees it and lets it go).
  void breakOff() {
    broken = true;
    ::shutdown(fd, SHUT_RDWR);
  }

  const int fd;
  const bool outgoing;
  const int peerPid;
  std::mutex writeLock;
  std::atomic<bool> broken{false};
  std::vector<std::uint8_t> in;  // listener thread only
};

void setWriteTimeout(int fd) {
  timeval tv{};
  tv.tv_sec = kWriteTimeoutMs / 1000;
  tv.tv_usec = (kWriteTimeoutMs % 1000) * 1000;
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// The peer's credentials as the kernel recorded them at connect time.
bool peerCredentials(int fd, ucred& cred) {
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred;
}

// ---- process-wide state ------------------------------------------------------

struct State {
  std::mutex m;  // everything below up to hooksLock
  bool running = false;
  std::uint64_t generation = 0;  // of the running listener
  std::string dir;               // its bus folder
  int listenFd = -1;
  int wakeFd = -1;
  std::thread thread;
  std::vector<std::shared_ptr<Conn>> incoming;
  std::map<int, std::shared_ptr<Conn>> outgoing;  // by peer pid
  struct Waiting {
    std::shared_ptr<ReplyObject> reply;
    const Conn* conn;
  };
  std::unordered_map<std::uint64_t, Waiting> waiting;  // sends by id
  std::uint64_t nextId = 1;
  std::vector<WindowRecord> mine;
  bool mineWritten = false;  // the record file holds `mine` as it stands
  bool hooksRegistered = false;
  // Passes of the listener over its sockets, counted at the end of each;
  // takeInFrom waits on them.
  std::uint64_t sweeps = 0;
  std::condition_variable swept;

  // Set as the process exits: the listener delivers nothing more, as the
  // layers it would call into are being torn down.
  std::atomic<bool> exiting{false};

  std::mutex hooksLock;
  Deliver deliver;
  std::function<bool(HWND)> windowCheck;
  SendWait sendWait;
};

State& state() {
  static auto* s = new State;  // lives until exit: the listener may outlive statics
  return *s;
}

std::string socketPath(const std::string& dir, int pid) { return dir + "/" + std::to_string(pid) + ".sock"; }
std::string recordPath(const std::string& dir, int pid) { return dir + "/" + std::to_string(pid) + ".windows"; }

bool fillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    log("socket path too long: " + path);
    return false;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The bus folder: ours, a real folder (not a link), closed to everybody else.
bool ensureFolder(std::string& dir) {
  dir = homeDir() + "/bus";
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    log("cannot create " + dir + ": " + std::strerror(errno));
    return false;
  }
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    log(dir + " is not a folder");
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    log(dir + " belongs to another user; not using it");
    return false;
  }
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
    log("cannot close " + dir + " to other users");
    return false;
  }
  return true;
}

void removePeerFiles(const std::string& dir, int pid) {
  if (pid == ourPid()) return;
  for (const std::string& path : {socketPath(dir, pid), recordPath(dir, pid), desk::socketPath(dir, pid)}) {
    ::unlink(path.c_str());
    ::unlink((path + ".tmp").c_str());  // left by a crash in the middle of a write
  }
}

void wake(State& s) {
  if (s.wakeFd < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(s.wakeFd, &one, sizeof one);
}

// With s.m held.
void writeRecordsLocked(State& s) {
  s.mineWritten = false;
  if (!s.running) return;
  const std::vector<std::uint8_t> bytes = wire::encodeRecords(ourPid(), s.mine);
  const std::string path = recordPath(s.dir, ourPid());
  const std::string temp = path + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    log("cannot write " + temp + ": " + std::strerror(errno));
    return;
  }
  ::fchmod(fd, 0600);
  std::size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    log("cannot write " + path);
    ::unlink(temp.c_str());
    return;
  }
  s.mineWritten = true;
}

// Removes the connection from the tables and fails the sends waiting on it.
void dropConn(const std::shared_ptr<Conn>& conn) {
  State& s = state();
  std::vector<std::shared_ptr<ReplyObject>> failed;
  {
    std::lock_guard<std::mutex> g(s.m);
    if (conn->outgoing) {
      auto it = s.outgoing.find(conn->peerPid);
      if (it != s.outgoing.end() && it->second == conn) s.outgoing.erase(it);
    } else {
      auto it = std::find(s.incoming.begin(), s.incoming.end(), conn);
      if (it != s.incoming.end()) s.incoming.erase(it);
    }
    for (auto it = s.waiting.begin(); it != s.waiting.end();) {
      if (it->second.conn == conn.get()) {
        failed.push_back(it->second.reply);
        it = s.waiting.erase(it);
      } else {
        ++it;
      }
    }
  }
  conn->breakOff();
  for (auto& r : failed) r->complete(true, wire::Status::Ok, 0);
}

// ---- receiving ---------------------------------------------------------------

// Runs one incoming message through the window check and the deliver
// function; the status says whether it reached a receiver.
wire::Status deliverFrame(const wire::Frame& f, bool isSend, LRESULT& result) {
  result = 0;
  HWND hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(f.hwnd));
  Deliver deliver;
  std::function<bool(HWND)> check;
  {
    State& s = state();
    if (s.exiting) return wire::Status::NoReceiver;
    std::lock_guard<std::mutex> g(s.hooksLock);
    deliver = s.deliver;
    check = s.windowCheck;
  }
  if (ownerPid(hwnd) != ourPid() || (check && !check(hwnd))) return wire::Status::NoWindow;
  if (!deliver) return wire::Status::NoReceiver;
  result = deliver(hwnd, f.msg, static_cast<WPARAM>(f.wParam), static_cast<LPARAM>(f.lParam), isSend);
  return wire::Status::Ok;
}

void answerSend(const std::shared_ptr<Conn>& conn, const wire::Frame& f) {
  wire::Frame reply;
  reply.kind = wire::Kind::Reply;
  reply.id = f.id;
  reply.hwnd = f.hwnd;
  reply.msg = f.msg;
  LRESULT result = 0;
  reply.status = deliverFrame(f, true, result);
  reply.lParam = static_cast<std::uint64_t>(result);
  conn->write(wire::encodeFrame(reply));
}

// Handles one frame read from `conn`; false ends the connection.
bool handleFrame(const std::shared_ptr<Conn>& conn, const wire::Frame& f) {
  State& s = state();
  if (conn->outgoing) {
    if (f.kind != wire::Kind::Reply) return false;
    std::shared_ptr<ReplyObject> reply;
    {
      std::lock_guard<std::mutex> g(s.m);
      auto it = s.waiting.find(f.id);
      if (it != s.waiting.end() && it->second.conn == conn.get()) {
        reply = it->second.reply;
        s.waiting.erase(it);
      }
    }
    if (reply) reply->complete(false, f.status, static_cast<LRESULT>(f.lParam));
    return true;
  }
  switch (f.kind) {
    case wire::Kind::Post: {
      // On this thread, so each sender's posts keep their order.
      LRESULT ignored;
      if (deliverFrame(f, false, ignored) != wire::Status::Ok)
        log("dropped a posted message " + std::to_string(f.msg) + " for window " + std::to_string(f.hwnd));
      return true;
    }
    case wire::Kind::Send:
      // A thread of its own: the handler may wait (for a send back to the
      // waiting sender, say) while more messages come in.
      try {
        std::thread([conn, f] { answerSend(conn, f); }).detach();
      } catch (const std::system_error&) {
        wire::Frame reply;
        reply.kind = wire::Kind::Reply;
        reply.id = f.id;
        reply.status = wire::Status::NoReceiver;
        conn->write(wire::encodeFrame(reply));
      }
      return true;
    case wire::Kind::Reply:
      return false;
  }
  return false;
}

// Reads what has arrived; false when the connection ended or broke the
// protocol.
bool readFrom(const std::shared_ptr<Conn>& conn) {
  bool open = true;
  std::uint8_t buffer[4096];
  for (;;) {
    ssize_t n = ::recv(conn->fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      open = false;
      break;
    }
    conn->in.insert(conn->in.end(), buffer, buffer + n);
    // Frames are handled as they come, so the buffer never holds more than
    // one frame's worth plus one read.
    std::size_t at = 0;
    for (;;) {
      wire::Frame f;
      std::size_t used = 0;
      std::string why;
      const wire::Decoded d = wire::decodeFrame(conn->in.data() + at, conn->in.size() - at, f, used, &why);
      if (d == wire::Decoded::NeedMore) break;
      if (d == wire::Decoded::Bad) {
        log("closing a connection from pid " + std::to_string(conn->peerPid) + ": " + why);
        return false;
      }
      at += used;
      if (!handleFrame(conn, f)) {
        log("closing a connection from pid " + std::to_string(conn->peerPid) + ": unexpected frame");
        return false;
      }
    }
    conn->in.erase(conn->in.begin(), conn->in.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return open;
}

void acceptAll(int listenFd) {
  State& s = state();
  for (;;) {
    int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Out of descriptors: the connection stays pending; a pause keeps the
      // listener from spinning on it until one is free again.
      if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return;
    }
    ucred cred{};
    if (!peerCredentials(fd, cred)) {
      log("refused a connection whose user cannot be read");
      ::close(fd);
      continue;
    }
    if (!peerUserAllowed(cred.uid)) {
      log("refused a connection from pid " + std::to_string(cred.pid) + " running as uid " + std::to_string(cred.uid));
      ::close(fd);
      continue;
    }
    setWriteTimeout(fd);
    auto conn = std::make_shared<Conn>(fd, false, static_cast<int>(cred.pid));
    std::lock_guard<std::mutex> g(s.m);
    s.incoming.push_back(std::move(conn));
  }
}

void listenerLoop(std::uint64_t generation, int listenFd, int wakeFd) {
  State& s = state();
  std::vector<std::shared_ptr<Conn>> conns;
  std::vector<pollfd> fds;
  for (;;) {
    conns.clear();
    {
      std::lock_guard<std::mutex> g(s.m);
      if (!s.running || s.generation != generation) break;
      conns = s.incoming;
      for (auto& [pid, c] : s.outgoing) conns.push_back(c);
    }
    fds.assign(2 + conns.size(), pollfd{});
    fds[0] = {wakeFd, POLLIN, 0};
    fds[1] = {listenFd, POLLIN, 0};
    for (std::size_t i = 0; i < conns.size(); ++i) fds[2 + i] = {conns[i]->fd, POLLIN, 0};
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      log(std::string("listener stopped: ") + std::strerror(errno));
      break;
    }
    if (fds[0].revents) {
      std::uint64_t count;
      [[maybe_unused]] ssize_t n = ::read(wakeFd, &count, sizeof count);
    }
    if (fds[1].revents & POLLIN) acceptAll(listenFd);
    for (std::size_t i = 0; i < conns.size(); ++i) {
      if (fds[2 + i].revents == 0) continue;
      if (!readFrom(conns[i])) dropConn(conns[i]);
    }
    {
      std::lock_guard<std::mutex> g(s.m);
      ++s.sweeps;
    }
    s.swept.notify_all();
  }
  ::close(listenFd);
  ::close(wakeFd);
}

void atExit() {
  State& s = state();
  s.exiting = true;
  // Another thread may hold the lock while the process exits; the files are
  // removed either way (the folder only changes while it is held).
  const bool locked = s.m.try_lock();
  if (s.running) {
    ::unlink(socketPath(s.dir, ourPid()).c_str());
    ::unlink(recordPath(s.dir, ourPid()).c_str());
  }
  if (locked) s.m.unlock();
}

// With s.m held: starts the listener in the current home if it is not running.
bool startLocked(State& s) {
  if (s.running) return true;
  if (!s.hooksRegistered) {
    s.hooksRegistered = true;
    onMachineReset([] { shutdown(); });
    std::atexit(atExit);
  }
  std::string dir;
  if (!ensureFolder(dir)) return false;
  const std::string path = socketPath(dir, ourPid());
  const int fd = listenPrivate(path, 64);
  if (fd < 0) return false;
  int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd < 0) {
    ::close(fd);
    ::unlink(path.c_str());
    return false;
  }
  s.dir = dir;
  s.listenFd = fd;
  s.wakeFd = wakeFd;
  s.running = true;
  ++s.generation;
  try {
    s.thread = std::thread(listenerLoop, s.generation, fd, wakeFd);
  } catch (const std::system_error&) {
    s.running = false;
    s.listenFd = s.wakeFd = -1;
    ::close(fd);
    ::close(wakeFd);
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

// ---- sending -----------------------------------------------------------------

enum class Probe { Alive, Dead, Refused };

// Connects to a peer's socket. Dead: nobody listens there (its files are
// then removed); Refused: it runs as another user.
int connectPeer(const std::string& dir, int pid, bool nonBlocking, Probe& probe) {
  probe = Probe::Alive;
  sockaddr_un addr{};
  if (!fillAddress(socketPath(dir, pid), addr)) {
    probe = Probe::Dead;
    return -1;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
  if (fd < 0) return -1;
  setWriteTimeout(fd);  // also bounds a blocking connect to a peer that does not accept
  int r;
  do {
    r = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    const int error = errno;
    ::close(fd);
    if (error == ECONNREFUSED || error == ENOENT || error == ENOTDIR || processGone(pid)) {
      probe = Probe::Dead;
      removePeerFiles(dir, pid);
    }
    return -1;
  }
  ucred cred{};
  if (!peerCredentials(fd, cred) || !peerUserAllowed(cred.uid)) {
    log("refused peer pid " + std::to_string(pid) + ": it runs as another user");
    ::close(fd);
    probe = Probe::Refused;
    return -1;
  }
  return fd;
}

// The connection to a peer, made when there is none yet.
std::shared_ptr<Conn> connectionTo(int pid, DWORD& error) {
  State& s = state();
  std::string dir;
  {
    std::lock_guard<std::mutex> g(s.m);
    if (!startLocked(s)) {
      error = ERROR_INVALID_WINDOW_HANDLE;
      return nullptr;
    }
    auto it = s.outgoing.find(pid);
    if (it != s.outgoing.end() && !it->second->broken) return it->second;
    dir = s.dir;
  }
  Probe probe;
  int fd = connectPeer(dir, pid, false, probe);
  if (fd < 0) {
    error = probe == Probe::Refused ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE;
    return nullptr;
  }
  auto conn = std::make_shared<Conn>(fd, true, pid);
  std::lock_guard<std::mutex> g(s.m);
  if (!s.running || s.dir != dir) {
    error = ERROR_INVALID_WINDOW_HANDLE;
    return nullptr;
  }
  auto& slot = s.outgoing[pid];
  if (slot && !slot->broken) return slot;  // another thread connected meanwhile
  slot = conn;
  wake(s);
  return conn;
}

wire::Frame messageFrame(wire::Kind kind, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  wire::Frame f;
  f.kind = kind;
  f.hwnd = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(hwnd));
  f.msg = msg;
  f.wParam = static_cast<std::uint64_t>(wParam);
  f.lParam = static_cast<std::uint64_t>(lParam);
  return f;
}

}  // namespace

// ---- the interface -------------------------------------------------------------

std::string folder() {
  std::string dir;
  return ensureFolder(dir) ? dir : std::string();
}

bool peerUserAllowed(std::uint32_t peerUid) { return peerUid == static_cast<std::uint32_t>(::geteuid()); }

bool peerOf(int fd, std::uint32_t& uid, int& pid) {
  ucred cred{};
  if (!peerCredentials(fd, cred)) return false;
  uid = cred.uid;
  pid = static_cast<int>(cred.pid);
  return true;
}

bool unixAddress(const std::string& path, sockaddr_un& addr) { return fillAddress(path, addr); }

int listenPrivate(const std::string& path, int backlog) {
  // Bound under a temporary name and renamed into place once it listens, so
  // nobody ever finds it refusing and takes its owner for dead.
  const std::string temp = path + ".tmp";
  sockaddr_un addr{};
  if (!fillAddress(temp, addr)) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    log(std::string("cannot make a socket: ") + std::strerror(errno));
    return -1;
  }
  ::unlink(temp.c_str());  // left by an earlier process that had our pid
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::chmod(temp.c_str(), 0600) != 0 ||
      ::listen(fd, backlog) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
    log("cannot listen on " + path + ": " + std::strerror(errno));
    ::close(fd);
    ::unlink(temp.c_str());
    return -1;
  }
  return fd;
}

int ownerPid(HWND hwnd) {
  const auto v = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(hwnd));
  // Window handles are (pid << 24) | (index << 4); anything else (null,
  // HWND_BROADCAST, HWND_TOPMOST, ...) belongs to no process. Linux pids stay
  // below 2^22.
  if (v == 0 || (v & 0xF) != 0) return 0;
  const std::uint64_t pid = v >> 24;
  return pid > 0 && pid <= (1u << 22) ? static_cast<int>(pid) : 0;
}

bool isForeign(HWND hwnd) {
  const int pid = ownerPid(hwnd);
  return pid != 0 && pid != ourPid();
}

void publish(const WindowRecord& record) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.m);
  if (!startLocked(s)) return;
  WindowRecord r = record;
  r.pid = ourPid();
  auto it = std::find_if(s.mine.begin(), s.mine.end(), [&](const WindowRecord& m) { return m.hwnd == r.hwnd; });
  if (it != s.mine.end()) {
    if (*it == r && s.mineWritten) return;  // nothing others see changes
    *it = std::move(r);
  } else
    s.mine.push_back(std::move(r));
  writeRecordsLocked(s);
}

void withdraw(std::uint64_t hwnd) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.m);
  auto it = std::find_if(s.mine.begin(), s.mine.end(), [&](const WindowRecord& m) { return m.hwnd == hwnd; });
  if (it == s.mine.end()) return;
  s.mine.erase(it);
  writeRecordsLocked(s);
}

std::vector<WindowRecord> list() {
  std::vector<WindowRecord> out;
  const std::string dir = folder();
  if (dir.empty()) return out;
  std::vector<int> pids;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      const std::size_t dot = name.find('.');
      if (dot == 0 || dot == std::string::npos || name.compare(dot, std::string::npos, ".windows") != 0) continue;
      if (!std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(dot),
                       [](char c) { return c >= '0' && c <= '9'; }) ||
          dot > 9)
        continue;
      const int pid = std::atoi(name.substr(0, dot).c_str());
      if (pid > 0 && pid != ourPid()) pids.push_back(pid);
    }
    ::closedir(d);
  }
  std::sort(pids.begin(), pids.end());
  State& s = state();
  for (int pid : pids) {
    std::shared_ptr<Conn> kept;
    {
      std::lock_guard<std::mutex> g(s.m);
      auto it = s.outgoing.find(pid);
      if (it != s.outgoing.end() && !it->second->broken && s.dir == dir) kept = it->second;
    }
    // A kept connection proves the peer alive only while it is open: a peer
    // that just died has hung up before our listener has seen it.
    bool connected = false;
    if (kept) {
      pollfd p{kept->fd, POLLRDHUP, 0};
      connected = ::poll(&p, 1, 0) == 0 || (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) == 0;
    }
    if (!connected) {
      Probe probe;
      int fd = connectPeer(dir, pid, true, probe);
      if (fd >= 0) ::close(fd);
      if (probe != Probe::Alive) continue;  // dead (files removed) or another user
    }
    std::ifstream in(recordPath(dir, pid), std::ios::binary);
    if (!in) continue;
    std::vector<std::uint8_t> bytes;
    char chunk[8192];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
      bytes.insert(bytes.end(), chunk, chunk + in.gcount());
      if (bytes.size() > kMaxRecordFile) break;
    }
    int filePid = 0;
    std::vector<WindowRecord> records;
    if (bytes.size() > kMaxRecordFile || !wire::decodeRecords(bytes.data(), bytes.size(), filePid, records) ||
        filePid != pid) {
      log("ignoring the damaged record file of pid " + std::to_string(pid));
      continue;
    }
    out.insert(out.end(), std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
  }
  return out;
}

bool post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!isForeign(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  const auto bytes = wire::encodeFrame(messageFrame(wire::Kind::Post, hwnd, msg, wParam, lParam));
  DWORD error = ERROR_INVALID_WINDOW_HANDLE;
  // A kept connection may have broken since its last use: one fresh try.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto conn = connectionTo(ownerPid(hwnd), error);
    if (!conn) break;
    if (conn->write(bytes)) return true;
    dropConn(conn);
    error = ERROR_INVALID_WINDOW_HANDLE;
  }
  SetLastError(error);
  return false;
}

bool send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result, DWORD timeoutMs) {
  if (result) *result = 0;
  if (!isForeign(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  State& s = state();
  SendWait waitHook;
  {
    std::lock_guard<std::mutex> g(s.hooksLock);
    waitHook = s.sendWait;
  }
  wire::Frame f = messageFrame(wire::Kind::Send, hwnd, msg, wParam, lParam);
  DWORD error = ERROR_INVALID_WINDOW_HANDLE;
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto conn = connectionTo(ownerPid(hwnd), error);
    if (!conn) break;
    auto reply = std::make_shared<ReplyObject>();
    {
      std::lock_guard<std::mutex> g(s.m);
      f.id = s.nextId++;
      s.waiting[f.id] = State::Waiting{reply, conn.get()};
    }
    if (!conn->write(wire::encodeFrame(f))) {
      dropConn(conn);  // also forgets this send
      error = ERROR_INVALID_WINDOW_HANDLE;
      continue;
    }
    // No lock of ours is held here: the listener (and, through the wait hook,
    // messages sent to this thread) go on while we wait.
    if (waitHook) {
      waitHook(reply, timeoutMs);
    } else {
      std::shared_ptr<KObject> object = reply;
      waitForObjects(&object, 1, false, timeoutMs);
    }
    {
      std::lock_guard<std::mutex> g(s.m);
      s.waiting.erase(f.id);
    }
    bool gone = false;
    wire::Status status = wire::Status::Ok;
    LRESULT value = 0;
    if (!reply->answer(gone, status, value)) {
      SetLastError(ERROR_TIMEOUT);
      return false;
    }
    if (gone || status != wire::Status::Ok) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    if (result) *result = value;
    return true;
  }
  SetLastError(error);
  return false;
}

namespace {
// Puts a hook in place under the hooks' lock; returns the one it replaced.
template <class Hook>
Hook swapHook(Hook State::*member, Hook hook) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.hooksLock);
  std::swap(s.*member, hook);
  return hook;
}
}  // namespace

Deliver setDeliver(Deliver deliver) { return swapHook(&State::deliver, std::move(deliver)); }

std::function<bool(HWND)> setWindowCheck(std::function<bool(HWND)> isWindow) {
  return swapHook(&State::windowCheck, std::move(isWindow));
}

SendWait setSendWait(SendWait wait) { return swapHook(&State::sendWait, std::move(wait)); }

void takeInFrom(int pid) {
  State& s = state();
  std::unique_lock<std::mutex> g(s.m);
  if (!s.running || s.thread.get_id() == std::this_thread::get_id()) return;
  // The pass under way may have looked at the sockets before the process
  // connected; the one after it accepts a connection still waiting and reads
  // those it has to their end, and a connection it accepted is read to its
  // end by the pass after that.
  const std::uint64_t generation = s.generation, from = s.sweeps;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
  const auto openFrom = [&] {
    return std::any_of(s.incoming.begin(), s.incoming.end(), [pid](const auto& c) { return c->peerPid == pid; });
  };
  while (s.running && s.generation == generation && (s.sweeps < from + 2 || openFrom())) {
    if (s.sweeps < from + 2) wake(s);
    if (s.swept.wait_until(g, limit) == std::cv_status::timeout) {
      log("a connection of ended process " + std::to_string(pid) + " is still open; not waiting for it");
      return;
    }
  }
}

void shutdown() {
  State& s = state();
  std::thread listener;
  std::vector<std::shared_ptr<Conn>> conns;
  std::vector<std::shared_ptr<ReplyObject>> failed;
  {
    std::lock_guard<std::mutex> g(s.m);
    s.mine.clear();
    s.mineWritten = false;
    if (!s.running) return;
    s.running = false;
    wake(s);  // the listener closes its own descriptors as it leaves
    s.listenFd = s.wakeFd = -1;
    listener = std::move(s.thread);
    conns = std::move(s.incoming);
    s.incoming.clear();
    for (auto& [pid, c] : s.outgoing) conns.push_back(c);
    s.outgoing.clear();
    for (auto& [id, w] : s.waiting) failed.push_back(w.reply);
    s.waiting.clear();
    ::unlink(socketPath(s.dir, ourPid()).c_str());
    ::unlink(recordPath(s.dir, ourPid()).c_str());
    s.dir.clear();
  }
  s.swept.notify_all();
  for (auto& c : conns) c->breakOff();
  for (auto& r : failed) r->complete(true, wire::Status::Ok, 0);
  if (listener.joinable()) {
    if (listener.get_id() == std::this_thread::get_id())
      listener.detach();
    else
      listener.join();
  }
}

}  // namespace vistrel::win32::bus
