// Multimedia timers: one timer thread runs every callback.
//
// A callback runs with the queue's lock released, so timeKillEvent (which
// only takes that lock) never waits for a callback: a tick that is blocked on
// a lock held by the killing thread cannot hold the killer up. Before each
// tick the thread checks, under the lock, that the timer still exists, so no
// tick starts after timeKillEvent has returned.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "mmsystem.h"
#include "win32/kernel.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

struct Timer {
  UINT period = 0;
  LPTIMECALLBACK callback = nullptr;
  DWORD_PTR user = 0;
  UINT flags = 0;
  SteadyClock::time_point due;
};

class TimerQueue {
 public:
  static TimerQueue& instance() {
    static TimerQueue queue;
    return queue;
  }

  ~TimerQueue() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  UINT add(const Timer& timer) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return 0;
    do {
      id_ = id_ == 0xFFFFFFFFu ? 1 : id_ + 1;
    } while (timers_.count(id_) != 0);
    timers_[id_] = timer;
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    changed_.notify_all();
    return id_;
  }

  bool remove(UINT id) {
    std::lock_guard<std::mutex> lock(mutex_);
    bool found = timers_.erase(id) != 0;
    if (found) changed_.notify_all();
    return found;
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
      if (timers_.empty()) {
        changed_.wait(lock);
        continue;
      }
      auto next = timers_.begin();
      for (auto it = timers_.begin(); it != timers_.end(); ++it)
        if (it->second.due < next->second.due) next = it;
      auto now = SteadyClock::now();
      if (next->second.due > now) {
        const auto due = next->second.due;  // the timer may go while we wait
        changed_.wait_until(lock, due);
        continue;  // the set of timers may have changed meanwhile
      }
      UINT id = next->first;
      Timer tick = next->second;
      if (tick.flags & TIME_PERIODIC) {
        // Keep the period's rhythm; after a long stall fire once, not a burst.
        next->second.due += std::chrono::milliseconds(tick.period);
        if (next->second.due < now) next->second.due = now + std::chrono::milliseconds(tick.period);
      } else {
        timers_.erase(next);
      }
      lock.unlock();
      fire(id, tick);
      lock.lock();
    }
  }

  static void fire(UINT id, const Timer& tick) {
    if (tick.flags & TIME_CALLBACK_EVENT_SET) {
      SetEvent(reinterpret_cast<HANDLE>(tick.callback));
    } else if (tick.flags & TIME_CALLBACK_EVENT_PULSE) {
      PulseEvent(reinterpret_cast<HANDLE>(tick.callback));
    } else {
      tick.callback(id, 0, tick.user, 0, 0);
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<UINT, Timer> timers_;
  std::thread thread_;
  UINT id_ = 0;
  bool stopping_ = false;
};

}  // namespace

MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
  if (delay < TIME_PERIOD_MIN || delay > TIME_PERIOD_MAX || callback == nullptr) return 0;
  if ((flags & TIME_CALLBACK_EVENT_SET) && (flags & TIME_CALLBACK_EVENT_PULSE)) return 0;
  Timer timer;
  timer.period = delay;
  timer.callback = callback;
  timer.user = user;
  timer.flags = flags;
  timer.due = SteadyClock::now() + std::chrono::milliseconds(delay);
  return TimerQueue::instance().add(timer);
}

MMRESULT timeKillEvent(UINT timerId) {
  return TimerQueue::instance().remove(timerId) ? TIMERR_NOERROR : MMSYSERR_INVALPARAM;
}
