// Outside programs and devices.
#include "mainwnd/VistrelDlg.h"

void CVistrelDlg::OnPos() {}
int CVistrelDlg::FindNetworkClient() { return 0; }
