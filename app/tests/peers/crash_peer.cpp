// A program that installs the crash report and then fails as its first
// argument says:
//   worker  a worker thread writes through a null pointer
//   throw   the main thread throws an exception nothing catches
//   two     two worker threads fault at the same moment
//   jump    a call to an address in no module
//   overflow  a worker thread's stack runs out
// Built without optimisation, so its locals live in its frames.
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "app/crash_report.h"

struct Point {
  int x;
  int y;
};

int g_peerCounter = 0x1234;
double g_peerRatio = 2.5;
const char* g_peerLabel = "peer global label";

namespace {

HANDLE g_go = nullptr;

// The store through null is made on purpose, out of the undefined-behaviour
// sanitizer's checks, so that the fault itself comes.
__attribute__((noinline, no_sanitize("undefined"))) void writeThrough(int* target, int value) { *target = value; }

__attribute__((noinline)) void faultingWork(int depth) {
  int localCount = 0x2A;
  double localScale = 1.5;
  const char* localText = "0123456789abcdefghijklmnopqrstuvwxyz";
  Point localPoint{3, 7};
  g_peerCounter += localCount + depth + localPoint.x + static_cast<int>(localScale) + (localText[0] == '0');
  writeThrough(nullptr, depth);
}

DWORD workerMain(LPVOID) {
  faultingWork(5);
  return 0;
}

DWORD waitingWorker(LPVOID) {
  WaitForSingleObject(g_go, 10000);
  faultingWork(9);
  return 0;
}

__attribute__((noinline)) void throwingWork(int reason) {
  int throwCode = 0x77;
  Point throwPoint{11, 12};
  g_peerCounter += throwCode + throwPoint.y;
  if (reason > 0) throw std::runtime_error("nothing catches this");
}

#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) int recurse(int depth) {
  volatile char room[512];
  room[0] = static_cast<char>(depth);
  return recurse(depth + 1) + room[0];
}

DWORD overflowMain(LPVOID) { return static_cast<DWORD>(recurse(0)); }

__attribute__((noinline)) void jumpAway() {
  auto target = reinterpret_cast<void (*)()>(static_cast<std::uintptr_t>(0x10));
  target();
}

}  // namespace

int main(int argc, char** argv) {
  crash_report::install();
  const char* mode = argc > 1 ? argv[1] : "";
  if (std::strcmp(mode, "worker") == 0) {
    HANDLE thread = CreateThread(nullptr, 0, workerMain, nullptr, 0, nullptr);
    WaitForSingleObject(thread, 20000);
  } else if (std::strcmp(mode, "throw") == 0) {
    throwingWork(argc);
  } else if (std::strcmp(mode, "two") == 0) {
    g_go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE a = CreateThread(nullptr, 0, waitingWorker, nullptr, 0, nullptr);
    HANDLE b = CreateThread(nullptr, 0, waitingWorker, nullptr, 0, nullptr);
    Sleep(100);
    SetEvent(g_go);
    WaitForSingleObject(a, 20000);
    WaitForSingleObject(b, 20000);
  } else if (std::strcmp(mode, "overflow") == 0) {
    HANDLE thread = CreateThread(nullptr, 256 * 1024, overflowMain, nullptr, 0, nullptr);
    WaitForSingleObject(thread, 20000);
  } else if (std::strcmp(mode, "jump") == 0) {
    jumpAway();
  }
  std::puts("no fault");
  return 0;
}
