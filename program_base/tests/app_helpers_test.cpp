// The shared helpers: the playback mode's registry record, the burner's
// thread id, the refused bank folders, the start directory, picker formats
// and the system's version in words.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "program_base/AppHelpers.h"
#include "searchcore/IRegistry.h"
#include "test_home.h"

namespace app_helpers_test {

namespace {

// Gives false both when the key cannot be opened and when the value cannot be read, so a false
// result alone does not tell the two apart.
bool ReadOrno(const char* name, DWORD& value) {
    IRegistry reg(0, true);
    if (!reg.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", false)) return false;
    const bool read = reg.Query(name, &value);
    reg.Close();
    return read;
}

}  // namespace

// Modes 0, 1, 3 and 4 are stored unchanged, while 2, 5 and 12 are all stored as 7.
TEST(AppHelpers, PlaybackModeIsPublishedInItsStoredForm) {
    vistrel::test::TempHome home;
    struct Case {
        int mode;
        DWORD stored;
    } cases[] = {{0, 0}, {1, 1}, {3, 3}, {4, 4}, {2, 7}, {5, 7}, {12, 7}};
    for (const Case& c : cases) {
        SetPlaybackMode(nullptr, c.mode, 0, 0, false);
        // 99 is none of the expected stored forms, so a read that left the variable untouched
        // would fail the comparison.
        DWORD value = 99;
        ASSERT_TRUE(ReadOrno("PlaybackMode", value)) << c.mode;
        EXPECT_EQ(value, c.stored) << c.mode;
    }
    // A reset without a core: the value goes, the clip authority is granted.
    SetPlaybackMode(nullptr, -1, 0, 0, false);
    DWORD value = 0;
    EXPECT_FALSE(ReadOrno("PlaybackMode", value));
    ASSERT_TRUE(ReadOrno("ClipAuth", value));
    EXPECT_EQ(value, 1u);
}

TEST(AppHelpers, BurnerIdRoundTripsAndZeroFindsNothing) {
    vistrel::test::TempHome home;
    // Starts at a value that was never saved, to show that the lookup overwrites id even when it
    // finds no window: with nothing saved it becomes 0.
    DWORD id = 5;
    EXPECT_EQ(FindBurnerWindow(id), nullptr);
    EXPECT_EQ(id, 0u);
    SaveBurnerId(0x7FFFFFF0);  // no such thread
    EXPECT_EQ(FindBurnerWindow(id), nullptr);
    EXPECT_EQ(id, 0x7FFFFFF0u);

    // A visible top-level window of this thread is found by its thread id.
    HWND window = CreateWindowExA(0, "STATIC", "burner", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SaveBurnerId(GetCurrentThreadId());
    EXPECT_EQ(FindBurnerWindow(id), window);
    DestroyWindow(window);
    // The thread still runs and its id is still saved, but its window is gone, so the lookup
    // depends on a living window and not just on a living thread.
    EXPECT_EQ(FindBurnerWindow(id), nullptr);
}

// The match is case-sensitive and starts right after the drive's root. "E:\KTBANKS\x" is refused
// because its folder begins with KTBANK, while the same folder name below "E:\Data" passes, as
// does the lower-case spelling.
TEST(AppHelpers, BankStoreFoldersAreRefused) {
    struct Case {
        const char* path;
        bool refused;
    } cases[] = {
        {"E:\\KTBANK\\clip.exe", true},   {"E:\\KUBANK\\a\\clip.exe", true}, {"E:\\ktbank\\clip.exe", false},
        {"E:\\Data\\KTBANK\\clip.exe", false}, {"E:\\KTBANKS\\x", true},       {"C:\\clip.exe", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsBankStorePath(c.path), c.refused) << c.path;
}

TEST(AppHelpers, StartDirectoryIsTheFirstOne) {
    // The text is copied into a string before the directory changes, so the later comparison holds
    // against the first answer and not against a buffer that might have been rewritten.
    const std::string first = GetStartDirectory();
    ASSERT_FALSE(first.empty());
    char other[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof other, other);
    SetCurrentDirectoryA("C:\\");
    EXPECT_EQ(first, GetStartDirectory());
    // The current directory belongs to the whole process, so it is put back for the tests that
    // follow.
    SetCurrentDirectoryA(other);
}

// Style numbers outside the table, here 6 and -1, give a null pointer and not a default format.
// The language name is compared without regard to case: "Kor" and "KOR" both put the tt mark
// before the time, while the "Enu" case has it after.
TEST(AppHelpers, PickerFormats) {
    EXPECT_STREQ(DateFormatOfStyle(0), "yyy-MM-dd");
    EXPECT_STREQ(DateFormatOfStyle(5), "dd'/'MM'/'yyy");
    EXPECT_EQ(DateFormatOfStyle(6), nullptr);
    EXPECT_EQ(DateFormatOfStyle(-1), nullptr);
    EXPECT_STREQ(TimeFormatOfStyle(0, "Kor"), "HH':'mm':'ss");
    EXPECT_STREQ(TimeFormatOfStyle(1, "Kor"), "tt' 'hh':'mm':'ss");
    EXPECT_STREQ(TimeFormatOfStyle(1, "KOR"), "tt' 'hh':'mm':'ss");
    EXPECT_STREQ(TimeFormatOfStyle(2, "Enu"), "hh':'mm':'ss' 'tt");
}

TEST(AppHelpers, WindowsVersionInWords) {
    // Builds a version record from the fields the wording depends on; the rest stay zero.
    auto version = [](DWORD platform, DWORD major, DWORD minor, DWORD build, const char* pack, BYTE type,
                      WORD suite) {
        OSVERSIONINFOEXA v{};
        v.dwOSVersionInfoSize = sizeof v;
        v.dwPlatformId = platform;
        v.dwMajorVersion = major;
        v.dwMinorVersion = minor;
        v.dwBuildNumber = build;
        std::snprintf(v.szCSDVersion, sizeof v.szCSDVersion, "%s", pack);
        v.wProductType = type;
        v.wSuiteMask = suite;
        return v;
    };
    // An empty service pack still leaves its separating blank, hence the two spaces before
    // "(Build" in the XP Home row. Version 6.1 has no name of its own, so "UnKnown" runs straight
    // into "Professional". For platform 1 the pack letter picks the release, as in " A " for 98 SE
    // and " C" for 95 OSR2, and no build number is printed.
    struct Case {
        OSVERSIONINFOEXA info;
        const char* text;
    } cases[] = {
        {version(2, 5, 1, 2600, "Service Pack 2", VER_NT_WORKSTATION, 0),
         "Microsoft Windows XP Professional Service Pack 2 (Build 2600)"},
        {version(2, 5, 1, 2600, "", VER_NT_WORKSTATION, VER_SUITE_PERSONAL), "Microsoft Windows XP Home Edition  (Build 2600)"},
        {version(2, 6, 1, 7601, "Service Pack 1", VER_NT_WORKSTATION, 0), "UnKnownProfessional Service Pack 1 (Build 7601)"},
        {version(2, 6, 0, 6000, "", VER_NT_WORKSTATION, 0), "Microsoft Windows Vista family "},
        {version(2, 5, 2, 3790, "", VER_NT_SERVER, VER_SUITE_BLADE), "Microsoft Windows Server 2003 family, Web Edition  (Build 3790)"},
        {version(2, 5, 0, 2195, "SP4", VER_NT_SERVER, VER_SUITE_ENTERPRISE), "Microsoft Windows 2000 Advanced Server SP4 (Build 2195)"},
        {version(2, 4, 0, 1381, "Service Pack 6", VER_NT_WORKSTATION, 0), "Microsoft Windows NT Workstation 4.0 Service Pack 6 (Build 1381)"},
        {version(1, 4, 10, 0x040A08AE, " A ", 0, 0), "Microsoft Windows 98 SE "},
        {version(1, 4, 0, 950, " C", 0, 0), "Microsoft Windows 95 OSR2 "},
        {version(0, 3, 1, 0, "", 0, 0), "Microsoft Win32s"},
        {version(7, 5, 1, 0, "", 0, 0), "UnKnown"},
    };
    for (const Case& c : cases) EXPECT_STREQ(DescribeWindowsVersion(c.info, true).GetString(), c.text);
    // The machine itself presents its XP.
    EXPECT_STREQ(GetWindowsVersionText().GetString(), "Microsoft Windows XP Professional Service Pack 3 (Build 2600)");
}

// With false as the second argument the product type comes from the registry and not from the
// record. The same record therefore reads "Error" before ProductType exists and "Server" once
// "lanmanNT" is stored. The first check needs a registry without that value, so it must run before
// the key is written.
TEST(AppHelpers, PlainVersionReadsTheProductType) {
    vistrel::test::TempHome home;
    OSVERSIONINFOEXA v{};
    v.dwPlatformId = VER_PLATFORM_WIN32_NT;
    v.dwMajorVersion = 5;
    v.dwMinorVersion = 0;
    v.dwBuildNumber = 2195;
    EXPECT_STREQ(DescribeWindowsVersion(v, false).GetString(), "Error");
    IRegistry reg(0, true);
    ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", true));
    ASSERT_TRUE(reg.Set("ProductType", "lanmanNT"));
    reg.Close();
    EXPECT_STREQ(DescribeWindowsVersion(v, false).GetString(), "Microsoft Windows 2000 Server 5.0  (Build 2195)");
}

}  // namespace app_helpers_test
