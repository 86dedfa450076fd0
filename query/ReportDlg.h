// The transaction report window. Placeholder until the queries land.
#pragma once

#include "searchcore/ISearchCore.h"

#include <afxwin.h>

class CReportDlg : public CDialog {
 public:
  enum { IDD = 0x1f44 };
  CReportDlg() : CDialog(IDD, nullptr) {}
  // Appends a transaction row; nothing until the report lands.
  void AddTransaction(int, int, double, const CString&, const searchcore::OSDData*, bool) {}
};
