// Second process for the desktop bus tests that use real windows: a
// program with one top-level window and a message loop, as the disc burner
// or the recorder's guard would be.
//
//   bus_winpeer <title> <class> <log file> [placement]
//
// Creates a window of class <class> titled <title>, prints "ready <hwnd>"
// and runs its message loop. Every message from WM_USER up, and WM_CLOSE, is
// appended to the log file as "post|send <msg> <wParam> <lParam>"; with
// "placement", so are WM_ACTIVATEAPP, WM_MOVE and WM_SIZE. Any message the
// window procedure sees on a thread other than the window's is logged as
// "elsewhere <msg>".
// Answers:
//   0x2914      wParam * 7 + lParam
//   WM_USER+1   sends WM_USER+2 (0, lParam) to the window in wParam and
//               answers that send's result + 1
//   WM_USER+3   posts WM_USER+4 (0, lParam) to the window in wParam
//   WM_USER+5   posts WM_USER+6 (1..lParam, 0) to the window in wParam, then
//               destroys the window at once, as a program that reports its
//               end and exits does
//   WM_CLOSE    destroys the window; the program then exits with 7.
#include <cstdio>
#include <fstream>
#include <string>

#include "win32/kernel.h"
#include "win32/user.h"

namespace {

std::string logPath;
bool logPlacement = false;

HWND toHwnd(WPARAM v) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(v)); }

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const bool placement = msg == WM_ACTIVATEAPP || msg == WM_MOVE || msg == WM_SIZE;
  if (GetCurrentThreadId() != GetWindowThreadProcessId(hwnd, nullptr))
    std::ofstream(logPath, std::ios::app) << "elsewhere " << msg << '\n';
  if (msg >= WM_USER || msg == WM_CLOSE || (logPlacement && placement)) {
    std::ofstream(logPath, std::ios::app) << (InSendMessage() ? "send " : "post ") << msg << ' ' << wParam << ' '
                                          << lParam << '\n';
  }
  switch (msg) {
    case 0x2914:
      return static_cast<LRESULT>(wParam) * 7 + lParam;
    case WM_USER + 1:
      return SendMessageA(toHwnd(wParam), WM_USER + 2, 0, lParam) + 1;
    case WM_USER + 3:
      PostMessageA(toHwnd(wParam), WM_USER + 4, 0, lParam);
      return 0;
    case WM_USER + 5:
      for (LPARAM i = 1; i <= lParam; ++i) PostMessageA(toHwnd(wParam), WM_USER + 6, static_cast<WPARAM>(i), 0);
      DestroyWindow(hwnd);
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(7);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  logPath = argv[3];
  logPlacement = argc > 4 && std::string(argv[4]) == "placement";
  WNDCLASSA wc{};
  wc.lpfnWndProc = windowProc;
  wc.lpszClassName = argv[2];
  if (!RegisterClassA(&wc)) return 3;
  HWND hwnd = CreateWindowExA(0, argv[2], argv[1], WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                              nullptr, nullptr, nullptr);
  if (!hwnd) return 4;
  std::printf("ready %llu\n", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(hwnd)));
  std::fflush(stdout);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return static_cast<int>(msg.wParam);
}
