// The camera by time table and the dialog that hosts it in the docked-panel
// layout. Placeholder until the time table lands: the main window holds both
// by value.
#pragma once

#include <afxwin.h>

class CTimeTable : public CWnd {
 public:
  CTimeTable() = default;
  // The selected row of the camera list, -1 when none.
  int GetSelectedCamera() const { return -1; }
};

class CTimeTableDlg : public CDialog {
 public:
  enum { IDD = 0x461 };
  CTimeTableDlg() : CDialog(IDD, nullptr) {}
};
