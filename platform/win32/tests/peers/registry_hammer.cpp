// Test peer: writes `count` DWORD values "<prefix><i>" = i under
// HKEY_LOCAL_MACHINE\<key>, one open-set-close per value, as fast as it can.
// Exit code 0 when every write succeeded. With "report", each value's index
// is written to standard output once its write has returned.
//   registry_hammer <key> <prefix> <count> [report]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "windows.h"

int main(int argc, char** argv) {
  if (argc != 4 && !(argc == 5 && std::string(argv[4]) == "report")) {
    std::fprintf(stderr, "usage: registry_hammer <key> <prefix> <count> [report]\n");
    return 2;
  }
  int count = std::atoi(argv[3]);
  const bool report = argc == 5;
  for (int i = 0; i < count; ++i) {
    HKEY key = nullptr;
    LSTATUS rc = RegCreateKeyEx(HKEY_LOCAL_MACHINE, argv[1], 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) {
      std::fprintf(stderr, "create failed: %d\n", static_cast<int>(rc));
      return 1;
    }
    DWORD value = static_cast<DWORD>(i);
    std::string name = std::string(argv[2]) + std::to_string(i);
    rc = RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) {
      std::fprintf(stderr, "set failed: %d\n", static_cast<int>(rc));
      return 1;
    }
    if (report) {
      std::printf("%d\n", i);
      std::fflush(stdout);
    }
  }
  return 0;
}
