// The edition and feature record: which edition of the program is running,
// worked out once at start-up from the resource library's edition and
// language strings, the search core's OEM version object and a few registry
// values, and read by every window to decide which buttons, panels, rows and
// behaviours exist. After `Load` it is read-only, except that the main window
// sets m_bBurnerAvailable once while it initialises.
#pragma once

#include <afx.h>

// What the record is worked out from. `Load` asks the machine; tests give
// their own answers.
class CEditionSources {
public:
    virtual ~CEditionSources() = default;
    // The system's platform id; false when the version query fails.
    virtual bool PlatformId(DWORD& id) = 0;
    // Resource strings 9101 (edition), 9003 (language), 9100 (notice).
    virtual CString EditionName() = 0;
    virtual CString LanguageName() = 0;
    virtual CString CopyrightText() = 0;
    virtual CString ComponentVersion() = 0;
    // The search core's OEM version object, loaded.
    virtual void OemVersion(LONG& code, BYTE& flag) = 0;
    // A DWORD of HKLM "Software\ORNO"; false when the key does not open or
    // the value cannot be read.
    virtual bool RegistryDword(const char* name, DWORD& value) = 0;
    // "VIDEOANALYTICSON" of section "VA" in record.ini (default 0).
    virtual int VideoAnalyticsIni() = 0;
    // Whether the recorder's shell window "Corvel" exists.
    virtual bool ShellRuns() = 0;
};

class CAppVersion {
public:
    // Builds the record from the machine; false when the system version
    // query fails, the edition or language string is unknown, or the edition
    // does not belong to the OEM code's series.
    bool Load();
    // The same from the given sources.
    bool Load(CEditionSources& sources);

    int32_t m_nPlatform = 0;
    CString m_strProduct;
    CString m_strCopyright;
    CString m_strVersion;
    bool m_bBrandLibrary = false;
    bool m_bQuery = false;
    bool m_bBookmarks = false;
    bool m_bSaveBookmarks = false;
    bool m_bAudio = false;
    bool m_bTimeCursor = false;
    bool m_bOsdExtraOption = false;
    bool m_bRemoconCover = false;
    bool m_bEventButton = false;
    bool m_bRemoteSites = false;
    bool m_bUndoButton = false;
    bool m_bEqualizeButton = false;
    bool m_bStretchButton = false;
    bool m_bDefBrightButton = false;
    bool m_bClipExport = false;
    bool m_bSaveKindDialog = false;
    bool m_bSaveKindFourth = false;
    bool m_bGeneralExtras = false;
    bool m_bSeparateRestoreDrive = false;
    bool m_bQueryKindExtra = false;
    bool m_bMotionOptions = false;
    bool m_bBurnerAvailable = false;
    bool m_bVideoAnalytics = false;
    bool m_bOem1001or1002 = false;
    bool m_bOem1002 = false;
    bool m_bFullScreenButton = false;
    bool m_bOem2001 = false;
    // Network sources use port 10019 and the core's port-kind byte 1.
    bool m_bSearchPort10019 = false;
    bool m_bOem1009or1023 = false;
    bool m_bCompanionNotify = false;
    bool m_bQ7Data = false;
    bool m_bLogoAnimation = false;
    bool m_bWindowDrag = false;
    bool m_bNetworkTexts = false;
    bool m_bTextIn = false;
    bool m_bTextButton = false;
    bool m_bTextInQuery = false;
    bool m_bFuelQuery = false;
    bool m_bSearchTimeLimit = false;
    bool m_bPcRecorder = false;
    bool m_bScaledTiles = false;
    bool m_bNoZoomView = false;
    bool m_bHalfHourMarks = false;
    bool m_bOem1012 = false;
    bool m_bPosButton = false;
    bool m_bOem1013 = false;
    int32_t m_nCameraCount = 0;
    bool m_bRightClickEnabled = false;
    bool m_bSaveFree = false;
    bool m_b32ChannelEdition = false;
    bool m_bTextInButton = false;
    bool m_bPellu32Edition = false;
    bool m_bTezPlayback = false;
    bool m_bSectionDeletion = false;
    // Registry "RGBMODE" bit 0x10000: the display draws RGB frames.
    bool m_bRgbMode = false;
};

// The component version text: HKLM "Software\Microsoft\HQTN" value "VN",
// at most 8 characters, or "unknown".
CString GetComponentVersion();

extern CAppVersion g_appVersion;
