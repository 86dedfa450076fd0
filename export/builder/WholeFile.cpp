#include "WholeFile.h"

#include <windows.h>

#include <cstring>

namespace wholefile {

std::string TempName(const char* finalName) { return std::string(finalName ? finalName : "") + kTempEnding; }

bool IsTempName(const char* name) {
  const std::size_t n = name ? std::strlen(name) : 0, e = sizeof kTempEnding - 1;
  return n > e && std::strcmp(name + n - e, kTempEnding) == 0;
}

bool Commit(const char* tempName, const char* finalName) {
  if (::MoveFileExA(tempName, finalName, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  const DWORD error = ::GetLastError();
  ::DeleteFileA(tempName);
  ::SetLastError(error);
  return false;
}

void Discard(const char* tempName) {
  const DWORD error = ::GetLastError();
  ::DeleteFileA(tempName);
  ::SetLastError(error);
}

void RemoveLeftovers(const char* pathInFolder) {
  const std::string path(pathInFolder ? pathInFolder : "");
  const std::size_t cut = path.find_last_of("\\/:");
  const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  WIN32_FIND_DATAA found{};
  HANDLE find = ::FindFirstFileA((folder + "*" + kTempEnding).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    // A writer of this or another process holds its temporary file open
    // without delete sharing: that one is refused and stays.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsTempName(found.cFileName))
      ::DeleteFileA((folder + found.cFileName).c_str());
  } while (::FindNextFileA(find, &found));
  ::FindClose(find);
}

}  // namespace wholefile
