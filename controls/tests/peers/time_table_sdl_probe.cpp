// Shows the time table with six cameras (camera 3 without recordings on
// 2024-03-09), clicks camera 2, camera 3, the record list at 06:00 and DOWN
// (through SDL's event queue on the SDL desktop, by injected input on the
// headless one) and prints what the main window and the search core hear:
// camera <row>, play <mode> <time>, top <camera list> <record list>
#include <SDL.h>

#include <cstdio>

#include <afxwin.h>

#include "program_base/Layout.h"
#include "controls/PanelHost.h"
#include "controls/TimeTable.h"
#include "program_base/AppVersion.h"
#include "desktop/desktop.h"
#include "fake_panel_host.h"
#include "probe_input.h"
#include "searchcore/FakeSearchCore.h"
#include "skin_bitmaps.h"
#include "time_table_layout.h"
#include "win32/crt.h"
#include "win32/resource.h"

namespace {

using probe::g_reports;
using probe::Pump;

class Host : public CWnd {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CAMERA_SELECTED) {
      std::printf("camera %d\n", static_cast<int>(wParam));
      std::fflush(stdout);
      ++g_reports;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

searchcore::FakeSearchCore* g_core = nullptr;
size_t g_printed = 0;

// Prints the play requests made since the last call.
void PrintPlays() {
  const auto plays = g_core->callsTo("SetPlaybackMode");
  for (; g_printed < plays.size(); ++g_printed)
    std::printf("play %lld %lld\n", plays[g_printed].ints[0], plays[g_printed].ints[1]);
  std::fflush(stdout);
}

void ClickIn(CWnd& w, int x, int y) {
  POINT p{x, y};
  w.ClientToScreen(&p);
  probe::Click(p.x, p.y);
}

}  // namespace

int main() {
  _putenv_s("TZ", "UTC");
  _tzset();
  const auto button = controls_test::SolidBitmap(20, 20, RGB(40, 40, 160));
  const std::vector<vistrel::win32::res::Entry> skin = {
      {2, 0, "UP_U", button},
      {2, 0, "DOWN_U", button},
      {2, 0, "LEFT_U", button},
      {2, 0, "RIGHT_U", button},
      {2, 0, "TIME_SLIDER_U", controls_test::SolidBitmap(10, 16, RGB(0, 120, 60))},
      {2, 0, "CamItem_U", controls_test::SolidBitmap(100, 20, RGB(20, 30, 120))},
      {2, 0, "CamItem_D", controls_test::SolidBitmap(100, 20, RGB(120, 30, 20))},
  };
  const auto pack = vistrel::win32::res::writePack(skin);
  vistrel::win32::res::registerProgramResources(pack.data(), pack.size());
  SelectLayout(0);
  controls_test::PanelLayout();
  g_appVersion.m_nCameraCount = 6;

  Host host;
  if (!host.CreateEx(0, nullptr, "Probe", WS_POPUP | WS_VISIBLE, 40, 40, 760, 220, nullptr, nullptr)) return 4;
  searchcore::FakeSearchCore core(host.m_hWnd);
  g_core = &core;
  g_pSearchCore = &core;
  controls_test::FakePanelHost panelHost;
  g_pPanelHost = &panelHost;
  for (int k : {0, 1, 3, 4, 5}) core.m_dayMap[1440 * k + 300] = 1;

  CTimeTable table;
  if (!table.Create(CRect(10, 10, 730, 190), &host, 80)) return 5;
  table.UpdateRecordedCameras();
  table.SetDate(IDateTime(2024, 3, 9, 10, 0, 0));
  host.UpdateWindow();
  Pump(200, 0);

  ClickIn(table.m_camList, 50, 1 * controls_test::kRowH + 10);
  Pump(5000, 1);
  PrintPlays();
  Pump(600, 0);  // past the double-click time
  ClickIn(table.m_camList, 50, 2 * controls_test::kRowH + 10);
  Pump(5000, 2);
  PrintPlays();
  Pump(600, 0);
  ClickIn(table.m_recList, 60, 10);
  Pump(300, 0);
  PrintPlays();
  // Pressed and released as a hand does: the press's command is handled
  // before the release arrives.
  POINT down{5, 5};
  table.m_btnDown.ClientToScreen(&down);
  probe::Button(down.x, down.y, true);
  Pump(100, 0);
  probe::Button(down.x, down.y, false);
  Pump(300, 0);
  std::printf("top %d %d\n", table.m_camList.GetTopIndex(), table.m_recList.GetTopIndex());
  std::fflush(stdout);
  g_pPanelHost = nullptr;
  g_pSearchCore = nullptr;
  return 0;
}
