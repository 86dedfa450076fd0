// A program linked as the desktop program is, whose crash report installer
// also writes what stands when the program's objects of static lifetime
// reach it, and which writes again at its entry, when a first-use object is
// destroyed at exit and after the report's removal: one line each on
// standard output, in the order they happen. Before the first of the
// program's objects and after each place of their order, an object of its
// own writes which of them are built by then.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <afxwin.h>
#include "app/VistrelApp.h"
#include "app/crash_report.h"
#include "display/DirectSound.h"
#include "display/InfoDlg.h"
#include "export/OutputTargetDlg.h"
#include "program_base/AppVersion.h"
#include "program_base/Globals.h"
#include "program_base/Layout.h"
#include "program_base/site_list.h"

namespace {

// An object of static storage is all zero bytes until it is built; each of
// these begins with a word its construction sets (a table of virtual
// functions, or a string's pointer to its text). The text-in arrays are left
// out: their transactions are constant-initialised, so they stand from the
// program's load.
int Built(const void* object) {
  void* word;
  std::memcpy(&word, object, sizeof word);
  return word != nullptr ? 1 : 0;
}

struct Tracer {
  explicit Tracer(const char* when) {
    std::printf("%s: fonts %d, information dialog %d, site list %d, browse folder %d, application %d, "
                "edition record %d\n",
                when, Built(&g_fontLocal), Built(&g_infoDlg), Built(&g_siteList), Built(&g_strBrowseStart),
                AfxGetApp() == &theApp ? 1 : 0, Built(&g_appVersion.m_strVersion));
    std::fflush(stdout);
  }
};

[[gnu::init_priority(static_order::kFonts - 5)]] Tracer g_first("first");
[[gnu::init_priority(static_order::kFonts + 5)]] Tracer g_afterFonts("after the fonts");
[[gnu::init_priority(static_order::kInfoDialog + 5)]] Tracer g_afterInfo("after the information dialog");
[[gnu::init_priority(static_order::kSiteList + 5)]] Tracer g_afterSites("after the site list");
[[gnu::init_priority(static_order::kBrowseStart + 5)]] Tracer g_afterBrowse("after the browse folder");
[[gnu::init_priority(static_order::kApplication + 5)]] Tracer g_afterApp("after the application");
[[gnu::init_priority(static_order::kEditionRecord + 5)]] Tracer g_afterEdition("after the edition record");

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
