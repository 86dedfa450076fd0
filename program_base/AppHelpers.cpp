/*
 * Wraps the registry, common dialog, window and process calls that several parts of the program
 * need. Much of the state lies in one registry key under HKEY_LOCAL_MACHINE: the playback mode,
 * the burner's thread id and the install path are kept there. Processes are tied to their windows
 * by thread id, so the id a launch returns can be saved, read back later and turned into a window
 * again. The playback mode is also cached in this process, which means "PlaybackMode" has to be
 * written through SetPlaybackMode for the cache to stay true. Saving a file moves the working
 * directory, which the fallback of DataFilePath reads.
 */
#include "program_base/AppHelpers.h"

#include <cstdint>
#include <cstring>
#include <string>

#include <afxresstring.h>
#include <afxwin.h>

#include "program_base/FileKBDDialog.h"
#include "program_base/DataFiles.h"
#include "win32/shellfolders.h"
#include "searchcore/IRegistry.h"
#include "searchcore/ISearchCore.h"

namespace {

constexpr const char* kOrnoKey = "Software\\ORNO";

// Opens, writes and closes in one go. A key that cannot be opened is passed over silently, so
// callers cannot tell that nothing was stored.
void SetOrnoDword(const char* name, DWORD value) {
    IRegistry registry(0, true);
    if (!registry.Open(HKEY_LOCAL_MACHINE, kOrnoKey, true)) return;
    registry.Set(name, value);
    registry.Close();
}

// The stored form of the mode "PlaybackMode" holds since this program set
// it; -1 when unknown (not set yet, deleted, or a set failed).
std::int64_t g_storedPlaybackMode = -1;

bool ShellRuns() { return FindWindowA(nullptr, "Corvel") != nullptr; }

}  // namespace

// The core is told the mode on each call, even when the registry write is skipped; only the
// published value is cached. With a negative mode the time, param and flag arguments are ignored.
void SetPlaybackMode(ISearchCore* core, int mode, long time, int param, bool flag) {
    if (mode < 0) {
        if (core) core->SetPlaybackMode(searchcore::kModeStop, 0, 0, true, false);
        // The value is deleted below, so the cache must forget it; otherwise setting the same mode
        // next would be skipped and the value would stay missing.
        g_storedPlaybackMode = -1;
        IRegistry registry(0, true);
        if (registry.Open(HKEY_LOCAL_MACHINE, kOrnoKey, true)) {
            registry.Delete("PlaybackMode");
            registry.Close();
        }
        SetOrnoDword("ClipAuth", 1);
        return;
    }
    if (core) core->SetPlaybackMode(mode, time, param, flag, false);
    // Modes 0, 1, 3 and 4 are published as they are, the others as 7. Modes 2 and 5 in a row
    // therefore cause one registry write, though the core gets both.
    const bool kept = mode == 0 || mode == 1 || mode == 3 || mode == 4;
    const DWORD stored = kept ? static_cast<DWORD>(mode) : 7;
    // The key stays open from one call to the next (a search sets the mode
    // for every picture it tests); opened afresh when a set fails, as when
    // the key was deleted meanwhile. A mode whose stored form is the one
    // stored last is not stored again: a search asks for the next picture
    // once per picture it tests, and each store read the registry's file.
    static IRegistry* key = new IRegistry(0, true);
    static bool open = false;
    // The comparison is made in 64 bits, so the unknown mark -1 can never equal a stored DWORD,
    // not even 0xFFFFFFFF.
    if (open && g_storedPlaybackMode == static_cast<std::int64_t>(stored)) return;
    // Marked unknown before the write, so that a failure on the way out leaves the next call to
    // try again.
    g_storedPlaybackMode = -1;
    // On the first call the key is not open and Set is not reached. Later a failed Set leads to
    // one reopening and one more try.
    if (!(open && key->Set("PlaybackMode", stored))) {
        open = key->Open(HKEY_LOCAL_MACHINE, kOrnoKey, true);
        if (!open || !key->Set("PlaybackMode", stored)) return;
    }
    g_storedPlaybackMode = stored;
}

CString DamagedBanksText(const CString& banks) { return ResourceString(0x83e) + " (Bank " + banks + ")"; }

// The id is zeroed first, so without the key the caller gets 0 and no window. An id that was read
// is handed back even when its thread has no window.
HWND FindBurnerWindow(DWORD& threadId) {
    threadId = 0;
    IRegistry registry(0, true);
    if (registry.Open(HKEY_LOCAL_MACHINE, kOrnoKey, true)) {
        registry.Query("BurnerId", &threadId);
        registry.Close();
    }
    HWND window = FindThreadTopWindow(threadId);
    return window && IsWindow(window) ? window : nullptr;
}

void SaveBurnerId(DWORD threadId) { SetOrnoDword("BurnerId", threadId); }

// Looks for the text anywhere in the path, so the drive letter does not matter and deeper paths
// such as "D:\KTBANK00\clip" count too.
bool IsBankStorePath(const CString& path) {
    const std::string text = path.GetString();
    return text.find(":\\KTBANK") != std::string::npos || text.find(":\\KUBANK") != std::string::npos;
}

// Callers must go by the result and not by outPath: a refused path stays in outPath when the user
// then cancels.
int ChooseSaveFile(LPCTSTR extension, LPCTSTR filter, CString& outPath, LPCTSTR title, LPCTSTR fileName) {
    outPath.Empty();
    char install[256] = {};
    {
        IRegistry registry(0, true);
        bool read = false;
        if (registry.Open(HKEY_LOCAL_MACHINE, kOrnoKey, true)) {
            read = registry.Query("InstallPath", install, sizeof install);
            registry.Close();
        }
        if (!read) GetCurrentDirectoryA(sizeof install, install);
    }
    CString refusal;
    refusal.LoadString(2008);

    CFileKBDDialog dialog(extension, fileName, filter);
    dialog.m_ofn.lpstrTitle = title;
    // Declared outside the branch because the dialog keeps only a pointer to this text; it must
    // live until DoModal is done.
    CString tempFolder;
    if (ShellRuns()) {
        tempFolder = install;
        tempFolder += "\\Temp";
        dialog.m_ofn.lpstrInitialDir = tempFolder.GetString();
        // Changing into the folder serves as the test for its existence. The next call leaves it
        // again, whether it was there or has just been created.
        if (!SetCurrentDirectoryA(tempFolder.GetString())) CreateDirectoryA(tempFolder.GetString(), nullptr);
        SetCurrentDirectoryA(install);
    }

    int result = 2;
    while (dialog.DoModal() == IDOK) {
        outPath = dialog.GetPathName();
        if (IsBankStorePath(outPath)) {
            AfxMessageBox(refusal.GetString(), MB_ICONSTOP);
            continue;
        }
        result = 1;
        break;
    }
    // The save dialog can change the process's working directory while the user browses, so it is
    // set after a cancel too.
    SetCurrentDirectoryA(install);
    return result;
}

// The static buffer is filled once, and later directory changes do not show in it. While it is
// still empty, a call tries again.
const char* GetStartDirectory() {
    static char directory[MAX_PATH] = {};
    if (directory[0] == '\0') GetCurrentDirectoryA(sizeof directory, directory);
    return directory;
}

CString DataFilePath(const char* name) {
    char folder[MAX_PATH] = {};
    CString path;
    if (SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder) ==
        S_OK) {
        path = folder;
        path += "\\Vistrel";
        // From the second run on the folder is already there, which counts as success. Any other
        // failure empties the path and so selects the working directory below.
        if (!CreateDirectoryA(path.GetString(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) path.Empty();
    }
    if (path.IsEmpty()) {
        GetCurrentDirectoryA(sizeof folder, folder);
        path = folder;
    }
    path += "\\";
    path += name;
    return path;
}

// Quoted separators are literal text in a picker format. Styles outside 0 to 5 give null, which
// keeps the array index in range.
const char* DateFormatOfStyle(int style) {
    static const char* const formats[] = {"yyy-MM-dd",        "MM'-'dd'-'yyy",    "dd'-'MM'-'yyy",
                                          "yyy'/'MM'/'dd",    "MM'/'dd'/'yyy",    "dd'/'MM'/'yyy"};
    return style >= 0 && style <= 5 ? formats[style] : nullptr;
}

// Style 0 is the 24-hour clock and does not look at the language: 15:04:05 stays as it is. Other
// styles show 03:04:05 with the AM/PM mark behind it, or in front for "KOR".
const char* TimeFormatOfStyle(int style, const CString& languageCode) {
    if (style == 0) return "HH':'mm':'ss";
    return languageCode.CompareNoCase("KOR") == 0 ? "tt' 'hh':'mm':'ss" : "hh':'mm':'ss' 'tt";
}

void SetDateFormatStyle(HWND picker, int style) {
    // A null format would reset the picker to its default display, so an unknown style sends no
    // message.
    if (const char* format = DateFormatOfStyle(style))
        SendMessageA(picker, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(format));
}

void SetTimeFormatStyle(HWND picker, int style) {
    CString language;
    if (style != 0) language.LoadString(9003);
    SendMessageA(picker, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(TimeFormatOfStyle(style, language)));
}

namespace {

struct ThreadWindowSearch {
    HWND found = nullptr;
};

// Returning FALSE ends the enumeration at the first match. GetParent also reports the owner of a
// popup, so owned dialogs are passed over.
BOOL CALLBACK TakeTopVisible(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<ThreadWindowSearch*>(lParam);
    if (GetParent(window) == nullptr && IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

struct ProcessWindowSearch {
    DWORD threadId;
    HWND found = nullptr;
};

// EnumWindows goes through the windows of other threads as well, hence the id test. Unlike
// TakeTopVisible this accepts a hidden window.
BOOL CALLBACK TakeThreadTop(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<ProcessWindowSearch*>(lParam);
    if (GetWindowThreadProcessId(window, nullptr) == search->threadId && GetParent(window) == nullptr) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// CreateProcessA takes a writable buffer, so the command line is copied; null becomes an empty
// line. After success the caller owns both handles in info and must close them.
bool StartProcess(LPCTSTR commandLine, PROCESS_INFORMATION& info) {
    std::string line = commandLine ? commandLine : "";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    info = PROCESS_INFORMATION{};
    return CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info) !=
           FALSE;
}

}  // namespace

HWND FindThreadTopWindow(DWORD threadId) {
    if (threadId == 0) return nullptr;
    ThreadWindowSearch search;
    EnumThreadWindows(threadId, TakeTopVisible, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void ActivateWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) return;
    // Restored first, since bringing a minimised window to the foreground does not open it.
    if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
    SetForegroundWindow(hwnd);
    BringWindowToTop(hwnd);
}

// Returns the main thread's id, not the process id, because FindThreadTopWindow works by thread; 0
// means the start failed. Closing the handles does not end the process.
DWORD LaunchProcess(LPCTSTR commandLine) {
    PROCESS_INFORMATION info;
    if (!StartProcess(commandLine, info)) return 0;
    CloseHandle(info.hProcess);
    if (info.hThread) CloseHandle(info.hThread);
    return info.dwThreadId;
}

HWND LaunchProcessAndFindWindow(LPCTSTR commandLine, DWORD waitMs) {
    PROCESS_INFORMATION info;
    if (!StartProcess(commandLine, info)) return nullptr;
    // A program that never shows a window must not hold the caller forever.
    WaitForInputIdle(info.hProcess, waitMs);
    // The result of the wait is not looked at: after idling or a timeout alike, the windows are
    // searched once, and null is returned if there is none yet.
    ProcessWindowSearch search{info.dwThreadId};
    EnumWindows(TakeThreadTop, reinterpret_cast<LPARAM>(&search));
    CloseHandle(info.hProcess);
    if (info.hThread) CloseHandle(info.hThread);
    return search.found;
}

// Builds the text from left to right: system name, edition, then service pack and build. Version
// 5.1 on a workstation with the personal suite bit and build 2600 gives "Microsoft Windows XP Home
// Edition Service Pack 2 (Build 2600)" when the record names that pack.
CString DescribeWindowsVersion(const OSVERSIONINFOEXA& info, bool extended) {
    CString name = "UnKnown";
    const DWORD major = info.dwMajorVersion, minor = info.dwMinorVersion;
    const char* servicePack = info.szCSDVersion;
    switch (info.dwPlatformId) {
        case VER_PLATFORM_WIN32s:
            return "Microsoft Win32s";
        case VER_PLATFORM_WIN32_WINDOWS:
            if (major == 4 && minor == 0) {
                name = "Microsoft Windows 95 ";
                // The letter is the second character of the text; testing the first one beforehand
                // keeps an empty text from being read past its end.
                if (servicePack[0] && (servicePack[1] == 'C' || servicePack[1] == 'B')) name += "OSR2 ";
            } else if (major == 4 && minor == 10) {
                name = "Microsoft Windows 98 ";
                if (servicePack[0] && servicePack[1] == 'A') name += "SE ";
            } else if (major == 4 && minor == 90) {
                name = "Microsoft Windows Millennium Edition";
            }
            return name;
        case VER_PLATFORM_WIN32_NT:
            break;
        default:
            return name;
    }

    if (major == 6 && minor == 0) return "Microsoft Windows Vista family ";
    if (major == 5 && minor == 2)
        name = "Microsoft Windows Server 2003 family, ";
    else if (major == 5 && minor == 1)
        name = "Microsoft Windows XP ";
    else if (major == 5 && minor == 0)
        name = "Microsoft Windows 2000 ";
    else if (major <= 4)
        name = "Microsoft Windows NT ";

    if (extended) {
        const WORD suite = info.wSuiteMask;
        if (info.wProductType == VER_NT_WORKSTATION) {
            if (major == 4)
                name += "Workstation 4.0 ";
            else
                name += (suite & VER_SUITE_PERSONAL) ? "Home Edition " : "Professional ";
        } else if (info.wProductType == VER_NT_SERVER) {
            if (major == 5 && minor == 2) {
                // The order decides when several suite bits are set: a record with both the
                // datacenter and the enterprise bit is named Datacenter.
                if (suite & VER_SUITE_DATACENTER)
                    name += "Datacenter Edition ";
                else if (suite & VER_SUITE_ENTERPRISE)
                    name += "Enterprise Edition ";
                else if (suite == VER_SUITE_BLADE)
                    name += "Web Edition ";
                else
                    name += "Standard Edition ";
            } else if (major == 5 && minor == 0) {
                if (suite & VER_SUITE_DATACENTER)
                    name += "Datacenter Server ";
                else if (suite & VER_SUITE_ENTERPRISE)
                    name += "Advanced Server ";
                else
                    name += "Server ";
            } else {
                name += (suite & VER_SUITE_ENTERPRISE) ? "Server 4.0, Enterprise Edition " : "Server 4.0 ";
            }
        }
    } else {
        // Without the extended half, the product type and suite fields hold nothing usable, so the
        // edition comes from the registry instead.
        IRegistry registry(0, true);
        if (!registry.Open(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", false))
            return "Error";
        char type[MAX_PATH] = {};
        const bool read = registry.Query("ProductType", type, sizeof type);
        registry.Close();
        if (!read) return "Error";
        const CString product = type;
        if (product.CompareNoCase("WINNT") == 0) name += "Workstation ";
        if (product.CompareNoCase("LANMANNT") == 0) name += "Server ";
        if (product.CompareNoCase("SERVERNT") == 0) name += "Advanced Server ";
        name.AppendFormat("%d.%d ", static_cast<int>(major), static_cast<int>(minor));
    }

    // Only the low word is the build number: 0x04000565 gives 0x0565, which is 1381.
    const int build = static_cast<int>(info.dwBuildNumber & 0xFFFF);
    const CString pack = servicePack;
    if (major == 4 && pack.CompareNoCase("Service Pack 6") == 0) {
        // Service Pack 6a reports itself as "Service Pack 6"; the presence of the hotfix key alone
        // tells them apart, and no value is read from it.
        IRegistry registry(0, true);
        if (registry.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Hotfix\\Q246009",
                          false)) {
            registry.Close();
            name.AppendFormat("Service Pack 6a (Build %d)", build);
        } else {
            name.AppendFormat("%s (Build %d)", servicePack, build);
        }
    } else {
        name.AppendFormat("%s (Build %d)", servicePack, build);
    }
    return name;
}

CString GetWindowsVersionText() {
    OSVERSIONINFOEXA info{};
    info.dwOSVersionInfoSize = sizeof info;
    bool extended = GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info)) != FALSE;
    if (!extended) {
        // The plain record is the leading part of the extended one, so the same variable serves
        // for the second try. The size field tells the system which form is meant and must be set
        // again after clearing.
        info = OSVERSIONINFOEXA{};
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        if (!GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info))) return "UnKnown";
    }
    return DescribeWindowsVersion(info, extended);
}
