// The modeless wait window: one line of message text and, where the owner
// allows it, a cancel button that asks the owner to cancel (the window
// stays open; its owner closes it when the work has ended). Esc and the
// close command do nothing.
#pragma once

#include <afxwin.h>

#include "program_base/MainWindowMessages.h"

// Its cancel sends WM_WORKING_CANCEL to the parent.

class CWorkingDlg : public CDialog {
 public:
  enum { IDD = 0x454 };
  static constexpr int kIdMessage = 3800;
  static constexpr UINT kIdsCancel = 0x2329;

  CWorkingDlg();
  ~CWorkingDlg() override;

  // Formats like printf into the message (at most 255 bytes, cut between
  // characters) and shows it. Pass a finished text as the argument of "%s".
  void SetMessage(const char* format, ...);
  void ShowCancelButton();
  const char* GetMessage() const { return m_szMessage; }

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  BOOL OnInitDialog() override;
  void OnCancel() override;
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  char m_szMessage[256] = {};
};
