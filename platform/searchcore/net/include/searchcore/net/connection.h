// Blocking TCP connections with time limits, carrying recorder-protocol
// messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "searchcore/net/recorder_protocol.h"

namespace searchcore::net {

enum class NetError {
  kNone,
  kUnreachable,  // no such host, or nothing listens there
  kTimedOut,
  kClosed,       // the peer closed the connection
  kBroken,       // the peer sent what is not the protocol
  kFailed,       // any other socket failure
};

// A two-way run of recorder-protocol messages: what the core's link talks
// to its recorder through (a TCP connection, or a recorder in memory).
class MessageChannel {
 public:
  virtual ~MessageChannel() = default;
  // Several messages in one write.
  virtual bool send(const std::vector<Message>& messages, NetError* error = nullptr) = 0;
  // The next message, waiting at most timeoutMs for it to arrive whole.
  virtual std::optional<Message> receive(int timeoutMs, NetError* error) = 0;
  // Wakes a thread blocked in receive() on this channel (it sees kClosed).
  virtual void shutdown() = 0;
};

class Connection final : public MessageChannel {
 public:
  Connection() = default;
  explicit Connection(int fd) : fd_(fd) {}
  ~Connection() override { close(); }
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Connects to host (a name or an IPv4 address) and port within timeoutMs.
  static Connection connectTo(const std::string& host, int port, int timeoutMs, NetError* error);

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void close();
  // The peer's address as text ("127.0.0.1"); "" when not connected.
  std::string peerAddress() const;
  void shutdown() override;
  // Bytes the peer sent that no receive() has read yet.
  int bytesWaiting() const;

  bool send(const Message& m, NetError* error = nullptr);
  // Several messages in one write.
  bool send(const std::vector<Message>& messages, NetError* error = nullptr) override;
  std::optional<Message> receive(int timeoutMs, NetError* error) override;

 private:
  bool sendBytes(const std::vector<std::uint8_t>& bytes, NetError* error);

  int fd_ = -1;
  MessageReader reader_;
};

// A listening socket on the loopback address (or any address).
class Listener {
 public:
  ~Listener();
  // port 0 picks a free port; port() then tells which.
  bool listenOn(int port, bool loopbackOnly);
  // The same on one IPv4 address of this machine ("127.0.0.2" among them:
  // every 127.x.y.z is the loopback); false for anything else.
  bool listenAt(const std::string& address, int port);
  int port() const { return port_; }
  // The next connection, or a closed one when the wait ended or failed.
  Connection accept(int timeoutMs);
  void close();

 private:
  // `address` in network byte order.
  bool listenOnAddress(std::uint32_t address, int port);

  int fd_ = -1;
  int port_ = 0;
};

}  // namespace searchcore::net
