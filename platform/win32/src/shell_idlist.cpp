// Item id lists over Windows paths, the desktop folder's name parsing and
// the shell's task allocator.
//
// An id list this layer makes holds one item whose bytes are the full
// Windows path with its terminating zero, then the zero terminator of the
// list; the desktop is the terminator alone.
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell_internal.h"
#include "win32/files.h"
#include "win32/paths.h"
#include "win32/shlobj.h"
#include "win32/system.h"

namespace w = vistrel::win32;

LPVOID CoTaskMemAlloc(SIZE_T bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }
void CoTaskMemFree(LPVOID block) { std::free(block); }
void ILFree(PIDLIST_RELATIVE idList) { CoTaskMemFree(idList); }

namespace vistrel::win32::shell {

PIDLIST_ABSOLUTE makeIdList(const std::string& windowsPath) {
  const size_t itemBytes = windowsPath.empty() ? 0 : sizeof(USHORT) + windowsPath.size() + 1;
  auto* bytes = static_cast<BYTE*>(CoTaskMemAlloc(itemBytes + sizeof(USHORT)));
  if (!bytes) return nullptr;
  if (itemBytes) {
    const USHORT cb = static_cast<USHORT>(itemBytes);
    std::memcpy(bytes, &cb, sizeof cb);
    std::memcpy(bytes + sizeof cb, windowsPath.c_str(), windowsPath.size() + 1);
  }
  const USHORT end = 0;
  std::memcpy(bytes + itemBytes, &end, sizeof end);
  return reinterpret_cast<PIDLIST_ABSOLUTE>(bytes);
}

bool idListPath(PCIDLIST_ABSOLUTE idList, std::string& windowsPath) {
  windowsPath.clear();
  if (!idList) return false;
  const auto* bytes = reinterpret_cast<const BYTE*>(idList);
  USHORT cb = 0;
  std::memcpy(&cb, bytes, sizeof cb);
  if (cb == 0) return true;  // the desktop
  if (cb <= sizeof(USHORT) + 1 || cb > sizeof(USHORT) + 32768) return false;
  const char* text = reinterpret_cast<const char*>(bytes + sizeof cb);
  const size_t length = cb - sizeof(USHORT) - 1;
  if (text[length] != '\0' || std::strlen(text) != length) return false;
  windowsPath.assign(text, length);
  return true;
}

std::string driveDisplayName(char letter) {
  w::DriveInfo info;
  if (!w::driveInfo(letter, info)) return {};
  std::string kind;
  switch (info.type) {
    case DRIVE_REMOVABLE:
      kind = "Removable Disk";
      break;
    case DRIVE_CDROM:
      kind = "CD Drive";
      break;
    case DRIVE_REMOTE:
      kind = "Network Drive";
      break;
    case DRIVE_RAMDISK:
      kind = "RAM Disk";
      break;
    default:
      kind = "Local Disk";
      break;
  }
  const std::string name = info.label.empty() ? kind : info.label;
  return name + " (" + static_cast<char>(info.letter) + ":)";
}

}  // namespace vistrel::win32::shell

PIDLIST_ABSOLUTE ILCreateFromPathA(LPCSTR path) {
  std::string full;
  if (!path || !*path || !w::fullWindowsPath(path, full)) return nullptr;
  while (full.size() > 3 && full.back() == '\\') full.pop_back();
  return w::shell::makeIdList(full);
}

BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE idList, LPSTR path) {
  std::string text;
  if (path) path[0] = '\0';
  if (!path || !w::shell::idListPath(idList, text) || text.empty() || text.size() >= MAX_PATH) return FALSE;
  std::memcpy(path, text.c_str(), text.size() + 1);
  return TRUE;
}

namespace {

// The desktop folder: one static object whose reference count never ends
// it.
class DesktopFolder final : public IShellFolder {
 public:
  HRESULT QueryInterface(const GUID&, void** object) override {
    if (!object) return E_POINTER;
    *object = this;
    return S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT ParseDisplayName(HWND, LPBC, LPWSTR displayName, ULONG* eaten, PIDLIST_RELATIVE* idList,
                           ULONG* attributes) override {
    if (idList) *idList = nullptr;
    if (!displayName || !idList) return E_INVALIDARG;
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, displayName, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return E_INVALIDARG;
    std::string text(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, displayName, -1, text.data(), bytes, nullptr, nullptr);
    text.resize(static_cast<size_t>(bytes - 1));
    std::string full;
    if (text.empty() || !w::fullWindowsPath(text, full)) return E_INVALIDARG;
    while (full.size() > 3 && full.back() == '\\') full.pop_back();
    const DWORD attrs = GetFileAttributesA(full.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      return HRESULT_FROM_WIN32_CODE(error == 0 ? ERROR_FILE_NOT_FOUND : error);
    }
    *idList = w::shell::makeIdList(full);
    if (!*idList) return E_OUTOFMEMORY;
    if (eaten) {
      ULONG n = 0;
      while (displayName[n]) ++n;
      *eaten = n;
    }
    if (attributes) {
      ULONG have = SFGAO_FILESYSTEM | ((attrs & FILE_ATTRIBUTE_DIRECTORY) ? SFGAO_FOLDER : 0u);
      *attributes &= have;
    }
    return S_OK;
  }

 private:
  static HRESULT HRESULT_FROM_WIN32_CODE(DWORD code) { return static_cast<HRESULT>((code & 0xFFFFu) | 0x80070000u); }
};

DesktopFolder g_desktop;

}  // namespace

HRESULT SHGetDesktopFolder(IShellFolder** folder) {
  if (!folder) return E_POINTER;
  *folder = &g_desktop;
  return S_OK;
}
