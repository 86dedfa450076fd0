// The program's objects of static lifetime that start-up owns, defined in
// one place so that they are built in this order before the entry step and
// destroyed in the reverse order after the exit step:
//   the DirectSound object, the interface font names, the information
//   dialog, the remote-site list (sites/site_list.cpp), the output dialog's
//   browse folder, then
//   the application object,
//   the edition record (its three texts),
//   the storage constants,
//   the per-camera text-in transactions, current and shown,
//   the crash report's exception filter (installed here, removed after the
//   objects below are gone),
//   the base64 alphabet (a constant of sites/site_config_reader.h) and the
//   storage presets.
// Objects that other rooms own join this list at their place as they land.
#include "app/AppVersion.h"
#include "app/Globals.h"
#include "app/VistrelApp.h"

CVistrelApp theApp;
CAppVersion g_appVersion;
Transaction g_textInCurrent[kTextInCameras];
Transaction g_textInShown[kTextInCameras];
// Here the crash report's exception filter is installed (its removal
// registered for exit, after the objects below are gone).

CVistrelApp& ProgramApplication() { return theApp; }
