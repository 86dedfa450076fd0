// The sound devices behind Desktop::sound().
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "desktop/desktop.h"

namespace vistrel::desktop::detail {

// True for a format every device takes.
bool soundFormatOk(int sampleRate, int channels, int bits);

// The headless device: nothing is heard; its clock is a byte counter that
// either runs in real time on a thread of its own or moves only by advance().
class HeadlessSound : public SoundDevice {
 public:
  static constexpr std::size_t kRecordLimit = 16u << 20;
  ~HeadlessSound() override;
  bool open(int sampleRate, int channels, int bits, Pull pull) override;
  void close() override;
  bool isOpen() const override;
  std::uint64_t bytesPlayed() const override { return played_bytes_.load(); }
  void setManual(bool manual) override;
  bool manual() const override;
  bool advance(int bytes) override;
  const std::vector<std::uint8_t>& played() const override { return record_; }
  std::vector<std::uint8_t> playedCopy() const override;

 private:
  void pullNow(std::size_t bytes);
  void startClock();  // with mutex_ held
  void stopClock(std::unique_lock<std::mutex>& lock);
  void clockLoop(std::uint64_t generation);

  mutable std::mutex mutex_;           // open state, mode, clock thread
  mutable std::recursive_mutex pull_mutex_;  // one pull at a time; record_
  std::condition_variable wake_;
  Pull pull_;
  bool open_ = false;
  bool manual_ = false;
  std::uint64_t generation_ = 0;  // a clock thread runs while its generation is current
  std::thread clock_;
  std::atomic<std::uint64_t> played_bytes_{0};
  std::vector<std::uint8_t> record_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace vistrel::desktop::detail
