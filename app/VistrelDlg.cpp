#include "app/VistrelDlg.h"

CVistrelDlg::CVistrelDlg() : CDialog(IDD, nullptr) {}

CVistrelDlg::~CVistrelDlg() = default;

BOOL CVistrelDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowPos(nullptr, 0, 0, 1024, 768, SWP_NOZORDER);
    return TRUE;
}
