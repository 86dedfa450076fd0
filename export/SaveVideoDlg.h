// The AVI export dialog. Placeholder until the video export lands.
#pragma once

#include <afxwin.h>

class CSaveVideoDlg : public CDialog {
 public:
  enum { IDD = 0x459 };
  CSaveVideoDlg() : CDialog(IDD, nullptr) {}
};
