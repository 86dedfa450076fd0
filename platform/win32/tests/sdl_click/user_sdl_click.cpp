// Shows one window on the SDL desktop, clicks into it through SDL's event
// queue and prints what the window received, one fact a line:
//   painted <0|1>, pixel <rrggbb> (composed screen inside the window),
//   msg down|up <client x> <client y>
// The caller sets DISPLAY and VISTREL_DESKTOP=sdl.
#include <SDL.h>

#include <cstdio>

#include <windows.h>
#include "desktop/desktop.h"

namespace {

constexpr COLORREF kFill = RGB(0x20, 0x80, 0xC0);
int g_clicks = 0;

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      HBRUSH brush = CreateSolidBrush(kFill);
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(dc, &rc, brush);
      DeleteObject(brush);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      std::printf("msg %s %d %d\n", msg == WM_LBUTTONDOWN ? "down" : "up", GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      ++g_clicks;
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void pump(DWORD ms) {
  DWORD start = GetTickCount();
  MSG m;
  while (GetTickCount() - start < ms) {
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    if (g_clicks >= 2) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

}  // namespace

int main() {
  auto& desk = vistrel::desktop::desktop();
  if (desk.backend() != vistrel::desktop::Desktop::Backend::Sdl) {
    std::printf("backend headless\n");
    return 3;
  }
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "SdlClickProbe";
  RegisterClassA(&wc);
  HWND hwnd = CreateWindowExA(0, "SdlClickProbe", "probe", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
  if (!hwnd) return 4;
  UpdateWindow(hwnd);
  pump(100);
  std::printf("painted %d\n", desk.waitPresented(10000) ? 1 : 0);
  vistrel::desktop::Surface screen;
  desk.compose(screen);
  std::printf("pixel %06x\n", screen.pixel(300, 250));
  std::fflush(stdout);

  // Desktop point (300, 250) = client point (200, 150); the SDL window has
  // the desktop's size, so window and desktop coordinates agree.
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = 1;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = 300;
    e.button.y = 250;
    SDL_PushEvent(&e);
  }
  pump(5000);
  std::fflush(stdout);
  DestroyWindow(hwnd);
  return 0;
}
