// Input and message pumping of the SDL probes: a click goes through SDL's
// event queue on the SDL desktop and is injected on the headless one.
#pragma once

#include <SDL.h>

#include <afxwin.h>

#include "desktop/desktop.h"

namespace probe {

// Counted by the probe's host window for every report it prints.
inline int g_reports = 0;

// Handles messages for at most `ms`, or until `reports` reports (0: the
// whole time).
inline void Pump(DWORD ms, int reports) {
  const DWORD start = GetTickCount();
  MSG m;
  while (GetTickCount() - start < ms) {
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    if (reports && g_reports >= reports) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

// One button event of the left button at (x, y), the pointer moved there
// first.
inline void Button(int x, int y, bool down) {
  auto& desk = vistrel::desktop::desktop();
  if (desk.backend() == vistrel::desktop::Desktop::Backend::Sdl) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = 1;
    move.motion.x = x;
    move.motion.y = y;
    SDL_PushEvent(&move);
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = 1;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
    return;
  }
  vistrel::desktop::InputEvent e;
  e.x = x;
  e.y = y;
  for (auto kind : {vistrel::desktop::InputEvent::MouseMove,
                    down ? vistrel::desktop::InputEvent::ButtonDown : vistrel::desktop::InputEvent::ButtonUp}) {
    e.kind = kind;
    desk.inject(e);
  }
}

inline void Click(int x, int y) {
  Button(x, y, true);
  Button(x, y, false);
}

}  // namespace probe
