// The edition record over its sources: edition and language names, OEM code
// and flag, registry switches, record.ini and the recorder's shell window.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include <afxwin.h>
#include <windows.h>

#include "program_base/AppVersion.h"
#include "searchcore/IRegistry.h"
#include "test_home.h"
#include "win32/paths.h"

namespace app_version_test {

namespace {

// Scripted answers for everything Load asks its sources. The defaults form a combination that
// loads (ORNO, code 1000, Enu), so a test changes only the fields it is about. The two counters
// record whether Load asked for the ini switch or the shell at all.
struct FakeSources : CEditionSources {
    bool versionOk = true;
    DWORD platform = 2;
    std::string edition = "ORNO", language = "Enu", copyright = "(C) %d ORNO and ORNO";
    LONG code = 1000;
    BYTE flag = 0;
    std::map<std::string, DWORD> registry;
    int ini = 0;
    bool shell = false;
    int shellAsked = 0, iniAsked = 0;

    bool PlatformId(DWORD& id) override {
        // The platform is filled in even when the query is set to fail, so a failing Load must go
        // by the return value and not by the number.
        id = platform;
        return versionOk;
    }
    CString EditionName() override { return edition.c_str(); }
    CString LanguageName() override { return language.c_str(); }
    CString CopyrightText() override { return copyright.c_str(); }
    CString ComponentVersion() override { return "1.0"; }
    void OemVersion(LONG& c, BYTE& f) override {
        c = code;
        f = flag;
    }
    bool RegistryDword(const char* name, DWORD& value) override {
        // A name left out of the map acts as a missing registry value.
        auto it = registry.find(name);
        if (it == registry.end()) return false;
        value = it->second;
        return true;
    }
    int VideoAnalyticsIni() override {
        ++iniAsked;
        return ini;
    }
    bool ShellRuns() override {
        ++shellAsked;
        return shell;
    }
};

}  // namespace

// Edition and code must fit together. ORNO loads with 1000, 1999 and 5000 but not with 2001; Q7
// takes 2000 and refuses 1000 and 5000; KDR takes 8005 and refuses 1000. Edition names are matched
// exactly, so "orno" and "ORNO " with a trailing blank fail even with a code that suits ORNO.
TEST(AppVersion, EditionAgainstOemSeries) {
    struct Case {
        const char* edition;
        LONG code;
        bool loads;
    } cases[] = {
        {"ORNO", 1000, true},       {"ORNO", 1999, true},      {"ORNO", 2001, false},
        {"ORNO32CH", 1500, true},   {"VENTRA32CH", 1016, true}, {"PELLU", 1007, true},
        {"PELLU32CH", 1100, true},  {"CORRAT", 1009, true},    {"Q7", 2000, true},
        {"Q7", 1000, false},        {"Q7_ID", 2999, true},     {"Q7_LT", 2001, true},
        {"KDR", 8005, true},        {"KDR", 1000, false},      {"ORNO", 5000, true},
        {"ORNO32CH", 5000, false},  {"Q7", 5000, false},       {"orno", 1000, false},
        {"ORNO ", 1000, false},     {"", 1000, false},         {"ORNO", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edition) + " " + std::to_string(c.code));
        FakeSources src;
        src.edition = c.edition;
        src.code = c.code;
        CAppVersion v;
        EXPECT_EQ(v.Load(src), c.loads);
    }
}

// Language names are matched exactly too: "kor" and "Dutch " fail here, while "Kor" and "Dutch"
// load in other tests.
TEST(AppVersion, FailsOnUnknownLanguageOrVersionQuery) {
    for (const char* lang : {"kor", "English", "", "Dutch "}) {
        FakeSources src;
        src.language = lang;
        CAppVersion v;
        EXPECT_FALSE(v.Load(src)) << lang;
    }
    FakeSources src;
    src.versionOk = false;
    CAppVersion v;
    EXPECT_FALSE(v.Load(src));
    EXPECT_TRUE(v.m_strProduct.IsEmpty());  // nothing set
}

TEST(AppVersion, Oem1001ClearsFeaturesAndSkipsExportKind) {
    FakeSources src;
    src.code = 1001;
    // With code 1000 this value turns text-in on, so the false results below show that code 1001
    // overrides the registry.
    src.registry["TextIn"] = 1;
    CAppVersion v;
    ASSERT_TRUE(v.Load(src));
    // One flag covers both codes, and the next one tells 1002 apart, so code 1001 sets the first
    // and leaves the second clear.
    EXPECT_TRUE(v.m_bOem1001or1002);
    EXPECT_FALSE(v.m_bOem1002);
    EXPECT_FALSE(v.m_bBookmarks);
    EXPECT_FALSE(v.m_bSaveBookmarks);
    EXPECT_FALSE(v.m_bAudio);
    EXPECT_FALSE(v.m_bTextIn);
    EXPECT_FALSE(v.m_bTextInQuery);
    EXPECT_FALSE(v.m_bSearchTimeLimit);
    EXPECT_FALSE(v.m_bSaveKindDialog);
    EXPECT_FALSE(v.m_bSaveKindFourth);
    EXPECT_TRUE(v.m_bRemoteSites);
    EXPECT_TRUE(v.m_bSeparateRestoreDrive);
}

TEST(AppVersion, Q7LiteWithOem2001) {
    FakeSources src;
    src.edition = "Q7_LT";
    src.code = 2001;
    CAppVersion v;
    ASSERT_TRUE(v.Load(src));
    EXPECT_TRUE(v.m_bOem2001);
    EXPECT_FALSE(v.m_bQuery);
    EXPECT_FALSE(v.m_bRemoteSites);
    EXPECT_FALSE(v.m_bFullScreenButton);
    EXPECT_FALSE(v.m_bGeneralExtras);
    EXPECT_FALSE(v.m_bTextIn);
    EXPECT_FALSE(v.m_bHalfHourMarks);
    EXPECT_TRUE(v.m_bNoZoomView);
    EXPECT_FALSE(v.m_bTextInButton);
    // Q7_LT differs here from Q7 and Q7_ID, which do load the brand library.
    EXPECT_FALSE(v.m_bBrandLibrary);
}

TEST(AppVersion, Q7EditionsLoadTheBrandLibraryWithSixteenCameras) {
    for (const char* name : {"Q7", "Q7_ID"}) {
        FakeSources src;
        src.edition = name;
        src.code = 2000;
        // For the ORNO edition, flag 1 makes a stored count between 1 and 32 take effect. Setting
        // the flag together with a count of 8 shows that these editions stay at 16 regardless.
        src.flag = 1;
        src.registry["CameraNumber"] = 8;
        CAppVersion v;
        ASSERT_TRUE(v.Load(src)) << name;
        EXPECT_TRUE(v.m_bBrandLibrary);
        EXPECT_TRUE(v.m_bEventButton);
        EXPECT_TRUE(v.m_bQ7Data);
        EXPECT_FALSE(v.m_bTimeCursor);
        EXPECT_EQ(v.m_nCameraCount, 16);
    }
}

// The ini switch is read only in the "Kor" rows, where it decides for ORNO: 0 gives no analytics
// and 1 gives them. With "Enu", ORNO has them without the ini being read. KDR goes without them in
// both languages, even though its "Kor" row reads a 1.
TEST(AppVersion, VideoAnalyticsByLanguageIniAndPcRecorder) {
    struct Case {
        const char* edition;
        LONG code;
        const char* language;
        int ini;
        bool analytics;
        bool iniRead;
    } cases[] = {
        {"ORNO", 1000, "Kor", 0, false, true},
        {"ORNO", 1000, "Kor", 1, true, true},
        {"ORNO", 1000, "Enu", 0, true, false},
        {"KDR", 8005, "Kor", 1, false, true},
        {"KDR", 8005, "Enu", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edition) + " " + c.language + " " + std::to_string(c.ini));
        FakeSources src;
        src.edition = c.edition;
        src.code = c.code;
        src.language = c.language;
        src.ini = c.ini;
        CAppVersion v;
        ASSERT_TRUE(v.Load(src));
        EXPECT_EQ(v.m_bVideoAnalytics, c.analytics);
        EXPECT_EQ(src.iniAsked > 0, c.iniRead);
        if (c.code == 8005) {
            EXPECT_TRUE(v.m_bPcRecorder);
        }
    }
}

// The stored count applies with flag 1, and for codes 1009 and 1023 also with flag 0. A count that
// is missing, ignored or out of range leaves 32, except for code 1016, which gives 16 even with 8
// stored.
TEST(AppVersion, CameraCountRule) {
    struct Case {
        LONG code;
        BYTE flag;
        bool haveValue;
        DWORD value;
        int count;
    } cases[] = {
        {1000, 0, true, 16, 32},   // flag 0: the stored count does not count
        {1000, 1, true, 16, 16},   {1000, 1, false, 0, 32},  {1009, 0, true, 8, 8},
        {1023, 0, true, 4, 4},     {1016, 1, true, 8, 16},   // recorder playback: 16
        {1000, 1, true, 0, 32},    {1000, 1, true, 33, 32},  // outside 1 to 32: ignored
        {1000, 1, true, 0xFFFFFFFF, 32}, {1000, 1, true, 32, 32}, {1000, 1, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + "/" + std::to_string(c.flag) + "/" + std::to_string(c.value));
        FakeSources src;
        src.code = c.code;
        src.flag = c.flag;
        // A row without a value leaves the name out of the map, so the lookup fails instead of
        // returning 0.
        if (c.haveValue) src.registry["CameraNumber"] = c.value;
        CAppVersion v;
        ASSERT_TRUE(v.Load(src));
        EXPECT_EQ(v.m_nCameraCount, c.count);
    }
}

// Only a stored 1 switches text-in on by itself, and then the shell is not asked. With 0, 2 or no
// value the shell decides, and the result is the opposite of its answer: stored 2 with the shell
// running gives false, stored 0 without it gives true.
TEST(AppVersion, TextInFromRegistryOrShell) {
    struct Case {
        bool haveValue;
        DWORD value;
        bool shell;
        bool textIn;
        bool shellAsked;
    } cases[] = {
        {true, 1, true, true, false},   {true, 0, false, true, true}, {true, 2, true, false, true},
        {false, 0, false, true, true},  {false, 0, true, false, true},
    };
    for (const Case& c : cases) {
        FakeSources src;
        src.shell = c.shell;
        if (c.haveValue) src.registry["TextIn"] = c.value;
        CAppVersion v;
        ASSERT_TRUE(v.Load(src));
        EXPECT_EQ(v.m_bTextIn, c.textIn);
        EXPECT_EQ(v.m_bTextInQuery, c.textIn);
        EXPECT_EQ(src.shellAsked > 0, c.shellAsked);
    }
}

TEST(AppVersion, RegistrySwitchesAndNotice) {
    FakeSources src;
    src.code = 1020;
    // The switches want particular values and not just a nonzero one: saveFree at 2 stays off, and
    // RGBMODE is on at 0x10001 but off at 0xFFFF in the second half of the test.
    src.registry = {{"rightClickEnabled", 1}, {"saveFree", 2}, {"RGBMODE", 0x10001}};
    CAppVersion v;
    ASSERT_TRUE(v.Load(src));
    EXPECT_TRUE(v.m_bRightClickEnabled);
    EXPECT_FALSE(v.m_bSaveFree);
    EXPECT_TRUE(v.m_bRgbMode);
    // Code 1020 replaces both ORNO names in the notice. The %d must survive the replacement, since
    // it is still a placeholder at this point.
    EXPECT_STREQ(v.m_strCopyright.GetString(), "(C) %d WU and WU");
    EXPECT_STREQ(v.m_strProduct.GetString(), "Vistrel");
    EXPECT_EQ(v.m_nPlatform, 2);

    FakeSources other;
    other.platform = 7;
    other.registry = {{"RGBMODE", 0xFFFF}};
    CAppVersion w;
    ASSERT_TRUE(w.Load(other));
    // A platform number that is not recognized, here 7, is stored as 0, and Load still succeeds.
    EXPECT_EQ(w.m_nPlatform, 0);
    EXPECT_FALSE(w.m_bRgbMode);
    EXPECT_STREQ(w.m_strCopyright.GetString(), "(C) %d ORNO and ORNO");
}

// Some flags follow the language and others the edition. Section deletion is on in the "Kor" rows
// only, whichever the edition. The pos button is off for ORNO in "Kor" and on in "Ger", yet
// ORNO32CH has it in "Kor" as well.
TEST(AppVersion, EditionFlags) {
    struct Case {
        const char* edition;
        LONG code;
        const char* language;
        bool pos, section, scaled, channels32, pellu32, tez, textButton;
    } cases[] = {
        {"ORNO", 1000, "Kor", false, true, false, false, false, false, true},
        {"ORNO", 1000, "Ger", true, false, false, false, false, false, true},
        {"ORNO32CH", 1000, "Kor", true, true, true, true, false, false, false},
        {"VENTRA32CH", 1016, "Enu", true, false, true, true, false, true, false},
        {"PELLU32CH", 1007, "Dutch", true, false, true, false, true, false, true},
        {"KDR", 8000, "Enu", false, false, true, false, false, false, false},
        {"CORRAT", 2003 - 1000, "Enu", false, false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edition);
        FakeSources src;
        src.edition = c.edition;
        src.code = c.code;
        src.language = c.language;
        CAppVersion v;
        ASSERT_TRUE(v.Load(src));
        EXPECT_EQ(v.m_bPosButton, c.pos);
        EXPECT_EQ(v.m_bSectionDeletion, c.section);
        EXPECT_EQ(v.m_bScaledTiles, c.scaled);
        EXPECT_EQ(v.m_b32ChannelEdition, c.channels32);
        EXPECT_EQ(v.m_bPellu32Edition, c.pellu32);
        EXPECT_EQ(v.m_bTezPlayback, c.tez);
        EXPECT_EQ(v.m_bTextButton, c.textButton);
    }
}

TEST(AppVersion, ComponentVersionFromRegistry) {
    vistrel::test::TempHome home;
    // Nothing has been stored yet, so this checks the missing value; the wrong type is checked at
    // the end.
    EXPECT_STREQ(GetComponentVersion().GetString(), "unknown");
    IRegistry reg(0, true);
    ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\HQTN", true));
    ASSERT_TRUE(reg.Set("VN", "2.10.345.6789"));
    // Only the first three parts of the stored number are kept, so the final ".6789" is dropped.
    EXPECT_STREQ(GetComponentVersion().GetString(), "2.10.345");
    ASSERT_TRUE(reg.Set("VN", DWORD{5}));  // wrong type
    reg.Close();
    EXPECT_STREQ(GetComponentVersion().GetString(), "unknown");
}

TEST(AppVersion, LoadsFromTheMachine) {
    // Load without an argument reads the real sources, so the values it should find are stored
    // first, in a home made for this test.
    vistrel::test::TempHome home;
    {
        IRegistry reg(0, true);
        ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true));
        ASSERT_TRUE(reg.Set("rightClickEnabled", DWORD{1}));
        ASSERT_TRUE(reg.Set("saveFree", "1"));  // text: wrong type, not set
        reg.Close();
    }
    std::string bin;
    ASSERT_TRUE(vistrel::win32::toWindowsPath(VISTREL_BIN_DIR, bin));
    HMODULE res = LoadLibraryA((bin + "\\VistrelRes.dll").c_str());
    ASSERT_NE(res, nullptr);
    // The resource handle is shared by the whole process, so the earlier one is kept for
    // restoring.
    HINSTANCE previous = AfxGetResourceHandle();
    AfxSetResourceHandle(res);
    CAppVersion v;
    // A failed EXPECT lets the test go on, so the handle is restored and the library freed even
    // when Load fails.
    EXPECT_TRUE(v.Load());
    // Restored before the library is freed, or later string lookups would go to an unloaded
    // module.
    AfxSetResourceHandle(previous);
    FreeLibrary(res);
    EXPECT_EQ(v.m_nPlatform, 2);
    EXPECT_TRUE(v.m_bRightClickEnabled);
    EXPECT_FALSE(v.m_bSaveFree);
    EXPECT_FALSE(v.m_strCopyright.IsEmpty());
    // No CameraNumber was stored, so the default of 32 remains.
    EXPECT_EQ(v.m_nCameraCount, 32);
}

}  // namespace app_version_test
