// Shared by the shell pieces: id lists built from Windows paths, and the
// shell's display names.
#pragma once

#include <string>

#include "win32/shlobj.h"

namespace vistrel::win32::shell {

// A new id list (CoTaskMemAlloc) naming `windowsPath`; the empty path makes
// the desktop (root) list.
PIDLIST_ABSOLUTE makeIdList(const std::string& windowsPath);
// The path an id list names; "" for the desktop. False for null or a list
// this layer did not make.
bool idListPath(PCIDLIST_ABSOLUTE idList, std::string& windowsPath);
// "Local Disk (E:)" and the like for a drive letter; "" when not mapped.
std::string driveDisplayName(char letter);

}  // namespace vistrel::win32::shell

namespace vistrel::win32::shell {
// The system image list handle (as SHGetFileInfo returns it); the same
// every time, 0 when the common controls cannot make one.
DWORD_PTR systemImageList();
}  // namespace vistrel::win32::shell
