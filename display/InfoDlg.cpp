/*
 * Ties two extra OSD items to the visibility of one modeless dialog: showing the window sets their
 * bits in the display's mask, and closing it clears them.
 */
#include "display/InfoDlg.h"

#include "display/IDisplay.h"
#include "display/Views.h"
#include "program_base/Globals.h"

[[gnu::init_priority(static_order::kInfoDialog)]] CInfoDlg g_infoDlg;

BEGIN_MESSAGE_MAP(CInfoDlg, CDialog)
ON_WM_SHOWWINDOW()
ON_WM_CLOSE()
END_MESSAGE_MAP()

CInfoDlg::CInfoDlg() = default;

BOOL CInfoDlg::OnInitDialog() { return CDialog::OnInitDialog(); }

void CInfoDlg::OnShowWindow(BOOL show, UINT status) {
  CDialog::OnShowWindow(show, status);
  if (show && m_pDisplay) m_pDisplay->SetOsdOptions(m_pDisplay->OsdOptions() | kOsdResolution | kOsdEventNumber);
}

void CInfoDlg::OnClose() {
  if (m_pDisplay) m_pDisplay->SetOsdOptions(m_pDisplay->OsdOptions() & ~(kOsdResolution | kOsdEventNumber));
  CDialog::OnClose();
}

void ShowInfoDialog(CWnd* parent, IDisplay* display) {
  if (!g_infoDlg.GetSafeHwnd()) {
    if (!g_infoDlg.Create(CInfoDlg::IDD, parent)) return;
    // Set before ShowWindow, whose WM_SHOWWINDOW handler needs the pointer to change the mask.
    g_infoDlg.m_pDisplay = display;
  }
  g_infoDlg.ShowWindow(SW_SHOW);
}
