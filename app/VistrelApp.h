// The application object: start-up and shut-down of the program. Start-up
// makes sure only one copy runs, loads the resource library from the start
// directory, checks the display, builds the edition record, loads the
// branding library where the edition needs it, shows the splash and runs the
// main window modally; the exit step then releases what start-up took.
#pragma once

#include <afxwin.h>

class CVistrelApp : public CWinApp {
public:
    CVistrelApp();
    ~CVistrelApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    HANDLE m_hSingleInstanceMutex = nullptr;

private:
    // Shows a start-up failure and marks the run as failed.
    BOOL Fail(const char* text, UINT type);
};

// Whether the current display mode is at least 1024 x 768 with 24 bits.
bool CheckDisplayMode();

extern CVistrelApp theApp;
extern HINSTANCE g_hResourceLibrary;
extern HINSTANCE g_hBrandLibrary;
