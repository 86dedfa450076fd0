// Vistrel: the desktop program. Until the main window is built, start-up
// brings up the emulated machine and reports what is ready.
#include <cstdio>

#include <windows.h>
#include "win32/machine.h"

int main(int argc, char** argv) {
  std::string home = vistrel::win32::homeDir();
  std::printf("Vistrel: machine at %s\n", home.c_str());
  std::printf("Vistrel: the main window is not built yet; nothing more to start.\n");
  return 0;
}
