// The read-only viewer of the export log: one list with every logged export
// (its time, the exported period, the kind, the user and the cameras). The
// log is read once, when the dialog opens.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include "export/ExportLog.h"

class SaveLogDlg : public CDialog {
 public:
  enum { IDD = 1129 };
  enum : int { kIdList = 4555 };

  explicit SaveLogDlg(CWnd* parent);
  ~SaveLogDlg() override;

  // The texts of one list row: "#", "Time", "Period", "Type", "User",
  // "Channel".
  static constexpr int kColumns = 6;
  static void RowTexts(int index, const exportlog::Record& record, CString texts[kColumns]);
  // Date, a blank and time of a time, in the user's formats.
  static CString DateTimeText(uint32_t time);

  // The log read; another file for tests.
  CString m_strPath = exportlog::kPath;
  CListCtrl m_list;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()
};
