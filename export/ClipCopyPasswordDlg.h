// The clip password, typed twice (at most 15 characters each). OK keeps the
// dialog open while the two entries differ; the entries typed last show
// again the next time it opens.
#pragma once

#include <afxwin.h>

class CClipCopyPasswordDlg : public CDialog {
 public:
  enum { IDD = 5207 };
  enum : int { kIdEntry = 5210, kIdConfirm = 5211, kIdEntryLabel = 5203, kIdConfirmLabel = 5208 };
  static constexpr int kMaxLength = 15;

  explicit CClipCopyPasswordDlg(CWnd* parent = nullptr);
  ~CClipCopyPasswordDlg() override;

  CString m_strPassword;  // the accepted password; empty until the first OK
  CString m_strEntry;
  CString m_strConfirm;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  DECLARE_MESSAGE_MAP()
};
