// Vistrel: the desktop program. The application object (theApp) does the
// whole run; the entry only checks that the emulated machine can be used.
#include <cstdio>
#include <string>

#include <afxwin.h>
#include "app/Globals.h"
#include "app/crash_report.h"
#include "win32/machine.h"

namespace {
// The crash report's exception filter, in place before the entry step; its
// removal runs at exit after the objects of static lifetime built later
// (first-use objects among them) are gone. It lives with the program's
// entry, so test programs that link the program library keep their own
// handling of faults.
const bool g_crashReportInstalled = (crash_report::install(), true);
}  // namespace

int main(int argc, char** argv) {
  if (std::string why; !vistrel::win32::homeUsable(why)) {
    std::fprintf(stderr, "Vistrel: %s (set VISTREL_HOME to a folder you can write).\n", why.c_str());
    return 1;
  }
  // The application object lives in the program library with the other
  // objects of static lifetime; asking for it links them in.
  ProgramApplication();
  return AfxWinMain(argc, argv);
}
