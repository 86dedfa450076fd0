// The floating text-in window. Placeholder until the queries land.
#pragma once

#include <afxwin.h>

class CTextInFloatingDlg : public CDialog {
 public:
  enum { IDD = 0x465 };
  CTextInFloatingDlg() : CDialog(IDD, nullptr) {}
};
