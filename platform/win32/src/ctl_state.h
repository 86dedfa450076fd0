// Per-window state of the controls: one record per control window, made on
// its first message and dropped at WM_NCDESTROY. Window procedures run on the
// window's own thread; the lock only guards the table.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "win32/user.h"

namespace vistrel::win32::ctl {

template <typename T>
class StateMap {
 public:
  // The record of `h`, made on first use.
  std::shared_ptr<T> get(HWND h) {
    std::lock_guard<std::mutex> g(lock_);
    auto& p = map_[h];
    if (!p) p = std::make_shared<T>();
    return p;
  }
  // The record of `h`, or null.
  std::shared_ptr<T> find(HWND h) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = map_.find(h);
    return it == map_.end() ? nullptr : it->second;
  }
  // Forgets the record of `h`; it goes once its last user lets go, outside
  // the lock (its destructor may touch other windows).
  void drop(HWND h) {
    std::shared_ptr<T> gone;
    std::lock_guard<std::mutex> g(lock_);
    auto it = map_.find(h);
    if (it != map_.end()) {
      gone = std::move(it->second);
      map_.erase(it);
    }
  }

 private:
  std::mutex lock_;
  std::unordered_map<HWND, std::shared_ptr<T>> map_;
};

inline DWORD styleOf(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }

}  // namespace vistrel::win32::ctl
