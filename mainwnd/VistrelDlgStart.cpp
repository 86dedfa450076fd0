// Start-up and shut-down of the main window.
#include "mainwnd/VistrelDlg.h"

BOOL CVistrelDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowPos(nullptr, 0, 0, 1024, 768, SWP_NOZORDER);
  return TRUE;
}
void CVistrelDlg::OnDestroy() { CDialog::OnDestroy(); }
