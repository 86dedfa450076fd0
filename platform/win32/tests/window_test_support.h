// Input, screen and child-window helpers shared by the control and dialog
// tests. Input goes through the desktop as a user's would; none of these
// pump the queue.
#pragma once

#include <cstdint>
#include <string>

#include "desktop/desktop.h"
#include "win32/user.h"

namespace vistrel::test {

// A key pressed and released.
inline void key(unsigned vk, unsigned modifiers = 0) {
  desktop::InputEvent e;
  e.kind = desktop::InputEvent::KeyDown;
  e.vk = vk;
  e.modifiers = modifiers;
  desktop::desktop().inject(e);
  e.kind = desktop::InputEvent::KeyUp;
  desktop::desktop().inject(e);
}

// A mouse event at screen point (x, y).
inline void mouse(desktop::InputEvent::Kind kind, int x, int y, int button = 0, unsigned modifiers = 0) {
  desktop::InputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.button = button;
  e.modifiers = modifiers;
  desktop::desktop().inject(e);
}

// The screen point of a window's client point.
inline POINT screenPoint(HWND c, int x, int y) {
  POINT p{x, y};
  ClientToScreen(c, &p);
  return p;
}

// The colour (0xRRGGBB) of a window's client point on a composed screen.
inline std::uint32_t clientPixel(const desktop::Surface& s, HWND c, int x, int y) {
  POINT p = screenPoint(c, x, y);
  return s.pixel(p.x, p.y) & 0x00FFFFFFu;
}

// Registers window class `cls` (arrow cursor, button-face background) and
// makes a visible top-level popup of it at (x, y), w x h, made active.
inline HWND createTestParent(const char* cls, WNDPROC proc, UINT classStyle, int x, int y, int w, int h) {
  WNDCLASSA wc{};
  wc.style = classStyle;
  wc.lpfnWndProc = proc;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  wc.lpszClassName = cls;
  RegisterClassA(&wc);
  HWND top = CreateWindowExA(0, cls, "parent", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
  SetActiveWindow(top);
  return top;
}

// A visible child window of `parent` with control id `id`.
inline HWND createChild(HWND parent, const char* cls, DWORD style, int x, int y, int w, int h, int id,
                        const char* text) {
  return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// A window's text (up to 511 characters).
inline std::string windowText(HWND h) {
  char buf[512] = {};
  GetWindowTextA(h, buf, sizeof buf);
  return buf;
}

}  // namespace vistrel::test
