// The library's clock: the system's by default.
#include "dr_clock.h"

#include <atomic>

#include "windows.h"

namespace {

class SystemClock : public DrClock {
 public:
  DWORD Now() override { return timeGetTime(); }
  void Sleep(DWORD ms) override { ::Sleep(ms); }
};

SystemClock g_systemClock;
// Null stands for the system clock: Current falls back to g_systemClock, and Install returns null
// when no other clock was in place before.
std::atomic<DrClock*> g_clock{nullptr};

}  // namespace

DrClock& DrClock::Current() {
  DrClock* c = g_clock.load();
  return c ? *c : g_systemClock;
}

DrClock* DrClock::Install(DrClock* clock) { return g_clock.exchange(clock); }
