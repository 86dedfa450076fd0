// The split-screen view used as a new user would, through SDL's event queue
// on the SDL desktop and by injected input on the headless one: four tiles
// of four cameras, a double click on one of them, then the single tile
// zoomed with the wheel and panned with a drag. Prints what it sees and
// what the main window stand-in receives:
//   tile <n> <hue ok|wrong>, layout <camera> <time>, zoom <percent>, pan <dx>
#include <SDL.h>

#include <cstdio>

#include <afxwin.h>

#include "desktop/desktop.h"
#include "program_base/AppVersion.h"
#include "display/IDisplay.h"
#include "display/Views.h"
#include "probe_input.h"
#include "searchcore/FakeSearchCore.h"
#include "display/tests/display_peer.h"

namespace {

using probe::g_reports;
using probe::Pump;
using vistrel::desktop::Desktop;
using vistrel::desktop::InputEvent;

constexpr LONG kTime = 1700000000;

class Host : public CWnd {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_USER + 1945) {
      std::printf("layout %u %ld\n", static_cast<unsigned>(wParam), static_cast<long>(lParam));
      std::fflush(stdout);
      ++g_reports;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

bool Sdl() { return vistrel::desktop::desktop().backend() == Desktop::Backend::Sdl; }

// One mouse event at a screen point: SDL's queue or the desktop's input.
void Mouse(InputEvent::Kind kind, int x, int y, int wheel = 0) {
  if (Sdl()) {
    SDL_Event e{};
    if (kind == InputEvent::MouseMove) {
      // The pointer itself moves too: a wheel turn lands where it is.
      if (SDL_Window* w = SDL_GetWindowFromID(1)) SDL_WarpMouseInWindow(w, x, y);
      e.type = SDL_MOUSEMOTION;
      e.motion.windowID = 1;
      e.motion.x = x;
      e.motion.y = y;
      e.motion.state = vistrel::desktop::desktop().keyDown(VK_LBUTTON) ? SDL_BUTTON_LMASK : 0;
    } else if (kind == InputEvent::Wheel) {
      e.type = SDL_MOUSEWHEEL;
      e.wheel.windowID = 1;
      e.wheel.y = wheel / 120;
    } else {
      e.type = kind == InputEvent::ButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.windowID = 1;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = kind == InputEvent::ButtonDown ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = x;
      e.button.y = y;
    }
    SDL_PushEvent(&e);
  } else {
    InputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.wheelDelta = wheel;
    vistrel::desktop::desktop().inject(e);
  }
  Pump(60, 0);
}

void Tile(CMultiView& view, int tile, int luma) {
  std::vector<BYTE> f(352 * 288 * 3 / 2, 128);
  std::fill(f.begin(), f.begin() + 352 * 288, static_cast<BYTE>(luma));
  const RECT src{0, 0, 352, 288};
  const int camera = view.m_tiles[tile].nCamera;
  view.KeepRecord(tile, camera, g_pSearchCore->GetOSDData(camera, false));
  view.DrawTile(tile, f.data(), src, 0, IPPI_INTER_NN, false, SIZE{352, 288});
}

}  // namespace

int main() {
  Host host;
  if (!host.CreateEx(0, nullptr, "Probe", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr)) return 4;
  searchcore::FakeSearchCore core(host.m_hWnd);
  g_pSearchCore = &core;
  core.SetRecDates({kTime});
  for (int c = 0; c < 4; ++c) {
    searchcore::OSDData d;
    d.time = kTime + c;
    core.SetOSD(c, d);
  }
  g_appVersion.m_nCameraCount = 4;
  IDisplay display;
  if (!display.Create(&host, RECT{0, 0, 640, 480}, RECT{-1, -1, -1, -1}, 0xF00, false, DisplayEdition::Of(g_appVersion))) return 5;
  display.SetOsdOptions(0x09);
  CMultiView& view = display.MultiView();
  display.SetScreenMode(1, 0);
  for (int t = 0; t < 4; ++t) Tile(view, t, 50 + 50 * t);
  view.m_bImageShown = true;
  display.Layer().Present();
  Pump(300, 0);

  vistrel::desktop::Surface shot;
  vistrel::desktop::desktop().compose(shot);
  for (int t = 0; t < 4; ++t) {
    RECT r;
    view.GetTileRect(t, &r);
    const std::uint32_t px = shot.pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2) & 0xFF;
    const int want = static_cast<int>((50 + 50 * t - 16) * 1.164 + 0.5);
    std::printf("tile %d %s\n", t, std::abs(static_cast<int>(px) - want) <= 3 ? "ok" : "wrong");
  }
  std::fflush(stdout);

  // A double click on tile 2 (camera 2).
  RECT r2;
  view.GetTileRect(2, &r2);
  const int x2 = (r2.left + r2.right) / 2, y2 = (r2.top + r2.bottom) / 2;
  Mouse(InputEvent::MouseMove, x2, y2);
  for (int i = 0; i < 2; ++i) {
    Mouse(InputEvent::ButtonDown, x2, y2);
    Mouse(InputEvent::ButtonUp, x2, y2);
  }
  Pump(3000, 1);
  Pump(600, 0);  // past the double-click time

  // The single tile: two wheel notches in, then a drag 40 pixels left.
  display.SetFrameSize(SIZE{352, 288});
  display.SetScreenMode(0, 0);
  Tile(view, 0, 120);
  display.Layer().Present();
  Mouse(InputEvent::MouseMove, 320, 240);
  Mouse(InputEvent::Wheel, 320, 240, 120);
  Mouse(InputEvent::Wheel, 320, 240, 120);
  std::printf("zoom %d\n", static_cast<int>(display.Zoom() * 100 + 0.5f));
  const LONG before = IDisplayPeer::zoomCentre(display).x;
  Mouse(InputEvent::ButtonDown, 320, 240);
  for (int x = 316; x >= 280; x -= 4) Mouse(InputEvent::MouseMove, x, 240);
  Mouse(InputEvent::ButtonUp, 280, 240);
  std::printf("pan %ld\n", static_cast<long>(IDisplayPeer::zoomCentre(display).x - before));
  std::fflush(stdout);
  g_pSearchCore = nullptr;
  return 0;
}
