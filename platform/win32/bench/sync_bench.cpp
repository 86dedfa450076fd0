// Costs of the locks and waits that hot paths use: an uncontended critical
// section, an uncontended unnamed mutex (the storage library's lock), and an
// event ping-pong between two threads (a worker woken by an event).
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "win32/kernel.h"

static void BM_CriticalSectionUncontended(benchmark::State& state) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  for (auto _ : state) {
    EnterCriticalSection(&cs);
    LeaveCriticalSection(&cs);
  }
  DeleteCriticalSection(&cs);
}
BENCHMARK(BM_CriticalSectionUncontended);

static void BM_MutexUncontended(benchmark::State& state) {
  HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  for (auto _ : state) {
    WaitForSingleObject(m, INFINITE);
    ReleaseMutex(m);
  }
  CloseHandle(m);
}
BENCHMARK(BM_MutexUncontended);

// One round trip: this thread sets `ping`, the partner waits for it (with
// the 20 ms time-outs a polling worker uses) and sets `pong`.
static void BM_EventPingPong(benchmark::State& state) {
  HANDLE ping = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE pong = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::atomic<bool> stop{false};
  std::thread partner([&] {
    while (!stop.load()) {
      if (WaitForSingleObject(ping, 20) == WAIT_OBJECT_0) SetEvent(pong);
    }
  });
  for (auto _ : state) {
    SetEvent(ping);
    WaitForSingleObject(pong, INFINITE);
  }
  stop = true;
  partner.join();
  CloseHandle(ping);
  CloseHandle(pong);
}
BENCHMARK(BM_EventPingPong)->UseRealTime();

BENCHMARK_MAIN();
