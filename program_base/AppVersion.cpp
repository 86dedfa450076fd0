/*
 * Fills one global record of feature switches from the machine's answers. The argument-less Load
 * wraps the Windows calls in a source object and hands it to the other Load, which turns the
 * edition and language strings into ids through two tables, derives the switches from those ids
 * and the OEM code, then applies registry values and OEM overrides. Order matters there, because
 * later blocks read or overwrite members set by earlier ones. A false result can come before the
 * switches are assigned or after the record is complete.
 */
#include "program_base/AppVersion.h"

#include <cstring>

#include <afxresstring.h>
#include <afxwin.h>
#include <windows.h>

#include "program_base/EditionTables.h"
#include "program_base/Globals.h"
#include "program_base/Layout.h"
#include "searchcore/IOEMVersion.h"
#include "searchcore/IRegistry.h"

// Construction order between source files is otherwise unspecified; the attribute fixes this
// object's place in it. Construction gives only the defaults, and the real values need a call to
// Load.
[[gnu::init_priority(static_order::kEditionRecord)]] CAppVersion g_appVersion;

namespace {

constexpr const char* kOrnoKey = "Software\\ORNO";

// The machine's answers: resource strings of the resource library, the
// search core's registry class and OEM object, record.ini on drive C.
class CMachineSources : public CEditionSources {
public:
    bool PlatformId(DWORD& id) override {
        OSVERSIONINFOA info{};
        // GetVersionExA reads this size to learn which structure it was given and fails when it is
        // not set.
        info.dwOSVersionInfoSize = sizeof info;
        if (!GetVersionExA(&info)) return false;
        id = info.dwPlatformId;
        return true;
    }
    CString EditionName() override { return Load(9101); }
    CString LanguageName() override { return Load(9003); }
    CString CopyrightText() override { return Load(9100); }
    CString ComponentVersion() override { return GetComponentVersion(); }
    void OemVersion(LONG& code, BYTE& flag) override {
        IOEMVersion oem;
        oem.LoadVersion();  // a failed load keeps the object's own defaults
        code = oem.m_nOEMCode;
        flag = oem.m_bOEMFlag;
    }
    bool RegistryDword(const char* name, DWORD& value) override {
        IRegistry registry(0, true);
        if (!registry.Open(HKEY_LOCAL_MACHINE, kOrnoKey, true)) return false;
        // The result is kept so that the key is closed on a failed read as well.
        const bool read = registry.Query(name, &value);
        registry.Close();
        return read;
    }
    int VideoAnalyticsIni() override {
        return static_cast<int>(GetPrivateProfileIntA("VA", "VIDEOANALYTICSON", 0, "C:\\record.ini"));
    }
    bool ShellRuns() override { return FindWindowA(nullptr, "Corvel") != nullptr; }

private:
    static CString Load(UINT id) { return ResourceString(id); }
};

}  // namespace

int EditionIdOf(const CString& name) {
    // The id comes from the entry, not from its position: "Q7_LT" is the fifth entry but yields 7.
    for (const EditionEntry& e : kEditions)
        if (std::strcmp(name.GetString(), e.name) == 0) return e.id;
    return -1;
}

int LanguageIdOf(const CString& name) {
    for (const LanguageEntry& l : kLanguages)
        if (std::strcmp(name.GetString(), l.name) == 0) return l.id;
    return -1;
}

bool CAppVersion::Load() {
    CMachineSources machine;
    return Load(machine);
}

bool CAppVersion::Load(CEditionSources& src) {
    DWORD platform = 0;
    if (!src.PlatformId(platform)) return false;
    // Platform ids 0 to 2 are kept; a larger one, such as 3, is stored as 0.
    m_nPlatform = platform <= 2 ? static_cast<int32_t>(platform) : 0;

    m_strProduct = "Vistrel";
    m_strCopyright = src.CopyrightText();
    m_strVersion = src.ComponentVersion();

    const int E = EditionIdOf(src.EditionName());
    // Leaving here keeps the platform and the three strings just stored, while the switches hold
    // whatever they had before the call.
    if (E < 0) return false;

    LONG O = 0;
    BYTE F = 0;
    src.OemVersion(O, F);
    // Works on the notice read above, so it has to follow that assignment.
    if (O == 1020) m_strCopyright.Replace("ORNO", "WU");

    const int L = LanguageIdOf(src.LanguageName());
    if (L < 0) return false;

    const bool A = O == 1001 || O == 1002;
    const bool B = O == 2001;
    const bool Q = E == 1 || E == 14;

    m_bBrandLibrary = Q;
    m_bQuery = true;
    m_bBookmarks = true;
    m_bSaveBookmarks = true;
    m_bAudio = true;
    m_bTimeCursor = !Q;
    m_bOsdExtraOption = false;
    m_bRemoconCover = E == 0 || E == 13;
    m_bEventButton = Q;
    m_bRemoteSites = true;
    m_bUndoButton = !Q;
    m_bEqualizeButton = Q || E == 11;
    m_bStretchButton = E == 11;
    m_bDefBrightButton = true;
    m_bClipExport = true;
    m_bSaveKindDialog = true;
    m_bSaveKindFourth = true;
    m_bGeneralExtras = true;
    m_bSeparateRestoreDrive = !Q;
    m_bQueryKindExtra = true;
    m_bMotionOptions = O != 1008;
    m_bBurnerAvailable = false;
    // The ini file is read only for language id 0; other languages switch this on without it. The
    // PC recorder rule further down can still clear it.
    m_bVideoAnalytics = L != 0 || src.VideoAnalyticsIni() != 0;
    m_bOem1001or1002 = A;
    m_bOem1002 = O == 1002;
    m_bFullScreenButton = E != 7;
    m_bOem2001 = B;
    m_bSearchPort10019 = !B;
    m_bOem1009or1023 = O == 1009 || O == 1023;
    m_bCompanionNotify = false;
    m_bQ7Data = O == 2000 || E == 14;
    {
        CString line;
        line.Format("IS_Q7: %d\n", static_cast<int>(m_bQ7Data));
        OutputDebugStringA(line.GetString());
    }
    m_bLogoAnimation = E == 8;
    m_bWindowDrag = m_bOem1009or1023;
    m_bNetworkTexts = m_bOem1009or1023;
    m_bTextButton = !Q && E != 9 && E != 10 && E != 12;
    m_bFuelQuery = false;
    m_bSearchTimeLimit = true;
    m_bPcRecorder = O >= 8000;
    // This and the next switch read m_bPcRecorder, so it must be assigned first.
    m_bScaledTiles = m_bPcRecorder || E == 10 || E == 11 || E == 12;
    m_bNoZoomView = m_bPcRecorder || B || E == 10 || E == 11 || E == 12;
    m_bHalfHourMarks = !B;
    m_bOem1012 = O == 1012;
    // Edition 0 has the button with languages 1, 4, 5 and 6 but not with 0, 2 or 3; editions 10 to
    // 12 and language 7 have it regardless.
    m_bPosButton = E == 10 || E == 11 || E == 12 || L == 7 ||
                   (E == 0 && (L == 1 || L == 4 || L == 5 || L == 6));
    m_bOem1013 = O == 1013;
    m_b32ChannelEdition = E == 10 || E == 12;
    m_bPellu32Edition = E == 11;
    m_bTezPlayback = O == 1016 || E == 12;
    m_bSectionDeletion = O == 2003 || (L == 0 && (E == 0 || E == 10));

    // Registry switches, each compared with 1; a value of another type or a
    // missing key reads as not set.
    DWORD value = 0;
    m_bRightClickEnabled = src.RegistryDword("rightClickEnabled", value) && value == 1;
    value = 0;
    m_bSaveFree = src.RegistryDword("saveFree", value) && value == 1;
    value = 0;
    const bool textInSet = src.RegistryDword("TextIn", value) && value == 1;
    value = 0;
    // Unlike the switches above, this tests a single bit: 0x10000 and 0x10001 turn it on, 1 does
    // not.
    m_bRgbMode = src.RegistryDword("RGBMODE", value) && (value & 0x10000) != 0;

    if (textInSet)
        m_bTextIn = true;
    else
        m_bTextIn = !src.ShellRuns() && !B;
    m_bTextInQuery = m_bTextIn;
    m_bTextInButton = !m_bQ7Data && !B && !m_bOem1012 && E != 9;

    // Camera count. The tables of the program hold 32 cameras, so a stored
    // count outside 1 to 32 is not taken.
    m_nCameraCount = 32;
    DWORD cameras = 0;
    if (src.RegistryDword("CameraNumber", cameras) && cameras >= 1 && cameras <= 32)
        m_nCameraCount = static_cast<int32_t>(cameras);
    // These two lines can discard the stored count, and their order counts. OEM code 1016 with a
    // nonzero flag ends at 16, but with flag 0 the next line puts back 32. A stored 8 survives
    // flag 0 only for codes 1009 and 1023, provided neither 16-camera switch is set.
    if (m_bQ7Data || m_bTezPlayback) m_nCameraCount = 16;
    if (F == 0 && !m_bOem1009or1023 && !m_bQ7Data) m_nCameraCount = 32;

    if (m_bPcRecorder) m_bVideoAnalytics = false;

    // The override blocks replace values assigned above, so they must stay below them. A and B
    // cannot both hold, since each needs a different OEM code.
    if (A) {
        m_bRemoteSites = true;
        m_bSaveKindDialog = false;
        m_bSaveKindFourth = false;
        m_bSeparateRestoreDrive = true;
    }
    if (B) {
        m_bQuery = false;
        m_bTimeCursor = false;
        m_bRemoteSites = false;
        m_bUndoButton = false;
        m_bGeneralExtras = false;
        m_bSeparateRestoreDrive = false;
    }
    if (A || B) {
        m_bBookmarks = false;
        m_bSaveBookmarks = false;
        m_bAudio = false;
        m_bTextIn = false;
        m_bTextInQuery = false;
        m_bTextButton = false;
        m_bSearchTimeLimit = false;
        m_bFuelQuery = false;
    }

    SelectLayout(E);
    SetUiLanguage(L);

    // The record and layout are already set, so false here reports a mismatch without undoing
    // anything. Code 5000 is accepted with edition 0 alone and skips the series check.
    if (O == 5000) return E == 0;
    return IsLayoutSeries(static_cast<int>(O));
}

CString GetComponentVersion() {
    IRegistry registry(0, true);
    if (!registry.Open(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\HQTN", false)) return "unknown";
    // Eight characters and a terminator. The query may use all nine bytes, so the last one is set
    // to zero again afterwards.
    char buffer[9] = {};
    const bool read = registry.Query("VN", buffer, sizeof buffer);
    registry.Close();
    if (!read) return "unknown";
    buffer[8] = '\0';
    return buffer;
}
