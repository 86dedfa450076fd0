// The output target on a disc drive: one CD-ROM drive, a folder on its disc
// and a file name, returned as one full path with the export kind's
// extension.
#pragma once

#include <afxwin.h>

class CSelectCDRecorderDlg : public CDialog {
  DECLARE_DYNAMIC(CSelectCDRecorderDlg)

 public:
  enum { IDD = 1126 };
  static constexpr int kIdDrive = 10024;
  static constexpr int kIdName = 10025;
  static constexpr int kIdBrowse = 10026;
  static constexpr int kIdFolder = -1;
  static constexpr int kIdKeyboard = 1024;

  CSelectCDRecorderDlg();
  ~CSelectCDRecorderDlg() override = default;

  // The composed path with ".exe" (kind 0) or ".avi" (kind 1) added unless
  // it already ends so, compared without case.
  CString GetFullPath() const;
  // Composes a full path from the folder shown and the typed name; false
  // when the path holds a character no file name may hold.
  static bool ComposePath(const CString& folder, const CString& name, CString& fullPath);

  CButton m_btnKeyboard;
  CComboBox m_cbDrive;
  CString m_strTargetName;
  CString m_strFullPath;
  int m_nKind = 0;

  afx_msg void OnKeyboard();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnSelchangeDrive();
  afx_msg void OnClickedOk();
  afx_msg void OnClickedCancel() { OnCancel(); }
  afx_msg void OnBrowseFolder();
  afx_msg void OnChangeFileName();
  DECLARE_MESSAGE_MAP()

 private:
  void LoadTexts();
};

// The folder the folder browser starts in: the last root it was given;
// empty until then. Built at its place among the program's objects of
// static lifetime (static_order in program_base/Globals.h).
extern CString g_strBrowseStart;
