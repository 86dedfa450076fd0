// The program's resource library loaded for a test, as start-up loads it,
// with the edition record restored afterwards. The test gives the home.
#pragma once

#include <string>

#include "program_base/AppVersion.h"
#include "app/VistrelApp.h"
#include "win32/paths.h"

namespace vistrel::test {

struct ResourceLibrary {
  HINSTANCE previous = AfxGetResourceHandle();
  CAppVersion saved = g_appVersion;
  ResourceLibrary() {
    std::string bin;
    vistrel::win32::toWindowsPath(VISTREL_BIN_DIR, bin);
    g_hResourceLibrary = LoadLibraryA((bin + "\\VistrelRes.dll").c_str());
    AfxSetResourceHandle(g_hResourceLibrary);
  }
  ~ResourceLibrary() {
    AfxSetResourceHandle(previous);
    if (g_hResourceLibrary) FreeLibrary(g_hResourceLibrary);
    g_hResourceLibrary = nullptr;
    g_appVersion = saved;
  }
};

}  // namespace vistrel::test
