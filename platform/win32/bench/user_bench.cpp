// Costs of the message queue: posting and dispatching on one thread, beside
// the anchor of a plain queue (a mutex and a deque) carrying the same
// messages to the same procedure, and a SendMessage round trip to a window
// of another thread.
#include <benchmark/benchmark.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "win32/kernel.h"
#include "win32/user.h"

namespace {

// Measures message delivery to a window whose procedure does almost nothing, so the queue and the
// thread switch dominate the cost. WM_USER returns wParam + 1, and other messages take the default
// path. The layer's queue and the plain queue carry the same messages to this procedure in
// batches, while the last benchmark sends to a window owned by a second thread.
LRESULT countingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER) return static_cast<LRESULT>(w) + 1;
  return DefWindowProcA(h, m, w, l);
}

HWND benchWindow() {
  // A class name can be registered only once per process, so a static initializer does it on the
  // first call, even when threads race here.
  static bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = countingProc;
    wc.lpszClassName = "BenchWindow";
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
  return CreateWindowExA(0, "BenchWindow", "bench", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

static void BM_PostAndDispatch(benchmark::State& state) {
  HWND w = benchWindow();
  const int batch = static_cast<int>(state.range(0));
  MSG msg;
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) PostMessageA(w, WM_USER, static_cast<WPARAM>(i), 0);
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  state.SetItemsProcessed(state.iterations() * batch);
  DestroyWindow(w);
}
BENCHMARK(BM_PostAndDispatch)->Arg(1)->Arg(64);

namespace {
struct PlainQueue {
  std::mutex lock;
  std::deque<MSG> messages;
};
}  // namespace

static void BM_PlainQueuePostAndDispatch(benchmark::State& state) {
  HWND w = benchWindow();
  const int batch = static_cast<int>(state.range(0));
  PlainQueue q;
  WNDPROC proc = countingProc;
  // Hides the pointer's value from the compiler, so the calls below stay indirect and are not
  // inlined.
  benchmark::DoNotOptimize(proc);
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) {
      std::lock_guard<std::mutex> g(q.lock);
      q.messages.push_back(MSG{w, WM_USER, static_cast<WPARAM>(i), 0, 0, {0, 0}});
    }
    for (;;) {
      MSG m;
      {
        // The lock covers only the removal and is released before the procedure runs.
        std::lock_guard<std::mutex> g(q.lock);
        if (q.messages.empty()) break;
        m = q.messages.front();
        q.messages.pop_front();
      }
      benchmark::DoNotOptimize(proc(m.hwnd, m.message, m.wParam, m.lParam));
    }
  }
  state.SetItemsProcessed(state.iterations() * batch);
  DestroyWindow(w);
}
BENCHMARK(BM_PlainQueuePostAndDispatch)->Arg(1)->Arg(64);

static void BM_SendAcrossThreads(benchmark::State& state) {
  std::atomic<HWND> target{nullptr};
  std::atomic<DWORD> tid{0};
  std::thread owner([&] {
    HWND w = benchWindow();
    // Stored before target: once the main thread sees a window there, tid is valid for the WM_QUIT
    // post.
    tid = GetCurrentThreadId();
    target = w;
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
    DestroyWindow(w);
  });
  while (!target.load()) std::this_thread::yield();
  for (auto _ : state) benchmark::DoNotOptimize(SendMessageA(target.load(), WM_USER, 1, 0));
  // WM_QUIT makes GetMessageA return 0, so the owner leaves its loop and destroys the window on
  // the thread that created it.
  PostThreadMessageA(tid.load(), WM_QUIT, 0, 0);
  owner.join();
}
BENCHMARK(BM_SendAcrossThreads);
