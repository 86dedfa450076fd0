// The file open and save dialogs: an explorer-like "#32770" dialog over the
// drive map (look-in combo, Up button, file list, name box, type combo),
// with the caller's hook and child template.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commdlg_file_rules.h"
#include "commdlg_internal.h"
#include "shell_internal.h"
#include "win32/commctrl.h"
#include "win32/commdlg.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/files.h"
#include "win32/paths.h"
#include "win32/shlobj.h"

namespace w = vistrel::win32;
namespace cd = vistrel::win32::commdlg;

namespace {

// Runs the modal open and save dialogs from one procedure. runFileDialog checks the caller's
// structure, copies its settings into a FileDialog on its stack and passes a pointer to it through
// WM_INITDIALOG, where it is kept in DWLP_USER for later messages. User actions then lead either
// to navigate, which lists a folder and refreshes the controls, or to accept, which turns the
// typed text into a folder change, a pattern or a finished path. Hook notifications go out through
// notify, and the CDM_ requests a hook sends come back into the same procedure. GetFileTitleA
// stands apart and only parses a string.
constexpr char kDefViewClass[] = "SHELLDLL_DefView";
constexpr int kNameBox = cmb13;
constexpr int kTypeBox = cmb1;
constexpr int kLookIn = cmb2;
constexpr int kUpButton = FILE_UP_BUTTON_ID;

// The state of one running dialog. It must outlive the window, because the window holds only a raw
// pointer to it.
struct FileDialog {
  // This is the caller's own structure, and it is changed while the dialog runs: Flags,
  // nFilterIndex and the result buffers are written in place, so a hook that looks at it sees the
  // current values.
  OPENFILENAMEA* ofn = nullptr;
  bool save = false;
  std::vector<cd::FilterEntry> filters;
  size_t filterIndex = 0;                  // 0-based into filters
  std::vector<std::string> typedPatterns;  // a wildcard name the user typed
  std::string defExt;
  bool hasDefExt = false;
  std::string folder;
  // The lParam of a list row is an index into this vector, so the vector and the rows must be
  // replaced together, as navigate does.
  std::vector<cd::FolderEntry> entries;
  // The item data of a look-in entry is an index into this vector, since the labels are display
  // names and cannot be turned back into paths.
  std::vector<std::string> lookInPaths;
  std::string selectedFolder;  // a folder chosen in the list, until a name is typed
  HWND dialog = nullptr;
  HWND child = nullptr;
  HWND list = nullptr;
  // True while setName changes the name box, so that the resulting EN_CHANGE is not taken for
  // typing.
  bool settingName = false;
  // Holds back CDN_FOLDERCHANGE during the first navigation, which happens before the child dialog
  // exists.
  bool initDone = false;
  // The code that runFileDialog publishes as the extended error once the dialog has ended without
  // success.
  DWORD error = 0;
  std::string title;
};

FileDialog* stateOf(HWND dialog) { return reinterpret_cast<FileDialog*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

std::string windowText(HWND window) {
  // The buffer has one character more than the reported length for the terminator, and the string
  // is then cut to what was really copied.
  const int length = GetWindowTextLengthA(window);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  const int got = GetWindowTextA(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(got < 0 ? 0 : got));
  return text;
}

// INVALID_FILE_ATTRIBUTES has all its bits set, so without the first test a missing path would
// pass as a folder. A missing path is neither a folder nor a file, which is why accept asks
// isFolder and isFile separately.
bool isFolder(const std::string& path) {
  const DWORD attrs = GetFileAttributesA(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool isFile(const std::string& path) {
  const DWORD attrs = GetFileAttributesA(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

// A typed wildcard takes precedence over the chosen type until another type is picked. The index
// is valid because parseFilter returns at least one entry and both places that set filterIndex
// check its range.
const std::vector<std::string>& currentPatterns(const FileDialog& d) {
  return d.typedPatterns.empty() ? d.filters[d.filterIndex].patterns : d.typedPatterns;
}

// Copies a text answer of a CDM_ request: what fits, terminated; the result
// is the size the whole text needs.
LRESULT copyAnswer(const std::string& text, WPARAM size, LPARAM buffer) {
  // The size counts the terminator. With "a.txt" and a size of 4 the buffer receives "a.t" and a
  // null, and the answer is still 6, so a caller can ask again with enough room. A null buffer or
  // a size of 0 only asks for the length.
  if (buffer && size > 0) {
    const size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(reinterpret_cast<char*>(buffer), text.data(), n);
    reinterpret_cast<char*>(buffer)[n] = '\0';
  }
  return static_cast<LRESULT>(text.size() + 1);
}

// Sends a CDN_ notification to the hook's child dialog; the answer is the
// child's DWLP_MSGRESULT (or the direct result).
LRESULT notify(FileDialog& d, UINT code) {
  if (!d.child || !IsWindow(d.child)) return 0;
  OFNOTIFYA n{};
  n.hdr.hwndFrom = d.dialog;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lpOFN = d.ofn;
  // Clears the slot first, so that an answer left from an earlier message is not read as the
  // answer to this one.
  SetWindowLongPtrA(d.child, DWLP_MSGRESULT, 0);
  const LRESULT direct = SendMessageA(d.child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
  // The handler may have destroyed its own window, and then there is no slot left to read.
  if (!IsWindow(d.child)) return direct;
  const LRESULT stored = GetWindowLongPtrA(d.child, DWLP_MSGRESULT);
  return stored != 0 ? stored : direct;
}

int messageBox(FileDialog& d, const std::string& text, UINT type) {
  return MessageBoxA(d.dialog, text.c_str(), d.title.c_str(), type);
}

void setName(FileDialog& d, const std::string& text) {
  // The edit control sends EN_CHANGE before SetDlgItemTextA returns, so the flag has to be up
  // around the call and only there.
  d.settingName = true;
  SetDlgItemTextA(d.dialog, kNameBox, text.c_str());
  d.settingName = false;
}

// Rebuilds the combo as the list of drives, with the path to the current folder unfolded below its
// own drive. The entry equal to d.folder becomes the selection.
void fillLookIn(FileDialog& d) {
  HWND box = GetDlgItem(d.dialog, kLookIn);
  SendMessageA(box, CB_RESETCONTENT, 0, 0);
  d.lookInPaths.clear();
  // Stays -1 when no entry equals the folder, and CB_SETCURSEL then leaves the combo without a
  // selection.
  int current = -1;
  const std::vector<std::string> chain = cd::folderChain(d.folder);
  for (const auto& drive : w::drives()) {
    const std::string root = std::string(1, drive.letter) + ":\\";
    const bool here = !chain.empty() && cd::equalNoCase(chain.front(), root);
    auto add = [&](const std::string& label, const std::string& path) {
      const LRESULT index = SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
      if (index < 0) return;
      // The size before the push is the index that the path is about to get, so the item data and
      // the vector stay in step. An entry the combo refused returns earlier and adds no path.
      SendMessageA(box, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(d.lookInPaths.size()));
      d.lookInPaths.push_back(path);
      if (cd::equalNoCase(path, d.folder)) current = static_cast<int>(index);
    };
    add(w::shell::driveDisplayName(drive.letter), root);
    if (here) {
      // Starts at 1 because the root at index 0 was just added under its display name. For
      // C:\Docs\Work the labels are "Docs" with two spaces before it and "Work" with four.
      for (size_t i = 1; i < chain.size(); ++i) {
        const std::string& path = chain[i];
        const size_t slash = path.find_last_of('\\');
        add(std::string(2 * i, ' ') + path.substr(slash + 1), path);
      }
    }
  }
  // Setting the selection by message sends no CBN_SELCHANGE, so this does not start another
  // navigation.
  SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(current), 0);
}

void fillList(FileDialog& d) {
  SendMessageA(d.list, LVM_DELETEALLITEMS, 0, 0);
  for (size_t i = 0; i < d.entries.size(); ++i) {
    const auto& e = d.entries[i];
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
    item.iItem = static_cast<int>(i);
    item.pszText = const_cast<char*>(e.name.c_str());
    // Ties the row to its entry; entryOfRow reads this value back instead of relying on the row
    // number.
    item.lParam = static_cast<LPARAM>(i);
    item.iImage = e.folder ? w::kImageFolder : w::kImageFile;
    const LRESULT row = SendMessageA(d.list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    if (row < 0) continue;
    std::string size;
    // Rounds up to whole kilobytes: 1 byte shows as 1 KB, 1024 as 1 KB, 1025 as 2 KB and an empty
    // file as 0 KB. Folders keep an empty size column.
    if (!e.folder) size = std::to_string((e.size + 1023) / 1024) + " KB";
    LVITEMA sub{};
    sub.iSubItem = 1;
    sub.pszText = const_cast<char*>(size.c_str());
    SendMessageA(d.list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
  }
}

// Shows `folder`; false (and a message) when it cannot be listed.
bool navigate(FileDialog& d, const std::string& folder, bool quiet = false) {
  // The listing goes into a local vector first, so a folder that cannot be read leaves the current
  // folder, its entries and the controls as they were.
  std::vector<cd::FolderEntry> entries;
  const bool showHidden = (d.ofn->Flags & OFN_FORCESHOWHIDDEN) != 0;
  if (!cd::listFolder(folder, currentPatterns(d), showHidden, entries)) {
    if (!quiet) messageBox(d, folder + " is not accessible.\n\nThe device is not ready.", MB_OK | MB_ICONSTOP);
    return false;
  }
  // Must be worked out before d.folder is overwritten. It is false for a relist, so a new pattern
  // does not tell the hook that the folder changed.
  const bool changed = !cd::equalNoCase(folder, d.folder);
  d.folder = folder;
  d.entries = std::move(entries);
  d.selectedFolder.clear();
  fillList(d);
  fillLookIn(d);
  EnableWindow(GetDlgItem(d.dialog, kUpButton), !cd::equalNoCase(cd::parentFolder(folder), folder));
  if (changed && d.initDone) notify(d, CDN_FOLDERCHANGE);
  return true;
}

void relist(FileDialog& d) { navigate(d, d.folder, true); }

int selectedRow(const FileDialog& d) {
  // Starting from -1 makes the search include the first row. The answer is -1 when nothing is
  // selected, which entryOfRow turns into a null pointer.
  return static_cast<int>(SendMessageA(d.list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// The pointer leads into d.entries and dies with the next successful navigate, so callers use it
// at once or copy the entry.
const cd::FolderEntry* entryOfRow(const FileDialog& d, int row) {
  if (row < 0) return nullptr;
  LVITEMA item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (!SendMessageA(d.list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
  const size_t index = static_cast<size_t>(item.lParam);
  return index < d.entries.size() ? &d.entries[index] : nullptr;
}

void onSelection(FileDialog& d, int row) {
  const cd::FolderEntry* e = entryOfRow(d, row);
  if (!e) return;
  // A selected folder is only remembered and the name box keeps its text; a selected file replaces
  // the text and drops the remembered folder. The state is updated before the hook is told, so a
  // CDM_GETFILEPATH sent from its handler gets the new selection.
  if (e->folder) {
    d.selectedFolder = cd::joinPath(d.folder, e->name);
  } else {
    d.selectedFolder.clear();
    setName(d, e->name);
  }
  notify(d, CDN_SELCHANGE);
}

std::string currentFilePath(const FileDialog& d) {
  // A folder selected in the list comes before the text in the name box, which may still hold an
  // earlier name.
  if (!d.selectedFolder.empty()) return d.selectedFolder;
  const std::string text = windowText(GetDlgItem(d.dialog, kNameBox));
  if (text.empty()) return {};
  std::string full;
  if (cd::resolveTypedName(d.folder, text, full)) return full;
  // Text that does not resolve is still answered as a plain join: with "*.txt" in C:\Docs the hook
  // gets C:\Docs\*.txt.
  return cd::joinPath(d.folder, text);
}

void accept(FileDialog& d);

// Opens what a double click hit: a folder is entered, while a file goes through the name box and
// accept, so it meets the same checks as a typed name.
void openEntry(FileDialog& d, const cd::FolderEntry& e) {
  if (e.folder) {
    navigate(d, cd::joinPath(d.folder, e.name));
  } else {
    setName(d, e.name);
    accept(d);
  }
}

// Decides what the OK button means. The tests run from folder row to empty text, wildcard, invalid
// name, folder and finally file, and each of the earlier cases returns with the dialog still open.
// Only a path that passes the checks for the caller's flags is written to the result.
void accept(FileDialog& d) {
  // Enter in the file list on a folder opens it.
  if (GetFocus() == d.list) {
    const cd::FolderEntry* e = entryOfRow(d, selectedRow(d));
    if (e && e->folder) {
      navigate(d, cd::joinPath(d.folder, e->name));
      return;
    }
  }
  std::string text = windowText(GetDlgItem(d.dialog, kNameBox));
  const size_t first = text.find_first_not_of(" \t");
  text = first == std::string::npos ? std::string() : text.substr(first);
  if (text.empty()) {
    if (!d.selectedFolder.empty()) navigate(d, d.selectedFolder);
    return;
  }
  // A wildcard acts as a filter on the current folder and does not end the dialog. "*.txt;*.log"
  // becomes two patterns, and empty pieces between semicolons are dropped.
  if (cd::hasWildcards(text) && !cd::hasBadNameCharacters(text)) {
    d.typedPatterns.clear();
    size_t start = 0;
    while (start <= text.size()) {
      size_t semi = text.find(';', start);
      if (semi == std::string::npos) semi = text.size();
      std::string one = text.substr(start, semi - start);
      if (!one.empty()) d.typedPatterns.push_back(one);
      // At the last piece semi equals the text size, so start passes the end and the loop stops.
      start = semi + 1;
    }
    relist(d);
    return;
  }
  std::string full;
  if (!cd::resolveTypedName(d.folder, text, full)) {
    messageBox(d, cd::invalidNameText(text), MB_OK | MB_ICONWARNING);
    return;
  }
  if (isFolder(full)) {
    // The name is emptied only after a successful change; after a failure the user can still
    // correct the text.
    if (navigate(d, full)) setName(d, "");
    return;
  }
  // The extension is added before the existence checks, so those checks, the overwrite question
  // and the result all speak of the same final name.
  full = cd::applyDefaultExtension(full, d.hasDefExt ? d.defExt.c_str() : nullptr, currentPatterns(d));
  const DWORD flags = d.ofn->Flags;
  const std::string parent = cd::parentFolder(full);
  // OFN_FILEMUSTEXIST alone also brings the path check, so a missing folder is reported as such
  // and not as a missing file.
  if (!isFolder(parent) && ((flags & OFN_PATHMUSTEXIST) || (flags & OFN_FILEMUSTEXIST))) {
    messageBox(d, cd::pathNotFoundText(full), MB_OK | MB_ICONWARNING);
    return;
  }
  const bool exists = isFile(full);
  if ((flags & OFN_FILEMUSTEXIST) && !exists) {
    messageBox(d, cd::fileNotFoundText(full), MB_OK | MB_ICONWARNING);
    return;
  }
  if (d.save && (flags & OFN_OVERWRITEPROMPT) && exists) {
    if (messageBox(d, cd::overwriteQuestion(full), MB_YESNO | MB_ICONWARNING) != IDYES) return;
  }
  // The box counts only where it is shown, which is the open dialog without OFN_HIDEREADONLY. In
  // other cases the caller's OFN_READONLY bit is left alone.
  if (!d.save && !(flags & OFN_HIDEREADONLY)) {
    if (IsDlgButtonChecked(d.dialog, chx1) == BST_CHECKED)
      d.ofn->Flags |= OFN_READONLY;
    else
      d.ofn->Flags &= ~OFN_READONLY;
  }
  // The structure counts filters from 1, the vector from 0. The result is filled in before
  // CDN_FILEOK is sent, so the hook can inspect the final path in lpstrFile.
  const DWORD error = cd::fillResult(*d.ofn, full, static_cast<DWORD>(d.filterIndex + 1));
  if (error) {
    d.error = error;
    EndDialog(d.dialog, IDABORT);
    return;
  }
  // Any answer but 0 means the hook refused the file, and the dialog stays open for another
  // choice.
  if (notify(d, CDN_FILEOK) != 0) return;
  EndDialog(d.dialog, IDOK);
}

// The dialog procedure of a child template given without a hook.
INT_PTR plainChildProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

// Makes the caller's child dialog (template or empty), places its controls
// below the standard ones and grows the dialog to hold both.
bool createChild(FileDialog& d) {
  const DWORD flags = d.ofn->Flags;
  // Without a hook or a template there is nothing to create, which counts as success.
  if (!(flags & (OFN_ENABLEHOOK | OFN_ENABLETEMPLATE))) return true;
  DLGPROC proc =
      (flags & OFN_ENABLEHOOK) && d.ofn->lpfnHook ? reinterpret_cast<DLGPROC>(d.ofn->lpfnHook) : plainChildProc;
  if ((flags & OFN_ENABLEHOOK) && !d.ofn->lpfnHook) {
    d.error = CDERR_NOHOOK;
    return false;
  }
  // Passing the caller's structure as the parameter gives the hook its OPENFILENAMEA in the lParam
  // of WM_INITDIALOG.
  const LPARAM param = reinterpret_cast<LPARAM>(d.ofn);
  if (flags & OFN_ENABLETEMPLATE) {
    if (!d.ofn->lpTemplateName) {
      d.error = CDERR_NOTEMPLATE;
      return false;
    }
    d.child = CreateDialogParamA(d.ofn->hInstance, d.ofn->lpTemplateName, d.dialog, proc, param);
    if (!d.child) {
      d.error = CDERR_FINDRESFAILURE;
      return false;
    }
  } else {
    // A hook without a template still needs a window to receive notifications, so an empty child
    // is made for it.
    w::DialogTemplate empty;
    empty.style = WS_CHILD | DS_CONTROL | WS_CLIPSIBLINGS;
    d.child = w::createDialog(empty, nullptr, d.dialog, proc, param);
    if (!d.child) {
      d.error = CDERR_DIALOGFAILURE;
      return false;
    }
  }
  // A template made without WS_CHILD still becomes the dialog's child.
  const LONG_PTR style = GetWindowLongPtrA(d.child, GWL_STYLE);
  // The style bit is changed before SetParent, which does not change WS_CHILD or WS_POPUP itself.
  // The caption goes too, so the child shows no title bar inside the dialog.
  if (!(style & WS_CHILD)) {
    SetWindowLongPtrA(d.child, GWL_STYLE, (style & ~static_cast<LONG_PTR>(WS_POPUP | WS_CAPTION)) | WS_CHILD);
    SetParent(d.child, d.dialog);
  }
  RECT standard{}, extra{};
  GetClientRect(d.dialog, &standard);
  GetClientRect(d.child, &extra);
  // The child's own controls go below the standard ones.
  for (HWND c = GetWindow(d.child, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT r{};
    GetWindowRect(c, &r);
    POINT p{r.left, r.top};
    ScreenToClient(d.child, &p);
    // Moves the control down by the height of the standard area: with a client height of 300, a
    // control at y 10 goes to y 310. SWP_NOZORDER keeps the sibling order that the loop is
    // walking.
    SetWindowPos(c, nullptr, p.x, p.y + standard.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The wider of the two areas sets the width, while the heights add up because the areas are
  // stacked. This is a client size, which AdjustWindowRectEx then turns into the outer size that
  // SetWindowPos expects.
  const int width = std::max(standard.right, extra.right);
  const int height = standard.bottom + extra.bottom;
  RECT frame{0, 0, width, height};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(d.dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrA(d.dialog, GWL_EXSTYLE)));
  SetWindowPos(d.dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The child spans the whole client area, starting at 0, 0, so it has to lie at the bottom of the
  // z-order or it would cover the standard controls.
  SetWindowPos(d.child, HWND_BOTTOM, 0, 0, width, height, SWP_NOACTIVATE);
  ShowWindow(d.child, SW_SHOWNA);
  SendMessageA(d.child, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
  return true;
}

// Tries the folder part of lpstrFile, then lpstrInitialDir, then the current directory and at last
// C:\. With D:\work\a.txt in lpstrFile the answer is D:\work if that folder exists. A bare name
// such as a.txt says nothing about the folder and is passed over.
std::string initialFolder(const FileDialog& d) {
  const OPENFILENAMEA& ofn = *d.ofn;
  std::string full;
  if (ofn.lpstrFile && ofn.lpstrFile[0]) {
    const std::string given = ofn.lpstrFile;
    if (given.find_first_of("\\/:") != std::string::npos && cd::resolveTypedName(".", given, full)) {
      if (isFolder(full)) return full;
      const std::string parent = cd::parentFolder(full);
      if (isFolder(parent)) return parent;
    }
  }
  if (ofn.lpstrInitialDir && ofn.lpstrInitialDir[0] && w::fullWindowsPath(ofn.lpstrInitialDir, full)) {
    while (full.size() > 3 && full.back() == '\\') full.pop_back();
    if (isFolder(full)) return full;
  }
  char current[MAX_PATH] = "";
  if (GetCurrentDirectoryA(MAX_PATH, current) > 0 && isFolder(current)) return current;
  return "C:\\";
}

// Fills the controls from the caller's settings. The list handle and its columns must be ready
// before navigate at the end, because that call inserts the rows.
void initDialog(FileDialog& d) {
  SetWindowTextA(d.dialog, d.title.c_str());
  // The types.
  HWND types = GetDlgItem(d.dialog, kTypeBox);
  for (const auto& f : d.filters) SendMessageA(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.description.c_str()));
  SendMessageA(types, CB_SETCURSEL, d.filterIndex, 0);
  // The file list and its columns.
  HWND host = GetDlgItem(d.dialog, lst2);
  d.list = GetDlgItem(host, FILE_LIST_VIEW_ID);
  SendMessageA(d.list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
  const DWORD_PTR images = w::shell::systemImageList();
  if (images) SendMessageA(d.list, LVM_SETIMAGELIST, LVSIL_SMALL, static_cast<LPARAM>(images));
  RECT r{};
  GetClientRect(d.list, &r);
  const char* headers[] = {"Name", "Size"};
  // The name column takes the client width less 90 but at least 120: a width of 400 gives 310, a
  // width of 150 gives 120.
  const int widths[] = {std::max<int>(r.right - 90, 120), 70};
  for (int i = 0; i < 2; ++i) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    column.fmt = i == 0 ? LVCFMT_LEFT : LVCFMT_RIGHT;
    column.cx = widths[i];
    column.pszText = const_cast<char*>(headers[i]);
    column.iSubItem = i;
    SendMessageA(d.list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
  // The read-only box of the open dialog.
  HWND readOnly = GetDlgItem(d.dialog, chx1);
  if (d.save || (d.ofn->Flags & OFN_HIDEREADONLY)) {
    ShowWindow(readOnly, SW_HIDE);
  } else {
    CheckDlgButton(d.dialog, chx1, (d.ofn->Flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED);
  }
  // The initial name: the name part of lpstrFile.
  if (d.ofn->lpstrFile && d.ofn->lpstrFile[0]) {
    const std::string given = d.ofn->lpstrFile;
    const size_t slash = given.find_last_of("\\/:");
    const std::string path = slash == std::string::npos ? given : given.substr(slash + 1);
    std::string full;
    // If lpstrFile names an existing folder, the name box stays empty, because initialFolder opens
    // that folder itself. Otherwise C:\Docs\a.txt puts a.txt in the box.
    if (!(slash != std::string::npos && cd::resolveTypedName(".", given, full) && isFolder(full))) setName(d, path);
  }
  std::string start = initialFolder(d);
  if (!navigate(d, start, true) && !navigate(d, "C:\\", true)) navigate(d, start);
}

INT_PTR fileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* d = reinterpret_cast<FileDialog*>(lParam);
    // Messages that arrive before this line find a null pointer in stateOf and are left unhandled.
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    d->dialog = dialog;
    initDialog(*d);
    // The child comes after initDialog, so the standard controls are already filled when the
    // hook's WM_INITDIALOG runs.
    if (!createChild(*d)) {
      EndDialog(dialog, IDABORT);
      return TRUE;
    }
    d->initDone = true;
    // The hook hears that the dialog is ready before it gets the first folder notification, which
    // navigate had held back.
    notify(*d, CDN_INITDONE);
    notify(*d, CDN_FOLDERCHANGE);
    SetFocus(GetDlgItem(dialog, kNameBox));
    SendDlgItemMessageA(dialog, kNameBox, EM_SETSEL, 0, -1);
    // FALSE tells the dialog manager to keep the focus that was just set on the name box.
    return FALSE;
  }
  FileDialog* d = stateOf(dialog);
  if (!d) return FALSE;
  // A dialog procedure returns only whether it handled the message; the value for the sender has
  // to go through DWLP_MSGRESULT.
  auto answer = [&](LRESULT value) {
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, value);
    return TRUE;
  };
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      if (id == IDOK && code == BN_CLICKED) {
        accept(*d);
      } else if (id == IDCANCEL && code == BN_CLICKED) {
        EndDialog(dialog, IDCANCEL);
      } else if (id == kUpButton && code == BN_CLICKED) {
        navigate(*d, cd::parentFolder(d->folder));
      } else if (id == kTypeBox && code == CBN_SELCHANGE) {
        const LRESULT index = SendDlgItemMessageA(dialog, kTypeBox, CB_GETCURSEL, 0, 0);
        if (index >= 0 && static_cast<size_t>(index) < d->filters.size()) {
          d->filterIndex = static_cast<size_t>(index);
          d->typedPatterns.clear();
          // Written before CDN_TYPECHANGE is sent, so the hook already reads the new 1-based index
          // from the structure.
          d->ofn->nFilterIndex = static_cast<DWORD>(index + 1);
          relist(*d);
          notify(*d, CDN_TYPECHANGE);
        }
      } else if (id == kLookIn && code == CBN_SELCHANGE) {
        const LRESULT index = SendDlgItemMessageA(dialog, kLookIn, CB_GETCURSEL, 0, 0);
        const LRESULT data = index >= 0 ? SendDlgItemMessageA(dialog, kLookIn, CB_GETITEMDATA, index, 0) : -1;
        if (data >= 0 && static_cast<size_t>(data) < d->lookInPaths.size()) {
          // This has to be a copy, because navigate rebuilds lookInPaths through fillLookIn and
          // would destroy the string in use.
          const std::string target = d->lookInPaths[static_cast<size_t>(data)];
          // After a failure the combo still shows the refused choice, so it is refilled to select
          // the current folder again.
          if (!navigate(*d, target)) fillLookIn(*d);
        }
      } else if (id == kNameBox && code == EN_CHANGE && !d->settingName) {
        d->selectedFolder.clear();
      } else {
        return FALSE;
      }
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header || header->hwndFrom != d->list) return FALSE;
      if (header->code == LVN_ITEMCHANGED) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        // The list also reports focus changes and deselection this way. Only a row that goes from
        // unselected to selected counts, which avoids telling the hook twice.
        if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED) &&
            !(change->uOldState & LVIS_SELECTED))
          onSelection(*d, change->iItem);
      } else if (header->code == NM_DBLCLK) {
        const cd::FolderEntry* e = entryOfRow(*d, selectedRow(*d));
        if (e) {
          // Opening the entry can replace d.entries, so openEntry gets a copy and not a reference
          // into that vector.
          const cd::FolderEntry copy = *e;
          openEntry(*d, copy);
        }
      } else if (header->code == LVN_KEYDOWN) {
        const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(lParam);
        if (key->wVKey == VK_BACK) navigate(*d, cd::parentFolder(d->folder));
      }
      return answer(0);
    }
    case CDM_GETSPEC:
      return answer(copyAnswer(windowText(GetDlgItem(dialog, kNameBox)), wParam, lParam));
    case CDM_GETFILEPATH:
      return answer(copyAnswer(currentFilePath(*d), wParam, lParam));
    case CDM_GETFOLDERPATH:
      return answer(copyAnswer(d->folder, wParam, lParam));
    case CDM_GETFOLDERIDLIST: {
      PIDLIST_ABSOLUTE list = w::shell::makeIdList(d->folder);
      // Counts the path, its terminator and two USHORT fields: for C:\Docs that is 7 + 1 + 4 = 12
      // bytes. A smaller buffer is left untouched, but the size needed is answered either way.
      const size_t bytes = d->folder.size() + 1 + 2 * sizeof(USHORT);
      if (lParam && wParam >= bytes) std::memcpy(reinterpret_cast<void*>(lParam), list, bytes);
      CoTaskMemFree(list);
      return answer(static_cast<LRESULT>(bytes));
    }
    case CDM_SETCONTROLTEXT:
      // Text set here for the name box counts as typed, since settingName is false, so it clears a
      // folder selected in the list.
      SetDlgItemTextA(dialog, static_cast<int>(wParam), reinterpret_cast<LPCSTR>(lParam));
      return answer(0);
    case CDM_HIDECONTROL:
      ShowWindow(GetDlgItem(dialog, static_cast<int>(wParam)), SW_HIDE);
      return answer(0);
    case CDM_SETDEFEXT:
      // A null pointer switches the default extension off, while an empty string counts as given.
      // The text is copied, so the hook need not keep its buffer.
      d->hasDefExt = lParam != 0;
      d->defExt = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      return answer(0);
    default:
      return FALSE;
  }
}

// The host of the file list: passes the list's notifications on to the
// dialog and keeps the list filling it.
LRESULT defViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      RECT r{};
      GetClientRect(window, &r);
      // The system image list is shared: the list must not destroy it.
      CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                          LVS_SHAREIMAGELISTS,
                      0, 0,
                      r.right, r.bottom, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(FILE_LIST_VIEW_ID)),
                      nullptr, nullptr);
      return 0;
    }
    case WM_SIZE:
      MoveWindow(GetDlgItem(window, FILE_LIST_VIEW_ID), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_SETFOCUS:
      // The host takes no input itself, so focus that reaches it by tabbing goes on to the list.
      SetFocus(GetDlgItem(window, FILE_LIST_VIEW_ID));
      return 0;
    case WM_NOTIFY:
      // The dialog's answer is handed back to the list unchanged. The sender in the header stays
      // the list, which is what fileDialogProc compares.
      return SendMessageA(GetParent(window), WM_NOTIFY, wParam, lParam);
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

void registerDefView() {
  WNDCLASSA wc{};
  // The class stays registered after the first dialog, so later calls find it and return.
  if (GetClassInfoA(nullptr, kDefViewClass, &wc)) return;
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = defViewProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  wc.lpszClassName = kDefViewClass;
  RegisterClassA(&wc);
}

w::DialogTemplate fileDialogTemplate(bool save, bool readOnlyBox) {
  w::DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | WS_CLIPCHILDREN;
  t.cx = 280;
  // The read-only box ends at y 166 and needs the taller dialog. It is created in both cases, and
  // initDialog hides it where it does not apply.
  t.cy = readOnlyBox ? 170 : 160;
  // The order of the calls is the tab order, and a label's access key moves to the control after
  // it, so labels must stay directly before their fields.
  cd::addControl(t, "STATIC", stc4, save ? "Save &in:" : "Look &in:", 7, 8, 40, 8, SS_LEFT);
  cd::addControl(t, "COMBOBOX", kLookIn, "", 50, 6, 170, 150, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP);
  cd::addControl(t, "BUTTON", kUpButton, "Up", 224, 5, 49, 14, BS_PUSHBUTTON | WS_TABSTOP);
  cd::addControl(t, kDefViewClass, lst2, "", 7, 24, 266, 90, WS_TABSTOP);
  cd::addControl(t, "STATIC", stc3, "File &name:", 7, 124, 50, 8, SS_LEFT);
  cd::addControl(t, "EDIT", kNameBox, "", 62, 122, 150, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP);
  cd::addControl(t, "BUTTON", IDOK, save ? "&Save" : "&Open", 218, 121, 55, 14, BS_DEFPUSHBUTTON | WS_TABSTOP);
  cd::addControl(t, "STATIC", stc2, save ? "Save as &type:" : "Files of &type:", 7, 142, 50, 8, SS_LEFT);
  cd::addControl(t, "COMBOBOX", kTypeBox, "", 62, 140, 150, 100, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP);
  cd::addControl(t, "BUTTON", IDCANCEL, "Cancel", 218, 139, 55, 14, BS_PUSHBUTTON | WS_TABSTOP);
  cd::addControl(t, "BUTTON", chx1, "Open as &read-only", 62, 156, 100, 10, BS_AUTOCHECKBOX | WS_TABSTOP);
  t.items.front().style |= WS_GROUP;
  return t;
}

// Two structure sizes are accepted, and no field past the shorter one is used here.
bool validSize(DWORD size) { return size == sizeof(OPENFILENAMEA) || size == OPENFILENAME_SIZE_VERSION_400; }

// Checks the arguments, runs the dialog and turns its end code into the API result. The extended
// error is reset first, so a code from an earlier call on this thread does not linger.
BOOL runFileDialog(LPOPENFILENAMEA ofn, bool save) {
  cd::setExtendedError(0);
  if (!ofn) {
    cd::setExtendedError(CDERR_INITIALIZATION);
    return FALSE;
  }
  if (!validSize(ofn->lStructSize)) {
    cd::setExtendedError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
    cd::setExtendedError(CDERR_INITIALIZATION);
    return FALSE;
  }
  registerDefView();
  FileDialog d;
  d.ofn = ofn;
  d.save = save;
  d.filters = cd::parseFilter(ofn->lpstrFilter);
  // The caller counts from 1: with three filters 2 becomes index 1, while 0 or 9 falls back to the
  // first filter.
  d.filterIndex = ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= d.filters.size() ? ofn->nFilterIndex - 1 : 0;
  d.hasDefExt = ofn->lpstrDefExt != nullptr;
  d.defExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
  d.title = ofn->lpstrTitle && ofn->lpstrTitle[0] ? ofn->lpstrTitle : (save ? "Save As" : "Open");
  char before[MAX_PATH] = "";
  GetCurrentDirectoryA(MAX_PATH, before);
  const INT_PTR result = w::dialogBox(fileDialogTemplate(save, !save && !(ofn->Flags & OFN_HIDEREADONLY)), nullptr,
                                      ofn->hwndOwner, fileDialogProc, reinterpret_cast<LPARAM>(&d));
  if (result == IDOK) {
    // With OFN_NOCHANGEDIR the directory noted before the dialog is put back; otherwise the folder
    // of the chosen file becomes the current one.
    if (ofn->Flags & OFN_NOCHANGEDIR) {
      SetCurrentDirectoryA(before);
    } else {
      SetCurrentDirectoryA(cd::parentFolder(ofn->lpstrFile).c_str());
    }
    return TRUE;
  }
  // -1 means the dialog could not be run. A code that is already set is more precise and is kept.
  if (result == -1) d.error = d.error ? d.error : CDERR_DIALOGFAILURE;
  // Cancelling gives FALSE with an extended error of 0, which is how a caller tells it from a
  // failure.
  cd::setExtendedError(result == IDCANCEL ? 0 : d.error);
  return FALSE;
}

}  // namespace

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return runFileDialog(ofn, false); }

BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return runFileDialog(ofn, true); }

// Returns 0 when the name was copied, -1 when there is none, and otherwise the size needed. For
// C:\a\b.txt the name is b.txt, so a buffer of 5 is answered with 6 and left unwritten. A path
// that ends in a separator has no name.
short GetFileTitleA(LPCSTR file, LPSTR title, WORD size) {
  if (!file) return -1;
  const char* name = file;
  for (const char* p = file; *p; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  }
  const size_t length = std::strlen(name);
  if (length == 0) return -1;
  if (!title || size < length + 1) return static_cast<short>(length + 1);
  std::memcpy(title, name, length + 1);
  return 0;
}
