// Shows the calendar with two recorded days of March 2009, clicks the first
// of them, a day without recordings and the second (through SDL's event
// queue on the SDL desktop, by injected input on the headless one) and
// prints each go-to the host receives: goto <kind> <day>
#include <SDL.h>

#include <cstdio>

#include <afxwin.h>

#include "controls/Calendar.h"
#include "program_base/Layout.h"
#include "desktop/desktop.h"
#include "searchcore/FakeSearchCore.h"
#include "probe_input.h"
#include "skin_bitmaps.h"
#include "win32/crt.h"
#include "win32/resource.h"

namespace {

using probe::g_reports;
using probe::Pump;
using probe::Click;

class Host : public CWnd {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_GOTO_POSITION) {
      std::printf("goto %u %ld\n", static_cast<unsigned>(wParam), static_cast<long>(lParam));
      std::fflush(stdout);
      ++g_reports;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

void ClickDay(CCalendar& cal, LONG day) {
  CDayButton* cell = cal.FindDayButton(day);
  if (!cell) return;
  CRect r;
  cell->GetWindowRect(&r);
  Click(r.CenterPoint().x, r.CenterPoint().y);
}

}  // namespace

int main() {
  _putenv_s("TZ", "UTC");
  _tzset();
  const std::vector<vistrel::win32::res::Entry> skin = {
      {2, 0, "PREVMONTH_U", controls_test::SolidBitmap(16, 16, RGB(90, 90, 200))},
      {2, 0, "NEXTMONTH_U", controls_test::SolidBitmap(16, 16, RGB(90, 90, 200))},
  };
  const auto pack = vistrel::win32::res::writePack(skin);
  vistrel::win32::res::registerProgramResources(pack.data(), pack.size());
  SelectLayout(0);

  Host host;
  if (!host.CreateEx(0, nullptr, "Probe", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr)) return 4;
  searchcore::FakeSearchCore core(host.m_hWnd);
  g_pSearchCore = &core;
  const LONG first = 1236124800;   // 2009-03-04 00:00 UTC
  const LONG second = 1237507200;  // 2009-03-20 00:00 UTC
  core.SetRecDates({first, second});
  CCalendar cal;
  if (!cal.Create(CRect(0, 0, 300, 250), &host, 90)) return 5;
  cal.SetDate(3, 0, 2009);
  host.UpdateWindow();
  Pump(200, 0);

  ClickDay(cal, first);
  Pump(5000, 1);
  Pump(600, 0);  // past the double-click time
  ClickDay(cal, first + 86400);  // no recordings: disabled
  Pump(300, 0);
  Pump(600, 0);
  ClickDay(cal, second);
  Pump(5000, 2);
  g_pSearchCore = nullptr;
  return 0;
}
