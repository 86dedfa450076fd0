// The skin and the child windows of the main window.
#include "mainwnd/VistrelDlg.h"

void CVistrelDlg::CreateControls() {}
BOOL CVistrelDlg::OnEraseBkgnd(CDC* pDC) { return CDialog::OnEraseBkgnd(pDC); }
CBitmap* CVistrelDlg::GetSkinBackground() { return &m_bmpBackground; }
