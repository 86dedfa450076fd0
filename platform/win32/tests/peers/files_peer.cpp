// A second process for the share-mode tests. Reads commands from standard
// input, one a line, and answers each with one line holding GetLastError()'s
// value after the call (0 on success):
//   open <path> <access hex> <share hex>   keeps the handle on success
//   close                                  closes every handle it keeps
//   delete <path>
// It ends at the end of its input.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "win32/files.h"
#include "win32/kernel.h"

int main() {
  std::vector<HANDLE> handles;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command, path;
    in >> command;
    DWORD result = 0;
    if (command == "open") {
      DWORD access = 0, share = 0;
      in >> path >> std::hex >> access >> share;
      HANDLE h = CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
      if (h == INVALID_HANDLE_VALUE)
        result = GetLastError();
      else
        handles.push_back(h);
    } else if (command == "close") {
      for (HANDLE h : handles) CloseHandle(h);
      handles.clear();
    } else if (command == "delete") {
      in >> path;
      result = DeleteFileA(path.c_str()) ? 0 : GetLastError();
    } else {
      result = ERROR_INVALID_FUNCTION;
    }
    std::cout << result << std::endl;
  }
  return 0;
}
