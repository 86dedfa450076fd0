// The main window: a modal dialog on template 1100 that the main-window
// rooms fill with the skin, the views and the panels.
#pragma once

#include <afxwin.h>

class CVistrelDlg : public CDialog {
public:
    enum { IDD = 1100 };
    CVistrelDlg();
    ~CVistrelDlg() override;

    // Set by start-up when the program was started with a command line.
    bool m_bCommandLine = false;

protected:
    BOOL OnInitDialog() override;
};
