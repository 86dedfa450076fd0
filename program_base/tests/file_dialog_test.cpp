// The save dialog's folder rules over a machine with a stick, a recorder
// store disk, a hot-pluggable disk and a CD-ROM, with and without the
// recorder's shell; typed names; deleting folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "program_base/AppVersion.h"
#include "program_base/AppHelpers.h"
#include "program_base/FileKBDDialog.h"
#include "program_base/Globals.h"
#include "desk_program.h"
#include "scripted_dialog.h"
#include "searchcore/IRegistry.h"
#include "test_home.h"
#include "win32/machine.h"
#include "win32/paths.h"

namespace file_dialog_test {

namespace fs = std::filesystem;

namespace {

// C: the system disk, D: a fixed disk holding the recorder's store, E: a
// fixed disk that may be unplugged, F: a USB stick, G: a CD-ROM.
struct DriveMachine {
    vistrel::test::TempHome home;
    HINSTANCE previous = AfxGetResourceHandle();
    CAppVersion saved = g_appVersion;
    DriveMachine() {
        const std::string h = home.path();
        for (const char* d : {"d", "e", "f", "g"}) fs::create_directories(h + "/" + d);
        fs::create_directories(h + "/d/KTBANK");
        std::ofstream(h + "/d/KTBANK/diskinfo") << "store";
        std::ofstream(h + "/machine.ini") << "[drives]\nD = d, fixed\nE = e, fixed\nF = f, removable\nG = g, cdrom\n"
                                             "[devices]\ndisk2 = surprise, USB disk\n";
        vistrel::win32::resetMachine();
        IRegistry reg(0, true);
        reg.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true);
        reg.Set("InstallPath", "D:\\Vistrel");
        reg.Close();
        std::string bin;
        vistrel::win32::toWindowsPath(VISTREL_BIN_DIR, bin);
        g_hResourceLibrary = LoadLibraryA((bin + "\\VistrelRes.dll").c_str());
        AfxSetResourceHandle(g_hResourceLibrary);
    }
    ~DriveMachine() {
        AfxSetResourceHandle(previous);
        if (g_hResourceLibrary) FreeLibrary(g_hResourceLibrary);
        g_hResourceLibrary = nullptr;
        g_appVersion = saved;
    }
};

struct Verdict {
    const char* folder;
    bool restricted, normal;
};

// Runs the dialog and asks it about each folder while it is open.
void CheckFolders(bool shell, bool saveFree, const Verdict* verdicts, size_t n) {
    HWND corvel = nullptr;
    if (shell)
        corvel = CreateWindowExA(0, "STATIC", "Corvel", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    g_appVersion.m_bSaveFree = saveFree;
    vistrel::test::ScriptedRun<CFileKBDDialog> dlg("exe", "clip.exe", "Clips (*.exe)|*.exe||");
    dlg.steps.push_back([&](auto& d) {
        EXPECT_EQ(d.IsRestricted(), shell && !saveFree);
        EXPECT_EQ(g_bFileListHooked, shell ? 1 : 0);
        if (shell) {
            EXPECT_STREQ(d.m_strTempFolder.GetString(), "D:\\VISTREL\\TEMP");
        }
        for (size_t i = 0; i < n; ++i) {
            CString folder = verdicts[i].folder;
            folder.MakeUpper();
            const bool expected = d.IsRestricted() ? verdicts[i].restricted : verdicts[i].normal;
            EXPECT_EQ(d.IsFolderAllowed(folder), expected) << verdicts[i].folder;
        }
        ::PostMessageA(::GetParent(d.m_hWnd), WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    if (corvel) DestroyWindow(corvel);
}

}  // namespace

TEST(FileDialog, FolderRulesPerDrive) {
    DriveMachine m;
    const Verdict verdicts[] = {
        {"F:\\", true, true},                     // stick
        {"F:\\clips", true, true},
        {"E:\\export", true, true},               // hot-pluggable fixed disk
        {"D:\\", false, true},                    // the store's disk
        {"D:\\Vistrel\\Temp", true, true},        // its Temp folder
        {"D:\\Vistrel\\Temp\\day1", true, true},  // and below
        {"D:\\Vistrel\\TempX", false, true},      // not a folder below Temp
        {"D:\\Other\\D:\\Vistrel\\Temp", false, true},
        {"C:\\", true, true},                     // fixed, no store
        {"G:\\", false, false},                   // CD-ROM
    };
    CheckFolders(true, false, verdicts, std::size(verdicts));   // the shell runs: restricted
    CheckFolders(true, true, verdicts, std::size(verdicts));    // saving anywhere allowed
    CheckFolders(false, false, verdicts, std::size(verdicts));  // no shell
}

TEST(FileDialog, RemovableDriveTest) {
    DriveMachine m;
    EXPECT_FALSE(IsRemovableDrive('C'));
    EXPECT_FALSE(IsRemovableDrive('D'));
    EXPECT_TRUE(IsRemovableDrive('E'));
    EXPECT_TRUE(IsRemovableDrive('F'));
    EXPECT_FALSE(IsRemovableDrive('G'));  // not a disk
    EXPECT_FALSE(IsRemovableDrive('Q'));  // no such drive
}

TEST(FileDialog, TypedNamesMustBeBare) {
    for (const char* name : {"D:\\clip.exe", "..\\clip.exe", "a\\b.exe", "c:clip.exe", "..", "x..y"})
        EXPECT_FALSE(IsBareFileName(name)) << name;
    for (const char* name : {"clip.exe", "clip", "my clip.v2.exe"}) EXPECT_TRUE(IsBareFileName(name)) << name;
    // A typed path is judged by its folder.
    const struct {
        const char* path;
        const char* folder;
    } folders[] = {{"F:\\clips\\clip.exe", "F:\\clips"}, {"F:\\clip.exe", "F:\\"}, {"clip.exe", ""}};
    for (const auto& f : folders) EXPECT_STREQ(FolderOfPath(f.path).GetString(), f.folder) << f.path;
}

TEST(FileDialog, DeleteTreeReportsWhatItCouldNotDelete) {
    vistrel::test::TempHome home;
    std::string root;
    ASSERT_TRUE(vistrel::win32::toHostPath("C:\\", root));
    fs::create_directories(root + "/tree/a/b");
    std::ofstream(root + "/tree/a/b/f.txt") << "x";
    std::ofstream(root + "/tree/g.txt") << "y";
    EXPECT_EQ(DeleteTree("C:\\tree"), 0u);
    EXPECT_FALSE(fs::exists(root + "/tree"));

    // A dot file is skipped, so the folder cannot go: an error, the file stays.
    fs::create_directories(root + "/dotted");
    std::ofstream(root + "/dotted/.hidden") << "z";
    EXPECT_NE(DeleteTree("C:\\dotted"), 0u);
    EXPECT_TRUE(fs::exists(root + "/dotted/.hidden"));

    // A folder that cannot be listed is not reported as deleted.
    EXPECT_NE(DeleteTree("C:\\no-such-folder"), 0u);
}

TEST(FileDialog, FileListHookStopsActionsWhereSavingIsRefused) {
    vistrel::test::TempHome home;
    HWND list = CreateWindowExA(0, "SysListView32", "", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    HWND other = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    struct Case {
        HWND window;
        UINT message;
        WPARAM wParam;
        int writable, isFile, rightAllowed;
        UINT becomes;
        WPARAM wParamBecomes;
    } cases[] = {
        {list, WM_KEYDOWN, VK_DELETE, 0, 0, 0, WM_KEYDOWN, VK_SPACE},
        {list, WM_KEYDOWN, VK_DELETE, 1, 0, 0, WM_KEYDOWN, VK_DELETE},
        {list, WM_KEYDOWN, VK_RETURN, 0, 1, 0, WM_KEYDOWN, VK_SPACE},
        {list, WM_KEYDOWN, VK_RETURN, 0, 0, 0, WM_KEYDOWN, VK_RETURN},  // a folder still opens
        {list, WM_LBUTTONDBLCLK, 0, 0, 1, 0, WM_MOUSEMOVE, 0},
        {list, WM_LBUTTONDBLCLK, 0, 0, 0, 0, WM_LBUTTONDBLCLK, 0},
        {list, WM_LBUTTONDOWN, MK_RBUTTON, 1, 0, 1, WM_MOUSEMOVE, MK_RBUTTON},
        {list, WM_RBUTTONDOWN, 0, 1, 0, 0, WM_MOUSEMOVE, 0},
        {list, WM_RBUTTONUP, 0, 1, 0, 1, WM_RBUTTONUP, 0},
        {other, WM_KEYDOWN, VK_DELETE, 0, 0, 0, WM_KEYDOWN, VK_DELETE},  // not the file list
    };
    for (const Case& c : cases) {
        g_bFolderWritable = c.writable;
        g_bSelectionIsFile = c.isFile;
        g_bRightClickAllowed = c.rightAllowed;
        MSG msg{};
        msg.hwnd = c.window;
        msg.message = c.message;
        msg.wParam = c.wParam;
        FileListHookProc(HC_ACTION, PM_REMOVE, reinterpret_cast<LPARAM>(&msg));
        EXPECT_EQ(msg.message, c.becomes) << c.message << "/" << c.wParam;
        EXPECT_EQ(msg.wParam, c.wParamBecomes) << c.message << "/" << c.wParam;
    }
    g_bRightClickAllowed = 0;
    DestroyWindow(list);
    DestroyWindow(other);
}

TEST(FileDialog, DeleteAsksAndNeverTakesTheShownFolderOrPatterns) {
    DriveMachine m;
    std::string f;
    ASSERT_TRUE(vistrel::win32::toHostPath("F:\\", f));
    fs::create_directories(f + "/old/day");
    std::ofstream(f + "/old/day/clip.exe") << "x";
    std::ofstream(f + "/kept.exe") << "k";
    std::ofstream(f + "/gone.exe") << "g";
    int asked = 0;
    int answer = IDYES;
    vistrel::win32::setMessageBoxScript([&](const vistrel::win32::MessageBoxRecord&) {
        ++asked;
        return answer;
    });
    struct Case {
        const char* path;  // "" for the folder the dialog shows
        int answer;
        bool asks, deletes;
    } cases[] = {
        {"", IDYES, false, false},              // the shown folder (a stick's root)
        {"F:\\*.exe", IDYES, false, false},     // patterns are never deleted
        {"F:\\nothing.exe", IDYES, false, false},
        {"F:\\kept.exe", IDNO, true, false},    // the user says no
        {"F:\\gone.exe", IDYES, true, true},    // a file
        {"F:\\old", IDYES, true, true},         // a folder with what it holds
    };
    vistrel::test::ScriptedRun<CFileKBDDialog> dlg("exe", "F:\\clip.exe", "Clips (*.exe)|*.exe||");
    dlg.steps.push_back([&](auto& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path);
            CString path = c.path;
            if (path.IsEmpty()) {
                path = d.GetFolderPath();
                path.MakeUpper();
            }
            d.m_strSelectedPath = path;
            answer = c.answer;
            const int before = asked;
            ::SendMessageA(d.m_hWnd, WM_COMMAND, MAKEWPARAM(6102, BN_CLICKED), 0);
            EXPECT_EQ(asked - before, c.asks ? 1 : 0);
            EXPECT_EQ(d.m_strSelectedPath.IsEmpty(), c.deletes);
        }
        ::PostMessageA(::GetParent(d.m_hWnd), WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    vistrel::win32::setMessageBoxScript(nullptr);
    EXPECT_TRUE(fs::exists(f + "/kept.exe"));
    EXPECT_FALSE(fs::exists(f + "/gone.exe"));
    EXPECT_FALSE(fs::exists(f + "/old"));
    EXPECT_TRUE(fs::exists(f));
}

namespace {

// Plays the user at the save dialog titled `title` from another thread: when
// it is shown, optionally picks the look-in entry of `drive`, then types
// `name` and presses OK (Cancel when `name` is null); returns once that
// dialog has gone.
bool AnswerSaveDialog(const char* title, char drive, const char* name) {
    HWND frame = nullptr;
    if (!vistrel::test::eventually([&] { return (frame = FindWindowA(nullptr, title)) && IsWindowVisible(frame); },
                                   std::chrono::seconds(5)))
        return false;
    if (drive) {
        HWND lookIn = GetDlgItem(frame, cmb2);
        const std::string tag = std::string("(") + drive + ":)";
        const LRESULT count = SendMessageA(lookIn, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            char label[128] = {};
            SendMessageA(lookIn, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(label));
            if (std::string(label).find(tag) == std::string::npos) continue;
            SendMessageA(lookIn, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            SendMessageA(frame, WM_COMMAND, MAKEWPARAM(cmb2, CBN_SELCHANGE), reinterpret_cast<LPARAM>(lookIn));
            break;
        }
    }
    if (name) {
        SetDlgItemTextA(frame, cmb13, name);
        PostMessageA(frame, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    } else {
        PostMessageA(frame, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
    return vistrel::test::eventually([&] { return !IsWindow(frame) || !IsWindowVisible(frame); },
                                     std::chrono::seconds(5));
}

}  // namespace

TEST(FileDialog, ChooseSaveFileRefusesTheStoreAndReopens) {
    DriveMachine m;
    std::vector<std::string> boxes;
    vistrel::win32::setMessageBoxScript([&](const vistrel::win32::MessageBoxRecord& box) {
        boxes.push_back(box.text);
        return IDOK;
    });
    CString refusal;
    refusal.LoadString(2008);

    // A name in the recorder's store is refused and the dialog comes back;
    // the next, on the stick, is taken.
    std::thread user([] {
        EXPECT_TRUE(AnswerSaveDialog("Save clip", 0, "clip.exe"));
        EXPECT_TRUE(AnswerSaveDialog("Save clip", 'F', "clip.exe"));
    });
    CString path;
    EXPECT_EQ(ChooseSaveFile("exe", "Clips (*.exe)|*.exe||", path, "Save clip", "D:\\KTBANK\\clip.exe"), 1);
    user.join();
    EXPECT_STREQ(path.GetString(), "F:\\clip.exe");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], refusal.GetString());

    // Cancel gives 2 and no path.
    std::thread cancel([] { EXPECT_TRUE(AnswerSaveDialog("Save clip", 0, nullptr)); });
    EXPECT_EQ(ChooseSaveFile("exe", "Clips (*.exe)|*.exe||", path, "Save clip", "clip.exe"), 2);
    cancel.join();
    EXPECT_TRUE(path.IsEmpty());

    // Under the recorder's shell the dialog opens in the install folder's
    // Temp, made when missing, and saving there is allowed.
    std::string install;
    ASSERT_TRUE(vistrel::win32::toHostPath("D:\\Vistrel", install));
    fs::create_directories(install);
    HWND corvel = CreateWindowExA(0, "STATIC", "Corvel", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    std::thread shell([] { EXPECT_TRUE(AnswerSaveDialog("Save clip", 0, "clip.exe")); });
    EXPECT_EQ(ChooseSaveFile("exe", "Clips (*.exe)|*.exe||", path, "Save clip", "clip.exe"), 1);
    shell.join();
    DestroyWindow(corvel);
    EXPECT_STREQ(path.GetString(), "D:\\Vistrel\\Temp\\clip.exe");
    std::string temp;
    ASSERT_TRUE(vistrel::win32::toHostPath("D:\\Vistrel\\Temp", temp));
    EXPECT_TRUE(fs::is_directory(temp));
    vistrel::win32::setMessageBoxScript(nullptr);
}

}  // namespace file_dialog_test
