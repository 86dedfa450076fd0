// File information: display names, attributes and the system image list.
#include <cstring>
#include <string>

#include "shell_internal.h"
#include <sys/stat.h>

#include "win32/files.h"
#include "win32/machine.h"
#include "win32/paths.h"
#include "win32/shellfolders.h"
#include "win32/shlobj.h"

namespace w = vistrel::win32;

namespace {

void copyText(char* out, size_t size, const std::string& text) {
  const size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

bool isDriveRoot(const std::string& path) {
  return (path.size() == 2 || (path.size() == 3 && (path[2] == '\\' || path[2] == '/'))) && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

}  // namespace

DWORD_PTR SHGetFileInfoA(LPCSTR path, DWORD fileAttributes, SHFILEINFOA* info, UINT infoSize, UINT flags) {
  if (!path) return 0;
  if (info && infoSize < sizeof(SHFILEINFOA)) return 0;
  const std::string text = path;
  int image = w::kImageFile;
  std::string displayName;
  std::string typeName;
  DWORD attributes = 0;
  if (isDriveRoot(text)) {
    displayName = w::shell::driveDisplayName(text[0]);
    if (displayName.empty()) return 0;
    w::DriveInfo drive;
    w::driveInfo(text[0], drive);
    switch (drive.type) {
      case DRIVE_REMOVABLE:
        image = w::kImageRemovableDrive;
        break;
      case DRIVE_CDROM:
        image = w::kImageCdDrive;
        break;
      case DRIVE_REMOTE:
        image = w::kImageNetworkDrive;
        break;
      case DRIVE_RAMDISK:
        image = w::kImageRamDrive;
        break;
      default:
        image = w::kImageFixedDrive;
        break;
    }
    typeName = drive.type == DRIVE_CDROM ? "CD Drive" : "Local Disk";
    attributes = SFGAO_FOLDER | SFGAO_FILESYSTEM;
  } else {
    DWORD attrs = fileAttributes;
    if (!(flags & SHGFI_USEFILEATTRIBUTES)) {
      attrs = GetFileAttributesA(path);
      if (attrs == INVALID_FILE_ATTRIBUTES) return 0;
    }
    const bool folder = (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
    image = folder ? ((flags & SHGFI_OPENICON) ? w::kImageFolderOpen : w::kImageFolder) : w::kImageFile;
    std::string name = text;
    while (name.size() > 1 && (name.back() == '\\' || name.back() == '/')) name.pop_back();
    const size_t slash = name.find_last_of("\\/");
    displayName = slash == std::string::npos ? name : name.substr(slash + 1);
    if (folder) {
      typeName = "File Folder";
    } else {
      const size_t dot = displayName.rfind('.');
      std::string ext = dot == std::string::npos ? std::string() : displayName.substr(dot + 1);
      for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
      typeName = ext.empty() ? "File" : ext + " File";
    }
    attributes = SFGAO_FILESYSTEM | (folder ? SFGAO_FOLDER : 0u);
  }
  if (info) {
    if (flags & (SHGFI_SYSICONINDEX | SHGFI_ICON)) info->iIcon = image;
    if (flags & SHGFI_DISPLAYNAME) copyText(info->szDisplayName, sizeof info->szDisplayName, displayName);
    if (flags & SHGFI_TYPENAME) copyText(info->szTypeName, sizeof info->szTypeName, typeName);
    if (flags & SHGFI_ATTRIBUTES) info->dwAttributes = attributes;
    if (flags & SHGFI_ICON) info->hIcon = nullptr;
  }
  if (flags & SHGFI_SYSICONINDEX) return w::shell::systemImageList();
  return 1;
}

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, LPSTR path) {
  if (!path) return E_INVALIDARG;
  path[0] = '\0';
  const bool create = (folder & CSIDL_FLAG_CREATE) != 0;
  const char* leaf = nullptr;
  switch (folder & ~CSIDL_FLAG_CREATE) {
    case CSIDL_COMMON_APPDATA: leaf = "ProgramData"; break;
    case CSIDL_PERSONAL: leaf = "Documents"; break;
    default: return E_INVALIDARG;
  }
  const std::string host = w::homeDir() + "/" + leaf;
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0 && !(create && ::mkdir(host.c_str(), 0700) == 0))
    return static_cast<HRESULT>(0x80070000u | ERROR_FILE_NOT_FOUND);
  std::string windowsPath;
  if (!w::toWindowsPath(host, windowsPath) || windowsPath.size() >= MAX_PATH) return E_FAIL;
  copyText(path, MAX_PATH, windowsPath);
  return S_OK;
}
