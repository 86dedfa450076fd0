// The backup selection and cartridge job list dialogs. Placeholders until the
// backup lands; the text accessors are final.
#pragma once

#include <afxwin.h>

class CBackupSelectDlg : public CDialog {
 public:
  CBackupSelectDlg() = default;
  CString GetSelection() const { return m_strSelection; }
  CString m_strSelection;
};

class CJobListDlg : public CDialog {
 public:
  CJobListDlg() = default;
  CString GetPathText() const { return m_bNoPath ? CString() : m_strPath; }
  CString GetSelectionText() const { return m_strSelection; }
  bool m_bNoPath = false;
  CString m_strPath;
  CString m_strSelection;
};
