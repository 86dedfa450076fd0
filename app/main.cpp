// Vistrel: the desktop program. The application object (theApp) does the
// whole run; the entry only checks that the emulated machine can be used.
#include <cstdio>
#include <string>

#include <afxwin.h>
#include "app/VistrelApp.h"
#include "app/crash_report.h"
#include "win32/machine.h"

// The crash report's exception filter, in place before the entry step: the
// program's objects of static lifetime install it at its place among them
// (app/Globals.cpp).
void InstallEntryCrashReport() { crash_report::install(); }

int main(int argc, char** argv) {
  if (std::string why; !vistrel::win32::homeUsable(why)) {
    std::fprintf(stderr, "Vistrel: %s (set VISTREL_HOME to a folder you can write).\n", why.c_str());
    return 1;
  }
  // A backup drive the installation cannot take ends the run before the
  // home is installed with it.
  if (std::string letter, why; !vistrel::win32::installedBackupDrive(letter, why)) {
    std::fprintf(stderr, "Vistrel: %s.\n", why.c_str());
    return 1;
  }
  // The application object lives in the program library with the other
  // objects of static lifetime; asking for it links them in.
  ProgramApplication();
  return AfxWinMain(argc, argv);
}
