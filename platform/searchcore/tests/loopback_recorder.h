// A recorder on the loopback address serving one session at a time from a
// configuration of the caller's, until it is stopped; port() is 0 when it
// could not listen.
#pragma once

#include <atomic>
#include <thread>

#include "searchcore/net/connection.h"
#include "searchcore/net/recorder_link.h"

namespace searchcore {

class LoopbackRecorder {
 public:
  explicit LoopbackRecorder(net::RecorderConfig config) : config_(std::move(config)) {
    if (!listener_.listenOn(0, true)) return;
    thread_ = std::thread([this] {
      while (!stop_) {
        net::Connection c = listener_.accept(100);
        if (c.isOpen()) net::ServeConnection(std::move(c), config_, 5000, 5000, stop_, nullptr);
      }
    });
  }
  ~LoopbackRecorder() { Stop(); }
  LoopbackRecorder(const LoopbackRecorder&) = delete;
  LoopbackRecorder& operator=(const LoopbackRecorder&) = delete;
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    listener_.close();
  }
  int port() const { return listener_.port(); }

 private:
  net::RecorderConfig config_;
  net::Listener listener_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace searchcore
