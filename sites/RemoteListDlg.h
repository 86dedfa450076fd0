// The remote site list. Placeholder until the remote sites land: the main
// window holds it by value.
#pragma once

#include <afxwin.h>

class CRemoteListDlg : public CDialog {
 public:
  CRemoteListDlg() = default;
};
