// The program's start-up with every message box written to standard output
// ("box|caption|text|type", answered with its default button), for tests
// that check what a failed start says. With VISTREL_PROBE_WINDOW set it
// instead shows a top-level window of that title until it is closed, standing
// in for the recorder's own programs.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <afxwin.h>
#include "app/VistrelApp.h"
#include "win32/user.h"

int main(int argc, char** argv) {
  if (const char* title = std::getenv("VISTREL_PROBE_WINDOW"); title && *title) {
    HWND window = CreateWindowExA(0, "STATIC", title, WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 50, nullptr, nullptr,
                                  nullptr, nullptr);
    if (!window) return 2;
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0 && msg.message != WM_CLOSE) DispatchMessageA(&msg);
    return 0;
  }
  vistrel::win32::setMessageBoxScript([](const vistrel::win32::MessageBoxRecord& box) {
    std::string text = box.text;
    for (char& c : text)
      if (c == '\n') c = ' ';
    std::printf("box|%s|%s|%u\n", box.caption.c_str(), text.c_str(), static_cast<unsigned>(box.type));
    std::fflush(stdout);
    return IDOK;
  });
  ProgramApplication();
  return AfxWinMain(argc, argv);
}
