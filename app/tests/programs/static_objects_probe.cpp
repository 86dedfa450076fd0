// A program linked as the desktop program is, whose crash report installer
// also writes what stands when the program's objects of static lifetime
// reach it, and which writes again at its entry, when a first-use object is
// destroyed at exit and after the report's removal: one line each on
// standard output, in the order they happen.
#include <cstdio>
#include <cstdlib>

#include <afxwin.h>
#include "app/VistrelApp.h"
#include "app/crash_report.h"
#include "display/DirectSound.h"

namespace {

bool FilterInPlace() {
  const LPTOP_LEVEL_EXCEPTION_FILTER current = SetUnhandledExceptionFilter(nullptr);
  SetUnhandledExceptionFilter(current);
  return current == CrashReportFilter;
}

void Say(const char* when) {
  std::printf("%s: application %d, sound %lu, filter %d\n", when, AfxGetApp() == &theApp ? 1 : 0,
              static_cast<unsigned long>(g_directSound.GetState().format.nSamplesPerSec), FilterInPlace() ? 1 : 0);
  std::fflush(stdout);
}

struct FirstUse {
  ~FirstUse() { Say("first-use object destroyed"); }
};

}  // namespace

void InstallEntryCrashReport() {
  Say("crash report installed");
  // Registered before the report's own removal, so it runs right after it.
  std::atexit([] { Say("crash report removed"); });
  crash_report::install();
}

int main() {
  static FirstUse firstUse;
  Say("entry");
  return 0;
}
