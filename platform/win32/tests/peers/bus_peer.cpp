// Second process for the desktop bus tests: registers one window on the bus
// and logs what it receives.
//
//   bus_peer <title> <class> <log file> [linger]
//
// Publishes a window (handle (pid << 24) | (1 << 4), visible, top-level) with
// the given title and class, prints "ready <hwnd>" and then reads commands
// from standard input (with "linger" it ignores standard input and stays
// until killed). Every message that arrives is appended to the log file as
// "post|send <hwnd> <msg> <wParam> <lParam>".
//
// Answers to sent messages:
//   0x8001  sends 0x8002 (0, lParam) back to the window in wParam and answers
//           that send's result + 1 (-1 when it failed)
//   0x8005  sleeps lParam milliseconds, then answers wParam
//   other   answers wParam * 7 + lParam
// A posted 0x8003 is answered by posting 0x8004 (0, lParam) to the window in
// wParam.
//
// Commands: "title <text>" (published again under the new title), "hide",
// "withdraw", "post <hwnd> <msg> <wParam> <lParam>" (prints "posted 1|0"),
// "send <hwnd> <msg> <wParam> <lParam> <timeout>" (prints "result 1|0 <value>
// <error>"), "exit" (leaves the bus and exits 0), "die" (exits at once
// without leaving the bus, as a crashed program would).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "../../src/bus.h"  // the bus is internal to the layer
#include "win32/kernel.h"

namespace bus = vistrel::win32::bus;

namespace {

std::mutex logLock;
std::string logPath;

void logLine(const std::string& line) {
  std::lock_guard<std::mutex> g(logLock);
  std::ofstream out(logPath, std::ios::app);
  out << line << '\n';
}

HWND toHwnd(unsigned long long v) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(v)); }

LRESULT deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool isSend) {
  std::ostringstream line;
  line << (isSend ? "send " : "post ") << reinterpret_cast<std::uintptr_t>(hwnd) << ' ' << msg << ' ' << wParam << ' '
       << lParam;
  logLine(line.str());
  if (!isSend) {
    if (msg == 0x8003) bus::post(toHwnd(wParam), 0x8004, 0, lParam);
    return 0;
  }
  switch (msg) {
    case 0x8001: {
      LRESULT back = 0;
      if (!bus::send(toHwnd(wParam), 0x8002, 0, lParam, &back, 10000)) return -1;
      return back + 1;
    }
    case 0x8005:
      std::this_thread::sleep_for(std::chrono::milliseconds(lParam));
      return static_cast<LRESULT>(wParam);
    default:
      return static_cast<LRESULT>(wParam) * 7 + lParam;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  logPath = argv[3];
  const bool linger = argc > 4 && std::string(argv[4]) == "linger";
  bus::setDeliver(deliver);
  bus::WindowRecord window;
  window.hwnd = (static_cast<std::uint64_t>(::getpid()) << 24) | (1u << 4);
  window.threadId = GetCurrentThreadId();
  window.title = argv[1];
  window.className = argv[2];
  window.visible = true;
  window.topLevel = true;
  bus::publish(window);
  std::printf("ready %llu\n", static_cast<unsigned long long>(window.hwnd));
  std::fflush(stdout);
  if (linger) {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(60));
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "title") {
      std::getline(in >> std::ws, window.title);
      bus::publish(window);
      std::printf("ok\n");
    } else if (command == "hide") {
      window.visible = false;
      bus::publish(window);
      std::printf("ok\n");
    } else if (command == "withdraw") {
      bus::withdraw(window.hwnd);
      std::printf("ok\n");
    } else if (command == "post") {
      unsigned long long hwnd = 0, wParam = 0;
      UINT msg = 0;
      long long lParam = 0;
      in >> hwnd >> msg >> wParam >> lParam;
      std::printf("posted %d\n", bus::post(toHwnd(hwnd), msg, wParam, lParam) ? 1 : 0);
    } else if (command == "send") {
      unsigned long long hwnd = 0, wParam = 0;
      UINT msg = 0;
      long long lParam = 0;
      DWORD timeout = INFINITE;
      in >> hwnd >> msg >> wParam >> lParam >> timeout;
      LRESULT result = 0;
      const bool ok = bus::send(toHwnd(hwnd), msg, wParam, lParam, &result, timeout);
      std::printf("result %d %lld %u\n", ok ? 1 : 0, static_cast<long long>(result),
                  static_cast<unsigned>(ok ? 0 : GetLastError()));
    } else if (command == "die") {
      std::fflush(stdout);
      std::_Exit(0);
    } else if (command == "exit") {
      break;
    }
    std::fflush(stdout);
  }
  bus::shutdown();
  return 0;
}
