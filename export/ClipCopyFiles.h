// What the local and the remote clip copy share: removing a part's file and
// reading the recorder's settings texts.
#pragma once

#include <algorithm>

#include "searchcore/IRegistry.h"

namespace clipfiles {

// Deletes an existing file of the name, a bounded number of times; false
// when it is still there.
inline bool DeleteExisting(const CString& name) {
  for (int i = 0; i < 20; ++i) {
    if (::GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES) return true;
    if (::DeleteFileA(name)) return true;
    ::Sleep(10);
  }
  return ::GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES;
}

// A text under HKLM "Software\ORNO", at most `size` bytes; empty when missing.
inline CString RegistryText(const char* name, DWORD size) {
  char value[512] = {};
  IRegistry registry(0, true);
  if (registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", false)) {
    registry.Query(name, value, std::min<DWORD>(size, sizeof value - 1));
    registry.Close();
  }
  return CString(value);
}

}  // namespace clipfiles
