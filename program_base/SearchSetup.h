// The user's settings: split-screen layout and display options, on-screen
// data, the drives of the local disk, backup media and restores, the
// disc-burning program and the remembered network addresses, phone numbers
// and user ids. They live in "Vistrel.ssc" in the program's data folder of the
// machine (DataFilePath; sections UI, General and Network), except "BurnerPath" and the
// fallback "Backup Drive", which live under HKLM "Software\ORNO".
#pragma once

#include <afx.h>

class IDisplay;

class CSearchSetup {
public:
    // The defaults; the file is the machine's "Vistrel.ssc".
    CSearchSetup();
    virtual ~CSearchSetup();

    void Load();
    // False when the settings could not be written (those not written keep
    // their earlier values).
    bool Save();
    // ScreenMode becomes the display manager's current split-screen mode
    // (called just before each Save). Defined with the display manager
    // (display/IDisplay.cpp), which lies above the settings.
    void TakeScreenMode(const IDisplay& display);

    // The longest text a settings text keeps (the network page edits up to
    // this many characters).
    static constexpr int kMaxText = 50;

    CString m_strPath;
    int ScreenMode = 0;
    int ddrawMode = 4;
    int UseSystemMemory = 0;
    int AutoLoad = 1;
    int AudioPlay = 1;
    int PrintImageOnly = 0;
    int MoveChannel = 0;
    int OSDMode = 9;
    CString LocalDrive = "C";
    CString BackupDrive;
    CString RestoreDrive;
    CString BurnerPath;
    CString PhoneNumber[16];
    CString IPAddress[16];
    CString CenterIPAddress;
    int UseLAN = 1;
    int HostOS = 0;
    bool TextInOverlay = false;
    bool TextInButton = false;
    bool ShowField = false;
    bool PlayAllFrame = true;
    CString UserID[16];
};
