// A first-in first-out queue in one buffer that it keeps: unlike a deque,
// which takes and gives back a block every few dozen items as it moves on,
// a queue that has grown to what is in flight at once allocates nothing
// more.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace vistrel::searchcore::engine {

template <class T>
class Ring {
 public:
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  // The i-th item from the front.
  T& operator[](std::size_t i) { return slots_[(head_ + i) % slots_.size()]; }
  const T& operator[](std::size_t i) const { return slots_[(head_ + i) % slots_.size()]; }
  T& front() { return (*this)[0]; }
  T& back() { return (*this)[count_ - 1]; }

  void push_back(T item) {
    if (count_ == slots_.size()) grow();
    (*this)[count_++] = std::move(item);
  }
  // The front item, moved out; its slot is left empty.
  T take_front() {
    T item = std::move(front());
    front() = T{};
    head_ = (head_ + 1) % slots_.size();
    --count_;
    return item;
  }
  void clear() {
    while (!empty()) take_front();
    head_ = 0;
  }

 private:
  void grow() {
    std::vector<T> bigger(slots_.empty() ? 8 : 2 * slots_.size());
    for (std::size_t i = 0; i < count_; ++i) bigger[i] = std::move((*this)[i]);
    slots_.swap(bigger);
    head_ = 0;
  }

  std::vector<T> slots_;
  std::size_t head_ = 0, count_ = 0;
};

}  // namespace vistrel::searchcore::engine
