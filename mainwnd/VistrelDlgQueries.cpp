// Queries and printing.
#include "mainwnd/VistrelDlg.h"

void CVistrelDlg::OnPrintPicture() {}
void CVistrelDlg::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {}
void CVistrelDlg::PrintPage(CDC* pDC, CPrintInfo* pInfo) {}
void CVistrelDlg::EndPrinting(CDC* pDC, CPrintInfo* pInfo) {}
