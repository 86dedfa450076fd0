// The program's objects of static lifetime that start-up owns. They are
// defined here, in one file, because only within one file is the order of
// their construction fixed: they are built in the order written below
// before the entry step and destroyed in the reverse order after the exit
// step, whatever order the linker puts the program's files in.
//
// Before all of them, and after all of them at exit, stands the DirectSound
// object (display/DirectSound.cpp): it is constant-initialised and has
// nothing to destroy, so it exists from the program's load to its end. The
// base64 alphabet is a constant (sites/site_config_reader.h); the storage
// constants and presets belong to the storage library, which the program
// shares with the stand-in programs.
#include "app/VistrelApp.h"
#include "program_base/AppVersion.h"
#include "program_base/Globals.h"
#include "program_base/Layout.h"
#include "display/InfoDlg.h"
#include "export/OutputTargetDlg.h"
#include "program_base/site_list.h"

CString g_fontNormal;
CString g_fontBold;
CString g_fontLocal;
CInfoDlg g_infoDlg;
CList<__site> g_siteList(10);
CString g_strBrowseStart;
CVistrelApp theApp;
CAppVersion g_appVersion;
Transaction g_textInCurrent[kTextInCameras];
Transaction g_textInShown[kTextInCameras];

namespace {
// The crash report's exception filter goes in here, after every object
// above, and its removal is registered for exit: it runs after the objects
// built later (the first-use objects among them) are destroyed and before
// those above are. Only the program's entry file supplies the installer;
// test programs that link the program library have none and keep their own
// handling of faults.
const bool g_crashReportInstalled = [] {
  if (InstallEntryCrashReport) InstallEntryCrashReport();
  return true;
}();
}  // namespace

CVistrelApp& ProgramApplication() { return theApp; }
