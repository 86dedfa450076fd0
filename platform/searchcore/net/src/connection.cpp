/*
 * Moves protocol messages over IPv4 TCP sockets, as the dialling side and as the listening side. A
 * Connection owns one descriptor, with -1 for none, and a MessageReader that gathers received
 * bytes until they make a whole message. Sending encodes messages and pushes all their bytes out;
 * receiving hands out what the reader already holds before it waits for more. Listener produces
 * Connections from its own descriptor.
 */
#include "searchcore/net/connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace searchcore::net {

namespace {

void setError(NetError* error, NetError value) {
  if (error) *error = value;
}

// Never negative, because poll takes a negative timeout as a wait without end.
int remainingMs(std::chrono::steady_clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

Connection::Connection(Connection&& other) noexcept : fd_(other.fd_), reader_(std::move(other.reader_)) {
  // The source gives up the descriptor, so only one object can close it.
  other.fd_ = -1;
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    // The old socket is closed before its number is overwritten; on self-assignment that would
    // close the one being kept.
    close();
    fd_ = other.fd_;
    reader_ = std::move(other.reader_);
    other.fd_ = -1;
  }
  return *this;
}

void Connection::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // A fresh reader, so half a message from this stream cannot be joined to the next one.
  reader_ = MessageReader();
}

// Ends the traffic but keeps the descriptor open, which wakes a thread waiting in receive while
// its descriptor number cannot yet be reused.
void Connection::shutdown() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

// Tries the found addresses in turn under one shared deadline, which starts after the name lookup.
// Once an attempt has timed out, the error stays kTimedOut even if later addresses fail in another
// way.
Connection Connection::connectTo(const std::string& host, int port, int timeoutMs, NetError* error) {
  setError(error, NetError::kUnreachable);
  if (host.empty() || port <= 0 || port > 65535) return Connection();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return Connection();
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (addrinfo* a = found; a; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) continue;
    int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (r != 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      r = ::poll(&p, 1, remainingMs(end));
      if (r == 0) {
        ::close(fd);
        setError(error, NetError::kTimedOut);
        continue;
      }
      // A socket turns writable when the connect has ended, well or badly; SO_ERROR tells which.
      int soError = 0;
      socklen_t len = sizeof soError;
      r = (r > 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError == 0) ? 0 : -1;
    }
    if (r != 0) {
      ::close(fd);
      continue;
    }
    // Blocking from here; every wait is bounded by poll.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Small requests go out at once instead of being held back to be joined with later ones.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    freeaddrinfo(found);
    setError(error, NetError::kNone);
    return Connection(fd);
  }
  freeaddrinfo(found);
  return Connection();
}

// Counts only what the system still holds, not bytes already fed to the reader; a closed or
// failing socket gives 0.
int Connection::bytesWaiting() const {
  int n = 0;
  if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &n) != 0) return 0;
  return n;
}

std::string Connection::peerAddress() const {
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  if (fd_ < 0 || ::getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  const void* at = peer.ss_family == AF_INET6 ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(&peer)->sin6_addr)
                                              : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(&peer)->sin_addr);
  return ::inet_ntop(peer.ss_family, at, text, sizeof text) ? text : "";
}

bool Connection::send(const Message& m, NetError* error) { return sendBytes(encode(m), error); }

// The messages are joined into one buffer, so many small requests take one pass through sendBytes.
bool Connection::send(const std::vector<Message>& messages, NetError* error) {
  std::vector<std::uint8_t> bytes;
  for (const Message& m : messages) {
    const std::vector<std::uint8_t> one = encode(m);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  return sendBytes(bytes, error);
}

// One send may take only part of the bytes, hence the loop. After a failure the peer may have
// received the beginning of a message.
bool Connection::sendBytes(const std::vector<std::uint8_t>& bytes, NetError* error) {
  if (fd_ < 0) {
    setError(error, NetError::kClosed);
    return false;
  }
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE, which
    // ends the process by default.
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      setError(error, errno == EPIPE || errno == ECONNRESET ? NetError::kClosed : NetError::kFailed);
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  setError(error, NetError::kNone);
  return true;
}

std::optional<Message> Connection::receive(int timeoutMs, NetError* error) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::uint8_t buffer[65536];
  for (;;) {
    // One recv can bring several messages, so the reader is emptied before the socket is asked
    // again.
    if (auto m = reader_.take()) {
      setError(error, NetError::kNone);
      return m;
    }
    if (reader_.broken()) {
      setError(error, NetError::kBroken);
      return std::nullopt;
    }
    if (fd_ < 0) {
      setError(error, NetError::kClosed);
      return std::nullopt;
    }
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, remainingMs(end));
    if (r == 0) {
      setError(error, NetError::kTimedOut);
      return std::nullopt;
    }
    if (r < 0) {
      if (errno == EINTR) continue;
      setError(error, NetError::kFailed);
      return std::nullopt;
    }
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes means the peer ended its side in order.
    if (n <= 0) {
      setError(error, n == 0 || errno == ECONNRESET ? NetError::kClosed : NetError::kFailed);
      return std::nullopt;
    }
    reader_.feed(buffer, static_cast<std::size_t>(n));
  }
}

Listener::~Listener() { close(); }

bool Listener::listenOn(int port, bool loopbackOnly) {
  return listenOnAddress(htonl(loopbackOnly ? INADDR_LOOPBACK : INADDR_ANY), port);
}

bool Listener::listenAt(const std::string& address, int port) {
  in_addr a{};
  if (::inet_pton(AF_INET, address.c_str(), &a) != 1) return false;
  return listenOnAddress(a.s_addr, port);
}

// The address comes in network byte order. Port 0 lets the system choose, and getsockname below
// puts the real number in port_.
bool Listener::listenOnAddress(std::uint32_t address, int port) {
  close();
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  const int one = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = address;
  // A long queue: a burst of peers that never log in must not leave a
  // good one's connection waiting for the system to try it again.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, SOMAXCONN) != 0) {
    close();
    return false;
  }
  socklen_t len = sizeof a;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  return true;
}

// A timeout and a failure both give a Connection without a socket, so the caller must check for
// one.
Connection Listener::accept(int timeoutMs) {
  if (fd_ < 0) return Connection();
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return Connection();
  const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return Connection();
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return Connection(fd);
}

void Listener::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace searchcore::net
