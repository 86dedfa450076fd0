// A 32-bit public field of the core that the program writes on the UI thread
// while a thread of the core reads it (m_nFrameDelay). It reads and writes
// like the plain LONG it stands for (`core->m_nFrameDelay = 500;`,
// `LONG d = core->m_nFrameDelay;`, `+=`, `-=`), but every access is atomic,
// so a write during playback is no data race. The value is a setting, not
// a publication of other data: accesses are relaxed.
#pragma once

#include <atomic>

#include "win32/types.h"

namespace searchcore {

class SharedLong {
 public:
  constexpr SharedLong(LONG v = 0) noexcept : value_(v) {}
  SharedLong(const SharedLong& other) noexcept : value_(other.load()) {}
  SharedLong& operator=(const SharedLong& other) noexcept { return *this = other.load(); }
  SharedLong& operator=(LONG v) noexcept {
    value_.store(v, std::memory_order_relaxed);
    return *this;
  }
  operator LONG() const noexcept { return load(); }
  LONG load() const noexcept { return value_.load(std::memory_order_relaxed); }
  SharedLong& operator+=(LONG d) noexcept {
    value_.fetch_add(d, std::memory_order_relaxed);
    return *this;
  }
  SharedLong& operator-=(LONG d) noexcept {
    value_.fetch_sub(d, std::memory_order_relaxed);
    return *this;
  }
  // The atomic a reader thread holds on to.
  const std::atomic<LONG>& atomic() const noexcept { return value_; }

 private:
  std::atomic<LONG> value_;
};

}  // namespace searchcore
