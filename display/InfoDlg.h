// CInfoDlg: the modeless information dialog (template 1109) that a video
// view opens on a Ctrl+Shift click. While it is shown the tiles also show
// each picture's resolution and event number.
#pragma once

#include "afxwin.h"

class IDisplay;

class CInfoDlg : public CDialog {
 public:
  static constexpr UINT IDD = 1109;

  CInfoDlg();
  BOOL OnInitDialog() override;

  // The display manager whose OSD mask the dialog changes; null until set.
  IDisplay* m_pDisplay = nullptr;

 protected:
  afx_msg void OnShowWindow(BOOL show, UINT status);
  afx_msg void OnClose();
  DECLARE_MESSAGE_MAP()
};

// The program's one information dialog, built at its place among the
// program's objects of static lifetime (static_order in program_base/Globals.h).
extern CInfoDlg g_infoDlg;

// Creates the dialog's window on first use with `parent`, points it at the
// display and shows it.
void ShowInfoDialog(CWnd* parent, IDisplay* display);
