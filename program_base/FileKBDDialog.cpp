/*
 * Extends the standard save dialog with keyboard and delete buttons and decides in which folders
 * saving is allowed. Each folder change runs IsFolderAllowed, and Classify applies the verdict to
 * the controls and to a global flag. The message hook is a free function with no dialog pointer,
 * so it reads that flag and the selection flag from globals shared by the whole process. Folder
 * rules compare text exactly, so paths are upper-cased before they are compared. Deletion tries
 * the selection as a file first and then as a folder tree.
 */
#include "program_base/FileKBDDialog.h"

#include <cstdio>
#include <string>

#include <afxfile.h>
#include <windows.h>

#include "CORNO_Keyboard.h"
#include "program_base/AppVersion.h"
#include "searchcore/IRegistry.h"
#include "win32/setupapi.h"

// Needed both to pass messages along the hook chain and to remove the hook in the destructor.
HHOOK g_hFileListHook = nullptr;
int g_bFileListHooked = 0;
int g_bSelectionIsFile = 0;
// Written by Classify on a folder change and read by the hook for each key press or double click;
// it starts as refused.
int g_bFolderWritable = 0;
int g_bRightClickAllowed = 0;

namespace {

// These four are the standard dialog's own controls and are looked up in the parent frame. The
// 61xx ids below belong to the child template and are looked up in the dialog's own window.
constexpr int kOkButton = 1;
constexpr int kCancelButton = 2;
constexpr int kTypeBox = 1136;
constexpr int kNameBox = 1148;
constexpr int kKeyboardButton = 6101;
constexpr int kDeleteButton = 6102;
constexpr int kNote = 6104;
constexpr int kKeyboardWidth = 35;
constexpr int kKeyboardHeight = 20;

bool ShellRuns() { return FindWindowA(nullptr, "Corvel") != nullptr; }

bool IsFileList(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    CString text = name;
    text.MakeLower();
    return text == "syslistview32";
}

}  // namespace

// A WH_GETMESSAGE hook may edit a message before it is dispatched. Unwanted input is therefore not
// removed but rewritten into something harmless: a key becomes a space, a click becomes a mouse
// move.
LRESULT CALLBACK FileListHookProc(int code, WPARAM wParam, LPARAM lParam) {
    // A negative code must be passed on untouched, as the hook contract demands.
    if (code >= 0 && lParam) {
        MSG* msg = reinterpret_cast<MSG*>(lParam);
        if (IsFileList(msg->hwnd)) {
            switch (msg->message) {
                case WM_KEYDOWN:
                    if (msg->wParam == VK_DELETE && !g_bFolderWritable) msg->wParam = VK_SPACE;
                    // Enter is replaced only when a file is selected, so it still opens a folder
                    // and the user can leave a refused one. The double click below follows the
                    // same rule.
                    if (msg->wParam == VK_RETURN && g_bSelectionIsFile && !g_bFolderWritable)
                        msg->wParam = VK_SPACE;
                    break;
                case WM_LBUTTONDBLCLK:
                    if (g_bSelectionIsFile && !g_bFolderWritable) msg->message = WM_MOUSEMOVE;
                    break;
                case WM_LBUTTONDOWN:
                case WM_LBUTTONUP:
                    // A left click made while the right button is held is dropped even when right
                    // clicks are allowed.
                    if (msg->wParam & MK_RBUTTON) msg->message = WM_MOUSEMOVE;
                    break;
                case WM_RBUTTONDOWN:
                case WM_RBUTTONUP:
                    if (!g_bRightClickAllowed) msg->message = WM_MOUSEMOVE;
                    break;
                default:
                    break;
            }
        }
    }
    return CallNextHookEx(g_hFileListHook, code, wParam, lParam);
}

namespace {

CString InstallFolder() {
    IRegistry registry(0, true);
    char buffer[256] = {};
    if (registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true)) {
        // A failed query may have left bytes behind, so the buffer is emptied and the caller gets
        // an empty string, the same as for a missing key.
        if (!registry.Query("InstallPath", buffer, sizeof buffer)) buffer[0] = '\0';
        registry.Close();
    }
    return buffer;
}

bool OpensForReading(const CString& path) {
    if (path.IsEmpty()) return false;
    const DWORD attributes = GetFileAttributesA(path.GetString());
    // Folders are ruled out here, so a true result means a file.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    // Sharing read and write lets this succeed on a file that another program is writing, as long
    // as that program shares reading.
    HANDLE file = CreateFileA(path.GetString(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

bool ExistsAt(const CString& path) { return GetFileAttributesA(path.GetString()) != INVALID_FILE_ATTRIBUTES; }

// The Temp folder itself or a folder below it.
bool IsInFolder(const CString& folder, const CString& base) {
    if (base.IsEmpty()) return false;
    const std::string f = folder.GetString(), b = base.GetString();
    if (f == b) return true;
    // The character after the base must be a backslash: with base "C:\ORNO\TEMP", "C:\ORNO\TEMP\A"
    // matches and "C:\ORNO\TEMP2" does not. Both arguments must have the same letter case.
    return f.size() > b.size() && f.compare(0, b.size(), b) == 0 && f[b.size()] == '\\';
}

RECT RectIn(HWND control, HWND frame) {
    RECT r{};
    // Gives screen coordinates; mapping two points then converts both corners into the client area
    // of `frame`.
    GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

IMPLEMENT_DYNAMIC(CFileKBDDialog, CFileDialog)

BEGIN_MESSAGE_MAP(CFileKBDDialog, CFileDialog)
ON_WM_SIZE()
ON_BN_CLICKED(kDeleteButton, OnDelete)
ON_BN_CLICKED(kKeyboardButton, OnKeyboard)
END_MESSAGE_MAP()

CFileKBDDialog::CFileKBDDialog(LPCTSTR defaultExtension, LPCTSTR fileName, LPCTSTR filter)
    : CFileDialog(FALSE, defaultExtension, fileName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, nullptr) {
    // With a template the dialog's own window becomes a child of the real dialog frame, which is
    // why the other methods reach the standard controls through GetParent.
    m_ofn.Flags |= OFN_ENABLETEMPLATE;
    m_ofn.hInstance = AfxGetResourceHandle();
    m_ofn.lpTemplateName = MAKEINTRESOURCEA(6100);
    m_ofn.FlagsEx |= OFN_EX_NOPLACESBAR;
}

CFileKBDDialog::~CFileKBDDialog() {
    // The hook must not outlive the dialog, since it would go on rewriting messages for the
    // thread's other file lists.
    if (g_bFileListHooked && g_hFileListHook) {
        UnhookWindowsHookEx(g_hFileListHook);
        g_hFileListHook = nullptr;
    }
}

BOOL CFileKBDDialog::OnInitDialog() {
    const BOOL base = CFileDialog::OnInitDialog();
    if (!base) return base;

    if (HWND keyboard = ::GetDlgItem(m_hWnd, kKeyboardButton)) {
        HICON icon = static_cast<HICON>(
            LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(1003), IMAGE_ICON, kKeyboardWidth, kKeyboardHeight, 0));
        if (icon) ::SendMessageA(keyboard, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    }
    CString deleteText;
    // When the string is missing the button keeps the template's text.
    if (deleteText.LoadString(6103)) ::SetDlgItemTextA(m_hWnd, kDeleteButton, deleteText.GetString());

    if (g_appVersion.m_bRightClickEnabled) g_bRightClickAllowed = 1;

    if (ShellRuns()) {
        g_bFileListHooked = 1;
        // Limited to the current thread, so no module handle is needed and other programs' file
        // lists are untouched.
        g_hFileListHook = SetWindowsHookExA(WH_GETMESSAGE, FileListHookProc, nullptr, GetCurrentThreadId());
        m_strTempFolder = InstallFolder() + "\\Temp";
        // IsInFolder and OnDelete compare this with upper-cased paths.
        m_strTempFolder.MakeUpper();
        CString note;
        note.Format(6105, m_strTempFolder.GetString());
        ::SetDlgItemTextA(m_hWnd, kNote, note.GetString());
        // Restriction needs both the shell and a record without m_bSaveFree; the hook above is
        // installed under the shell either way.
        m_bRestricted = !g_appVersion.m_bSaveFree;
    } else {
        g_bFileListHooked = 0;
        m_bRestricted = false;
    }
    return TRUE;
}

void CFileKBDDialog::OnSize(UINT nType, int cx, int cy) {
    CFileDialog::OnSize(nType, cx, cy);
    HWND frame = ::GetParent(m_hWnd);
    if (!frame) return;

    HWND cancel = ::GetDlgItem(frame, kCancelButton);
    HWND nameBox = ::GetDlgItem(frame, kNameBox);
    HWND typeBox = ::GetDlgItem(frame, kTypeBox);
    if (!cancel || !nameBox || !typeBox) return;

    if (HWND del = ::GetDlgItem(m_hWnd, kDeleteButton)) {
        // The delete button takes Cancel's width and height and sits 3 pixels below it: with
        // Cancel from 300 to 323, it starts at 326.
        RECT r = RectIn(cancel, m_hWnd);
        const int height = r.bottom - r.top;
        ::SetWindowPos(del, nullptr, r.left, r.top + height + 3, r.right - r.left, height, SWP_NOZORDER);
        ::ShowWindow(del, SW_SHOW);
    }

    RECT type = RectIn(typeBox, frame);
    RECT name = RectIn(nameBox, frame);
    // Measured from the type box, not from the name box's own right edge; otherwise the name box
    // would lose another 35 pixels on each resize. A type box ending at 400 gives a name box
    // ending at 365 and a button from 365 to 400.
    const int nameRight = type.right - kKeyboardWidth;
    const int nameHeight = name.bottom - name.top;
    ::SetWindowPos(nameBox, nullptr, name.left, name.top, nameRight - name.left, nameHeight, SWP_NOZORDER);
    if (HWND keyboard = ::GetDlgItem(m_hWnd, kKeyboardButton)) {
        // Centres the button on the name box: for a box 24 high the offset is (20 - 24) / 2 = -2,
        // so the button starts 2 pixels lower. The point is then mapped from the frame to the
        // child window that owns the button.
        POINT at{nameRight, name.top - (kKeyboardHeight - nameHeight) / 2};
        ::MapWindowPoints(frame, m_hWnd, &at, 1);
        ::SetWindowPos(keyboard, nullptr, at.x, at.y, kKeyboardWidth, kKeyboardHeight, SWP_NOZORDER);
    }

    if (HWND note = ::GetDlgItem(m_hWnd, kNote)) {
        if (m_bRestricted) {
            // The type box is measured again because the note is placed in the child window's
            // coordinates, not the frame's.
            RECT t = RectIn(typeBox, m_hWnd);
            ::SetWindowPos(note, nullptr, 8, t.bottom + 5, t.right - 8, 28, SWP_NOZORDER);
            ::ShowWindow(note, SW_SHOW);
            ::InvalidateRect(note, nullptr, TRUE);
        } else {
            ::ShowWindow(note, SW_HIDE);
        }
    }
}

bool IsBareFileName(const CString& name) {
    const std::string text = name.GetString();
    // The ".." test looks anywhere in the text, so "a..b" also goes through the folder check.
    return text.find('\\') == std::string::npos && text.find("..") == std::string::npos &&
           text.find(':') == std::string::npos;
}

BOOL CFileKBDDialog::OnFileNameOK() {
    HWND frame = ::GetParent(m_hWnd);
    char typed[MAX_PATH] = {};
    if (frame) ::GetDlgItemTextA(frame, kNameBox, typed, sizeof typed);
    // FALSE lets the dialog close and TRUE keeps it open. A bare name lands in the folder on show,
    // whose verdict Classify has already applied to the OK button.
    if (IsBareFileName(typed)) return FALSE;
    // A typed path ("F:\clips\clip.exe", "..\clip.exe") is taken as the file
    // dialog resolved it, when saving is allowed in its folder by the same
    // rules as a folder opened in the dialog; otherwise the user is told why
    // the dialog stays open.
    CString folder = FolderOfPath(GetPathName());
    folder.MakeUpper();
    // A path without a folder part is refused too, and the message then shows the typed text
    // instead.
    if (!folder.IsEmpty() && IsFolderAllowed(folder)) return FALSE;
    CString text;
    text.Format("Files cannot be saved in the folder %s.\nPlease choose another folder.",
                folder.IsEmpty() ? typed : folder.GetString());
    ::MessageBoxA(frame ? frame : m_hWnd, text.GetString(), AfxGetApp() ? AfxGetApp()->m_pszAppName : nullptr,
                  MB_OK | MB_ICONWARNING);
    return TRUE;
}

CString FolderOfPath(const CString& path) {
    const std::string text = path.GetString();
    // "F:\clips\clip.exe" has its last backslash at 8 and gives "F:\clips". "F:\clip.exe" has it
    // at 2, so three characters are kept: a plain "F:" would mean the drive's current directory,
    // not its root.
    const std::size_t slash = text.rfind('\\');
    if (slash == std::string::npos) return CString();
    // A file in a drive's root lies in "X:\".
    return CString(text.substr(0, slash == 2 && text.size() > 1 && text[1] == ':' ? 3 : slash).c_str());
}

void CFileKBDDialog::OnFileNameChange() {
    m_strSelectedPath = GetPathName();
    // An over-long path is dropped, which also makes the selection count as no file and gives
    // OnDelete nothing to work on.
    if (m_strSelectedPath.GetLength() >= static_cast<int>(MAX_PATH)) m_strSelectedPath.Empty();
    m_strSelectedPath.MakeUpper();
    g_bSelectionIsFile = OpensForReading(m_strSelectedPath) ? 1 : 0;
}

// Looks for the first present drive whose letter and colon occur in the folder and judges by its
// type. Where the drive alone does not settle it, `continue` leads past the loop to the Temp
// folder test. The folder must be upper-cased, because the markers are.
bool CFileKBDDialog::IsFolderAllowed(const CString& folder) const {
    const std::string text = folder.GetString();
    const DWORD present = GetLogicalDrives();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // Bit 0 stands for A, so D is tested with 1 << 3 = 8.
        if (!(present & (1u << (letter - 'A')))) continue;
        const std::string marker = std::string(1, letter) + ":";
        if (text.find(marker) == std::string::npos) continue;
        const std::string root = marker + "\\";
        const UINT type = GetDriveTypeA(root.c_str());
        if (!m_bRestricted) return type != DRIVE_CDROM;
        switch (type) {
            case DRIVE_REMOVABLE:
            case DRIVE_RAMDISK:
                return true;
            case DRIVE_CDROM:
                return false;
            case DRIVE_FIXED: {
                // A disk attached as a fixed drive but expected to be removed is allowed before
                // the store is looked for.
                if (IsRemovableDrive(letter)) return true;
                const CString store = CString(marker.c_str()) + "\\KTBANK\\diskinfo";
                // On the disk holding this file only the Temp folder remains possible:
                // "C:\ORNO\TEMP\A" passes at the end if the install folder is "C:\ORNO", while
                // "C:\DATA" is refused.
                if (OpensForReading(store)) continue;
                return true;
            }
            default:
                if (IsRemovableDrive(letter)) return true;
                continue;
        }
    }
    // Reached without restriction when no present drive letter occurs in the folder, as with a
    // network path.
    if (!m_bRestricted) return true;
    return IsInFolder(folder, m_strTempFolder);
}

void CFileKBDDialog::Classify(bool allow) {
    HWND frame = ::GetParent(m_hWnd);
    // Cancel is left out, so the user can still leave the dialog from a refused folder.
    for (int id : {kOkButton, kNameBox})
        if (frame)
            if (HWND control = ::GetDlgItem(frame, id)) ::EnableWindow(control, allow);
    for (int id : {kKeyboardButton, kDeleteButton})
        if (HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, allow);
    g_bFolderWritable = allow ? 1 : 0;
}

void CFileKBDDialog::OnFolderChange() {
    CString folder = GetFolderPath();
    folder.MakeUpper();
    // Repeated notices for the same folder stop here, which spares the drive and device queries.
    if (folder == m_strLastFolder) return;
    m_strLastFolder = folder;
    Classify(IsFolderAllowed(folder));
}

void CFileKBDDialog::OnKeyboard() {
    HWND frame = ::GetParent(m_hWnd);
    if (!frame) return;
    char typed[MAX_PATH] = {};
    ::GetDlgItemTextA(frame, kNameBox, typed, sizeof typed);
    CORNO_Keyboard keyboard(nullptr);
    keyboard.m_nMaxLength = 256;
    keyboard.SetString(typed);
    // The name box changes only when the keyboard is confirmed; cancelling keeps the typed name.
    if (keyboard.DoModal() == IDOK) ::SetDlgItemTextA(frame, kNameBox, keyboard.GetString().GetString());
}

void CFileKBDDialog::OnDelete() {
    const CString path = m_strSelectedPath;
    // The stored selection is upper-cased, so the current folder must be as well for the
    // comparison to work.
    CString current = GetFolderPath();
    current.MakeUpper();
    // The folder the dialog shows is never deleted from inside it (under the
    // shell that may be a stick's root).
    if (path == current) return;
    if (path.IsEmpty() || path == m_strTempFolder) return;
    const std::string text = path.GetString();
    // A typed pattern such as "*.EXE" names no single item and must not reach the deletion.
    if (text.find('*') != std::string::npos || text.find('?') != std::string::npos) return;
    if (!ExistsAt(path)) return;

    CString question;
    question.LoadString(6106);
    question += "\r\n\r\n[ ";
    question += path;
    question += " ]";
    if (::MessageBoxA(m_hWnd, question.GetString(), AfxGetApp() ? AfxGetApp()->m_pszAppName : nullptr,
                      MB_YESNO) != IDYES)
        return;

    bool removed = false;
    try {
        // Throws when the path cannot be deleted as a file, which includes folders; that failure
        // is what leads to DeleteTree.
        CFile::Remove(path.GetString());
        removed = true;
    } catch (CFileException* e) {
        // MFC throws this exception by pointer, and the handler has to release it.
        e->Delete();
    }
    unsigned treeResult = 1;
    if (!removed) {
        treeResult = DeleteTree(path);
        // Sixteen bytes are enough: the largest 32-bit value has 10 digits, plus the line break
        // and terminator.
        char line[16];
        std::snprintf(line, sizeof line, "%u\n", treeResult);
        OutputDebugStringA(line);
    }
    // On failure the selection is kept, so the button can be pressed again.
    if (removed || treeResult == 0) m_strSelectedPath.Empty();
}

// Empties the folder depth first and removes it last. The first failure ends the whole run with
// its error code, and what was deleted before that stays deleted.
unsigned DeleteTree(const CString& folder) {
    WIN32_FIND_DATAA entry{};
    const CString pattern = folder + "\\*.*";
    HANDLE find = FindFirstFileA(pattern.GetString(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
        // A folder that cannot be listed has not been deleted.
        const DWORD error = GetLastError();
        return error ? error : ERROR_PATH_NOT_FOUND;
    }
    DWORD result = 0;
    do {
        // Entering "." would recurse into the same folder, and ".." would carry the deletion into
        // the parent. In a do-while loop `continue` still evaluates the condition, so the search
        // moves on.
        if (entry.cFileName[0] == '.') continue;
        const CString path = folder + "\\" + entry.cFileName;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (unsigned inner = DeleteTree(path)) {
                // Each level closes its own search handle before it passes the error up.
                FindClose(find);
                return inner;
            }
        } else if (!SetFileAttributesA(path.GetString(), FILE_ATTRIBUTE_NORMAL) || !DeleteFileA(path.GetString())) {
            // Saved before FindClose, which could replace the thread's last error.
            result = GetLastError();
            FindClose(find);
            return result;
        }
    } while (FindNextFileA(find, &entry));
    const DWORD ended = GetLastError();
    // The search must be closed before the folder is removed, because an open search handle keeps
    // it in use.
    FindClose(find);
    if (ended != ERROR_NO_MORE_FILES && ended != 0) return ended;
    // The read-only attribute would make the removal fail, so it is cleared first, as for the
    // files above.
    if (!SetFileAttributesA(folder.GetString(), FILE_ATTRIBUTE_NORMAL) || !RemoveDirectoryA(folder.GetString()))
        return GetLastError();
    return 0;
}

bool IsRemovableDrive(char letter) {
    char volume[] = "\\\\.\\X:";
    // Index 4 is the X in "\\.\X:", the form that opens the volume itself instead of a folder on
    // it.
    volume[4] = letter;
    // Access 0 is enough to ask for the device number and does not require rights to read the
    // volume.
    HANDLE device = CreateFileA(volume, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) return false;
    STORAGE_DEVICE_NUMBER number{};
    DWORD returned = 0;
    const BOOL asked =
        DeviceIoControl(device, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number, &returned, nullptr);
    CloseHandle(device);
    if (!asked || number.DeviceType != FILE_DEVICE_DISK) return false;
    // The disk whose place in the disk-drive class is the device number;
    // without it, or without its removal policy, no removal is expected.
    DWORD policy = 1;
    HDEVINFO set = SetupDiGetClassDevsA(&GUID_DEVCLASS_DISKDRIVE, nullptr, nullptr, DIGCF_PRESENT);
    if (set != INVALID_HANDLE_VALUE && set != nullptr) {
        SP_DEVINFO_DATA device{};
        // The setup functions reject the structure when its size is not filled in.
        device.cbSize = sizeof device;
        if (SetupDiEnumDeviceInfo(set, number.DeviceNumber, &device)) {
            DWORD type = 0, value = 0;
            if (SetupDiGetDeviceRegistryPropertyA(set, &device, SPDRP_REMOVAL_POLICY, &type,
                                                  reinterpret_cast<PBYTE>(&value), sizeof value, nullptr))
                policy = value;
        }
        SetupDiDestroyDeviceInfoList(set);
    }
    // In the Windows removal policies 2 is orderly and 3 is surprise removal; the starting value 1
    // means none is expected, so a failed lookup yields false.
    return policy == 2 || policy == 3;
}
