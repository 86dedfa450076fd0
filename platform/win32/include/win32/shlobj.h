// The shell as the program uses it: folder browsing, item id lists, the
// desktop folder's name parsing, and file information (display names and
// the small system image list).
//
// Choices made here:
// - The name space is the drive map: its root holds the mapped drives, and
//   every item is a folder or file on one of them. An item id list holds
//   one item: the full Windows path ("E:\clips"); the desktop (the root of
//   every drive) is the empty list.
// - Id lists handed out (SHBrowseForFolderA, ParseDisplayName) are freed
//   with CoTaskMemFree or ILFree.
// - SHBrowseForFolderA shows a "#32770" dialog with the title, a status
//   line (BIF_STATUSTEXT) and a list of folders: the drives at the top,
//   then the folders of the chosen one; double click or Enter opens a
//   folder, Backspace goes up. Only folders are offered (files never), so
//   BIF_RETURNONLYFSDIRS always holds.
// - The system image list: SHGetFileInfoA with SHGFI_SYSICONINDEX returns
//   the same image list for every call (never to be destroyed by the
//   caller), with one image per kind of item: folder, file, and each drive
//   type.
#pragma once

#include "win32/types.h"
#include "win32/user.h"

#include "win32/commctrl.h"

// ---- item id lists ---------------------------------------------------------------

#pragma pack(push, 1)
struct SHITEMID {
  USHORT cb;      // size of this item including cb; 0 ends the list
  BYTE abID[1];
};
struct ITEMIDLIST {
  SHITEMID mkid;
};
#pragma pack(pop)
using LPSHITEMID = SHITEMID*;
using LPCSHITEMID = const SHITEMID*;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
using PIDLIST_RELATIVE = ITEMIDLIST*;
using PCUIDLIST_RELATIVE = const ITEMIDLIST*;

// The Windows path of a file-system item into `path` (MAX_PATH bytes);
// FALSE (and an empty path) for an item that is not a folder or file of a
// drive (the desktop), or a null list.
BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE idList, LPSTR path);
inline BOOL SHGetPathFromIDList(PCIDLIST_ABSOLUTE idList, LPSTR path) { return SHGetPathFromIDListA(idList, path); }
// An id list for a Windows path (the item need not exist); null on a path
// that is not on a mapped drive. Free it with ILFree.
PIDLIST_ABSOLUTE ILCreateFromPathA(LPCSTR path);
inline PIDLIST_ABSOLUTE ILCreateFromPath(LPCSTR path) { return ILCreateFromPathA(path); }
void ILFree(PIDLIST_RELATIVE idList);
// Memory blocks handed out by the shell (and the COM task allocator).
LPVOID CoTaskMemAlloc(SIZE_T bytes);
void CoTaskMemFree(LPVOID block);

// ---- the desktop folder ----------------------------------------------------------------

using LPBC = void*;  // bind context: not used (pass null)
constexpr ULONG SFGAO_FOLDER = 0x20000000u;
constexpr ULONG SFGAO_FILESYSTEM = 0x40000000u;

// The root folder of the name space. Only the calls the program makes are
// offered: reference counting and parsing a display name into an id list.
struct IShellFolder {
  virtual HRESULT QueryInterface(const GUID& riid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // A path ("E:\clips", either slash, a trailing backslash allowed) into an
  // id list (free with CoTaskMemFree). E_INVALIDARG for null arguments,
  // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND) when no
  // such folder or file exists. `attributes` (in: the ones asked for) gets
  // SFGAO_FOLDER and SFGAO_FILESYSTEM as they apply.
  virtual HRESULT ParseDisplayName(HWND owner, LPBC bindContext, LPWSTR displayName, ULONG* eaten,
                                   PIDLIST_RELATIVE* idList, ULONG* attributes) = 0;
};
using LPSHELLFOLDER = IShellFolder*;

HRESULT SHGetDesktopFolder(IShellFolder** folder);

// ---- folder browsing ----------------------------------------------------------------------

using BFFCALLBACK = int (*)(HWND window, UINT message, LPARAM lParam, LPARAM data);

struct BROWSEINFOA {
  HWND hwndOwner;
  PCIDLIST_ABSOLUTE pidlRoot;  // null: every drive
  LPSTR pszDisplayName;        // out: display name of the chosen folder (MAX_PATH)
  LPCSTR lpszTitle;            // text above the list
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;               // passed to the callback
  int iImage;                  // out: system image index of the chosen folder
};
using BROWSEINFO = BROWSEINFOA;
using LPBROWSEINFOA = BROWSEINFOA*;
using LPBROWSEINFO = BROWSEINFOA*;

constexpr UINT BIF_RETURNONLYFSDIRS = 0x00000001u;
constexpr UINT BIF_DONTGOBELOWDOMAIN = 0x00000002u;
constexpr UINT BIF_STATUSTEXT = 0x00000004u;
constexpr UINT BIF_RETURNFSANCESTORS = 0x00000008u;
constexpr UINT BIF_EDITBOX = 0x00000010u;
constexpr UINT BIF_VALIDATE = 0x00000020u;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x00000040u;
constexpr UINT BIF_USENEWUI = BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
constexpr UINT BIF_NONEWFOLDERBUTTON = 0x00000200u;
constexpr UINT BIF_BROWSEFORCOMPUTER = 0x00001000u;
constexpr UINT BIF_BROWSEFORPRINTER = 0x00002000u;
constexpr UINT BIF_BROWSEINCLUDEFILES = 0x00004000u;

// Callback messages (lParam as noted).
constexpr UINT BFFM_INITIALIZED = 1;      // lParam 0
constexpr UINT BFFM_SELCHANGED = 2;       // lParam: the selected item's id list (valid during the call)
constexpr UINT BFFM_VALIDATEFAILEDA = 3;
// Messages the callback sends to the browse dialog.
constexpr UINT BFFM_SETSTATUSTEXTA = WM_USER + 100;  // lParam: text
constexpr UINT BFFM_ENABLEOK = WM_USER + 101;        // lParam: enable
constexpr UINT BFFM_SETSELECTIONA = WM_USER + 102;   // wParam TRUE: lParam is a path text; FALSE: an id list
constexpr UINT BFFM_SETSTATUSTEXT = BFFM_SETSTATUSTEXTA;
constexpr UINT BFFM_SETSELECTION = BFFM_SETSELECTIONA;

// The chosen folder's id list (free with CoTaskMemFree or ILFree), or null
// when the user cancelled.
PIDLIST_ABSOLUTE SHBrowseForFolderA(LPBROWSEINFOA info);
inline PIDLIST_ABSOLUTE SHBrowseForFolder(LPBROWSEINFOA info) { return SHBrowseForFolderA(info); }

// ---- file information -------------------------------------------------------------------------

struct SHFILEINFOA {
  HICON hIcon;
  int iIcon;
  DWORD dwAttributes;
  CHAR szDisplayName[MAX_PATH];
  CHAR szTypeName[80];
};
using SHFILEINFO = SHFILEINFOA;

constexpr UINT SHGFI_LARGEICON = 0x00000000u;
constexpr UINT SHGFI_SMALLICON = 0x00000001u;
constexpr UINT SHGFI_OPENICON = 0x00000002u;
constexpr UINT SHGFI_SHELLICONSIZE = 0x00000004u;
constexpr UINT SHGFI_PIDL = 0x00000008u;
constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x00000010u;
constexpr UINT SHGFI_ICON = 0x00000100u;
constexpr UINT SHGFI_DISPLAYNAME = 0x00000200u;
constexpr UINT SHGFI_TYPENAME = 0x00000400u;
constexpr UINT SHGFI_ATTRIBUTES = 0x00000800u;
constexpr UINT SHGFI_ICONLOCATION = 0x00001000u;
constexpr UINT SHGFI_EXETYPE = 0x00002000u;
constexpr UINT SHGFI_SYSICONINDEX = 0x00004000u;

// Information about a Windows path (a drive root "E:\" too). Without
// SHGFI_USEFILEATTRIBUTES the item must exist (else 0). With
// SHGFI_SYSICONINDEX the result is the system image list's handle (as
// DWORD_PTR; an HIMAGELIST of the common controls when they are present)
// and iIcon its index; otherwise nonzero on success. Display names:
// "<label> (E:)" for a drive with a label, else "Local Disk (E:)",
// "Removable Disk (E:)", "CD Drive (E:)", "Network Drive (E:)",
// "RAM Disk (E:)"; the plain name for a folder or file.
DWORD_PTR SHGetFileInfoA(LPCSTR path, DWORD fileAttributes, SHFILEINFOA* info, UINT infoSize, UINT flags);
inline DWORD_PTR SHGetFileInfo(LPCSTR path, DWORD fileAttributes, SHFILEINFOA* info, UINT infoSize, UINT flags) {
  return SHGetFileInfoA(path, fileAttributes, info, infoSize, flags);
}

// Indexes of the system image list's images.
namespace vistrel::win32 {
enum SystemImage : int {
  kImageFolder = 0,
  kImageFile = 1,
  kImageFixedDrive = 2,
  kImageRemovableDrive = 3,
  kImageCdDrive = 4,
  kImageNetworkDrive = 5,
  kImageRamDrive = 6,
  kImageFolderOpen = 7,
};
}  // namespace vistrel::win32
