// The deletion of one camera's recorded section of at most an hour: the
// dialog that names it, and the command that asks the search core.
#pragma once

#include <afxwin.h>

class CSectionDeletionDlg : public CDialog {
  DECLARE_DYNAMIC(CSectionDeletionDlg)

 public:
  enum { IDD = 1130 };
  static constexpr int kIdCamera = 4600;
  static constexpr int kIdFrom = 4105;
  static constexpr int kIdTo = 4108;
  static constexpr int kIdDelete = 4607;
  static constexpr LONG kMaxSeconds = 3600;
  static constexpr int kMaxCamera = 31;

  explicit CSectionDeletionDlg(CWnd* parent = nullptr);

  // Checks a request; null when it may go to the core, else the message.
  static const char* CheckRequest(int camera, LONG from, LONG to);

  int m_nCamera = -1;
  LONG m_tFrom = 0;
  LONG m_tTo = 0;

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnDelete();
  DECLARE_MESSAGE_MAP()
};

// The settings page's deletion command: the dialog, the core's deletion
// under the working window, the failure message and the main window's
// refresh. `parent` owns the dialog.
void RunSectionDeletion(CWnd* parent);
