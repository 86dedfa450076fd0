// The benchmarks' main-window side: this thread's messages dispatched until
// the window notes one of those a run waits for.
#pragma once

#include <chrono>
#include <initializer_list>
#include <thread>

#include <windows.h>

namespace searchcore::bench {

// Resets `last`, which the window's procedure sets to each message it
// takes, and dispatches until it holds one of `messages` or 60 s pass; the
// message that came, 0 when none did.
inline UINT PumpUntilOneOf(UINT& last, std::initializer_list<UINT> messages) {
  last = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageA(&m);
      for (UINT want : messages)
        if (last == want) return want;
    }
    std::this_thread::yield();
  }
  return 0;
}

}  // namespace searchcore::bench
