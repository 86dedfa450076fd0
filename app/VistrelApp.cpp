#include "app/VistrelApp.h"

#include <clocale>

#include "program_base/AppHelpers.h"
#include "program_base/AppVersion.h"
#include "app/SplashDlg.h"
#include "mainwnd/VistrelDlg.h"

CVistrelApp::CVistrelApp() : CWinApp("Vistrel ") {}

CVistrelApp::~CVistrelApp() = default;

bool CheckDisplayMode() {
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return false;
    return mode.dmPelsWidth >= 1024u && mode.dmPelsHeight >= 768u && mode.dmBitsPerPel >= 24u;
}

BOOL CVistrelApp::Fail(const char* text, UINT type) {
    AfxMessageBox(text, type);
    // A start-up that could not run the program is not a success.
    m_nExitCode = 1;
    return FALSE;
}

BOOL CVistrelApp::InitInstance() {
    m_nExitCode = 0;
    m_hSingleInstanceMutex = CreateMutexA(nullptr, FALSE, "only one");
    if (GetLastError() == ERROR_ALREADY_EXISTS) return FALSE;

    std::setlocale(LC_ALL, "");

    if (!AfxSocketInit(nullptr)) return Fail("Fail to Socket init.", MB_OK);

    AfxEnableControlContainer();

    {
        // By its bare name: the library beside the program is found first,
        // whatever folder the program was started from.
        g_hResourceLibrary = LoadLibraryA("VistrelRes.dll");
        if (!g_hResourceLibrary) return Fail("Fail to load VistrelRes.dll", MB_ICONSTOP);
        AfxSetResourceHandle(g_hResourceLibrary);
    }

    if (!CheckDisplayMode()) {
        CString text;
        text.LoadString(2009);
        return Fail(text.GetString(), MB_ICONSTOP);
    }

    if (!g_appVersion.Load()) return Fail("Unknown AppVersion", MB_ICONSTOP);

    if (g_appVersion.m_bBrandLibrary) {
        g_hBrandLibrary = LoadLibraryA("Brandux.dll");
        if (!g_hBrandLibrary) return Fail("Fail to load Brandux.dll", MB_ICONSTOP);
    }

    const bool commandLine = m_lpCmdLine && m_lpCmdLine[0] != '\0';

    CSplashDlg splash;
    const bool showSplash = !g_appVersion.m_bOem2001 && !commandLine && !FindWindowA(nullptr, "Wardel") &&
                            !FindWindowA(nullptr, "TEZManager") && !FindWindowA(nullptr, "TEZMonitor");
    if (showSplash) {
        splash.m_bAutoClose = true;
        if (splash.Create(CSplashDlg::IDD, nullptr)) splash.ShowWindow(SW_SHOW);
    }

    {
        CVistrelDlg dlg;
        m_pMainWnd = &dlg;
        dlg.m_bHasCommandLine = commandLine;
        dlg.DoModal();
        if (g_appVersion.m_bBrandLibrary && g_hBrandLibrary) {
            FreeLibrary(g_hBrandLibrary);
            g_hBrandLibrary = nullptr;
        }
        m_pMainWnd = nullptr;
    }
    return FALSE;
}

int CVistrelApp::ExitInstance() {
    if (m_hSingleInstanceMutex) {
        CloseHandle(m_hSingleInstanceMutex);
        m_hSingleInstanceMutex = nullptr;
    }
    if (g_hResourceLibrary) {
        AfxSetResourceHandle(nullptr);
        FreeLibrary(g_hResourceLibrary);
        g_hResourceLibrary = nullptr;
    }
    return CWinApp::ExitInstance();
}
