// The shell's special folders of the emulated machine.
#pragma once

#include "win32/types.h"

// The folders of the emulated machine, in its home (see win32/machine.h):
// CSIDL_COMMON_APPDATA is VISTREL_HOME/ProgramData, where programs keep the
// files they write for the machine's users (settings, bookmarks, logs);
// CSIDL_PERSONAL is VISTREL_HOME/Documents. Neither lies on a mapped
// recorder or backup drive. The Windows path comes through the drive that
// holds the home (Z: by default).
constexpr int CSIDL_PERSONAL = 0x0005, CSIDL_COMMON_APPDATA = 0x0023;
constexpr int CSIDL_FLAG_CREATE = 0x8000;
constexpr DWORD SHGFP_TYPE_CURRENT = 0;
// The folder's Windows path into `path` (MAX_PATH bytes): S_OK;
// CSIDL_FLAG_CREATE makes it when missing. E_INVALIDARG for another folder
// id or a null path; HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when it is
// missing and not to be made, or cannot be made; E_FAIL when no drive holds
// the home.
HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);
inline HRESULT SHGetFolderPath(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path) {
  return SHGetFolderPathA(owner, folder, token, flags, path);
}

// A home whose registry does not exist yet is an installed machine from its
// first use: its registry starts with the values an installation of the
// program leaves (HKEY_LOCAL_MACHINE "Software\ORNO": "ClipAuth" = 1 and
// the "Backup Drive" it was given), and
// the folders ProgramData, ProgramData/Vistrel and Documents are made.
