// Second process for the named-mutex tests. Modes:
//   check        create "only one"; exit 10 when it existed, 0 when new
//   hold [own]   create it (and own it), print "ready <error>", then block
//                until stdin closes or says "exit" (exits without releasing)
//   try <ms>     open it and wait up to <ms>; exit 0 got it, 1 abandoned,
//                3 time-out, 4 failed
// Any failure to create or open exits 2.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "win32/kernel.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  HANDLE h = CreateMutexA(nullptr, FALSE, "only one");
  const DWORD error = GetLastError();
  if (!h) return 2;
  if (mode == "check") {
    CloseHandle(h);
    return error == ERROR_ALREADY_EXISTS ? 10 : 0;
  }
  if (mode == "hold") {
    if (argc > 2 && std::strcmp(argv[2], "own") == 0 && WaitForSingleObject(h, INFINITE) != WAIT_OBJECT_0)
      return 2;
    std::printf("ready %u\n", static_cast<unsigned>(error));
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line) && line != "exit") {
    }
    std::_Exit(0);  // no clean-up: as if the process died
  }
  if (mode == "try" && argc > 2) {
    DWORD r = WaitForSingleObject(h, static_cast<DWORD>(std::atol(argv[2])));
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) ReleaseMutex(h);
    CloseHandle(h);
    return r == WAIT_OBJECT_0 ? 0 : r == WAIT_ABANDONED ? 1 : r == WAIT_TIMEOUT ? 3 : 4;
  }
  return 2;
}
