// Vistrel: the desktop program. Until the main window is built, start-up
// takes the single-instance lock, brings up the emulated machine and reports
// what it found.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include <windows.h>
#include "win32/machine.h"

int main(int argc, char** argv) {
  if (std::string why; !vistrel::win32::homeUsable(why)) {
    std::fprintf(stderr, "Vistrel: %s (set VISTREL_HOME to a folder you can write).\n", why.c_str());
    return 1;
  }
  HANDLE single = CreateMutexA(nullptr, FALSE, "only one");
  if (single && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(single);
    return 0;  // another copy runs: end silently
  }
  std::setlocale(LC_ALL, "");

  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof current, current);
  char drives[256] = {};
  DWORD n = GetLogicalDriveStringsA(sizeof drives, drives);
  std::printf("Vistrel: machine at %s\n", vistrel::win32::homeDir().c_str());
  std::printf("Vistrel: start directory %s\n", current);
  std::printf("Vistrel: drives");
  for (DWORD i = 0; i < n && drives[i]; i += static_cast<DWORD>(std::strlen(drives + i)) + 1)
    std::printf(" %s", drives + i);
  std::printf("\nVistrel: the main window is not built yet; nothing more to start.\n");
  if (single) CloseHandle(single);
  return 0;
}
