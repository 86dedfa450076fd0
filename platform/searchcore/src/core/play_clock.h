// The playback clock: what pacing waits on. Replaceable, so tests drive
// pacing without real waits.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vistrel::searchcore::engine {

// A cancel flag a waiting thread can be woken by.
class Cancel {
 public:
  void cancel() {
    {
      std::lock_guard lock(mutex_);
      flag_ = true;
    }
    cv_.notify_all();
  }
  bool cancelled() const { return flag_.load(std::memory_order_acquire); }
  // Waits until `pred()` holds or the flag is raised; true when `pred()` held.
  template <class Pred>
  bool waitFor(Pred pred) {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return flag_.load() || pred(); });
    return pred();
  }
  // Wakes waitFor callers to test their predicate again.
  void poke() {
    { std::lock_guard lock(mutex_); }
    cv_.notify_all();
  }
  std::mutex& mutex() { return mutex_; }
  std::condition_variable& cv() { return cv_; }

 private:
  std::atomic<bool> flag_{false};
  std::mutex mutex_;
  std::condition_variable cv_;
};

class PlayClock {
 public:
  virtual ~PlayClock() = default;
  virtual std::int64_t nowMs() = 0;
  // Returns at `ms` of this clock (at once when already past) or earlier when
  // `cancel` is raised; false when cancelled.
  virtual bool sleepUntil(std::int64_t ms, Cancel& cancel) = 0;
};

// The machine's steady clock.
class SteadyClock : public PlayClock {
 public:
  std::int64_t nowMs() override;
  bool sleepUntil(std::int64_t ms, Cancel& cancel) override;
};

// A clock that moves only by waits: sleepUntil jumps to the time at once.
class ManualClock : public PlayClock {
 public:
  explicit ManualClock(std::int64_t startMs = 0) : now_(startMs) {}
  std::int64_t nowMs() override { return now_.load(); }
  bool sleepUntil(std::int64_t ms, Cancel& cancel) override;
  void advance(std::int64_t ms) { now_ += ms; }

 private:
  std::atomic<std::int64_t> now_;
};

}  // namespace vistrel::searchcore::engine
