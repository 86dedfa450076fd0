// The shell's objects of static lifetime: the application object and the
// crash report's filter, each built at its place in the program's order
// (static_order in program_base/Globals.h), after the objects of the rooms
// below that come before them there.
#include "app/VistrelApp.h"
#include "program_base/Globals.h"

[[gnu::init_priority(static_order::kApplication)]] CVistrelApp theApp;

namespace {
// The crash report's exception filter goes in here, after every object
// above, and its removal is registered for exit: it runs after the objects
// built later (the first-use objects among them) are destroyed and before
// those above are. Only the program's entry file supplies the installer;
// test programs that link the program library have none and keep their own
// handling of faults.
struct CrashReportPlace {
  CrashReportPlace() {
    if (InstallEntryCrashReport) InstallEntryCrashReport();
  }
};
[[gnu::init_priority(static_order::kCrashReport)]] const CrashReportPlace g_crashReportInstalled;
}  // namespace

CVistrelApp& ProgramApplication() { return theApp; }
