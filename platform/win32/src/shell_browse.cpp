// Folder browsing: a "#32770" dialog with the caller's title, a status
// line, the folder being looked at and a list of what it holds (the drives
// at the top level). A click selects a folder, a double click or Enter
// opens it, Backspace (or the ".." row) goes up; OK (or Enter) returns the
// selected folder, else the one being looked at.
#include <algorithm>
#include <string>
#include <vector>

#include "commdlg_file_rules.h"
#include "commdlg_internal.h"
#include "shell_internal.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/files.h"
#include "win32/paths.h"
#include "win32/shlobj.h"

namespace w = vistrel::win32;
namespace cd = vistrel::win32::commdlg;

namespace {

constexpr int kTitle = 0x3742;
constexpr int kStatus = 0x3743;
constexpr int kFolder = 0x3744;
constexpr int kList = 0x3741;
constexpr char kUpRow[] = "..";

struct Browser {
  BROWSEINFOA* info = nullptr;
  std::string root;                // "" = every drive
  std::string folder;              // being looked at; "" = the drives
  std::vector<std::string> paths;  // full path of each list row ("" for the up row)
  std::string selection;
  HWND dialog = nullptr;
};

bool isFolder(const std::string& path) {
  const DWORD attrs = GetFileAttributesA(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool withinRoot(const Browser& b, const std::string& path) {
  if (b.root.empty()) return true;
  if (path.size() < b.root.size()) return false;
  if (!cd::equalNoCase(path.substr(0, b.root.size()), b.root)) return false;
  return path.size() == b.root.size() || b.root.back() == '\\' || path[b.root.size()] == '\\';
}

void callback(Browser& b, UINT message, LPARAM lParam) {
  if (b.info->lpfn) b.info->lpfn(b.dialog, message, lParam, b.info->lParam);
}

void select(Browser& b, const std::string& path) {
  if (cd::equalNoCase(path, b.selection) && !b.selection.empty()) return;
  b.selection = path;
  EnableWindow(GetDlgItem(b.dialog, IDOK), !path.empty());
  PIDLIST_ABSOLUTE list = w::shell::makeIdList(path);
  callback(b, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(list));
  CoTaskMemFree(list);
}

void show(Browser& b, const std::string& folder) {
  HWND list = GetDlgItem(b.dialog, kList);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  b.paths.clear();
  b.folder = folder;
  auto add = [&](const std::string& label, const std::string& path) {
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
    b.paths.push_back(path);
  };
  if (folder.empty()) {
    for (const auto& drive : w::drives())
      add(w::shell::driveDisplayName(drive.letter), std::string(1, drive.letter) + ":\\");
    SetDlgItemTextA(b.dialog, kFolder, "My Computer");
  } else {
    if (b.root.empty() || !cd::equalNoCase(folder, b.root)) add(kUpRow, "");
    std::vector<cd::FolderEntry> entries;
    cd::listFolder(folder, {"*"}, false, entries);
    for (const auto& e : entries)
      if (e.folder) add(e.name, cd::joinPath(folder, e.name));
    SetDlgItemTextA(b.dialog, kFolder, folder.c_str());
  }
  select(b, folder);
}

std::string upOf(const Browser& b) {
  if (b.folder.empty()) return {};
  if (!b.root.empty() && cd::equalNoCase(b.folder, b.root)) return b.folder;
  const std::string parent = cd::parentFolder(b.folder);
  return cd::equalNoCase(parent, b.folder) ? std::string() : parent;
}

void open(Browser& b, int row) {
  if (row < 0 || static_cast<size_t>(row) >= b.paths.size()) return;
  const std::string path = b.paths[static_cast<size_t>(row)];
  show(b, path.empty() ? upOf(b) : path);
}

// Makes `path` the folder looked at (and selected); false when it is no
// folder inside the root.
bool goTo(Browser& b, const std::string& path) {
  std::string full;
  if (path.empty() || !w::fullWindowsPath(path, full)) return false;
  while (full.size() > 3 && full.back() == '\\') full.pop_back();
  if (!isFolder(full) || !withinRoot(b, full)) return false;
  show(b, full);
  return true;
}

INT_PTR browseProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* b = reinterpret_cast<Browser*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (message == WM_INITDIALOG) {
    b = reinterpret_cast<Browser*>(lParam);
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    b->dialog = dialog;
    SetDlgItemTextA(dialog, kTitle, b->info->lpszTitle ? b->info->lpszTitle : "");
    if (!(b->info->ulFlags & BIF_STATUSTEXT)) ShowWindow(GetDlgItem(dialog, kStatus), SW_HIDE);
    show(*b, b->root);
    callback(*b, BFFM_INITIALIZED, 0);
    SetFocus(GetDlgItem(dialog, kList));
    return FALSE;
  }
  if (!b) return FALSE;
  auto answer = [&](LRESULT value) {
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, value);
    return TRUE;
  };
  switch (message) {
    case BFFM_SETSTATUSTEXTA:
      SetDlgItemTextA(dialog, kStatus, lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
      return answer(0);
    case BFFM_ENABLEOK:
      EnableWindow(GetDlgItem(dialog, IDOK), lParam != 0);
      return answer(0);
    case BFFM_SETSELECTIONA: {
      std::string path;
      if (wParam) {
        path = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      } else if (!w::shell::idListPath(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path)) {
        return answer(FALSE);
      }
      return answer(goTo(*b, path) ? TRUE : FALSE);
    }
    case WM_VKEYTOITEM:
      // Backspace in the list goes up; other keys keep the list's handling.
      if (LOWORD(wParam) == VK_BACK) {
        show(*b, upOf(*b));
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, -2);
        return -2;
      }
      return -1;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      HWND list = GetDlgItem(dialog, kList);
      const int row = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
      if (id == kList && code == LBN_SELCHANGE) {
        if (row >= 0 && static_cast<size_t>(row) < b->paths.size()) {
          const std::string& path = b->paths[static_cast<size_t>(row)];
          select(*b, path.empty() ? b->folder : path);
        }
      } else if (id == kList && code == LBN_DBLCLK) {
        open(*b, row);
      } else if (id == IDOK && code == BN_CLICKED) {
        if (!b->selection.empty()) EndDialog(dialog, IDOK);
      } else if (id == IDCANCEL && code == BN_CLICKED) {
        EndDialog(dialog, IDCANCEL);
      } else {
        return FALSE;
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

w::DialogTemplate browseTemplate() {
  w::DialogTemplate t;
  t.caption = "Browse for Folder";
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  t.cx = 200;
  t.cy = 200;
  cd::addControl(t, "STATIC", kTitle, "", 7, 6, 186, 18, SS_LEFT | SS_NOPREFIX);
  cd::addControl(t, "STATIC", kStatus, "", 7, 26, 186, 8, SS_LEFT | SS_NOPREFIX);
  cd::addControl(t, "STATIC", kFolder, "", 7, 38, 186, 8, SS_LEFT | SS_NOPREFIX);
  cd::addControl(t, "LISTBOX", kList, "", 7, 50, 186, 124,
                 LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_WANTKEYBOARDINPUT | WS_VSCROLL | WS_BORDER | WS_TABSTOP);
  cd::addControl(t, "BUTTON", IDOK, "OK", 84, 180, 52, 14, BS_DEFPUSHBUTTON | WS_TABSTOP);
  cd::addControl(t, "BUTTON", IDCANCEL, "Cancel", 141, 180, 52, 14, BS_PUSHBUTTON | WS_TABSTOP);
  return t;
}

}  // namespace

PIDLIST_ABSOLUTE SHBrowseForFolderA(LPBROWSEINFOA info) {
  if (!info) return nullptr;
  Browser b;
  b.info = info;
  if (info->pidlRoot && !w::shell::idListPath(info->pidlRoot, b.root)) return nullptr;
  if (!b.root.empty() && !isFolder(b.root)) return nullptr;
  const INT_PTR result =
      w::dialogBox(browseTemplate(), nullptr, info->hwndOwner, browseProc, reinterpret_cast<LPARAM>(&b));
  if (result != IDOK || b.selection.empty()) return nullptr;
  if (info->pszDisplayName) {
    std::string name;
    if (b.selection.size() <= 3) {
      name = w::shell::driveDisplayName(b.selection[0]);
    } else {
      name = b.selection.substr(b.selection.find_last_of('\\') + 1);
    }
    const size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
    name.copy(info->pszDisplayName, n);
    info->pszDisplayName[n] = '\0';
  }
  info->iImage = b.selection.size() <= 3 ? w::kImageFixedDrive : w::kImageFolder;
  return w::shell::makeIdList(b.selection);
}
