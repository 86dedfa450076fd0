// Control states, modal runs and the return to the idle state.
#include "mainwnd/VistrelDlg.h"

void CVistrelDlg::EnableControls(bool enable, bool keepTimer) {}
void CVistrelDlg::EnableSourceButtons(bool enable) {}
void CVistrelDlg::EnableViewButtons(bool enable) {}
void CVistrelDlg::EnableFilterButtons(bool enable) {}
void CVistrelDlg::EnableExportButtons(bool enable) {}
void CVistrelDlg::ResetMode() {}
void CVistrelDlg::ReloadSource() {}
void CVistrelDlg::ResetDisplayAndClock() {}
void CVistrelDlg::ClearDateList() {}
INT_PTR CVistrelDlg::RunModal(CDialog* pDlg) { return 0; }
void CVistrelDlg::ShowWorkingDialog(bool show, const char* text) {}
