// Shows a skinned button and a slider, clicks each once (through SDL's event
// queue on the SDL desktop, by injected input on the headless one) and
// prints, one fact a line: the pixels of both before and after, and what
// the host window received:
//   pixel <name> <rrggbb>, command <id>, slider <id> <position>
#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include <afxwin.h>

#include "controls/ORNO_Button.h"
#include "controls/ORNO_Slider.h"
#include "desktop/desktop.h"
#include "win32/resource.h"
#include "probe_input.h"
#include "skin_bitmaps.h"

namespace {

using probe::g_reports;
using probe::Pump;
using probe::Click;

class Host : public CWnd {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) {
      std::printf("command %u\n", static_cast<unsigned>(LOWORD(wParam)));
      ++g_reports;
    } else if (message == WM_SLIDER_POS) {
      std::printf("slider %u %ld\n", static_cast<unsigned>(wParam), static_cast<long>(lParam));
      ++g_reports;
    }
    std::fflush(stdout);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

void Pixels() {
  auto& desk = vistrel::desktop::desktop();
  desk.waitPresented(5000);
  vistrel::desktop::Surface screen;
  desk.compose(screen);
  std::printf("pixel button %06x\n", screen.pixel(125, 125));
  std::printf("pixel slider-left %06x\n", screen.pixel(125, 168));
  std::printf("pixel slider-right %06x\n", screen.pixel(135, 168));
  std::fflush(stdout);
}

}  // namespace

int main() {
  const std::vector<vistrel::win32::res::Entry> skin = {
      {2, 0, "PLAY_U", controls_test::SolidBitmap(30, 20, RGB(200, 0, 0))},
      {2, 0, "PLAY_D", controls_test::SolidBitmap(30, 20, RGB(0, 0, 200))},
      {2, 0, "PLAY_H", controls_test::SolidBitmap(30, 20, RGB(200, 0, 0))},
      {2, 0, "TIME_SLIDER_U", controls_test::SolidBitmap(10, 16, RGB(30, 30, 30))},
      {2, 0, "Track", controls_test::SolidBitmap(300, 200, RGB(0, 120, 60))},
  };
  const auto pack = vistrel::win32::res::writePack(skin);
  vistrel::win32::res::registerProgramResources(pack.data(), pack.size());

  Host host;
  if (!host.CreateEx(0, nullptr, "Probe", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr)) return 4;
  CBitmap track;
  track.LoadBitmap("Track");
  CORNO_Button button;
  const POINT at{20, 20};
  if (!button.Create("PLAY", 0, &at, &host, 64, 0)) return 5;
  CORNO_Slider slider;
  const RECT place{20, 60, 130, 80};
  if (!slider.Create("TIME", &place, &host, 72, &track, false, 0)) return 6;
  slider.SetRange(10);
  slider.SetPageSize(1);
  slider.SetPos(0);
  host.UpdateWindow();
  Pump(100, 0);
  Pixels();

  Click(125, 125);
  Pump(5000, 1);
  Pump(600, 0);  // past the double-click time
  Click(200, 168);  // right of the thumb
  Pump(5000, 2);
  Pump(100, 0);
  Pixels();
  return 0;
}
