// The application object: start-up and shut-down of the program. Start-up
// makes sure only one copy runs, loads the resource library from the start
// directory, checks the display, builds the edition record, loads the
// branding library where the edition needs it, shows the splash and runs the
// main window modally; the exit step then releases what start-up took.
#pragma once

#include <afxwin.h>

#include "program_base/Globals.h"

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
// The application object (theApp).
CVistrelApp& ProgramApplication();

// Installs the crash report at its place among the program's objects of
// static lifetime (app/Globals.cpp, static_order in program_base/Globals.h). Defined only by the program's entry
// file (app/main.cpp); in a program that does not define it the address is
// null and no report is installed.
[[gnu::weak]] void InstallEntryCrashReport();
