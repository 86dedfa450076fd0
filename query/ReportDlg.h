// The transaction report window. Placeholder until the queries land.
#pragma once

#include <afxwin.h>

class CReportDlg : public CDialog {
 public:
  enum { IDD = 0x1f44 };
  CReportDlg() : CDialog(IDD, nullptr) {}
};
