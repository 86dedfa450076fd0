// The clip writer and the clip copy dialog. Placeholders until the clip copy
// lands; the small accessors are final.
#pragma once

#include <afxwin.h>

class CSaveReelbox {
 public:
  CSaveReelbox() = default;
  virtual ~CSaveReelbox() = default;
  CString GetFileName() const { return m_strFileName; }
  CString m_strFileName;
};

class CSaveReelboxDlg : public CDialog {
 public:
  CSaveReelboxDlg() = default;
  // The dialog's one option check box is checked.
  bool IsOptionChecked() const {
    return m_hWnd && ::SendMessageA(::GetDlgItem(m_hWnd, m_nOptionId), BM_GETCHECK, 0, 0) != 0;
  }
  int m_nOptionId = 0;
};
